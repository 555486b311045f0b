// C formatter: pre-processor lines, the directive stack, the code's state across them and their reports
// (bracket not closed, else without if, if not terminated, endregion without region, region not terminated, and non-matching bracket for a brace closed in another #define).
#include <gtest/gtest.h>

#include "engine/c_format_harness.h"
#include "engine/java_format_harness.h"

namespace verno::engine {
namespace {

using testing::Case;
using testing::expect_case;
using testing::lines;

const Case directive_cases[] = {
    {"every branch starts from the state at the #if",
     lines({"#if A", "if (a) {", "#else", "if (b) {", "#endif", "x();", "}", "y();"}),
     lines({"#if A", "if (a) {", "#else", "if (b) {", "#endif", "   x();", "}", "y();"}), ""},
    {"directives at column 0 inside a block",
     lines({"void f() {", "  #ifdef X", "x();", "  #endif", "}"}),
     lines({"void f() {", "#ifdef X", "   x();", "#endif", "}"}), ""},
    {"blanks between # and the name are kept",
     lines({"  #  define X 1", "#   include <a.h>"}), lines({"#  define X 1", "#   include <a.h>"}), ""},
    {"continued define: its lines at name length + 2 plus their nesting",
     lines({"#define F \\", "g(1); \\", "if (a) \\", "b()", "x();"}),
     lines({"#define F \\", "        g(1); \\", "        if (a) \\", "           b()", "x();"}), ""},
    {"region lines at the code column, their text like a trailing comment",
     lines({"class A {", "#region Fields", "int x;", "#endregion", "};"}),
     lines({"class A {", "   #region Fields", "   int x;", "   #endregion", "};"}), ""},
    {"directive text aligns with the trailing comments just before it",
     lines({"int value = 1;   // c", "#pragma  pack", "x;"}),
     lines({"int value = 1;   // c", "#pragma          pack", "x;"}), ""},
    {"unknown directive copied at column 0, the next line no continuation",
     lines({"  #nullable enable", "namespace N", "{", "}"}),
     lines({"#nullable enable", "namespace N", "{", "}"}), ""},
    {"include_next is one unknown name",
     lines({"#include_next <a.h>", "int x;"}), lines({"#include_next <a.h>", "int x;"}), ""},
    {"endregion text may hold keywords",
     lines({"#region Helpers for X", "#endregion Helpers for X"}),
     lines({"#region Helpers for X", "#endregion Helpers for X"}), ""},
    {"elifdef is a further branch",
     lines({"#ifdef A", "if (a) {", "#elifdef B", "if (b) {", "#endif", "}"}),
     lines({"#ifdef A", "if (a) {", "#elifdef B", "if (b) {", "#endif", "}"}), ""},
    {"a # that begins a continued define line is its text",
     lines({"#define S(x) \\", "#x", "y;"}), lines({"#define S(x) \\", "           #x", "y;"}), ""},
    {"#endif without #if: else without if, nothing moves",
     lines({"x();", "#endif", "if (a)", "y();"}), lines({"x();", "#endif", "if (a)", "   y();"}),
     "\t#else / #endif without #if at line 2\n"},
    {"#else without #if: else without if, its line formatted on its own level",
     lines({"{", "#else (", "x;", "}"}), lines({"{", "#else (", "   x;", "}"}),
     "\t#else / #endif without #if at line 2\n"
     "\topening bracket / brace at line 2 column 8\n\t\twas not closed before line 2 column 8\n"},
    {"file ends inside #if: if not terminated",
     lines({"#if A", "x;"}), lines({"#if A", "x;"}),
     "\t#if / #else at line 1\n\t\twas not terminated before line 3\n"},
    {"file ends inside #region: region not terminated",
     lines({"#region A", "x;"}), lines({"#region A", "x;"}),
     "\t#region at line 1\n\t\twas not terminated before line 3\n"},
    {"#endregion without #region: endregion without region",
     lines({"x;", "#endregion"}), lines({"x;", "#endregion"}), "\t#endregion without #region at line 2\n"},
    {"#endregion closing an #if: endregion without region",
     lines({"#region A", "#if B", "#endregion", "#endif", "#endregion"}),
     lines({"#region A", "#if B", "#endregion", "#endif", "#endregion"}), "\t#endregion without #region at line 3\n"},
    {"bracket left open in a directive line: bracket not closed",
     lines({"#if (A", "x;", "#endif"}), lines({"#if (A", "x;", "#endif"}),
     "\topening bracket / brace at line 1 column 6\n\t\twas not closed before line 1 column 7\n"},
    {"... but not in a define line",
     lines({"#define OPEN (", "x;"}), lines({"#define OPEN (", "x;"}), ""},
    {"a brace opened in one define and closed in another: non-matching bracket",
     lines({"#define BEGIN {", "#define END }", "x;"}), lines({"#define BEGIN {", "#define END }", "x;"}),
     "\tnon matching bracket/brace at line 2 column 13\n"},
    {"keywords in a define line are code",
     lines({"#define LOOP for (;;) if (a) b(); else c()", "x;"}),
     lines({"#define LOOP for (;;) if (a) b(); else c()", "x;"}), ""},
    {"words of directive lines: a keyword in an #if is misplaced; a define's words, a type word, a label-like word",
     lines({"#if defined(SOME_FEATURE) && while", "#define SWAP(a, b) do { tmp = a; a = b; b = tmp; } while (0)",
         "#define DECL static struct item table", "#define OUT done: value", "#endif", "void f() {", "x();", "}"}),
     lines({"#if defined(SOME_FEATURE) && while", "#define SWAP(a, b) do { tmp = a; a = b; b = tmp; } while (0)",
         "#define DECL static struct item table", "#define OUT done: value", "#endif", "void f() {", "   x();", "}"}),
     "\tmisplaced keyword \"while\" at line 1 column 30\n"},
};

// Columns in the expected reports count from 1. A round bracket is reported one column past
// itself: in "#if (A" it is the fifth character and the report says column 6. A brace is reported
// at its own place, as in "#define END }" with column 13.
TEST(CFormatDirectives, Table)
{
    for (const Case& c : directive_cases) expect_case(c);
}

// A directive line works on a stack of its own while the code's waits:
// after the line the code goes on with its nesting, its statement state and
// its trailing comment column as they were (deeper than the stacks' first
// room on either side), and an #else still goes back to its #if.
const Case code_state_cases[] = {
    {"a directive line ten blocks deep, and one nesting deeper than that itself",
     lines({"{", "{", "{", "{", "{", "{", "{", "{", "{", "{", "#include <a.h>",
         "#define M(a) ((((((((((a))))))))))", "x();", "}", "}", "}", "}", "}", "}", "}", "}", "}", "}", "y();"}),
     lines({"{", "   {", "      {", "         {", "            {", "               {", "                  {",
         "                     {", "                        {", "                           {", "#include <a.h>",
         "#define M(a) ((((((((((a))))))))))", "                              x();", "                           }",
         "                        }", "                     }", "                  }", "               }", "            }",
         "         }", "      }", "   }", "}", "y();"}),
     ""},
    {"other directive lines inside a branch leave #else its #if's state",
     lines({"void f() {", "#if A", "if (a) {", "#include \"x.h\"", "#define B(x) { x", "#else", "if (b) {", "#endif",
         "x();", "}", "}"}),
     lines({"void f() {", "#if A", "   if (a) {", "#include \"x.h\"", "#define B(x) { x", "#else", "   if (b) {",
         "#endif", "      x();", "   }", "}"}),
     ""},
    {"the trailing comment column before directive lines holds after them, wherever their text went",
     lines({"x;", "#pragma      pack", "int w; // d", "int longer_name; // e"}),
     lines({"x;", "#pragma      pack", "int w; // d", "int longer_name; // e"}), ""},
};

TEST(CFormatDirectives, CodeStateAcrossDirectiveLines)
{
    for (const Case& c : code_state_cases) expect_case(c);
}

// One run formats file after file, C and Java, as a pipeline worker does:
// each file comes out as from a fresh run, also after a file that ends
// inside a directive line (the directive's stack then still in place).
TEST(CFormatDirectives, OneRunForFileAfterFile)
{
    struct File {
        bool java;
        std::string text;
    };
    const File files[] = {
        {false, "#if A\n{\n#define B \\\n"},
        {true, lines({"class A {", "#if DEBUG", "void f() {", "#endif", "}", "}"})},
        {false, lines({"{", "{", "#include <a.h>", "x();", "}", "}"})},
        {false, lines({"#define A(x) \\", "{ x"})},
        {true, lines({"class B {", "void g() {", "h();", "}", "}"})},
        {false, lines({"void f() {", "#if A", "if (a) {", "#else", "if (b) {", "#endif", "x();", "}", "}"})},
    };
    reset_profiles();
    profile_state.UseTabs = false;
    FormatRun kept;
    for (const File& f : files) {
        const int type = f.java ? batch::TYPE_JAVA : batch::TYPE_C;
        const int slot = f.java ? PROFILE_JAVA : PROFILE_C;
        const auto format = f.java ? format_java_file : format_c_file;
        const testing::Formatted fresh = testing::run_formatter(f.text, 0, type, slot, format);
        const testing::Formatted again = testing::run_formatter_on(kept, f.text, 0, type, slot, format);
        EXPECT_EQ(again.output, fresh.output) << f.text;
        EXPECT_EQ(again.log, fresh.log) << f.text;
    }
    release_run(kept);
    reset_profiles();
}

// The directive name read where it stands: names of up to 15 bytes and
// longer ones, known and unknown, after blanks and tabs, before a tab, a
// bracket, a quote, a CR LF line end or the end of the input. (The table
// runs each case whole and in small blocks, where the name is read a byte
// at a time: both must agree.)
const Case directive_name_cases[] = {
    {"names of every length and the bytes after them",
     lines({"void f() {", "  #\tdefine\tA 1", "#ifdef X1", "x();", "#endif", "#if(A)", "y();", "#endif",
         "#include\"a.h\"", "#include_next_really_long_name <a.h>", "#abcdefghijklmno y",
         "#abcdefghijklmnop z", "#define abcdefghijklmnop(x) {x;}", "}"}),
     lines({"void f() {", "#\tdefine\tA 1", "#ifdef X1", "   x();", "#endif", "#if(A)", "   y();", "#endif",
         "#include\"a.h\"", "#include_next_really_long_name <a.h>", "#abcdefghijklmno y",
         "#abcdefghijklmnop z", "#define abcdefghijklmnop(x) {x;}", "}"}),
     ""},
    {"CR LF line ends after the names",
     "{\r\n#if A\r\nx();\r\n#else\r\ny();\r\n#endif\r\n}\r\nint a_long_enough_tail;\r\n",
     "{\r\n#if A\r\n   x();\r\n#else\r\n   y();\r\n#endif\r\n}\r\nint a_long_enough_tail;\r\n", ""},
    {"a name at the end of the input",
     "#if A\nx();\n#endif", "#if A\nx();\n#endif", ""},
    {"names at their line end keep the line count of later reports",
     lines({"#if A", "#else", "#endif", "#endif", "#abcdefghijklmno", "#endregion", "x;"}),
     lines({"#if A", "#else", "#endif", "#endif", "#abcdefghijklmno", "#endregion", "x;"}),
     "\t#else / #endif without #if at line 4\n\t#endregion without #region at line 6\n"},
    {"a name one byte off a known one, its first and last bytes and length the same, is unknown",
     lines({"#ensif", "#endrogion", "#inxlude <a.h>", "#ifdeg", "x;", "#endif", "#endregion"}),
     lines({"#ensif", "#endrogion", "#inxlude <a.h>", "#ifdeg", "x;", "#endif", "#endregion"}),
     "\t#else / #endif without #if at line 6\n\t#endregion without #region at line 7\n"},
    {"a name before a CR alone, and before a tab at its line end (dropped)",
     "{\r#if A\rx();\r#endif\t\r}\r#endif\r", "{\r#if A\r   x();\r#endif\r}\r#endif\r",
     "\t#else / #endif without #if at line 6\n"},
};

TEST(CFormatDirectives, NamesWhereTheyStand)
{
    for (const Case& c : directive_name_cases) expect_case(c);
}

// Deeply nested conditionals grow the directive stack beyond its first 8
// entries and close again without a report.
TEST(CFormatDirectives, DeepNesting)
{
    std::string in;
    std::string out;
    // Each round opens a conditional and a brace inside it, so directives and blocks both nest 40
    // deep. The second loop closes them innermost first, the brace before its #endif.
    for (int i = 0; i < 40; ++i) in += "#if A\n{\n";
    for (int i = 0; i < 40; ++i) in += "}\n#endif\n";
    // The active profile is shared state that table rows work with too. Without this call the
    // result would depend on the tests that ran before.
    reset_profiles();
    const auto r = testing::format_c(in);
    // An entry lost while the nesting grows would show up here as an #endif without #if or an #if
    // not terminated.
    EXPECT_EQ(r.log, "");
    // The 8 characters are just the first two lines, which stand at column 0. The deeper braces
    // are indented, so the output as a whole differs from the input.
    EXPECT_EQ(r.output.substr(0, 8), "#if A\n{\n");

    // Thousands of nested conditionals fit the allocator: the stacks double
    // instead of leaving a trail of freed blocks behind.
    std::string deep;
    // Doubling from 8 entries passes 20000 after twelve steps, at 32768.
    for (int i = 0; i < 20000; ++i) deep += "#if A\n";
    deep += "x();\n";
    for (int i = 0; i < 20000; ++i) deep += "#endif\n";
    const auto d = testing::format_c(deep);
    EXPECT_EQ(d.log, "");
    // The whole text can be compared because conditionals add no indentation: with no brace open,
    // x(); stays at column 0 even this deep.
    EXPECT_EQ(d.output, deep);
}

}  // namespace
}  // namespace verno::engine
