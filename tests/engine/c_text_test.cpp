// C formatter: comments, brackets and continuation lines, strings and
// character literals, backslash columns, inline assembler.
#include <gtest/gtest.h>

#include "engine/c_format_harness.h"

namespace verno::engine {
namespace {

using testing::Case;
using testing::expect_case;
using testing::lines;

// Freezes the gap as well as the start of comment lines: in its row the second comment line stays
// at 6 and // c at 3, although the code moves from 3 to 0.
void comments_kept() { active_profile().IndentComment = 0x80; }
// Leaves out the shared column: after // one at 8, the next comment stays one blank behind a;, at
// 3, instead of moving to 8.
void comments_indented_only() { active_profile().IndentComment = 0x01; }
// Lines inside round brackets go one step in from the statement: b, after call(a, is at 3, where
// alignment would give 5.
void no_bracket_alignment() { active_profile().IndentStatementCont = 0x83; }

// Further lines of a comment are placed from its column in the output, not in the input: int x;
// moves from 2 to 0, so the comment goes from 9 to 7 and its next lines to 7 + 3 = 10, whatever
// indent they had. In the row with slash star slash, the opener's star must not serve a second
// time as part of a closer, or the text behind it would be read as code.
const Case comment_cases[] = {
    {"block comment on a code line: its lines at the comment's column + 3",
     lines({"  int x; /* one", "two", "    three */"}),
     lines({"int x; /* one", "          two", "          three */"}), ""},
    {"comment first on its line goes to the code column",
     lines({"void f() {", "        // note", "x();", "}"}),
     lines({"void f() {", "   // note", "   x();", "}"}), ""},
    {"consecutive trailing comments share a column",
     lines({"abcde;  // one", "abcdefg; // two", "x;", "a; // three"}),
     lines({"abcde;  // one", "abcdefg; // two", "x;", "a; // three"}), ""},
    {"a shorter line's comment moves to the shared column",
     lines({"abcde;  // one", "a; // two"}),
     lines({"abcde;  // one", "a;      // two"}), ""},
    {"trailing comment glued to the code stays glued",
     lines({"x;// c"}), lines({"x;// c"}), ""},
    {"a slash that starts no comment is an operator",
     lines({"a = b / c;", "d();"}), lines({"a = b / c;", "d();"}), ""},
    {"slash star slash does not close the comment",
     lines({"/*/ still", "comment */ x();", "y();"}),
     lines({"/*/ still", "   comment */ x();", "y();"}), ""},
    {"code after the comment keeps its gap",
     lines({"   /* a */   x = 1;", "y();"}), lines({"/* a */   x = 1;", "y();"}), ""},
    {"line comment continued by a backslash",
     lines({"// one \\", "two", "x();"}), lines({"// one \\", "   two", "x();"}), ""},
    {"blank lines in a block comment become empty, trailing blanks go",
     lines({"/* a   ", "   ", " b */  "}), lines({"/* a", "", "   b */"}), ""},
    {"comments kept as they were with IndentComment 128",
     lines({"   x;    /* a", "      b */", "   // c"}),
     lines({"x;    /* a", "      b */", "   // c"}), "", comments_kept},
    {"without alignment a trailing comment keeps its gap",
     lines({"abcde;  // one", "a; // two"}), lines({"abcde;  // one", "a; // two"}), "",
     comments_indented_only},
};

// Several suites call their test Table; the suite name tells them apart, so a gtest filter of
// CFormatComments.* runs this table alone.
TEST(CFormatComments, Table)
{
    for (const Case& c : comment_cases) expect_case(c);
}

// In the row with f( alone on its line, the bracket is at 1, so a goes to 2, behind it, and the
// closing line to 1. A brace inside brackets makes its own base: in f(x, { it stands at 5, so its
// content goes to 5 + 3 = 8 and its } back to 5. Square brackets add the amount to the column
// behind them: 6 + 3 = 9 for j.
const Case bracket_cases[] = {
    {"arguments aligned after the opening bracket",
     lines({"  call(a,", "b,", "c);", "x();"}),
     lines({"call(a,", "     b,", "     c);", "x();"}), ""},
    {"arguments one step in without alignment",
     lines({"  call(a,", "b,", "c);", "x();"}),
     lines({"call(a,", "   b,", "   c);", "x();"}), "", no_bracket_alignment},
    {"condition continued: aligned, no continuation amount",
     lines({"if (a &&", "b)", "c();"}),
     lines({"if (a &&", "    b)", "   c();"}), ""},
    {"a line beginning with the closing bracket stands under the opening one",
     lines({"f(", "a", ");", "x();"}),
     lines({"f(", "  a", " );", "x();"}), ""},
    {"square brackets get the continuation amount inside",
     lines({"x = a[i +", "j];"}),
     lines({"x = a[i +", "         j];"}), ""},
    {"for header over three lines",
     lines({"for (i = 0;", "i < n;", "i++)", "x();"}),
     lines({"for (i = 0;", "     i < n;", "     i++)", "   x();"}), ""},
    {"a brace inside brackets: its block at the brace's column",
     lines({"f(x, {", "1, 2", "});"}),
     lines({"f(x, {", "        1, 2", "     });"}), ""},
    {"closing bracket without an opening one: non-matching bracket",
     lines({"a = b];", "c();"}), lines({"a = b];", "c();"}),
     "\tnon matching bracket/brace at line 1 column 6\n"},
    {"... but not inside a define line",
     lines({"#define X b]", "c();"}), lines({"#define X b]", "c();"}), ""},
    {"closing bracket skipping an open one: bracket not closed",
     lines({"f(a[1);", "g();"}), lines({"f(a[1);", "g();"}),
     "\topening bracket / brace at line 1 column 5\n\t\twas not closed before line 1 column 6\n"},
};

// In f(a[1); the closing round bracket finds its partner past the open square one, so just the
// latter is reported, at 5, the column behind it, and g(); is back at 0. A stray bracket in a
// define line brings no report, since a macro may hold one half of a pair.
TEST(CFormatBrackets, Table)
{
    for (const Case& c : bracket_cases) expect_case(c);
}

const Case string_cases[] = {
    {"a string holding a comment opener is copied",
     lines({"  s = \"a /* b\";", "x();"}), lines({"s = \"a /* b\";", "x();"}), ""},
    {"unterminated string: string not terminated at the end of its line",
     lines({"s = \"abc", "x();"}), lines({"s = \"abc", "   x();"}),
     "\ttext string beginning at line 1 column 6\n\t\twas not terminated before line 1 column 9\n"},
    {"string continued by a backslash: the next line is content",
     lines({"s = \"abc\\", "   def\";", "x();"}), lines({"s = \"abc\\", "   def\";", "x();"}), ""},
    {"verbatim string over three lines is copied",
     lines({"  s = @\"one", "  two \"\"q\"\"  ", "three\";", "x();"}),
     lines({"s = @\"one", "  two \"\"q\"\"  ", "three\";", "x();"}), ""},
    {"verbatim string open at the end: string not terminated",
     lines({"s = @\"one", "two"}), lines({"s = @\"one", "two"}),
     "\ttext string beginning at line 1 column 7\n\t\twas not terminated before line 3 column 1\n"},
    {"character literals with escapes",
     lines({"a = '\\''; b = '\\\\'; c = '\"';", "x();"}), lines({"a = '\\''; b = '\\\\'; c = '\"';", "x();"}), ""},
    {"unterminated character literal: string not terminated",
     lines({"a = 'x", "y();"}), lines({"a = 'x", "   y();"}),
     "\ttext string beginning at line 1 column 6\n\t\twas not terminated before line 1 column 7\n"},
    {"an at sign before a word is part of it: @if is no keyword",
     lines({"@if = 1;", "x();"}), lines({"@if = 1;", "x();"}), ""},
    {"C++ raw string over lines is copied",
     lines({"  r = R\"x(a", "   )\" b", ")x\";", "y();"}),
     lines({"r = R\"x(a", "   )\" b", ")x\";", "y();"}), ""},
    {"prefixed raw string",
     lines({"r = u8R\"(a", "  b)\";", "y();"}), lines({"r = u8R\"(a", "  b)\";", "y();"}), ""},
    {"R before a string that is no raw string",
     lines({"r = R\"a b\";", "y();"}), lines({"r = R\"a b\";", "y();"}), ""},
    {"C# raw string",
     lines({"  s = \"\"\"", "    a \"\" b", "    \"\"\";", "x();"}),
     lines({"s = \"\"\"", "    a \"\" b", "    \"\"\";", "x();"}), ""},
    {"C# raw string on one line reads as before",
     lines({"s = \"\"\"a\"\"\";", "x();"}), lines({"s = \"\"\"a\"\"\";", "x();"}), ""},
    {"C# interpolated verbatim strings with holes",
     lines({"s = $@\"{d[\"k\"]} {{", " x\";", "t = @$\"{a:N2}", "  y\";", "z();"}),
     lines({"s = $@\"{d[\"k\"]} {{", " x\";", "t = @$\"{a:N2}", "  y\";", "z();"}), ""},
};

// In the raw string over lines, the )" on the second line closes nothing, because the delimiter x
// is required between the two characters. R"a b" has no opening round bracket, so it is an
// ordinary string behind a word. In the interpolated string the quotes around k stand inside a
// hole and do not end the literal, while {{ opens no hole.
TEST(CFormatStrings, Table)
{
    for (const Case& c : string_cases) expect_case(c);
}

// Shorter lines are filled up to the first backslash's column, and a longer line keeps one blank
// before its own. In the first row that column is 13, but do { starts at 11 and ends at 15, so its
// backslash goes to 16. In the #define Y row the lone backslash moves from 5 to 10, under the
// first.
const Case backslash_cases[] = {
    {"macro body: backslashes line up with the first unless a line is longer",
     lines({"#define X(a) \\", "do { \\", "f(a); g(a); h(a); \\", "} while (0)", "x();"}),
     lines({"#define X(a) \\", "           do { \\", "           f(a); g(a); h(a); \\", "        } while (0)",
         "x();"}),
     ""},
    {"a backslash that ends no line is an ordinary character",
     lines({"a = b \\ c;", "x();"}), lines({"a = b \\ c;", "x();"}), ""},
    {"backslash alone on a continued line",
     lines({"#define Y \\", "     \\", "  1"}), lines({"#define Y \\", "          \\", "        1"}), ""},
};

// The } of the macro's block returns to 8, the column of the name X, not to the margin. It stands
// on a line without a final backslash, which ends the directive, so x(); is back at 0.
TEST(CFormatBackslashes, Table)
{
    for (const Case& c : backslash_cases) expect_case(c);
}

// In assembler the line end ends a statement, as there is no semicolon to do it. Otherwise push if
// would continue the mov line at 6, and its if would wait for a condition. In the one-line row the
// line end also completes the body of if (a), so x(); returns to 0.
const Case asm_cases[] = {
    {"one-line assembler statement in a body",
     lines({"if (a)", "__asm mov eax, 1", "x();"}), lines({"if (a)", "   __asm mov eax, 1", "x();"}), ""},
    {"assembler block: each line a statement, keywords are words",
     lines({"__asm {", "mov eax, 1", "push if", "}", "x();"}),
     lines({"__asm {", "   mov eax, 1", "   push if", "}", "x();"}), ""},
};

TEST(CFormatAssembler, Table)
{
    for (const Case& c : asm_cases) expect_case(c);
}

}  // namespace
}  // namespace verno::engine
