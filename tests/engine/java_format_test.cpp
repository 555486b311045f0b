// Java formatter: statements and blocks, where Java differs from the C
// formatter, directives, and the mends of valid Java. Each case runs whole,
// byte by byte and in blocks of 7.
#include <gtest/gtest.h>

#include "engine/java_format_harness.h"

namespace verno::engine {
namespace {

using java_testing::Case;
using java_testing::expect_case;
using java_testing::java_profile;
using java_testing::lines;

// Checks a Java formatter against tables of small texts. A row gives a name, the input, the
// expected output and the expected report text, where an empty string means no report, and it may
// end with a function that changes the profile before the text is formatted. The tests loop over
// their tables and pass the rows to expect_case, so a new case needs only a new row. The profile
// is shared state reached through java_profile(), so the fixture resets it around each test.
// Expected columns rest on the default step of three blanks unless a row changes it.
class JavaFormatTest : public ::testing::Test {
protected:
    // Profile changes left by a test that ran earlier in the same process would otherwise shift
    // the expected columns here.
    void SetUp() override { reset_profiles(); }
    // Some rows change the shared profile, for example IndentLabel to 0x85. Google Test runs this
    // even after a failed check, so tests without this fixture, which reset nothing themselves, do
    // not inherit the change.
    void TearDown() override { reset_profiles(); }
};

// ---- Statements and blocks, as in the C formatter -----------------------------------

TEST_F(JavaFormatTest, StatementsAndBlocks)
{
    const Case cases[] = {
        {"if body on the next line", lines({"if (a)", "x();", "y();"}), lines({"if (a)", "   x();", "y();"}), ""},
        {"else if chain stays on one level",
         lines({"if (a)", "x();", "else if (b)", "y();", "else", "z();"}),
         lines({"if (a)", "   x();", "else if (b)", "   y();", "else", "   z();"}), ""},
        {"IndentElsif 0: each if after else one step deeper",
         lines({"if (a)", "x();", "else if (b)", "y();", "else", "z();"}),
         lines({"if (a)", "   x();", "else if (b)", "      y();", "   else", "      z();"}), "",
         [] { java_profile().IndentElsif = 0; }},
        {"} else { at the if's column",
         lines({"if (a) {", "x();", "} else {", "y();", "}"}),
         lines({"if (a) {", "   x();", "} else {", "   y();", "}"}), ""},
        {"do-while with braces", lines({"do {", "x();", "} while (a);", "y();"}),
         lines({"do {", "   x();", "} while (a);", "y();"}), ""},
        {"switch with case labels",
         lines({"switch (k) {", "case 1:", "x();", "break;", "default:", "y();", "}", "z();"}),
         lines({"switch (k) {", "case 1:", "   x();", "   break;", "default:", "   y();", "}", "z();"}), ""},
        {"labelled loop: the label three columns left of the statements",
         lines({"void f() {", "outer:", "for (;;) {", "break outer;", "}", "}"}),
         lines({"void f() {", "outer:", "   for (;;) {", "      break outer;", "   }", "}"}), ""},
        {"IndentLabel 0x85: every label at column 5",
         lines({"void f() {", "  a: x();", "}"}), lines({"void f() {", "     a: x();", "}"}), "",
         [] { java_profile().IndentLabel = 0x85; }},
        {"closing brace without opening brace", lines({"x();", "}", "y();"}), lines({"x();", "}", "y();"}),
         "\tnon matching bracket/brace at line 2 column 1\n"},
        {"file ends inside a block", lines({"class A {", "int x;"}), lines({"class A {", "   int x;"}),
         "\topening bracket / brace at line 1 column 9\n\t\twas not closed before line 3 column 1\n"},
        {"for without its bracket", lines({"for x;", "y();"}), lines({"for x;", "y();"}),
         "\topening round bracket missing at line 1 column 5\n"},
        {"else without if", lines({"else x();"}), lines({"else x();"}),
         "\tmisplaced keyword \"else\" at line 1 column 1\n"},
        {"ordinary string with an escaped quote and a comment opener",
         lines({"s = \"a /* \\\" b\";", "t();"}), lines({"s = \"a /* \\\" b\";", "t();"}), ""},
        {"unterminated string reported at its line end; its \";\" ended nothing",
         lines({"s = \"abc;", "t();"}), lines({"s = \"abc;", "   t();"}),
         "\ttext string beginning at line 1 column 6\n\t\twas not terminated before line 1 column 10\n"},
        {"block comment continuation lines at the comment's column + 3",
         lines({"void f() {", "x(); /* one", "two", "*/ y();", "}"}),
         lines({"void f() {", "   x(); /* one", "           two", "           */ y();", "}"}), ""},
    };
    for (const Case& c : cases) expect_case(c);
}

// ---- Where Java differs from the C formatter ------------------------------------------

TEST_F(JavaFormatTest, DifferencesFromTheCFormatter)
{
    // Inside brackets the column after the bracket counts, outside them the continuation amount:
    // foo(a, at column 3 has its bracket at 6, so b goes to 7, but with 0x83 to 3 + 3 = 6. In the
    // for header the ";" ends no statement, so the clauses stay at 5. The annotation has no ";",
    // so the declaration continues it at 6, yet the block is measured from the annotation: body at
    // 6, brace at 3. In run(new Runnable() { the brace stands at 19, so the members go to 22. The
    // first backslash after LONGNAME is at 17, hence seven blanks after a;.
    const Case cases[] = {
        {"continuation outside brackets", lines({"x = a +", "b;"}), lines({"x = a +", "   b;"}), ""},
        {"continuation outside brackets also without alignment", lines({"x = a +", "b;"}),
         lines({"x = a +", "   b;"}), "", [] { java_profile().IndentStatementCont = 0x83; }},
        {"call arguments aligned after the bracket", lines({"void f() {", "foo(a,", "b);", "}"}),
         lines({"void f() {", "   foo(a,", "       b);", "}"}), ""},
        {"call arguments without alignment: statement column + continuation",
         lines({"void f() {", "foo(a,", "b);", "}"}), lines({"void f() {", "   foo(a,", "      b);", "}"}), "",
         [] { java_profile().IndentStatementCont = 0x83; }},
        {"a line that begins with the closing bracket stands under the opening one",
         lines({"foo(a,", "b", ");"}), lines({"foo(a,", "    b", "   );"}), ""},
        {"for header over three lines: every clause in the bracket",
         lines({"for (int i = 0;", "i < n;", "i++)", "x();", "y();"}),
         lines({"for (int i = 0;", "     i < n;", "     i++)", "   x();", "y();"}), ""},
        {"array initialiser after an expression: elements at the inner column",
         lines({"int[] a = new int[] {", "1,", "2,", "};", "x();"}),
         lines({"int[] a = new int[] {", "   1,", "   2,", "};", "x();"}), ""},
        {"with takes a condition and a body like while", lines({"with (x)", "y();", "z();"}),
         lines({"with (x)", "   y();", "z();"}), ""},
        {"an at sign is an other character: @\"...\" is an ordinary string",
         lines({"s = @\"a\\\"b\";", "t();"}), lines({"s = @\"a\\\"b\";", "t();"}), ""},
        {"an annotation line: the declaration after it is a continuation line",
         lines({"class A {", "@Override", "public String toString() {", "return s;", "}", "}"}),
         lines({"class A {", "   @Override", "      public String toString() {", "      return s;", "   }", "}"}), ""},
        {"a brace inside brackets at its own column (anonymous class argument)",
         lines({"run(new Runnable() {", "public void run() {", "}", "});"}),
         lines({"run(new Runnable() {", "                      public void run() {", "                      }",
             "                   });"}),
         ""},
        {"backslash continuation keeps the blanks before the backslash",
         lines({"#define M(a) \\", "  foo(a);   \\", "  bar(a)", "x();"}),
         lines({"#define M(a) \\", "           foo(a);   \\", "        bar(a)", "x();"}), ""},
        {"backslashes of a group line up with the first one",
         lines({"#define LONGNAME \\", "a; \\", "b"}),
         lines({"#define LONGNAME \\", "        a;       \\", "        b"}), ""},
    };
    // The first row with 0x83 is followed by one that expects alignment at column 7 again, so a
    // row's profile change must not reach the next row. The fixture cannot see to that, since its
    // resets run once per test and not between rows.
    for (const Case& c : cases) expect_case(c);
}

// ---- Pre-processor lines --------------------------------------------------------------

TEST_F(JavaFormatTest, Directives)
{
    // In the first row both branches open a brace, but #else goes back to the state at #if, so one
    // block is open after #endif: x(); goes to 3 and a single "}" closes it. Counting both braces
    // would put x(); at 6. The brace in "#if {" is reported and opens nothing, so x(); stays at 0.
    // Region lines take the code's column, while the other directives go to column 0 even inside a
    // block; blanks before the # are dropped and those after it kept. An #if or #region left open
    // is reported with lines only, without columns.
    const Case cases[] = {
        {"every #if branch starts from the state at the #if",
         lines({"#if A", "void f() {", "#else", "void g() {", "#endif", "x();", "}", "y();"}),
         lines({"#if A", "void f() {", "#else", "void g() {", "#endif", "   x();", "}", "y();"}), ""},
        {"#endif without #if: reported once, the code after it unchanged",
         lines({"#endif", "if (a)", "x();"}), lines({"#endif", "if (a)", "   x();"}),
         "\t#else / #endif without #if at line 1\n"},
        {"#endregion without #region", lines({"{", "#endregion", "x();", "}"}),
         lines({"{", "   #endregion", "   x();", "}"}), "\t#endregion without #region at line 2\n"},
        {"#region lines at the code column, their text formatted as code",
         lines({"class A {", "#region Fields", "int x;", "#endregion", "}"}),
         lines({"class A {", "   #region Fields", "   int x;", "   #endregion", "}"}), ""},
        {"the text of a #region is code: a keyword in it is misplaced",
         lines({"#region Helpers for X", "#endregion"}), lines({"#region Helpers for X", "#endregion"}),
         "\tmisplaced keyword \"for\" at line 1 column 17\n"},
        {"#if open at the end of the file", lines({"#if A", "x();"}), lines({"#if A", "x();"}),
         "\t#if / #else at line 1\n\t\twas not terminated before line 3\n"},
        {"#region open at the end of the file", lines({"#region R", "x();"}), lines({"#region R", "x();"}),
         "\t#region at line 1\n\t\twas not terminated before line 3\n"},
        {"a brace in a directive line", lines({"#if {", "x();", "#endif"}), lines({"#if {", "x();", "#endif"}),
         "\tmisplaced bracket / brace at line 1 column 5\n"},
        {"blanks after # kept, an unknown directive copied at column 0",
         lines({"{", "  #  pragma once", "   # nullable enable", "}"}),
         lines({"{", "#  pragma once", "# nullable enable", "}"}), ""},
    };
    for (const Case& c : cases) expect_case(c);
}

// ---- Mends of valid Java ----------------------------------------------------------------

// A completed if without else that is the braceless body of another keyword
// ends with that body: the next statement goes back to the outer column.
TEST_F(JavaFormatTest, CompletedIfInsideABracelessBodyIsSettled)
{
    // After x(); the if cannot be closed yet, because an else may follow; the next statement
    // decides. In the first row y(); is no else, so the if and the for around it both end and y();
    // goes to 0. Ending the if alone would leave y(); at 3 as the body of the for. In the last row
    // the else goes to the if's column 3, its body to 6, and only z(); ends the for.
    const Case cases[] = {
        {"if inside for", lines({"for (;;)", "if (a)", "x();", "y();"}),
         lines({"for (;;)", "   if (a)", "      x();", "y();"}), ""},
        {"if inside if inside while", lines({"while (a)", "if (b)", "if (c)", "x();", "y();", "z();"}),
         lines({"while (a)", "   if (b)", "      if (c)", "         x();", "y();", "z();"}), ""},
        {"the else still belongs to the inner if",
         lines({"for (;;)", "if (a)", "x();", "else", "y();", "z();"}),
         lines({"for (;;)", "   if (a)", "      x();", "   else", "      y();", "z();"}), ""},
    };
    for (const Case& c : cases) expect_case(c);
}

// Here the meaning of a word or sign hangs on its neighbours: default is a label before ":" or
// "->" but a modifier in an interface, with is a name unless "(" follows and no "." comes before
// it, and a closing brace may end a braceless body or go on into a catch or a call.
TEST_F(JavaFormatTest, MendsOfValidJava)
{
    // The byte order mark before class is a literal of its own because a C++ hex escape takes in
    // all hex digits that follow, and the c of class is one. In the try header the bracket stands
    // at 4, so the second resource goes to 5. The block after "case C ->" is the rule's statement
    // at column 3, so y(); goes to 6 and its brace to 3. In f(switch (k) { the labels take the
    // switch's column 2. A \""" does not end a text block. After "}.start();" the else still finds
    // its if, as the brace had not ended the statement.
    const Case cases[] = {
        {"BOM before a first-line directive", "\xEF\xBB\xBF#if A\nx();\n#endif\n",
         "\xEF\xBB\xBF#if A\nx();\n#endif\n", ""},
        {"BOM before a class", "\xEF\xBB\xBF" "class A {\nint x;\n}\n", "\xEF\xBB\xBF" "class A {\n   int x;\n}\n", ""},
        {"interface default method",
         lines({"interface I {", "default void m() {", "}", "int n();", "}"}),
         lines({"interface I {", "   default void m() {", "   }", "   int n();", "}"}), ""},
        {"annotation element default",
         lines({"@interface A {", "String value() default \"x\";", "int n();", "}"}),
         lines({"@interface A {", "   String value() default \"x\";", "   int n();", "}"}), ""},
        {"default of a switch rule and of a colon label",
         lines({"switch (k) {", "case 1 -> a();", "default -> b();", "}", "switch (k) {", "default :", "c();", "}",
             "x();"}),
         lines({"switch (k) {", "case 1 -> a();", "default -> b();", "}", "switch (k) {", "default :", "   c();", "}",
             "x();"}),
         ""},
        {"case null, default ->", lines({"switch (o) {", "case null, default -> x();", "}", "y();"}),
         lines({"switch (o) {", "case null, default -> x();", "}", "y();"}), ""},
        {"a keyword after \".\" is a member name",
         lines({"d = date.with(f, v)", ".with(g, w);", "x();"}), lines({"d = date.with(f, v)", "   .with(g, w);", "x();"}),
         ""},
        {"with before anything but \"(\" is a name", lines({"int with = 3;", "with = 4;", "x();"}),
         lines({"int with = 3;", "with = 4;", "x();"}), ""},
        {"try with resources: its \";\" end no statement",
         lines({"try (A a = open();", "B b = open()) {", "use(a, b);", "}", "x();"}),
         lines({"try (A a = open();", "     B b = open()) {", "   use(a, b);", "}", "x();"}), ""},
        {"switch rules end their labels at \"->\"",
         lines({"switch (k) {", "case A, B -> x();", "case C -> {", "y();", "}", "default -> z();", "}", "w();"}),
         lines({"switch (k) {", "case A, B -> x();", "case C -> {", "      y();", "   }", "default -> z();", "}",
             "w();"}),
         ""},
        {"switch expression as an argument",
         lines({"f(switch (k) {", "case 1 -> a;", "default -> b;", "});", "x();"}),
         lines({"f(switch (k) {", "  case 1 -> a;", "  default -> b;", "  });", "x();"}), ""},
        {"text block copied through, its lines not indented",
         lines({"void f() {", "String s = \"\"\"", "    Hello,", "  \\\"\"\" World!", "    \"\"\";", "g();", "}"}),
         lines({"void f() {", "   String s = \"\"\"", "    Hello,", "  \\\"\"\" World!", "    \"\"\";", "   g();", "}"}),
         ""},
        {"text block left open at the end of the input", lines({"s = \"\"\"", "  abc"}),
         lines({"s = \"\"\"", "  abc"}),
         "\ttext string beginning at line 1 column 8\n\t\twas not terminated before line 3 column 1\n"},
        {"initialiser list inside a braceless body, then else",
         lines({"if (a)", "x = new int[] { 1 };", "else", "y();"}),
         lines({"if (a)", "   x = new int[] { 1 };", "else", "   y();"}), ""},
        {"try block as a braceless body, then else",
         lines({"if (a)", "try { x(); } catch (E e) { }", "else", "y();"}),
         lines({"if (a)", "   try { x(); } catch (E e) { }", "else", "   y();"}), ""},
        {"a block statement ends its braceless body at its last brace",
         lines({"void f() {", "if (a)", "try {", "x();", "} catch (E e) {", "}", "y();", "for (;;)",
             "try { x(); } finally { y(); }", "z();", "if (b)", "synchronized (l) {", "x();", "}", "w();", "}"}),
         lines({"void f() {", "   if (a)", "      try {", "      x();", "   } catch (E e) {", "   }", "   y();",
             "   for (;;)", "      try { x(); } finally { y(); }", "   z();", "   if (b)",
             "      synchronized (l) {", "      x();", "   }", "   w();", "}"}),
         ""},
        {"an anonymous class in a braceless body goes on to its call",
         lines({"if (a)", "new Thread() {", "void run() {}", "}.start();", "else", "w();", "v();"}),
         lines({"if (a)", "   new Thread() {", "   void run() {}", "}.start();", "else", "   w();", "v();"}), ""},
    };
    for (const Case& c : cases) expect_case(c);
}

}  // namespace
}  // namespace verno::engine
