// C formatter: a second look at the placements users meet on every file —
// nested bodies and else chains, case blocks, labels, continuation lines,
// comment columns, tabs, line ends, pre-processor branches and the exact
// positions of the reports. Expected texts were worked out by hand.
#include <gtest/gtest.h>

#include "engine/c_format_harness.h"

namespace verno::engine {
namespace {

using testing::Case;
using testing::expect_case;
using testing::lines;

// Moves a closing brace away from its keyword without moving the body: with the keyword at column
// 0 the brace closes at column 2, while the statement inside stays at column 3.
void delim_2() { active_profile().IndentBlockDelim = 2; }
// A label offset counted from the statements around the label, to their right: statements at
// column 3 put out: at column 3 + 2 = 5.
void label_plus_2() { active_profile().IndentLabel = 0xC2; }
// The same kind of offset with a negative amount: statements at column 3 put the label at column 3
// - 1 = 2. The byte has to be read as a signed amount here, not as a large positive one.
void label_minus_1() { active_profile().IndentLabel = 0xFF; }
// With 0 the label stays at its input column, whatever the statements around it do. One leading
// tab at the default TabStep counts as 8 columns, so out: lands at column 8 while the next
// statement goes to column 3.
void label_kept() { active_profile().IndentLabel = 0; }
// A plain amount leaves alignment after brackets switched on. The second and third lines of one
// statement both get 5 columns, so the amount is not added up from line to line.
void cont_5() { active_profile().IndentStatementCont = 5; }
// Switches alignment after an open bracket off and keeps an amount of 3: after g(a, at column 3
// the next argument goes to 3 + 3 = 6, and a line that begins with the closing bracket returns to
// column 3.
void no_align() { active_profile().IndentStatementCont = 0x83; }
// Leaves TabStep at its default, which the rows below show to be 8. Column 12 is then written as
// one tab and four spaces, and column 6 as six spaces, since no whole tab fits.
void tabs_8() { profile_state.UseTabs = true; }
// TabStep decides how columns are counted as well as how they are written. The columns themselves
// do not change: column 6 becomes a tab and two spaces, column 9 two tabs and one space.
void tabs_4() { profile_state.UseTabs = true; profile_state.TabStep = 4; }
// The edge case for counting to a tab stop, where rounding up to a multiple of TabStep has no
// meaning. A tab then advances by one column, so a brace behind two tabs is reported at column 3.
void tab_step_0() { profile_state.TabStep = 0; }
// A comment on its own line then stays at column 3, where the input has it, although the line
// before ends in a trailing comment at column 8 whose column it would join by default.
void comment_input_column() { active_profile().IndentComment = 0x04; }
// With no placement chosen, the blanks between code and a trailing comment are dropped, and a
// comment on its own line goes to column 0 even inside a function body.
void comment_no_bits() { active_profile().IndentComment = 0x00; }

// A row holds a name, the input, the expected text, the expected reports (empty for none) and, if
// needed, a function that changes the profile. Columns in these comments count from 0, report
// columns from 1. A finished if stays open until the next word shows whether an else follows:
// after x(); at column 6 the else returns to the inner if at column 3, and z(); closes both ifs
// and goes to column 0. Statements of a case stand at the case's column plus 3, so a block opened
// on the case line has its contents at 6 and its brace at 3.
const Case nesting_cases[] = {
    {"else belongs to the inner braceless if",
     lines({"if (a)", "if (b)", "x();", "else", "y();", "z();"}),
     lines({"if (a)", "   if (b)", "      x();", "   else", "      y();", "z();"}), ""},
    {"else if chain with braces",
     lines({"if (a) {", "x();", "} else if (b) {", "y();", "} else {", "z();", "}", "w();"}),
     lines({"if (a) {", "   x();", "} else if (b) {", "   y();", "} else {", "   z();", "}", "w();"}), ""},
    {"braces of if and else on their own lines",
     lines({"if (a)", "{", "x();", "}", "else", "{", "y();", "}", "z();"}),
     lines({"if (a)", "{", "   x();", "}", "else", "{", "   y();", "}", "z();"}), ""},
    {"a brace at the end of the keyword's line closes at keyword + IndentBlockDelim",
     lines({"if (a) {", "x();", "}", "y();"}),
     lines({"if (a) {", "   x();", "  }", "y();"}), "", delim_2},
    {"inner braced if with else inside an outer braceless if",
     lines({"if (a)", "if (b) {", "x();", "} else {", "y();", "}", "z();"}),
     lines({"if (a)", "   if (b) {", "      x();", "   } else {", "      y();", "   }", "z();"}), ""},
    {"do-while as the body of an if, then its else",
     lines({"if (a)", "do", "x();", "while (b);", "else", "y();", "z();"}),
     lines({"if (a)", "   do", "      x();", "   while (b);", "else", "   y();", "z();"}), ""},
    {"a comment line between if's statement and else",
     lines({"if (a)", "x();", "// c", "else", "y();"}),
     lines({"if (a)", "   x();", "// c", "else", "   y();"}), ""},
    {"empty loop body ends at its semicolon",
     lines({"while (a);", "x();"}), lines({"while (a);", "x();"}), ""},
    {"for body with a brace on its own line in a function",
     lines({"void f()", "{", "for (i = 0; i < n; i++)", "{", "x();", "}", "}"}),
     lines({"void f()", "{", "   for (i = 0; i < n; i++)", "   {", "      x();", "   }", "}"}), ""},
    {"case with a braced block",
     lines({"switch (k) {", "case 1: {", "x();", "break;", "}", "default:", "y();", "}"}),
     lines({"switch (k) {", "case 1: {", "      x();", "      break;", "   }", "default:", "   y();", "}"}), ""},
    {"nested switch in a function",
     lines({"void f() {", "switch (a) {", "case 1:", "switch (b) {", "case 2:", "x();", "}", "break;", "}", "}"}),
     lines({"void f() {", "   switch (a) {", "   case 1:", "      switch (b) {", "      case 2:", "         x();",
         "      }", "      break;", "   }", "}"}),
     ""},
    {"do with its brace on the next line",
     lines({"do", "{", "x();", "} while (a);", "y;"}), lines({"do", "{", "   x();", "} while (a);", "y;"}), ""},
    {"else on a body whose if is missing: misplaced keyword, and its line is the body's",
     lines({"if (a)", "else", "b;"}), lines({"if (a)", "   else", "      b;"}),
     "\tmisplaced keyword \"else\" at line 2 column 1\n"},
    {"case with a character and a statement on its line",
     lines({"switch (c) {", "case 'a': x(); break;", "case ':':", "y();", "}"}),
     lines({"switch (c) {", "case 'a': x(); break;", "case ':':", "   y();", "}"}), ""},
    {"struct with a declarator after its brace",
     lines({"struct S {", "int a;", "int b : 3;", "} s;", "int t;"}),
     lines({"struct S {", "   int a;", "   int b : 3;", "} s;", "int t;"}), ""},
    {"nested initialiser lists",
     lines({"int a[2][2] = {", "{1, 2},", "{3, 4}", "};", "x();"}),
     lines({"int a[2][2] = {", "   {1, 2},", "   {3, 4}", "};", "x();"}), ""},
    {"constructor initialiser after a double colon",
     lines({"A::A() : x(1)", "{", "y();", "}"}),
     lines({"A::A() : x(1)", "{", "   y();", "}"}), ""},
};

TEST(CReviewNesting, Table)
{
    // A fatal gtest assertion returns just from the function it stands in, so a row that fails
    // inside expect_case does not keep the later rows from running.
    for (const Case& c : nesting_cases) expect_case(c);
}

// By default a label stands three columns left of the statements around it: inside a case with
// statements at column 3 it goes to 0, and inside an if block with statements at 6 it goes to 3.
// The label is recognised by the colon after its first word, with or without a blank between them.
// The last row guards the limit of that rule: the colon in a ? b : c; must not turn the line into
// a label.
const Case label_cases[] = {
    {"label inside a case, three left of the statements",
     lines({"switch (k) {", "case 1:", "retry:", "x();", "}"}),
     lines({"switch (k) {", "case 1:", "retry:", "   x();", "}"}), ""},
    {"label with a blank before its colon",
     lines({"void f() {", "if (a) {", "out :", "x();", "}", "}"}),
     lines({"void f() {", "   if (a) {", "   out :", "      x();", "   }", "}"}), ""},
    {"positive relative offset",
     lines({"void f() {", "out:", "x();", "}"}), lines({"void f() {", "     out:", "   x();", "}"}), "",
     label_plus_2},
    {"offset -1",
     lines({"void f() {", "out:", "x();", "}"}), lines({"void f() {", "  out:", "   x();", "}"}), "", label_minus_1},
    {"a label later on its line is not moved",
     lines({"void f() {", "x(); out: y();", "}"}), lines({"void f() {", "   x(); out: y();", "}"}), ""},
    {"a kept label column counts input tabs by TabStep",
     lines({"void f() {", "\tout:", "x();", "}"}), lines({"void f() {", "        out:", "   x();", "}"}), "",
     label_kept},
    {"the conditional operator is no label",
     lines({"void f() {", "a ? b : c;", "x();", "}"}), lines({"void f() {", "   a ? b : c;", "   x();", "}"}), ""},
};

TEST(CReviewLabels, Table)
{
    for (const Case& c : label_cases) expect_case(c);
}

// Outside brackets a continuation line gets the statement's column plus 3, so below x = b + at
// column 3 the next line goes to 6. Inside round brackets it aligns with the first column after
// the innermost open bracket: in f(a, g(b, the second bracket is at column 6, so c goes to 7. In a
// for header that column is 5, and the first and third clauses add 3 to make 8. The row with 70
// letters has its bracket at 4 + 70 = 74 and aligns at 75. The row with 61 letters has a tab
// reaching column 64, its bracket at 65, and aligns at 66.
const Case continuation_cases[] = {
    {"a declaration list continued after a comma",
     lines({"int a,", "b;", "c();"}), lines({"int a,", "   b;", "c();"}), ""},
    {"continuation of a braceless body's statement",
     lines({"if (a)", "x = b +", "c;", "d();"}), lines({"if (a)", "   x = b +", "      c;", "d();"}), ""},
    {"continuation amount of 5",
     lines({"x = a +", "b +", "c;"}), lines({"x = a +", "     b +", "     c;"}), "", cont_5},
    {"a line after a macro without a semicolon is a continuation line",
     lines({"void f() {", "FOO(x)", "y();", "}"}), lines({"void f() {", "   FOO(x)", "      y();", "}"}), ""},
    {"a function's brace on its own line is at the statement's column",
     lines({"int f(int a)", "{", "return a;", "}", "int g;"}),
     lines({"int f(int a)", "{", "   return a;", "}", "int g;"}), ""},
    {"inner call arguments align after their own bracket",
     lines({"f(a, g(b,", "c), d);", "x();"}), lines({"f(a, g(b,", "       c), d);", "x();"}), ""},
    {"a line inside round brackets not after a comma gets no amount",
     lines({"f(a +", "b);"}), lines({"f(a +", "  b);"}), ""},
    {"for header: amount in the first and third clause, none in the second",
     lines({"for (i = 0,", "j = 0; i < n &&", "m; i +=", "2)", "x();"}),
     lines({"for (i = 0,", "        j = 0; i < n &&", "     m; i +=", "        2)", "   x();"}), ""},
    {"without alignment a closing bracket line is at the enclosing column",
     lines({"void f() {", "g(a,", "b", ");", "}"}),
     lines({"void f() {", "   g(a,", "      b", "   );", "}"}), "", no_align},
    {"a comment line inside a continued statement",
     lines({"x = a +", "// c", "b;"}), lines({"x = a +", "   // c", "   b;"}), ""},
    {"a pre-processor branch inside a continued statement",
     lines({"x = a +", "#if A", "b;", "#else", "c;", "#endif", "d();"}),
     lines({"x = a +", "#if A", "   b;", "#else", "   c;", "#endif", "d();"}), ""},
    {"a code line continued by a backslash",
     lines({"x = 1 + \\", "2;", "y;"}), lines({"x = 1 + \\", "   2;", "y;"}), ""},
    {"a continued define's backslashes at a tab stop, with tabs",
     lines({"#define X\t\\", "a \\", "bb"}), lines({"#define X\t\\", "\ta\t\\", "\t   bb"}), "", tabs_8},
    {"a tab inside the line before a bracket counts to its stop",
     lines({"x =\tf(a,", "b);"}), lines({"x =\tf(a,", "          b);"}), ""},
    // The column after a bracket is counted in one step for code of up to 64
    // bytes without tabs; past that, or with a tab at the last bytes, it is
    // counted on.
    {"a bracket after more than 64 bytes of code aligns after it",
     "x = " + std::string(70, 'a') + "(b,\nc);\n", "x = " + std::string(70, 'a') + "(b,\n" + std::string(75, ' ') + "c);\n", ""},
    {"a tab just before a bracket at the 64th byte counts to its stop",
     std::string(61, 'a') + "\tf(b,\nc);\n", std::string(61, 'a') + "\tf(b,\n" + std::string(66, ' ') + "c);\n", ""},
    {"a bracket after a comment inside the line aligns after both",
     lines({"f(a, /* c */ g(b,", "c));"}), lines({"f(a, /* c */ g(b,", "               c));"}), ""},
    {"brackets of an indented line, written with tabs",
     lines({"void f() {", "if (a) {", "g(x, h(y,", "z));", "}", "}"}),
     lines({"void f() {", "   if (a) {", "      g(x, h(y,", "\t     z));", "   }", "}"}), "", tabs_8},
    {"the words If and elseif are ordinary",
     lines({"If (a)", "b;", "elseif (c) d;", "e;"}), lines({"If (a)", "   b;", "elseif (c) d;", "e;"}), ""},
};

// The tabbed define row combines several rules: the code of the macro starts at the column of the
// macro's name, 8, its continuation line goes to 8 + 3 = 11, and the backslash moves to column 16,
// where the first line's tab has put its own.
TEST(CReviewContinuation, Table)
{
    for (const Case& c : continuation_cases) expect_case(c);
}

// A bracket leaves a statement start behind when nothing inside it ended
// one (empty brackets, a last argument that is a string): the statement
// still goes on after it. And a statement that begins with a character, not
// a word, ends a braceless body whose if is complete.
const Case statement_start_cases[] = {
    {"a statement beginning with * after a for whose body is a one-line if",
     lines({"void f(int *n)", "{", "for (;;)", "if (c) return;", "*n = 1;", "}"}),
     lines({"void f(int *n)", "{", "   for (;;)", "      if (c) return;", "   *n = 1;", "}"}), ""},
    {"statements beginning with ++ and ( after nested braceless ifs",
     lines({"if (a)", "if (b) x();", "++i;", "(void)y;"}), lines({"if (a)", "   if (b) x();", "++i;", "(void)y;"}), ""},
    {"a line after == at a line end, behind empty brackets",
     lines({"b = a || g(h, s.size()) ==", "y;", "z();"}), lines({"b = a || g(h, s.size()) ==", "   y;", "z();"}), ""},
    {"strings after = behind empty square brackets",
     lines({"const char s[] =", "\"a\"", "\"b\";"}), lines({"const char s[] =", "   \"a\"", "   \"b\";"}), ""},
    {"a declaration list continued after a comma behind empty brackets",
     lines({"std::string a = x.s(), b = y.s(),", "c = z.s();", "extern int p[],", "q[];"}),
     lines({"std::string a = x.s(), b = y.s(),", "   c = z.s();", "extern int p[],", "   q[];"}), ""},
    {"a constructor's initialisers after an initialiser whose argument is a call",
     lines({"X(int a)", ": b(g()),", "c(1)", "{", "}"}), lines({"X(int a)", "   : b(g()),", "   c(1)", "{", "}"}), ""},
    {"lines beginning with << && / after a call whose last argument is a string or that has none",
     lines({"EXPECT(a,", "\"s\")", "<< y;", "return f()", "&& g();", "n = f()", "/ 2;", "x();"}),
     lines({"EXPECT(a,", "       \"s\")", "   << y;", "return f()", "   && g();", "n = f()", "   / 2;", "x();"}), ""},
    {"a template argument list closed on a line of its own behind a call",
     lines({"struct T<A,", "typename v<", "decltype(f())", ">::type>", "{", "};"}),
     lines({"struct T<A,", "   typename v<", "   decltype(f())", "   >::type>", "{", "};"}), ""},
    // What begins a statement after such a bracket still does.
    {"elements of lists and a statement after a macro call without its semicolon",
     lines({"FOO()", "int x;", "int a[] = {", "f(),", "g()", "};", "int v = x switch {", "< 0 => 1,", "_ => 2", "};"}),
     lines({"FOO()", "int x;", "int a[] = {", "   f(),", "   g()", "};", "int v = x switch {", "   < 0 => 1,", "   _ => 2",
         "};"}),
     ""},
    {"an attribute whose argument is a string, then the declaration",
     lines({"class C {", "[Obsolete(\"x\")]", "public void F()", "{", "}", "}"}),
     lines({"class C {", "   [Obsolete(\"x\")]", "   public void F()", "   {", "   }", "}"}), ""},
};

// What follows the bracket decides. After FOO() the line int x; begins a new statement at column
// 0, whereas a line beginning with << or && behind a call is part of the same statement and goes
// to column 3. Compare the continuation table, where FOO(x) has an argument and the next line does
// count as a continuation. A change that treats both kinds of bracket alike breaks one of the two
// tables.
TEST(CReviewStatementStarts, Table)
{
    for (const Case& c : statement_start_cases) expect_case(c);
}

// The first trailing comment of a run sets a shared column, and later ones move to it until a code
// line without a comment ends the run. With // one at column 8, the comment after ab; gets five
// blanks to reach 8; after the bare x; the next comment keeps its own column 4. Code that reaches
// past the shared column does not change it: abcdefghij; is 11 columns long and keeps its comment
// glued on, yet the line after it goes back to 8. The column is taken after the code has been
// indented, so // two below x = 1; goes to 3 + 8 = 11.
const Case comment_cases[] = {
    {"block comment lines at its start column + IndentCommentCont",
     lines({"void f() {", "      /*", "       * text", "       */", "x();", "}"}),
     lines({"void f() {", "   /*", "      * text", "      */", "   x();", "}"}), ""},
    {"a whole-line comment after a trailing one joins its column",
     lines({"void f() {", "x = 1;  // one", "// two", "y = 2;", "// three", "}"}),
     lines({"void f() {", "   x = 1;  // one", "           // two", "   y = 2;", "   // three", "}"}), ""},
    {"a block comment keeps the shared column alive",
     lines({"abc;    // one", "/* two", "three */", "ab; // four", "x;", "ab; // five"}),
     lines({"abc;    // one", "        /* two", "           three */", "ab;     // four", "x;", "ab; // five"}),
     ""},
    {"a comment glued to long code keeps the column for the next line",
     lines({"abcde;  // one", "abcdefghij;// two", "a; // three"}),
     lines({"abcde;  // one", "abcdefghij;// two", "a;      // three"}), ""},
    {"a tab before the first trailing comment counts to its stop",
     lines({"x;\t// c", "abc; // d"}), lines({"x;      // c", "abc;    // d"}), ""},
    {"the gap is written with tabs where whole tabs fit",
     lines({"abc;            // c"}), lines({"abc;\t\t// c"}), "", tabs_8},
    {"input column kept, tabs counted",
     lines({"  x;\t// c", "   /* a", "  b */"}), lines({"x;      // c", "   /* a", "   b */"}), "",
     comment_input_column},
    {"a string continued by a backslash keeps the shared column alive",
     lines({"abcde; // a", "s = \"x\\", "y\"; // b", "z; // c"}),
     lines({"abcde; // a", "s = \"x\\", "y\";    // b", "z;     // c"}), ""},
    {"a trailing comment after an opening brace and the line inside",
     lines({"if (a) { // c", "x(); // d", "}"}), lines({"if (a) { // c", "   x();  // d", "}"}), ""},
    {"TabStep 3: a tab in the gap counts to its stop",
     lines({"abcd\t// c", "x;"}), lines({"abcd  // c", "   x;"}), "", [] { profile_state.TabStep = 3; }},
    {"no placement bits: trailing comments glued, whole-line comments at column 0",
     lines({"void f() {", "x;   // c", "   // d", "}"}), lines({"void f() {", "   x;// c", "// d", "}"}), "",
     comment_no_bits},
};

// The brace row shows that the shared column survives a change of depth: // c stands at column 9,
// and x(); indented to column 3 ends at 7, so two blanks bring its comment to 9.
TEST(CReviewComments, Table)
{
    for (const Case& c : comment_cases) expect_case(c);
}

// Placement and reports use different positions: a stray brace behind a tab is written at column 0
// but reported at column 9, its place in the input. For the unterminated string the tab covers
// columns 1 to 8, so s is at 9 and the quote at 13; the report names 14, the first column after
// the quote, and 17, the line end after the three letters.
const Case tab_cases[] = {
    {"TabStep 8: a tab where a whole tab fits, the rest spaces",
     lines({"void f() {", "if (a) {", "if (b) {", "if (c) {", "x();", "}", "}", "}", "}"}),
     lines({"void f() {", "   if (a) {", "      if (b) {", "\t if (c) {", "\t    x();", "\t }", "      }", "   }",
         "}"}),
     "", tabs_8},
    {"TabStep 4",
     lines({"void f() {", "if (a) {", "if (b) {", "x();", "}", "}", "}"}),
     lines({"void f() {", "   if (a) {", "\t  if (b) {", "\t\t x();", "\t  }", "   }", "}"}), "", tabs_4},
    {"a report column counts a tab by TabStep",
     lines({"\t}", "x;"}), lines({"}", "x;"}), "\tnon matching bracket/brace at line 1 column 9\n"},
    {"with TabStep 0 a tab is one column",
     lines({"\t\t}", "x;"}), lines({"}", "x;"}), "\tnon matching bracket/brace at line 1 column 3\n", tab_step_0},
    {"an unterminated string after a tab: both positions",
     lines({"\ts = \"abc", "x;"}), lines({"s = \"abc", "   x;"}),
     "\ttext string beginning at line 1 column 14\n\t\twas not terminated before line 1 column 17\n"},
};

TEST(CReviewTabs, Table)
{
    for (const Case& c : tab_cases) expect_case(c);
}

// The line start: leading blanks of every kind before each kind of first
// character, where the blanks are passed unread and where they are read
// (a comment, a backslash, a string, a directive, a line end), with the
// reports' columns showing where the reader stood.
void keep_continuation() { active_profile().KeepContinuation = 1; }

// With KeepContinuation a continuation line moves by the same distance as the first line of its
// statement. x = a + moves from column 0 to 3, so b + behind a tab and two blanks goes from 10 to
// 13. y(1, moves from 8 to 3, so the 2 behind three tabs goes from 24 to 19. In the report rows a
// tab after blanks advances to the next stop, not by a full step: two blanks, a tab and a blank
// make 2, 8, 9, so the bracket is at column 10. With TabStep 3 a blank, a tab and a blank make 1,
// 3, 4, hence column 5.
const Case line_start_cases[] = {
    {"lines of blanks alone come out empty",
     lines({"f();", "    ", "\t\t", " \t ", "", "g();"}), lines({"f();", "", "", "", "", "g();"}), ""},
    {"tabs, spaces and both before words and braces",
     lines({"void f()", "{", "\tif (a)", "\t\tb();", "  \t c();", "\t    {", "        x;", " \t}", "}"}),
     lines({"void f()", "{", "   if (a)", "      b();", "   c();", "   {", "      x;", "   }", "}"}), ""},
    {"blanks before a comment, a backslash, a string and a directive are read",
     lines({"#define X a \\", "        \\", "    b", "  \"s\";", "  'c';", "    // c", "    /* d */ x;", "  #if A",
         "  #endif", "\t @x;"}),
     lines({"#define X a \\", "            \\", "           b", "\"s\";", "'c';", "// c", "/* d */ x;", "#if A",
         "#endif", "@x;"}),
     ""},
    {"operators and brackets first on their lines",
     lines({"x = (a", "      + b)", "    * c", "  - d;", "  (void)f();", "\t[0] = 1;", "   ;"}),
     lines({"x = (a", "     + b)", "   * c", "   - d;", "(void)f();", "[0] = 1;", ";"}), ""},
    {"CR LF and lone CR line ends with blanks after them",
     "f();\r\n   g();\r\n  \r\n\th();\r  x();\r \r", "f();\r\ng();\r\n\r\nh();\rx();\r\r", ""},
    {"blanks at the end of the input",
     "f();\n   ", "f();\n", ""},
    {"more blanks than one look holds",
     lines({"{", "                    a;", "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tb;", "}"}),
     lines({"{", "   a;", "   b;", "}"}), ""},
    {"report columns after tabs, spaces and both",
     lines({"x;", "\t\t}", "    )", "  \t ]", "\t"}), lines({"x;", "}", ")", "]", ""}),
     "\tnon matching bracket/brace at line 2 column 17\n\tnon matching bracket/brace at line 3 column 5\n"
     "\tnon matching bracket/brace at line 4 column 10\n"},
    {"report columns with TabStep 0", lines({"x;", "\t\t}", " \t )"}), lines({"x;", "}", ")"}),
     "\tnon matching bracket/brace at line 2 column 3\n\tnon matching bracket/brace at line 3 column 4\n", tab_step_0},
    {"report columns with TabStep 3", lines({"x;", "\t\t}", " \t )"}), lines({"x;", "}", ")"}),
     "\tnon matching bracket/brace at line 2 column 7\n\tnon matching bracket/brace at line 3 column 5\n",
     [] { profile_state.TabStep = 3; }},
    {"KeepContinuation: continuation lines after blanks of every kind keep their offset",
     lines({"void f() {", "x = a +", "\t  b +", "      c;", "\ty(1,", "\t\t\t2);", "}"}),
     lines({"void f() {", "   x = a +", "             b +", "         c;", "   y(1,", "                   2);", "}"}), "",
     keep_continuation},
};

TEST(CReviewLineStarts, Table)
{
    for (const Case& c : line_start_cases) expect_case(c);
}

// The end of the input, after a final line end or without one, inside each
// construct that reads past line ends: it reads as one more line end.
const Case input_end_cases[] = {
    {"empty input", "", "", ""},
    {"a lone line end", "\n", "\n", ""},
    {"a backslash before the final line end", "x = a \\\n", "x = a \\\n", ""},
    {"a backslash as the last byte", "x = a \\", "x = a \\", ""},
    {"a block comment left open", "/* open\n", "/* open\n", ""},
    {"a block comment left open without a final line end", "  /* open\n  more", "/* open\n   more", ""},
    {"a string left open", "s = \"abc\n", "s = \"abc\n",
     "\ttext string beginning at line 1 column 6\n\t\twas not terminated before line 1 column 9\n"},
    {"a raw string left open", "s = R\"(abc\n  def\n", "s = R\"(abc\n  def\n",
     "\ttext string beginning at line 1 column 7\n\t\twas not terminated before line 3 column 1\n"},
    {"a define continued at the end", "#define X \\\n", "#define X \\\n", ""},
    {"a bracket left open", "f(a,\n", "f(a,\n",
     "\topening bracket / brace at line 1 column 3\n\t\twas not closed before line 2 column 1\n"},
    {"blanks after the final line end", "x;\n \t ", "x;\n", ""},
};

TEST(CReviewInputEnd, Table)
{
    for (const Case& c : input_end_cases) expect_case(c);
}

// Line ends are written back as they came, even when the kinds are mixed in one text. In the
// second text the lone CR ends a line and the CR LF after it ends an empty one, so the pair must
// not be merged into a single line end.
TEST(CReviewOutput, MixedLineEndsAndAFinalLoneCr)
{
    // The profiles are shared state and are changed here directly, not through a row's function.
    // They are reset first so that settings from an earlier test cannot take part, and again at
    // the end so that this test's setting does not reach the next one.
    reset_profiles();
    profile_state.UseTabs = false;
    EXPECT_EQ(testing::format_c("{\r\nx;\n}\r").output, "{\r\n   x;\n}\r");
    EXPECT_EQ(testing::format_c("a;\r\r\nb;").output, "a;\r\r\nb;");
    reset_profiles();
}

// Every branch of a conditional starts from the state saved at its #if. In the first row three
// branches open a brace, but one block is open after #endif: x(); goes to column 6 and two closing
// braces are enough. Counting all three would leave two blocks open. A define's code has a state
// of its own, starting at the macro name's column 8: in BLOCK, x; goes to 11, the brace back to 8,
// and the backslash to 16 under the first one. The code around the define is not touched, so y;
// after FOO(x) is still a continuation at column 3.
const Case directive_cases[] = {
    {"#if, #elif, #else inside a function: every branch from the #if's state",
     lines({"void f() {", "#if A", "if (a) {", "#elif B", "if (b) {", "#else", "{", "#endif", "x();", "}", "}"}),
     lines({"void f() {", "#if A", "   if (a) {", "#elif B", "   if (b) {", "#else", "   {", "#endif", "      x();",
         "   }", "}"}),
     ""},
    {"nested conditionals",
     lines({"#ifdef A", "#ifdef B", "{", "#endif", "#else", "{", "#endif", "y;", "}", "z;"}),
     lines({"#ifdef A", "#ifdef B", "{", "#endif", "#else", "{", "#endif", "   y;", "}", "z;"}), ""},
    {"a define opening a block over continued lines",
     lines({"#define BLOCK { \\", "x; \\", "}", "y;"}),
     lines({"#define BLOCK { \\", "           x;   \\", "        }", "y;"}), ""},
    {"the text of #error is no code",
     lines({"#error don't do this", "x;"}), lines({"#error don't do this", "x;"}), ""},
    {"an unknown directive's rest is code",
     lines({"#ident 'x", "y;"}), lines({"#ident 'x", "y;"}),
     "\ttext string beginning at line 1 column 9\n\t\twas not terminated before line 1 column 10\n"},
    {"#elif without #if: else without if",
     lines({"x;", "#elif B", "y;"}), lines({"x;", "#elif B", "y;"}), "\t#else / #endif without #if at line 2\n"},
    {"#else inside a region without an #if: else without if",
     lines({"#region R", "#else", "#endregion"}), lines({"#region R", "#else", "#endregion"}),
     "\t#else / #endif without #if at line 2\n"},
    {"two open conditionals at the end: if not terminated from the innermost",
     lines({"#if A", "#region B", "#if C", "x;"}), lines({"#if A", "#region B", "#if C", "x;"}),
     "\t#if / #else at line 3\n\t\twas not terminated before line 5\n"
     "\t#region at line 2\n\t\twas not terminated before line 5\n"
     "\t#if / #else at line 1\n\t\twas not terminated before line 5\n"},
    {"a block comment opened in a directive line goes on, and the line with it",
     lines({"#if A /* multi", "line */", "x;", "#endif"}), lines({"#if A /* multi", "         line */", "x;", "#endif"}),
     ""},
    {"comments of #endif and #define lines do not carry a shared column on",
     lines({"#if A", "#endif   // A", "int y; // b", "z;", "#define A 1   // a", "#define BB 2 // b"}),
     lines({"#if A", "#endif   // A", "int y; // b", "z;", "#define A 1   // a", "#define BB 2 // b"}), ""},
    {"... but a define line's comment joins the column of the code before it",
     lines({"int x;   // a", "#define A 1 // b", "y; // c"}), lines({"int x;   // a", "#define A 1 // b", "y;       // c"}),
     ""},
    {"region text joins the trailing comments around it",
     lines({"class A {", "int x;   // c", "#region R", "int yy;  // d", "#endregion", "};"}),
     lines({"class A {", "   int x;   // c", "   #region  R", "   int yy;  // d", "   #endregion", "};"}), ""},
    {"directive text continued by a backslash",
     lines({"#pragma foo \\", "bar", "x;"}), lines({"#pragma foo \\", "          bar", "x;"}), ""},
    {"a comment in a define continued by a backslash",
     lines({"#define M(a) /* one \\", "two */ a", "x;"}), lines({"#define M(a) /* one \\", "                two */ a", "x;"}),
     ""},
    {"a define after a statement without semicolon keeps it open",
     lines({"FOO(x)", "#define A 1", "y;"}), lines({"FOO(x)", "#define A 1", "   y;"}), ""},
    {"a keyword in an #if line: misplaced keyword at the word",
     lines({"#if X && while", "#endif"}), lines({"#if X && while", "#endif"}),
     "\tmisplaced keyword \"while\" at line 1 column 10\n"},
};

TEST(CReviewDirectives, EndOfInputInsideAnIfWithoutAFinalLineEnd)
{
    // Plain literals are used so that the text stops right after the semicolon. The expected
    // output has no line end added either.
    expect_case({"if not terminated names the last line", "#if A\nx;", "#if A\nx;",
        "\t#if / #else at line 1\n\t\twas not terminated before line 2\n"});
}

// The longer define row shows a comment that cannot reach the shared column: // a stands at 9, the
// define line is already past it and keeps its comment one blank behind the code, and // c on the
// next code line still returns to 9.
TEST(CReviewDirectives, Table)
{
    for (const Case& c : directive_cases) expect_case(c);
}

const Case report_cases[] = {
    {"end of file inside three levels: bracket not closed from the innermost, positions after the bracket and at the brace",
     lines({"void f() {", "if (a) {", "x("}), lines({"void f() {", "   if (a) {", "      x("}),
     "\topening bracket / brace at line 3 column 3\n\t\twas not closed before line 4 column 1\n"
     "\topening bracket / brace at line 2 column 8\n\t\twas not closed before line 4 column 1\n"
     "\topening bracket / brace at line 1 column 10\n\t\twas not closed before line 4 column 1\n"},
    {"end of file without a final line end: bracket not closed after the last character",
     "{\nx;", "{\n   x;", "\topening bracket / brace at line 1 column 1\n\t\twas not closed before line 2 column 3\n"},
    {"else after a settled if: misplaced keyword",
     lines({"if (a) x(); y(); else z();", "w();"}), lines({"if (a) x(); y(); else z();", "w();"}),
     "\tmisplaced keyword \"else\" at line 1 column 18\n"},
    {"switch without its condition bracket: round bracket missing at the brace",
     lines({"switch {", "case 1:", "x;", "}", "y;"}), lines({"switch {", "case 1:", "   x;", "}", "y;"}),
     "\topening round bracket missing at line 1 column 8\n"},
    {"a closing round bracket without an opening one: non-matching bracket",
     lines({"x = a);", "y;"}), lines({"x = a);", "y;"}), "\tnon matching bracket/brace at line 1 column 6\n"},
    {"a closing bracket skipping a brace: bracket not closed at the brace",
     lines({"f({);", "g;"}), lines({"f({);", "g;"}),
     "\topening bracket / brace at line 1 column 4\n\t\twas not closed before line 1 column 4\n"},
    {"a character literal ended by a backslash at the line end: string not terminated",
     lines({"c = '\\", "x;"}), lines({"c = '\\", "   x;"}),
     "\ttext string beginning at line 1 column 6\n\t\twas not terminated before line 1 column 7\n"},
    {"a closing brace with no block inside brackets: non-matching bracket, the bracket reported at the semicolon",
     lines({"f(a }", "x;"}), lines({"f(a }", "  x;"}),
     "\tnon matching bracket/brace at line 1 column 5\n"
     "\topening bracket / brace at line 1 column 3\n\t\twas not closed before line 2 column 2\n"},
    {"unterminated string inside a block: string not terminated at its line end, the block still closes",
     lines({"{", "s = \"ab", "}"}), lines({"{", "   s = \"ab", "}"}),
     "\ttext string beginning at line 2 column 6\n\t\twas not terminated before line 2 column 8\n"},
};

TEST(CReviewReports, Table)
{
    for (const Case& c : report_cases) expect_case(c);
}

}  // namespace
}  // namespace verno::engine
