// C formatter: statements, blocks, keywords, case and goto labels, and the
// reports of this layer (non-matching bracket, bracket not closed, misplaced keyword, misplaced bracket, round bracket missing). Each case runs whole and in
// small blocks; spaces only (UseTabs off) unless a case says otherwise.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/c_format_harness.h"

namespace verno::engine {
namespace {

using testing::Case;
using testing::expect_case;
using testing::Formatted;
using testing::format_c;
using testing::lines;
using testing::run_formatter;

// Reached through the last member of a Case, as are the four setters after it: they change the
// active C profile for that one row. With IndentElsif 0 an if on the line after else counts as the
// else's body, so it stands at column 3 and its own body at 6. With the built-in value the same if
// stays under the else at column 0.
void elsif_off() { active_profile().IndentElsif = 0; }
// Bit 7 of IndentLabel turns the low bits into an absolute column: 0x85 is 0x80 + 5, so the label
// stands at column 5 however deep its block is. Without the bit the built-in profile moves a label
// left of the code instead, from 6 to 3 inside the if and from 3 to 0 in the function body. For
// IndentStatementCont the same bit has another effect: 0x83 gives a continuation line no extra
// columns.
void label_absolute_5() { active_profile().IndentLabel = 0x85; }
// Zero does not mean column 0 here: the label stays where the input had it. The row feeds a label
// with two blanks before it and expects those two blanks back, while the statement after it is
// still moved to column 3.
void label_kept() { active_profile().IndentLabel = 0; }
// Moves only the braces. The body is still measured from the statement that owns the block, so
// under while at column 0 the braces stand at 2 and the statement between them at 3, not at 5. A
// switch takes its brace column from the second field, hence 1 in the switch row.
void brace_delim_2() { active_profile().IndentBlockDelim = 2; active_profile().IndentSwitchBlockDelim = 1; }
// The case offset is added to the column of the switch's statements, not to that of the switch:
// statements at 4, case at 4 - 2 = 2. The row that uses it calls brace_delim_2 as well, so the
// braces at 1, the case at 2 and the statement at 4 come from three separate settings.
void switch_4() { active_profile().IndentSwitch = 4; active_profile().IndentCase = -2; }

const Case statement_cases[] = {
    {"if body on the next line, then back",
     lines({"if (a)", "b();", "c();"}),
     lines({"if (a)", "   b();", "c();"}), ""},
    {"else if chain stays on one level",
     lines({"if (a)", "x();", "else if (b)", "y();", "else", "z();", "w();"}),
     lines({"if (a)", "   x();", "else if (b)", "   y();", "else", "   z();", "w();"}), ""},
    {"else on one line, if on the next",
     lines({"if (a)", "x();", "else", "if (b)", "y();", "w();"}),
     lines({"if (a)", "   x();", "else", "if (b)", "   y();", "w();"}), ""},
    {"else if goes deeper with IndentElsif 0",
     lines({"if (a)", "x();", "else", "if (b)", "y();", "else", "z();", "w();"}),
     lines({"if (a)", "   x();", "else", "   if (b)", "      y();", "   else", "      z();", "w();"}), "", elsif_off},
    {"close brace, else and open brace on one line",
     lines({"if (a) {", "x();", "} else {", "y();", "}"}),
     lines({"if (a) {", "   x();", "} else {", "   y();", "}"}), ""},
    {"braces of a body on their own lines, IndentBlockDelim 2",
     lines({"while (a)", "{", "x();", "}", "y();"}),
     lines({"while (a)", "  {", "   x();", "  }", "y();"}), "", brace_delim_2},
    {"do-while with braces",
     lines({"do {", "x();", "} while (a);", "y();"}),
     lines({"do {", "   x();", "} while (a);", "y();"}), ""},
    {"do-while without braces",
     lines({"do", "x();", "while (a);", "y();"}),
     lines({"do", "   x();", "while (a);", "y();"}), ""},
    {"nested braceless bodies end together",
     lines({"while (a)", "if (b)", "for (;;)", "x();", "y();"}),
     lines({"while (a)", "   if (b)", "      for (;;)", "         x();", "y();"}), ""},
    {"completed if inside a braceless body is settled by the next statement",
     lines({"while (a)", "if (b) x();", "y();"}),
     lines({"while (a)", "   if (b) x();", "y();"}), ""},
    {"switch with case and default",
     lines({"switch (k) {", "case 1:", "one();", "break;", "default:", "two();", "}", "after();"}),
     lines({"switch (k) {", "case 1:", "   one();", "   break;", "default:", "   two();", "}", "after();"}), ""},
    {"switch with its own indentation",
     lines({"switch (k)", "{", "case 1:", "one();", "}"}),
     lines({"switch (k)", " {", "  case 1:", "    one();", " }"}), "",
     [] { brace_delim_2(); switch_4(); }},
    {"C# goto case and goto default open no label",
     lines({"switch (k) {", "case 1:", "goto case 2;", "case 2:", "goto default;", "default:", "break;", "}"}),
     lines({"switch (k) {", "case 1:", "   goto case 2;", "case 2:", "   goto default;", "default:", "   break;",
         "}"}),
     ""},
    {"goto label three columns left, never left of column 0",
     lines({"void f() {", "if (a) {", "again:", "x();", "}", "out:", "y();", "}"}),
     lines({"void f() {", "   if (a) {", "   again:", "      x();", "   }", "out:", "   y();", "}"}), ""},
    {"label at an absolute column",
     lines({"void f() {", "if (a) {", "again: x();", "}", "}"}),
     lines({"void f() {", "   if (a) {", "     again: x();", "   }", "}"}), "", label_absolute_5},
    {"label keeps its input column",
     lines({"void f() {", "  again:", "x();", "}"}),
     lines({"void f() {", "  again:", "   x();", "}"}), "", label_kept},
    {"a name before a double colon is no label",
     lines({"void f() {", "std::cout << x;", "y();", "}"}),
     lines({"void f() {", "   std::cout << x;", "   y();", "}"}), ""},
    {"access labels are labels",
     lines({"class A {", "public:", "int x;", "};"}),
     lines({"class A {", "public:", "   int x;", "};"}), ""},
    {"array initialiser elements are statements",
     lines({"int a[] = {", "1,", "2,", "3", "};", "int b;"}),
     lines({"int a[] = {", "   1,", "   2,", "   3", "};", "int b;"}), ""},
    {"enumerators are statements",
     lines({"enum E {", "A,", "B", "};"}),
     lines({"enum E {", "   A,", "   B", "};"}), ""},
    {"a statement continued on the next line",
     lines({"x = a +", "b;", "y();"}),
     lines({"x = a +", "   b;", "y();"}), ""},
    {"no continuation amount with bit 7 set",
     lines({"x = a +", "b;"}),
     lines({"x = a +", "b;"}), "", [] { active_profile().IndentStatementCont = 0x83; }},

    // Reports.
    {"closing brace without an opening one: non-matching bracket once, nothing moves",
     lines({"x();", "}", "y();"}),
     lines({"x();", "}", "y();"}), "\tnon matching bracket/brace at line 2 column 1\n"},
    {"file ends inside a block: bracket not closed after the last character",
     lines({"void f() {", "x();"}),
     lines({"void f() {", "   x();"}),
     "\topening bracket / brace at line 1 column 10\n\t\twas not closed before line 3 column 1\n"},
    {"else without if: misplaced keyword",
     lines({"x();", "else", "y();"}),
     lines({"x();", "else", "   y();"}), "\tmisplaced keyword \"else\" at line 2 column 1\n"},
    {"if without its condition bracket: round bracket missing, the word after it begins the body",
     lines({"if a", "b();", "c();"}),
     lines({"if a", "      b();", "c();"}), "\topening round bracket missing at line 1 column 4\n"},
    {"keyword and brace in a directive line: misplaced keyword, misplaced bracket",
     lines({"#if for {", "x();", "#endif"}),
     lines({"#if for {", "x();", "#endif"}),
     "\tmisplaced keyword \"for\" at line 1 column 5\n\tmisplaced bracket / brace at line 1 column 9\n"},
    {"semicolon inside an open bracket: bracket not closed and the bracket is cut",
     lines({"f(a;", "g();"}),
     lines({"f(a;", "g();"}),
     "\topening bracket / brace at line 1 column 3\n\t\twas not closed before line 1 column 4\n"},
    {"closing brace reports brackets still open inside its block",
     lines({"void f() {", "g(a", "}", "h();"}),
     lines({"void f() {", "   g(a", "}", "h();"}),
     "\topening bracket / brace at line 2 column 3\n\t\twas not closed before line 3 column 1\n"},
};

// The rows with braceless bodies rest on one rule: a finished if cannot be closed at its
// semicolon, because an else may still follow. It is settled by the next token that begins a
// statement. In "while (a)", "if (b) x();", "y();" the y therefore ends both the if and the while
// and returns to column 0. A change that closes the if earlier breaks the else rows, and one that
// closes it later leaves y indented.
TEST(CFormatStatements, Table)
{
    for (const Case& c : statement_cases) expect_case(c);
}

// Operator bytes glued together (->, &&, !=, <<=, a-->b): each clears or
// sets what its own token does (the "=" of += lets a brace open a list), a
// comment right after them is still read as one, and an operator that
// begins a line goes on with the statement above it.
const Case operator_run_cases[] = {
    {"runs copied as they stand, a comment right after one",
     lines({"void f() {", "p->q = a-->b && !c || d != e;", "x = a+-/* c */b;", "i <<= 2;", "y = *p++ + ~q ^ r % s;",
         "}"}),
     lines({"void f() {", "   p->q = a-->b && !c || d != e;", "   x = a+-/* c */b;", "   i <<= 2;",
         "   y = *p++ + ~q ^ r % s;", "}"}),
     ""},
    {"a run that begins a continuation line",
     lines({"void f() {", "x = a", "->b;", "y = c", "&&!d;", "}"}),
     lines({"void f() {", "   x = a", "      ->b;", "   y = c", "      &&!d;", "}"}), ""},
    {"the = of a run lets a brace open a list: the braceless body goes on to its ;",
     lines({"void f() {", "if (a) v += {1};", "else w();", "if (b) v <<= {1};", "else w();", "if (c) v + {1};",
         "else w();", "}"}),
     lines({"void f() {", "   if (a) v += {1};", "   else w();", "   if (b) v <<= {1};", "   else w();",
         "   if (c) v + {1};", "   else w();", "}"}),
     "\tmisplaced keyword \"else\" at line 7 column 1\n"},
    {"a brace after -> opens a block, after = and == a list",
     lines({"auto f = [](int x) -> int {", "return x;", "};", "int v = -1, w[] ={", "1};", "bool b = a=={", "1};"}),
     lines({"auto f = [](int x) -> int {", "   return x;", "};", "int v = -1, w[] ={", "   1};", "bool b = a=={",
         "   1};"}),
     ""},
};

TEST(CFormatOperators, GluedAndAtLineStarts)
{
    for (const Case& c : operator_run_cases) expect_case(c);
    // Goes through the C# entry, which sets the run's csharp flag before formatting. A block
    // opened inside a round bracket is measured from its own brace: in "   f(x => {" the brace
    // stands at column 10, counted from 0, so the body goes to 10 + 3 = 13 and the closing brace
    // back to 10.
    testing::expect_csharp_case({"a brace after => opens a block", lines({"void F() {", "f(x => {", "y();", "});", "}"}),
                                 lines({"void F() {", "   f(x => {", "             y();", "          });", "}"}), ""});
}

// A character that can begin a statement, as the first token after a
// completed braceless if, settles the if as a word would: the statement
// stands at the function body's column. Each kind of character token takes
// its own step there (operators, brackets, strings, braces).
TEST(CFormatCharacters, StatementStartSettlesACompletedIf)
{
    // Several of these characters could also carry on an expression, such as * and -, or ( and [.
    // They count as a beginning here because the return before them is already complete. The last
    // entry is a bare block, which has no semicolon of its own after the closing brace.
    const char* const starts[] = {"*n = 1;", "(void)g();", "++i;", "-x;", "!x;", "&x;", "~x;", "\"s\";",
                                  "'c';",    "[a] = 1;",   ".5;",  "{ y(); }"};
    // The text before the probe leaves two things open: the if, which might still get an else, and
    // the for around it. The probed token must end both, so that its line lands at column 3 rather
    // than inside the for. The call to next() after it checks that the probe itself left nothing
    // open.
    for (const char* start : starts) {
        // The name and the expected line are built as named strings because only their c_str()
        // pointers are passed on. Both must live until expect_case has returned.
        const std::string name = std::string("the statement ") + start;
        const std::string placed = std::string("   ") + start;
        expect_case({name.c_str(), lines({"void f() {", "for (;;)", "if (c)", "return;", start, "next();", "}"}),
                     lines({"void f() {", "   for (;;)", "      if (c)", "         return;", placed.c_str(), "   next();",
                            "}"}),
                     ""});
    }
}

// A keyword waiting for its condition bracket meets some other character:
// each kind (a closer, a separator, "=", an operator, a square bracket, a
// string) reports the missing bracket at the keyword and opens its body.
const Case waiting_keyword_cases[] = {
    {"an operator and a square bracket open the body, its next line a continuation",
     lines({"void f() {", "while *p", "= 0;", "if [i]", "= 1;", "next();", "}"}),
     lines({"void f() {", "   while *p", "         = 0;", "   if [i]", "         = 1;", "   next();", "}"}),
     "\topening round bracket missing at line 2 column 7\n\topening round bracket missing at line 4 column 4\n"},
    {"=, a semicolon, a comma and a ? each report it",
     lines({"void f() {", "if = 1;", "while ;", "if , a;", "for ? a : b;", "next();", "}"}),
     lines({"void f() {", "   if = 1;", "   while ;", "   if , a;", "   for ? a : b;", "   next();", "}"}),
     "\topening round bracket missing at line 2 column 4\n\topening round bracket missing at line 3 column 7\n"
     "\topening round bracket missing at line 4 column 4\n\topening round bracket missing at line 5 column 5\n"},
    {"a closing bracket and a string report it before their own faults",
     lines({"void f() {", "if );", "while \"s\");", "next();", "}"}),
     lines({"void f() {", "   if );", "   while \"s\");", "   next();", "}"}),
     "\topening round bracket missing at line 2 column 4\n\tnon matching bracket/brace at line 2 column 4\n"
     "\topening round bracket missing at line 3 column 7\n\tnon matching bracket/brace at line 3 column 10\n"},
};

// The report carries the column of the character met where the bracket should be: 7 for the * of
// "while *p", 4 for the [ of "if [i]". That character then begins the body, so the next line is a
// continuation inside it: 3 for the function, 3 for the body and 3 for the continuation put "= 0;"
// at column 9. When the character is a closing bracket, the missing bracket is reported first and
// the unmatched closer second, both at column 4 for "if );".
TEST(CFormatCharacters, KeywordWaitingForItsCondition)
{
    for (const Case& c : waiting_keyword_cases) expect_case(c);
}

// The word reader and the level stack at their limits: a word as long as
// the word buffer, nesting deeper than the stack's first block, a line's
// indentation before a word or a comment.
const Case limit_cases[] = {
    {"a word ends at WORD_MAX: the rest is a word of its own, here an if with its else",
     std::string(WORD_MAX, 'a') + lines({"if (b)", "c();", "else", "d();"}),
     std::string(WORD_MAX, 'a') + lines({"if (b)", "   c();", "else", "   d();"}), ""},
    {"a word of WORD_MAX characters is one word: an if at its end is none, its else misplaced",
     std::string(WORD_MAX - 2, 'a') + lines({"if (b)", "c();", "else", "d();"}),
     std::string(WORD_MAX - 2, 'a') + lines({"if (b)", "   c();", "else", "   d();"}),
     "\tmisplaced keyword \"else\" at line 3 column 1\n"},
    {"nesting deeper than the first block of levels, then back to the block",
     lines({"void f() {", "if (a) {", "g(h(i(j(k(l(m(n(o(1)))))))),", "2);", "x();", "}", "y();", "}"}),
     lines({"void f() {", "   if (a) {", "      g(h(i(j(k(l(m(n(o(1)))))))),", "        2);", "      x();", "   }",
         "   y();", "}"}), ""},
    {"indentation before words, comments and blank lines (a comment that begins a line keeps the trailing column)",
     lines({"void f() {", "\t  x = 1;   // one", "        /* two */ y();", "   ", "\t\tz();", "}"}),
     lines({"void f() {", "   x = 1;   // one", "            /* two */ y();", "", "   z();", "}"}), ""},
};

// The two WORD_MAX rows expect the same indentation, so only the log tells them apart. In the
// first the word is cut at the limit and "if" is read alone, which makes c() its body. In the
// second "if" fills the last two places of one long word, c() is merely a continued statement, and
// the else has no if. In the last row the comment that begins a line goes to column 12, because "
// x = 1;" ends at 9 and three blanks stood before the earlier comment.
TEST(CFormatLimits, Table)
{
    for (const Case& c : limit_cases) expect_case(c);
}

// Words scanned by the ranges of letters, digits and underscore: lengths
// around the 16-byte steps, and each byte just outside a range right after a
// word. A byte taken into the word would change the copied text or hide the
// else (misplaced, so reported).
TEST(CFormatWords, LengthsAndTheBytesNextToTheRanges)
{
    std::string input = "void f() {\n";
    std::string output = "void f() {\n";
    // The lengths sit on both sides of a step: 15, 16 and 17, then 31, 32 and 33. The last word
    // runs through the capital letters, the digits and the first small letters, so the ends of the
    // ranges occur inside a word too.
    const char* pieces[] = {"a", "Zz_09", "abcdefghijklmno", "abcdefghijklmnop", "abcdefghijklmnopq",
                            "abcdefghijklmnopqrstuvwxyz_0123", "abcdefghijklmnopqrstuvwxyz_01234",
                            "abcdefghijklmnopqrstuvwxyz_012345", "ABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789abcdef"};
    // The word is used twice with no blanks around the plus, so that its end is found from the
    // operator byte alone. The second use has two more bytes and starts at another distance from
    // the line's beginning, which shifts where the 16-byte steps fall.
    for (const char* w : pieces) {
        input += std::string("x = ") + w + "+" + w + "_1;\n";
        output += std::string("   x = ") + w + "+" + w + "_1;\n";
    }
    // The function is closed before the else lines start. They stand at column 0 in the input and
    // the output alike, so a wrongly read word there shows up in the log and not in the
    // indentation.
    input += "}\n";
    output += "}\n";
    std::string log;
    int line = static_cast<int>(std::size(pieces)) + 4;
    // Neighbours of the ranges: @ and [ stand just outside A to Z, the backquote and { just
    // outside a to z, / and : just outside the digits, and ^ and the backquote on either side of
    // the underscore. The bytes 0x80 and 0xFF have the top bit set and would be negative in a
    // signed comparison. The square bracket and the brace come with their closers, so that no
    // bracket report is mixed into the log.
    for (const char* after : {"@", "[0]", "`", "{}", "/", ":", "^", "\x80", "\xff"}) {
        // The finished y(); makes the else a statement start with no if to belong to, so reading
        // it as a keyword must give a report. If the byte after it were taken into the word, the
        // report would be absent and the later ones would no longer match.
        input += std::string("y();\nelse") + after + ";\n";
        output += std::string("y();\nelse") + after + ";\n";
        log += "\tmisplaced keyword \"else\" at line " + std::to_string(line) + " column 1\n";
        line += 2;
    }
    expect_case(Case{"word lengths and the bytes after a word", input, output, log});
}

// The words inside a statement and at its start, taken with their blanks in
// one step where the block holds them: what the word must leave for the
// token after it (a number goes on after a separator, a raw string's
// prefix, a label's colon), the blanks before it kept as they were, and a
// line of words that outgrows the pending code's first block. (Each case
// begins with a line long enough to grow that block: words are taken in
// one step only where it has room.)
TEST(CFormatWords, WordsWithTheirBlanksAndWhatFollows)
{
    // Builds one statement of 416 characters: 5 for its start, 60 parts of five bytes plus their
    // numbers (300 + 110), and the semicolon. Every third part has two blanks before the plus and
    // a tab after it, so the blanks must also survive while the pending code grows.
    std::string many = "x = a";
    for (int i = 0; i < 60; ++i) many += (i % 3 == 0 ? "  +\tb" : " + bc") + std::to_string(i);
    many += ";";
    // Two rows depend on columns that are easy to misread. In "g(a ]);" the stray bracket is
    // reported at column 5 of the input, although the line is moved three columns to the right. In
    // the call split over lines, q stands at 3 and its bracket at 4: a continued argument line
    // aligns with the first argument at 5, while a line that begins with the closing bracket goes
    // to the bracket's own column, 4.
    const Case cases[] = {
        {"a number goes on after separators, also after a part that begins with a letter",
         lines({"void f(int first_parameter, int second) {", "m = 0xAB'CD'E;", "n = 0b1010'1010'1'0 + 0x1'F'2;", "x();", "}"}),
         lines({"void f(int first_parameter, int second) {", "   m = 0xAB'CD'E;", "   n = 0b1010'1010'1'0 + 0x1'F'2;", "   x();", "}"}), ""},
        {"a raw string right after its prefix word, and a word before a quote that is no prefix",
         lines({"void f(int first_parameter, int second) {", "r = uR\"d(a \"; { b)d\" + LR\"(c\")\";", "s = R \"x\" \"{\";", "x();", "}"}),
         lines({"void f(int first_parameter, int second) {", "   r = uR\"d(a \"; { b)d\" + LR\"(c\")\";", "   s = R \"x\" \"{\";", "   x();", "}"}),
         ""},
        {"the blanks before words inside a statement are kept: none, one, several, a tab",
         lines({"void f(int first_parameter, int second) {", "x = a+b  +   c\t+ d\t \te;", "if (p) q =  r; else s;", "}"}),
         lines({"void f(int first_parameter, int second) {", "   x = a+b  +   c\t+ d\t \te;", "   if (p) q =  r; else s;", "}"}), ""},
        {"labels after statement starts with and without blanks; words before tabs and line ends",
         lines({"void f(int first_parameter, int second) {", "again:x();", "out  : y(a\t, b);", "z = a ?b: c;", "}"}),
         lines({"void f(int first_parameter, int second) {", "again:x();", "out  : y(a\t, b);", "   z = a ?b: c;", "}"}), ""},
        {"a word that begins a statement and one space after it: the column of what follows",
         lines({"void f(int first_parameter, int second) {", "g(a ]);", "x = bcdefghijklmnopqrstuvwxyz;", "}"}),
         lines({"void f(int first_parameter, int second) {", "   g(a ]);", "   x = bcdefghijklmnopqrstuvwxyz;", "}"}),
         "\tnon matching bracket/brace at line 2 column 5\n"},
        {"a word that begins a statement may still take a colon after a comment: the next line begins one",
         lines({"void f(int first_parameter, int second) {", "again /* x */ :", "y();", "x = bcdefghijklmnopqrstuvwxyz;", "}"}),
         lines({"void f(int first_parameter, int second) {", "   again /* x */ :", "   y();", "   x = bcdefghijklmnopqrstuvwxyz;", "}"}), ""},
        {"keywords and type words at a statement start and inside one, also after a member dot",
         lines({"void f(int first_parameter, int second) {", "switch (k) {", "case 1:", "if (a) x(); else y();",
             "goto case 2;", "default:", "while (b) q.do(1);", "for (;;) struct s *p = r.struct;", "}",
             "do z(); while (c);", "r.default = s.switch + t.case + u.typedef;", "w = v switch {", "1 => 2,",
             "};", "typedef struct g h;", "static union u k = {1}, struct;", "if (b) x = default; else enum e f;",
             "__asm mov;", "}"}),
         lines({"void f(int first_parameter, int second) {", "   switch (k) {", "   case 1:", "      if (a) x(); else y();",
             "      goto case 2;", "   default:", "      while (b) q.do(1);", "      for (;;) struct s *p = r.struct;",
             "   }", "   do z(); while (c);", "   r.default = s.switch + t.case + u.typedef;", "   w = v switch {",
             "      1 => 2,", "   };", "   typedef struct g h;", "   static union u k = {1}, struct;",
             "   if (b) x = default; else enum e f;", "   __asm mov;", "}"}),
         ""},
        {"words at a statement start in a directive line, after a keyword without its condition, in an assembler block",
         lines({"void f(int first_parameter, int second) {", "#define M(a) if (a) x = 1; else y = 2", "if z = 3;", "w = 4;",
             "__asm {", "mov eax, 1", "label: ret", "}", "namespace q { int r; }", "}"}),
         lines({"void f(int first_parameter, int second) {", "#define M(a) if (a) x = 1; else y = 2", "   if z = 3;",
             "   w = 4;", "   __asm {", "      mov eax, 1", "   label: ret", "   }", "   namespace q { int r; }", "}"}),
         "\topening round bracket missing at line 3 column 4\n"},
        {"a line of words longer than the pending code's first block",
         "void f() {\n" + many + "\n}\n", "void f() {\n   " + many + "\n}\n", ""},
        {"words of 1, 16 and 17 to 32 bytes right before a line end: at a statement start, inside one, a keyword",
         lines({"void f(int first_parameter, int second) {", "x", "= a", "+ b;", "abcdefghijklmnop", "= 3;",
             "abcdefghijklmnopqrstu", "= abcdefghijklmnopqrstuvwxyz012", "+ 4;", "if (a)", "y();", "else",
             "z();", "q(first_parameter", ", second_parameter_of_q", ");", "}"}),
         lines({"void f(int first_parameter, int second) {", "   x", "      = a", "      + b;", "   abcdefghijklmnop",
             "      = 3;", "   abcdefghijklmnopqrstu", "      = abcdefghijklmnopqrstuvwxyz012", "      + 4;",
             "   if (a)", "      y();", "   else", "      z();", "   q(first_parameter", "     , second_parameter_of_q",
             "    );", "}"}),
         ""},
        {"words right before a tab keep the tab and its column",
         lines({"void f(int first_parameter, int second) {", "int\tx;", "abcdefghijklmnopqrstu\t= a\t+ b;",
             "again\t: y();", "}"}),
         lines({"void f(int first_parameter, int second) {", "   int\tx;", "   abcdefghijklmnopqrstu\t= a\t+ b;",
             "again\t: y();", "}"}),
         ""},
    };
    for (const Case& c : cases) expect_case(c);
    // CR LF line ends after words: the same lines in that form.
    const Formatted crlf = format_c("void f() {\r\nx = a + b\r\n+ c;\r\n}\r\n");
    // The indentation here reaches only 6 columns, less than one tab step of 8, so the expected
    // text is the same with UseTabs on or off. The same holds for the mixed line ends after it.
    EXPECT_EQ(crlf.output, "void f() {\r\n   x = a + b\r\n      + c;\r\n}\r\n");
    // Line ends of both forms after words of each length and place: each
    // keeps its own form (a word read in one step up to an LF takes that form
    // for the line end, not the one before it).
    for (std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
        // The block sizes matter because a word can be cut by the end of a block: 0 gives the
        // whole text at once, 1 puts each byte in a block of its own, and 7 cuts the longer words
        // at changing places. The input also has a name at a line end with its colon on the next
        // line. That is no label: the name stays at column 3 and the colon's line is continued at
        // 6.
        const Formatted mixed =
            format_c("void f() {\r\nx = a\r\n+ b;\ny = abcdefghijklmnopqrstu\r\n+ c\r\n+ abcdefghijklmnopqrstu\n"
                     "+ d;\r\nlabel\r\n: z;\r\nw\n= 1;\r\n}\r\n",
                     chunk);
        EXPECT_EQ(mixed.output, "void f() {\r\n   x = a\r\n      + b;\n   y = abcdefghijklmnopqrstu\r\n      + c\r\n"
                                "      + abcdefghijklmnopqrstu\n      + d;\r\n   label\r\n      : z;\r\n   w\n      = 1;\r\n}\r\n")
            << chunk;
    }
}

// Words that share a keyword's table slot (its length, first and last
// byte) and differ from it in one byte between: plain words, at a
// statement start and inside a statement; the keywords themselves still
// count (a misplaced else is reported).
TEST(CFormatWords, WordsBesideTheKeywordsOfTheirSlot)
{
    std::string input = "void f() {\n";
    std::string output = "void f() {\n";
    const char* keywords[] = {"else", "enum", "case", "goto", "while", "union", "struct", "switch", "typedef", "default"};
    for (const char* keyword : keywords) {
        const std::string k = keyword;
        // Runs over the inner bytes only, since the first byte, the last byte and the length must
        // stay the same for the word to fall into the keyword's slot. For "else" this gives "eqse"
        // and "elqe".
        for (std::size_t i = 1; i + 1 < k.size(); ++i) {
            std::string w = k;
            // The replacement differs from the byte it replaces even where that is already a q, so
            // the word can never turn out to be the keyword itself.
            w[i] = w[i] == 'q' ? 'z' : 'q';
            // The first line puts the word at a statement start, the second inside a statement. A
            // word taken for its keyword would disturb the indentation of the lines after it or
            // add a report.
            input += w + " = 1;\nx = " + w + ";\n";
            output += "   " + w + " = 1;\n   x = " + w + ";\n";
        }
    }
    input += "}\nelse;\n";
    output += "}\nelse;\n";
    // The input ends with a line end right after "else;", so the number of line ends is also the
    // number of the line that holds the else. Text added after that line would break this.
    const int line = static_cast<int>(std::count(input.begin(), input.end(), '\n'));
    expect_case(Case{"words beside the keywords of their slot", input, output,
                     "\tmisplaced keyword \"else\" at line " + std::to_string(line) + " column 1\n"});
}

// A file type whose words hold more than letters, digits and underscore
// (Java's dollar sign): the table decides about the byte after the ranges,
// also past the first 16 bytes.
TEST(CFormatWords, ExtraWordCharactersOfTheFileType)
{
    // The third line has 21 letters before the dollar sign, so the sign lies in the second 16
    // bytes. Where the sign ends a word, the else after it stands at column 23, which is the
    // number expected for C below.
    const std::string input = lines({"x();", "else$;", "abcdefghijklmnopqrstu$else;", "else;"});
    for (std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
        reset_profiles();
        profile_state.UseTabs = false;
        const Formatted java = run_formatter(input, chunk, batch::TYPE_JAVA, PROFILE_C, format_c_file);
        EXPECT_EQ(java.output, input) << chunk;
        EXPECT_EQ(java.log, "\tmisplaced keyword \"else\" at line 4 column 1\n") << chunk;
        const Formatted c = format_c(input, chunk);
        EXPECT_EQ(c.log,
                  "\tmisplaced keyword \"else\" at line 2 column 1\n\tmisplaced keyword \"else\" at line 3 column 23\n"
                  "\tmisplaced keyword \"else\" at line 4 column 1\n")
            << chunk;
    }
    // The profiles are shared state, and the loop leaves UseTabs off. Resetting them gives the
    // next test the built-in values again.
    reset_profiles();
}

// The obvious faults of the literal reading, each on its construct.
const Case mend_cases[] = {
    {"= default is no case label",
     lines({"struct A {", "A() = default;", "int x;", "};"}),
     lines({"struct A {", "   A() = default;", "   int x;", "};"}), ""},
    {"C# default(T) and default literal",
     lines({"void M() {", "var t = default(T);", "T u = default;", "x();", "}"}),
     lines({"void M() {", "   var t = default(T);", "   T u = default;", "   x();", "}"}), ""},
    {"default followed by a colon past blanks is still a label",
     lines({"switch (k) {", "default :", "x();", "}"}),
     lines({"switch (k) {", "default :", "   x();", "}"}), ""},
    {"C11 _Generic default",
     lines({"y = _Generic(x, int: a, default: b);", "z();"}),
     lines({"y = _Generic(x, int: a, default: b);", "z();"}), ""},
    {"lambda with a block body as an argument",
     lines({"Run([&] {", "a();", "b();", "});", "c();"}),
     lines({"Run([&] {", "           a();", "           b();", "        });", "c();"}), ""},
    {"statement expression",
     lines({"x = ({ int t = f(); t; });", "y();"}),
     lines({"x = ({ int t = f(); t; });", "y();"}), ""},
    {"initialiser list inside a braceless body, then else",
     lines({"if (a) x = new T[] { y }; else z();", "w();"}),
     lines({"if (a) x = new T[] { y }; else z();", "w();"}), ""},
    {"braced initialiser inside a braceless body, then else",
     lines({"if (a)", "return T{};", "else", "return U{1, 2};", "w();"}),
     lines({"if (a)", "   return T{};", "else", "   return U{1, 2};", "w();"}), ""},
    {"keyword after a member access",
     lines({"q.do(1);", "r.default = 2;", "s.for();", "t();"}),
     lines({"q.do(1);", "r.default = 2;", "s.for();", "t();"}), ""},
    {"if constexpr",
     lines({"if constexpr (X)", "a();", "else", "b();", "c();"}),
     lines({"if constexpr (X)", "   a();", "else", "   b();", "c();"}), ""},
    {"case with a qualified name",
     lines({"switch (k) {", "case ns::E::V:", "x();", "break;", "}"}),
     lines({"switch (k) {", "case ns::E::V:", "   x();", "   break;", "}"}), ""},
    {"digit separators",
     lines({"n = 1'000'000;", "m = 0xFF'FF;", "c = u8'a';", "x();"}),
     lines({"n = 1'000'000;", "m = 0xFF'FF;", "c = u8'a';", "x();"}), ""},
    {"C# switch expression",
     lines({"var r = k switch", "{", "1 => \"a\",", "_ => \"b\",", "};", "x();"}),
     lines({"var r = k switch", "{", "   1 => \"a\",", "   _ => \"b\",", "};", "x();"}), ""},
    {"C# switch expression after a call, arms on their own lines",
     lines({"var r = Peek() switch", "{", "1 => \"a\",", "_ => \"b\",", "};", "x();"}),
     lines({"var r = Peek() switch", "{", "   1 => \"a\",", "   _ => \"b\",", "};", "x();"}), ""},
    {"a switch statement after other code on its line stays one",
     lines({"if (a) switch (k) {", "case 1:", "x();", "}", "y();"}),
     lines({"if (a) switch (k) {", "   case 1:", "      x();", "   }", "y();"}), ""},
    {"object initialiser inside a braceless body, then else",
     lines({"if (a) return new T { K = 1 }; else return null;", "w();"}),
     lines({"if (a) return new T { K = 1 }; else return null;", "w();"}), ""},
    {"a block after a macro loop in a braceless body still ends it",
     lines({"if (a)", "list_for_each(p, h) {", "x();", "}", "y();"}),
     lines({"if (a)", "   list_for_each(p, h) {", "      x();", "   }", "y();"}), ""},
    {"a C# unsafe block as a braceless body, then else",
     lines({"if (a)", "unsafe {", "x();", "}", "else", "y();", "z();"}),
     lines({"if (a)", "   unsafe {", "      x();", "   }", "else", "   y();", "z();"}), ""},
    {"a checked block as a braceless body ends it",
     lines({"while (a)", "checked {", "x++;", "}", "y();"}),
     lines({"while (a)", "   checked {", "      x++;", "   }", "y();"}), ""},
    {"form feed line between functions",
     lines({"int a;", "\f", "int b;"}),
     lines({"int a;", "\f", "int b;"}), ""},
    // A line continuation or a form feed between two tokens leaves what the
    // first one marked standing.
    {"a bit-field after a comma stays one across a line continuation",
     lines({"struct S {", "    unsigned a:1, \\", "b:1;", "};"}),
     lines({"struct S {", "   unsigned a:1, \\", "   b:1;", "};"}), ""},
    {"a form feed between a goto label and its colon: still a label",
     lines({"void f() {", "l \f:", "x();", "}"}),
     lines({"void f() {", "   l \f:", "   x();", "}"}), ""},
};

// The rows that put a brace inside a braceless body turn on who ends that body. A list or an
// initialiser leaves this to the semicolon, so the else still finds its if; a block after a macro
// loop, unsafe or checked ends it at the closing brace. In the lambda row the brace stands at
// column 8, so its statements go to 11 and its closer back to 8. In "if (a) switch (k) {" the
// switch is the if's body, which puts its case at 3 instead of 0.
TEST(CFormatMends, Table)
{
    for (const Case& c : mend_cases) expect_case(c);
}

// The mark stands before the first # and must not keep it from being the first thing on its line.
// If it did, the #else and #endif would have no #if and be reported. The branches check the
// directive stack as well: each opens a brace, yet one closing brace is enough, because the #else
// goes back to the state at the #if.
TEST(CFormatMends, ByteOrderMarkIsCopiedAndTheFirstLineIsStillADirective)
{
    const std::string bom = "\xEF\xBB\xBF";
    expect_case({"byte-order mark", bom + lines({"#if A", "{", "#else", "{", "#endif", "}"}),
                 bom + lines({"#if A", "{", "#else", "{", "#endif", "}"}), ""});
}

// The innermost statement belongs at column 9: one tab reaches 8 and one blank makes up the rest.
// The levels at 3 and 6 do not reach a tab stop and keep their blanks. The reset is needed because
// the table cases run with UseTabs off.
TEST(CFormatOutput, TabsWhereAWholeTabFits)
{
    reset_profiles();  // UseTabs on, TabStep 8
    const auto r = testing::format_c(lines({"void f() {", "if (a) {", "if (b) {", "x();", "}", "}", "}"}));
    EXPECT_EQ(r.output, lines({"void f() {", "   if (a) {", "      if (b) {", "\t x();", "      }", "   }", "}"}));
}

TEST(CFormatOutput, LineEndFormsAndNoFinalLineEnd)
{
    reset_profiles();
    EXPECT_EQ(testing::format_c("{\r\nx;\r\n}\r\n").output, "{\r\n   x;\r\n}\r\n");
    // A CR alone counts as a line end, so the statement after it is indented, and the closing
    // brace without a line end gets none added.
    EXPECT_EQ(testing::format_c("{\rx;\r}").output, "{\r   x;\r}");
    // Blanks at the end of a line are dropped and a line of blanks becomes an empty one, but the
    // number of lines stays the same: the two blank lines before the brace are both kept.
    EXPECT_EQ(testing::format_c("{\nx;   \n\n   \n}").output, "{\n   x;\n\n\n}");
    EXPECT_EQ(testing::format_c("").output, "");
}

// Nothing is open in this text, so both braces are unmatched and the else has no if: three faults
// on three lines. The second brace repeats the fault of the first and must still be counted. The
// formatter's result and the number of error lines are compared separately, so that neither can
// drift from the other unnoticed.
TEST(CFormatOutput, ResultIsTheErrorCount)
{
    reset_profiles();
    const auto r = testing::format_c(lines({"}", "}", "else"}));
    EXPECT_EQ(r.errors, 3);
    EXPECT_EQ(r.error_lines, 3);
}

}  // namespace
}  // namespace verno::engine
