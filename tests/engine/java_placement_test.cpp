// Java formatter: a second look at what Java users meet on every file —
// classes and members, control flow, statements over several lines, braces
// and lists, comments, strings and text blocks, and the exact positions of
// the reports. Expected texts were worked out by hand. Each case runs whole,
// byte by byte and in blocks of 7.
#include <gtest/gtest.h>

#include "engine/java_format_harness.h"

namespace verno::engine {
namespace {

using java_testing::Case;
using java_testing::expect_case;
using java_testing::java_profile;
using java_testing::lines;

// Bit 0x80 turns bracket alignment off and the low bits hold the continuation amount, so 0x83
// means 3 columns without alignment. With it the second line of "if (a &&" goes to column 3, where
// alignment would put it at column 4, just after the bracket.
void no_align() { java_profile().IndentStatementCont = 0x83; }
// Bit 0x80 is clear here, so brackets still align and the 5 applies to continuation lines outside
// them. Since 5 differs from the 3 columns of a block level, an expected text shows which of the
// two rules placed a line.
void cont_5() { java_profile().IndentStatementCont = 5; }
// 0x80 plus 5: a line inside an open bracket gets the same 5 columns as any other continuation
// line. "foo(a," then puts "b);" at column 5, against column 4 under cont_5.
void cont_5_no_align() { java_profile().IndentStatementCont = 0x85; }
// An amount of 0 with the alignment bit clear: the second line of "x = a +" stays at the
// statement's own column.
void cont_0() { java_profile().IndentStatementCont = 0; }
// Moves the braces of a body but not its statements: under "while (a)" the braces go to column 2
// and x(); stays at column 3.
void delim_2() { java_profile().IndentBlockDelim = 2; }
// The switch has a field of its own beside IndentBlockDelim. Its braces go to column 2, while the
// labels stay at column 0 and the statements at column 3.
void switch_delim_2() { java_profile().IndentSwitchBlockDelim = 2; }
// The value counts from the statements' column, not from the switch: with 0 the label and its
// statements both stand at column 3, while the default profile puts labels at the switch's column.
void case_0() { java_profile().IndentCase = 0; }
// With 128 a comment keeps the blanks before it, whether it trails code or begins a line, and the
// later lines of a block comment stay as they were. Code on the same lines is still indented.
void comments_kept() { java_profile().IndentComment = 128; }

// A row holds its description, the input, the expected output, the expected error text and, where
// the profile must differ, a setup function. An empty error text means that no report is expected.
// One level is 3 columns. In "   void f(int a," the bracket ends at column 10, so "int b) {" goes
// there, yet the body stands at column 6, because a block is measured from its declaration's
// column and not from the line with the brace. An annotation's closing bracket ends no statement,
// so the line after it is a continuation, up to the ";".
const Case member_cases[] = {
    {"nested class, constructor, fields and methods",
     lines({"public class Outer {", "private int a;", "static class Inner {", "int b;", "}", "Outer(int a) {",
         "this.a = a;", "}", "}"}),
     lines({"public class Outer {", "   private int a;", "   static class Inner {", "      int b;", "   }",
         "   Outer(int a) {", "      this.a = a;", "   }", "}"}),
     ""},
    {"parameters over two lines, aligned after the bracket",
     lines({"class A {", "void f(int a,", "int b) {", "x();", "}", "}"}),
     lines({"class A {", "   void f(int a,", "          int b) {", "      x();", "   }", "}"}), ""},
    {"a throws clause continues the declaration",
     lines({"class A {", "void f()", "throws E {", "x();", "}", "}"}),
     lines({"class A {", "   void f()", "      throws E {", "      x();", "   }", "}"}), ""},
    {"static initialiser and synchronized block",
     lines({"class A {", "static {", "init();", "}", "void f() {", "synchronized (this) {", "x();", "}", "}", "}"}),
     lines({"class A {", "   static {", "      init();", "   }", "   void f() {", "      synchronized (this) {",
         "         x();", "      }", "   }", "}"}),
     ""},
    {"an annotation with arguments makes the next line a continuation line",
     lines({"class A {", "@SuppressWarnings(\"unchecked\")", "List<T> items;", "int n;", "}"}),
     lines({"class A {", "   @SuppressWarnings(\"unchecked\")", "      List<T> items;", "   int n;", "}"}), ""},
    {"generic declarations copied through",
     lines({"class A<T extends Comparable<? super T>> {", "Map<String, List<T>> m = new HashMap<>();",
         "public <R> R map(Function<? super T, ? extends R> f) {", "return f.apply(t);", "}", "}"}),
     lines({"class A<T extends Comparable<? super T>> {", "   Map<String, List<T>> m = new HashMap<>();",
         "   public <R> R map(Function<? super T, ? extends R> f) {", "      return f.apply(t);", "   }", "}"}),
     ""},
    {"enum constants with arguments and bodies, then members",
     lines({"enum Op {", "PLUS(1) {", "int apply(int a) { return a; }", "},", "MINUS(2);", "int x;", "}"}),
     lines({"enum Op {", "   PLUS(1) {", "      int apply(int a) { return a; }", "   },", "   MINUS(2);", "   int x;",
         "}"}),
     ""},
    {"anonymous class in an assignment",
     lines({"Runnable r = new Runnable() {", "public void run() {", "go();", "}", "};", "x();"}),
     lines({"Runnable r = new Runnable() {", "   public void run() {", "      go();", "   }", "};", "x();"}), ""},
    {"interface with abstract methods", lines({"interface I {", "void a();", "void b();", "}", "x();"}),
     lines({"interface I {", "   void a();", "   void b();", "}", "x();"}), ""},
};

// The tables are built during static initialisation, before the test runner starts, so they are
// complete when a test body runs. Each row goes through format_java, which reads the slot
// PROFILE_JAVA; a setup has to change that same slot, through java_profile(), to have an effect.
TEST(JavaReview, ClassesAndMembers)
{
    for (const Case& c : member_cases) expect_case(c);
}

// A brace on the line of a label still belongs to a statement at the statements' column: after
// "case 1: {" the body stands at column 6 and the closing brace at column 3, and "outer: for"
// behaves the same way. Braceless bodies nest by one level each: for at 3, while at 6, if at 9,
// x(); at 12, then z(); back at 3. After an if, that return has to wait for the next token, since
// an else would still belong to the if; the rows with "++n" and "(k)" check that a token other
// than a word also ends the bodies.
const Case control_cases[] = {
    {"try, catch and finally at the try's column",
     lines({"try {", "x();", "} catch (IOException | RuntimeException e) {", "y();", "} finally {", "z();", "}",
         "w();"}),
     lines({"try {", "   x();", "} catch (IOException | RuntimeException e) {", "   y();", "} finally {", "   z();",
         "}", "w();"}),
     ""},
    {"try with resources on one line, then a statement",
     lines({"try (InputStream in = open(); OutputStream out = create()) {", "copy(in, out);", "}", "x();"}),
     lines({"try (InputStream in = open(); OutputStream out = create()) {", "   copy(in, out);", "}", "x();"}), ""},
    {"a case label with a brace block",
     lines({"switch (k) {", "case 1: {", "x();", "break;", "}", "default:", "y();", "}"}),
     lines({"switch (k) {", "case 1: {", "      x();", "      break;", "   }", "default:", "   y();", "}"}), ""},
    {"a braceless if inside a case: break goes back to the case's statements",
     lines({"switch (k) {", "case 1:", "if (a)", "x();", "break;", "}", "y();"}),
     lines({"switch (k) {", "case 1:", "   if (a)", "      x();", "   break;", "}", "y();"}), ""},
    {"switch expression with rules in an assignment",
     lines({"int x = switch (k) {", "case 1 -> 10;", "default -> 0;", "};", "y();"}),
     lines({"int x = switch (k) {", "case 1 -> 10;", "default -> 0;", "};", "y();"}), ""},
    {"a switch rule whose statement is on the next line",
     lines({"switch (k) {", "case 1 ->", "x();", "default -> y();", "}", "z();"}),
     lines({"switch (k) {", "case 1 ->", "   x();", "default -> y();", "}", "z();"}), ""},
    {"IndentCase 0: labels at the statements' column",
     lines({"switch (k) {", "case 1:", "x();", "}"}), lines({"switch (k) {", "   case 1:", "   x();", "}"}), "",
     case_0},
    {"IndentSwitchBlockDelim 2: the switch's braces two columns in",
     lines({"switch (k)", "{", "case 1:", "x();", "}", "y();"}),
     lines({"switch (k)", "  {", "case 1:", "   x();", "  }", "y();"}), "", switch_delim_2},
    {"IndentBlockDelim 2: a body's braces two columns in, its statements at the body column",
     lines({"while (a)", "{", "x();", "}", "y();"}), lines({"while (a)", "  {", "   x();", "  }", "y();"}), "",
     delim_2},
    {"do-while without braces on one line", lines({"do x(); while (a);", "y();"}),
     lines({"do x(); while (a);", "y();"}), ""},
    {"do-while with a braceless body", lines({"do", "x();", "while (a);", "y();"}),
     lines({"do", "   x();", "while (a);", "y();"}), ""},
    {"for-each: its colon is no label", lines({"for (String s : list)", "use(s);", "x();"}),
     lines({"for (String s : list)", "   use(s);", "x();"}), ""},
    {"a label on the loop's line: the loop's closing brace at the statements' column",
     lines({"void f() {", "outer: for (int i = 0; i < n; i++) {", "continue outer;", "}", "}"}),
     lines({"void f() {", "outer: for (int i = 0; i < n; i++) {", "      continue outer;", "   }", "}"}), ""},
    {"a label at the file level stays at column 0", lines({"top:", "while (a)", "x();"}),
     lines({"top:", "while (a)", "   x();"}), ""},
    {"nested braceless bodies return to the outer column",
     lines({"void f() {", "for (;;)", "while (a)", "if (b)", "x();", "else", "y();", "z();", "}"}),
     lines({"void f() {", "   for (;;)", "      while (a)", "         if (b)", "            x();", "         else",
         "            y();", "   z();", "}"}),
     ""},
    {"a statement beginning with a character ends a braceless body that ended with an if",
     lines({"void f() {", "for (;;)", "if (c) return;", "++n;", "(k).run();", "}"}),
     lines({"void f() {", "   for (;;)", "      if (c) return;", "   ++n;", "   (k).run();", "}"}), ""},
    {"if condition continued: aligned after the bracket, no amount",
     lines({"if (a &&", "b) {", "x();", "}"}), lines({"if (a &&", "    b) {", "   x();", "}"}), ""},
    {"if condition continued without alignment: the continuation amount",
     lines({"if (a &&", "b)", "x();", "y();"}), lines({"if (a &&", "   b)", "   x();", "y();"}), "", no_align},
};

// The plain statement after a construct, such as y(); or w();, is part of the check: it must
// return to the outer column. Without it, a level that was opened and not closed again would leave
// the expected text unchanged.
TEST(JavaReview, ControlFlow)
{
    for (const Case& c : control_cases) expect_case(c);
}

// Alignment follows the innermost open bracket. In "foo(bar(a," the brackets end at columns 4 and
// 8, so "b)," goes to 8 and, once bar's bracket is closed, "c);" goes to 4. A block inside a
// bracket starts from its brace: in "list.forEach(x -> {" the brace is at column 18, its statement
// at 18 + 3 = 21 and "});" at 18. Without alignment the same block is measured from the
// statement's column instead, and a line that consists of the closing bracket gets no continuation
// amount.
const Case continuation_cases[] = {
    {"nested calls: each line aligned after its own bracket",
     lines({"foo(bar(a,", "b),", "c);", "x();"}), lines({"foo(bar(a,", "        b),", "    c);", "x();"}), ""},
    {"arguments that begin on the next line: at the column after the bracket",
     lines({"foo(", "a,", "b);"}), lines({"foo(", "    a,", "    b);"}), ""},
    {"arguments that begin on the next line, without alignment",
     lines({"foo(", "a,", "b", ");", "x();"}), lines({"foo(", "   a,", "   b", ");", "x();"}), "", no_align},
    {"chained calls: each line the continuation amount in",
     lines({"void f() {", "list.stream()", ".filter(x -> x > 0)", ".map(x -> x * 2)", ".collect(toList());", "y();",
         "}"}),
     lines({"void f() {", "   list.stream()", "      .filter(x -> x > 0)", "      .map(x -> x * 2)",
         "      .collect(toList());", "   y();", "}"}),
     ""},
    {"string concatenation in an argument: aligned after the bracket",
     lines({"log(\"a\" +", "\"b\", c);", "x();"}), lines({"log(\"a\" +", "    \"b\", c);", "x();"}), ""},
    {"a ternary over three lines", lines({"int x = c", "? a", ": b;", "y();"}),
     lines({"int x = c", "   ? a", "   : b;", "y();"}), ""},
    {"a square bracket continued: aligned after it", lines({"a[", "i] = 0;", "x();"}),
     lines({"a[", "  i] = 0;", "x();"}), ""},
    {"continuation inside a braceless body", lines({"if (a)", "x =", "y;", "z();"}),
     lines({"if (a)", "   x =", "      y;", "z();"}), ""},
    {"amount 5 with alignment: brackets align, other lines get 5",
     lines({"x = a +", "b;", "foo(a,", "b);"}), lines({"x = a +", "     b;", "foo(a,", "    b);"}), "", cont_5},
    {"amount 5 without alignment: every continuation line gets 5",
     lines({"x = a +", "b;", "foo(a,", "b);"}), lines({"x = a +", "     b;", "foo(a,", "     b);"}), "",
     cont_5_no_align},
    {"amount 0: a continued assignment is not indented", lines({"x = a +", "b;"}), lines({"x = a +", "b;"}), "",
     cont_0},
    {"a line comment on a continuation line at the continuation column",
     lines({"x = a +", "// why", "b;", "y();"}), lines({"x = a +", "   // why", "   b;", "y();"}), ""},
    {"a lambda assigned: its block like any block", lines({"Runnable r = () -> {", "run();", "};", "x();"}),
     lines({"Runnable r = () -> {", "   run();", "};", "x();"}), ""},
    {"a lambda argument without alignment: its block at the statement's column",
     lines({"void f() {", "list.forEach(x -> {", "use(x);", "});", "}"}),
     lines({"void f() {", "   list.forEach(x -> {", "      use(x);", "   });", "}"}), "", no_align},
    {"a lambda argument with alignment: its block at the brace's column",
     lines({"list.forEach(x -> {", "use(x);", "});", "y();"}),
     lines({"list.forEach(x -> {", "                     use(x);", "                  });", "y();"}), ""},
    {"a lambda expression continued inside the call", lines({"list.forEach(x ->", "use(x));", "y();"}),
     lines({"list.forEach(x ->", "             use(x));", "y();"}), ""},
};

// The continuation amount is added once to the statement's column and does not add up from line to
// line: in the chained calls the statement is at column 3 and the three lines after it are at
// column 6.
TEST(JavaReview, StatementsOverSeveralLines)
{
    for (const Case& c : continuation_cases) expect_case(c);
}

// The column after an opening bracket is that of the written line: tabs in
// the code before it count to their stops, a comment before it on the line
// counts, and a long line is no different. The blanks that begin a line are
// a comment's gap where comments keep their gaps.
const Case line_text_cases[] = {
    {"a tab between the tokens before the bracket counts to its stop",
     lines({"class A {", "void f() {", "call(a,\tg(b,", "c));", "}", "}"}),
     lines({"class A {", "   void f() {", "      call(a,\tg(b,", "                  c));", "   }", "}"}), ""},
    {"a tab inside a string before the bracket counts to its stop",
     lines({"class A {", "void f() {", "x = \"a\tb\" + g(c,", "d);", "}", "}"}),
     lines({"class A {", "   void f() {", "      x = \"a\tb\" + g(c,", (std::string(23, ' ') + "d);").c_str(), "   }", "}"}),
     ""},
    {"a comment that begins the line counts before the bracket",
     lines({"class A {", "/* c */ f(a,", "b);", "  /* d */\tg(a,", "b);", "}"}),
     lines({"class A {", "   /* c */ f(a,", "             b);", "   /* d */\tg(a,", "                  b);", "}"}),
     ""},
    {"a line of 300 characters before the bracket",
     lines({("x = f(" + std::string(300, 'a') + ", g(b,").c_str(), "c));"}),
     lines({("x = f(" + std::string(300, 'a') + ", g(b,").c_str(), (std::string(310, ' ') + "c));").c_str()}), ""},
    {"without alignment the bracket's column is not looked at", lines({"f(a,\tg(b,", "c));"}),
     lines({"f(a,\tg(b,", "   c));"}), "", no_align},
    {"the blanks before a comment that begins its line are its gap",
     lines({"class A {", "      // note", "int a;  // b", "\t/* c */ int b;", "}"}),
     lines({"class A {", "      // note", "   int a;  // b", "\t/* c */ int b;", "}"}), "", comments_kept},
    {"a slash that begins a line is a division; a line of blanks is empty",
     lines({"class A {", "int x = a", "    / 2;", "  \t ", "int y;", "}"}),
     lines({"class A {", "   int x = a", "      / 2;", "", "   int y;", "}"}), ""},
};

// Tab stops are 8 columns apart in these rows. In "      call(a,\tg(b," the text before the tab
// ends at column 13, the tab leads to 16 and "g(" to 18, which is where "c));" must stand.
// Counting the tab as one character would give 16. The column is also taken after the line's new
// indentation is in place, not from the input.
TEST(JavaReview, ColumnsFromTheLineText)
{
    // The row with 300 characters has the numbers 6 for "x = f(", 300 for the word and 4 for ",
    // g(", so the next line begins at column 310.
    for (const Case& c : line_text_cases) expect_case(c);
}

// The middle of a statement: what ends a case label or starts a list's
// statement there still does, a keyword after "." or inside a long word is
// none, and the blanks before a comment or a tab stay as they were.
const std::string a128(128, 'a');

// This table must stay below a128, because objects at namespace scope in one source file are
// initialised in the order they are defined, and its rows read that string. Words are cut after
// 128 characters: in a128 + "if (y)" the rest is the keyword if, so z(); becomes its body at
// column 3; in a128 + "xif (y)" the rest is no keyword, so z(); continues the statement at column
// 5. Commas differ by their bracket: after "{1, 2," the next line takes the list's column 3, after
// "f(a, b," the column 2 behind the bracket.
const Case statement_middle_cases[] = {
    {"\"->\" ends a case label after a minus in it; a minus after it is an operator",
     lines({"switch (k) {", "case A, B -> f(x - 1);", "case C ->", "y = a - b;", "default -> z = -1;", "}", "w();"}),
     lines({"switch (k) {", "case A, B -> f(x - 1);", "case C ->", "   y = a - b;", "default -> z = -1;", "}", "w();"}),
     "", cont_5},
    {"a comma in a list starts its statement; in a call it does not",
     lines({"int[] a = {1, 2,", "3, 4};", "f(a, b,", "c);"}),
     lines({"int[] a = {1, 2,", "   3, 4};", "f(a, b,", "  c);"}), "", cont_5},
    {"keywords after \".\" are member names, try among them",
     lines({"x = d.with(e) + f.if + g.default", "+ t.try;", "y();"}),
     lines({"x = d.with(e) + f.if + g.default", "     + t.try;", "y();"}), "", cont_5},
    {"try holds resources also where no statement begins", lines({"v();", "x = y try (A a = b; C c = d) {", "}"}),
     lines({"v();", "x = y try (A a = b; C c = d) {", "}"}), "", cont_5},
    {"a word of more than 128 characters is read as several: a keyword after the first 128 counts",
     lines({"v();", ("x = " + a128 + "if (y)").c_str(), "z();", ("w = " + a128 + "xif (y)").c_str(), "z();"}),
     lines({"v();", ("x = " + a128 + "if (y)").c_str(), "   z();", ("w = " + a128 + "xif (y)").c_str(), "     z();"}),
     "",
     cont_5},
    {"a closing bracket sets the column a brace inside brackets starts from, without alignment",
     lines({"v();", "x = a", "+ foo(new Bar(b) {", "int c;", "});", "y();"}),
     lines({"v();", "x = a", "     + foo(new Bar(b) {", "   int c;", "});", "y();"}), "", cont_5_no_align},
    {"a word after a bracket ends a goto on its level: case after it is a label",
     lines({"v();", "switch (k) {", "case 0:", "goto (a) x(y", ") case 1:", "z();", "}"}),
     lines({"v();", "switch (k) {", "case 0:", "   goto (a) x(y", "             ) case 1:", "   z();", "}"}),
     "", cont_5},
    {"brackets and quotes inside strings and character literals are text",
     lines({"v();", "x = f(\"a\\\"b(\", c,", "d);", "y = g('\\'', '(', e,", "h);"}),
     lines({"v();", "x = f(\"a\\\"b(\", c,", "      d);", "y = g('\\'', '(', e,", "      h);"}), "", cont_5},
    {"a string left open in the middle of a statement is reported", lines({"v();", "t = \"abc", "w(\"x\");"}),
     lines({"v();", "t = \"abc", "     w(\"x\");"}),
     "\ttext string beginning at line 2 column 6\n\t\twas not terminated before line 2 column 9\n", cont_5},
    {"a colon after a case arrow, in a conditional and in an assert ends nothing",
     lines({"switch (k) {", "case 1 -> z = a ? b : c;", "case 2:", "assert m : n;", "}"}),
     lines({"switch (k) {", "case 1 -> z = a ? b : c;", "case 2:", "   assert m : n;", "}"}), "", cont_5},
    {"a word that begins a statement after others on its line takes the statement's column",
     lines({"v();", "x = a", "+ b; y = f(x -> {", "z();", "});", "w();"}),
     lines({"v();", "x = a", "     + b; y = f(x -> {", "   z();", "});", "w();"}), "", cont_5_no_align},
    {"a word alone at a statement start may still be a label", lines({"v();", "foo", ":", "x();"}),
     lines({"v();", "foo", "     :", "x();"}), "", cont_5},
    {"a continued line that begins with blanks and a backslash keeps the blanks",
     lines({"class A {", "\\", "   \\", "int y;", "}"}), lines({"class A {", "\\", "   \\", "   int y;", "}"}), ""},
    {"a word before tabs and a colon is a label, as before spaces and a colon",
     lines({"void f() {", "v();", "outer\t\t: for (;;) {", "continue outer;", "}", "}"}),
     lines({"void f() {", "   v();", "outer\t\t: for (;;) {", "      continue outer;", "   }", "}"}), ""},
    {"a string that begins a list's element leaves the element begun",
     lines({"v();", "String[] a = {", "\"x\"", "+ \"y\",", "\"z\"};"}),
     lines({"v();", "String[] a = {", "   \"x\"", "   + \"y\",", "   \"z\"};"}), "", cont_5},
    {"blanks before a trailing comment, a tab between operands",
     lines({"v = a  +  b  // c", "+ d;", "w = a +\tb", "+ c;"}),
     lines({"v = a  +  b  // c", "     + d;", "w = a +\tb", "     + c;"}), "", cont_5},
};

// The amount 5 in many rows makes the columns readable: 3 stands for a body or a list, 5 for a
// continued statement. In the row with "foo" and ":" on two lines, the colon itself gets 5, but
// x(); returns to column 0, which shows that the pair was still taken as a label.
TEST(JavaReview, TheMiddleOfAStatement)
{
    for (const Case& c : statement_middle_cases) expect_case(c);
}

// Inside a call the elements are measured from the brace: in "foo(new int[] {1," it stands at
// column 14, so "2});" goes to 17. A comma starts a new statement while the block's first
// statement lasts, since the brace may have opened a list; so "b = 2;" stays at column 3. After
// the first ";" a comma only continues, and "d = 2;" goes to 6.
const Case list_cases[] = {
    {"two-dimensional array initialiser", lines({"int[][] g = {", "{1, 2},", "{3, 4}", "};", "x();"}),
     lines({"int[][] g = {", "   {1, 2},", "   {3, 4}", "};", "x();"}), ""},
    {"array initialiser inside call arguments: elements at the brace's column + 3",
     lines({"foo(new int[] {1,", "2});", "x();"}), lines({"foo(new int[] {1,", "                 2});", "x();"}),
     ""},
    {"array initialiser in a braceless body: elements at the body's column",
     lines({"if (a)", "x = new int[] {", "1,", "2", "};", "y();"}),
     lines({"if (a)", "   x = new int[] {", "   1,", "   2", "};", "y();"}), ""},
    {"commas start statements in a block's first statement only",
     lines({"void f() {", "int a = 1,", "b = 2;", "int c = 1,", "d = 2;", "}"}),
     lines({"void f() {", "   int a = 1,", "   b = 2;", "   int c = 1,", "      d = 2;", "}"}), ""},
    {"braces in character literals, strings and comments open nothing",
     lines({"if (c == '{')", "depth++; // {", "s = \"} // {\";", "x();"}),
     lines({"if (c == '{')", "   depth++; // {", "s = \"} // {\";", "x();"}), ""},
};

// In the row with braces in literals, a "{" counted by mistake would shift the lines after it, so
// the unindented x(); at the end checks the character literal, the comments and the string
// together.
TEST(JavaReview, BracesAndLists)
{
    for (const Case& c : list_cases) expect_case(c);
}

// The first trailing comment sets a column for those that follow: "int a;" is 6 wide with a gap of
// 3, so the column is 9. "int bb;" gets two blanks to reach it. "int ccccccccc;" is 14 wide and
// already past it, so its comment follows after one blank. The next line, "x();", gets five blanks
// and is back at 9: a line that is too long does not move the shared column.
const Case comment_cases[] = {
    {"a doc comment in a class: its lines at the comment's column + 3",
     lines({"class A {", "/**", "* Doc.", "*/", "void f() {", "}", "}"}),
     lines({"class A {", "   /**", "      * Doc.", "      */", "   void f() {", "   }", "}"}), ""},
    {"consecutive trailing comments share the first one's column",
     lines({"int a;   // one", "int bb; // two", "int ccccccccc; // three", "x();  // four"}),
     lines({"int a;   // one", "int bb;  // two", "int ccccccccc; // three", "x();     // four"}), ""},
    {"a comment after a closing brace keeps its gap", lines({"void f() {", "x();", "}   // f"}),
     lines({"void f() {", "   x();", "}   // f"}), ""},
    {"a block comment inside code leaves the code around it alone",
     lines({"void f() {", "x(/* a */ 1);", "z();", "/* b */ y();", "}"}),
     lines({"void f() {", "   x(/* a */ 1);", "   z();", "   /* b */ y();", "}"}), ""},
    {"IndentComment 128: comments keep their gaps and lines",
     lines({"void f() {", "x();      // a", "  /* b", "      c */", "}"}),
     lines({"void f() {", "   x();      // a", "  /* b", "      c */", "}"}), "", comments_kept},
};

// A block comment is placed by where it stands: one that begins a line takes the code's column,
// and its further lines go 3 columns deeper, while one between tokens stays in its place and
// leaves the statement's state unchanged.
TEST(JavaReview, Comments)
{
    for (const Case& c : comment_cases) expect_case(c);
}

// Blanks inside a text block are part of the Java string's value, so its lines, the one with the
// closing quotes included, must come out as they went in. Code after the closing quotes counts
// again: ")" closes g's bracket and h(); returns to column 3. The two quotes of an empty string
// must not be taken for the start of a text block, and in the last string the second backslash is
// the escaped one, so the quote after it ends the string.
const Case string_cases[] = {
    {"a text block as an argument: the call goes on after it",
     lines({"void f() {", "g(\"\"\"", "  a", "  \"\"\");", "h();", "}"}),
     lines({"void f() {", "   g(\"\"\"", "  a", "  \"\"\");", "   h();", "}"}), ""},
    {"a text block with a method call after its closing quotes",
     lines({"s = \"\"\"", "x", "\"\"\".strip();", "y();"}), lines({"s = \"\"\"", "x", "\"\"\".strip();", "y();"}),
     ""},
    {"an empty string and an escaped backslash at the string's end",
     lines({"s = \"\" + \"\\\\\";", "x();"}), lines({"s = \"\" + \"\\\\\";", "x();"}), ""},
};

// The statement after each string shows whether its end was found: had the string stayed open,
// x(); would be part of it or a continuation line, and a report would appear.
TEST(JavaReview, StringsAndTextBlocks)
{
    for (const Case& c : string_cases) expect_case(c);
}

const Case report_cases[] = {
    {"a bracket open at \";\": its position is the column after it",
     lines({"foo(a;", "x();"}), lines({"foo(a;", "x();"}),
     "\topening bracket / brace at line 1 column 5\n\t\twas not closed before line 1 column 6\n"},
    {"\"]\" closing a \"(\": the round bracket reported, then the square one unmatched",
     lines({"a(b];", "x();"}), lines({"a(b];", "x();"}),
     "\topening bracket / brace at line 1 column 3\n\t\twas not closed before line 1 column 4\n"
     "\tnon matching bracket/brace at line 1 column 4\n"},
    {"\")\" without \"(\"", lines({"x);", "y();"}), lines({"x);", "y();"}),
     "\tnon matching bracket/brace at line 1 column 2\n"},
    {"a brace that closes over an open bracket", lines({"{", "g(a", "}", "x();"}),
     lines({"{", "   g(a", "}", "x();"}),
     "\topening bracket / brace at line 2 column 3\n\t\twas not closed before line 3 column 1\n"},
    {"a bracket open at the end of the file", lines({"foo(a,"}), lines({"foo(a,"}),
     "\topening bracket / brace at line 1 column 5\n\t\twas not closed before line 2 column 1\n"},
    {"an unterminated character literal", lines({"c = 'a;", "x();"}), lines({"c = 'a;", "   x();"}),
     "\ttext string beginning at line 1 column 6\n\t\twas not terminated before line 1 column 8\n"},
    {"a bracket left open in a for header: reported at its \";\", the header goes on",
     lines({"for (a(b; c; d)", "x();", "y();"}), lines({"for (a(b; c; d)", "   x();", "y();"}),
     "\topening bracket / brace at line 1 column 8\n\t\twas not closed before line 1 column 9\n"},
    {"while without its bracket", lines({"while x;", "y();"}), lines({"while x;", "y();"}),
     "\topening round bracket missing at line 1 column 7\n"},
    {"#else without #if inside a block: reported, the code after it unchanged",
     lines({"{", "#else", "x();", "}"}), lines({"{", "#else", "   x();", "}"}),
     "\t#else / #endif without #if at line 2\n"},
};

// The output matters as much as the report, since it shows how the formatter goes on after an
// error. A ";" drops the open bracket, so the next line is back at column 0; in a for header it
// drops the inner bracket and keeps the header open. An open character literal ends with its line
// and takes the ";" with it, so the next line is a continuation at column 3.
TEST(JavaReview, ReportPositions)
{
    for (const Case& c : report_cases) expect_case(c);
}

}  // namespace
}  // namespace verno::engine
