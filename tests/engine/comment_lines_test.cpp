// Lines inside block comments, and comments read in one scan. The common
// line (its blanks, then its text to the line end or to the comment's close)
// is taken in one step, and a comment's piece up to its line end or its
// close is read in one scan, where the input block holds it whole; input in
// one-byte blocks always goes the general way. Both ways must give the same
// bytes and the same reports with every setting that places a comment, and
// the exact cases below show what that placement is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/c_format_harness.h"
#include "engine/java_format_harness.h"

namespace verno::engine {
namespace {

using testing::Case;
using testing::Formatted;
using testing::lines;

// ---- Exact placement ----------------------------------------------------------------------

void use_tabs(std::int8_t step)
{
    profile_state.UseTabs = true;
    profile_state.TabStep = step;
}
void tabs_4() { use_tabs(4); }
void tabs_8() { use_tabs(8); }
void shape_kept() { active_profile().KeepCommentShape = 1; }
void input_column_kept() { active_profile().IndentComment = 0x0C; }
void gaps_kept() { active_profile().IndentComment = COMMENT_KEEP_GAP; }
void cont_below_zero() { active_profile().IndentCommentCont = -6; }

const Case c_cases[] = {
    {"tab-indented lines at the comment's column + IndentCommentCont, text as it was, trailing blanks gone",
     lines({"void f() {", "\t/*", "\t * a\tb   ", "\t *", "\t */", "}"}),
     lines({"void f() {", "   /*", "      * a\tb", "      *", "      */", "}"}), ""},
    {"the padding of a comment line takes whole tabs with UseTabs",
     lines({"void f() {", "if (a) {", "/*", " * text", " */", "}", "}"}),
     lines({"void f() {", "   if (a) {", "\t  /*", "\t\t * text", "\t\t */", "   }", "}"}), "", tabs_4},
    {"a comment line at column 0, a line that begins with a slash, a close after more stars",
     lines({"/*", "text", "/ not the end", "more **/", "x;"}),
     lines({"/*", "   text", "   / not the end", "   more **/", "x;"}), ""},
    {"code after the close goes on the line, glued as it stood",
     lines({"void f() {", "/* a", "b */ x = 1;", "y = 2;", "}"}),
     lines({"void f() {", "   /* a", "      b */ x = 1;", "   y = 2;", "}"}), ""},
    {"backslashes in the text, and one that continues the line",
     lines({"/* a\\b", "c \\d \\", "e */", "x;"}), lines({"/* a\\b", "   c \\d \\", "   e */", "x;"}), ""},
    {"backslashes that continue lines of a comment stand in one column",
     lines({"/* a", "long text \\", "b \\", "c */", "x;"}),
     lines({"/* a", "   long text \\", "   b         \\", "   c */", "x;"}), ""},
    {"CR LF line ends stay, and a lone CR",
     "/* a\r\n  b\r\n*/\r\nx;\rc /* d\r e */\r\n", "/* a\r\n   b\r\n   */\r\nx;\rc /* d\r     e */\r\n", ""},
    {"a comment not closed at the end of the input, its last line without a line end",
     "/* a\n  b\n  c", "/* a\n   b\n   c", ""},
    {"KeepCommentShape: the lines keep their offsets from the comment's start, tabs counted",
     lines({"void f() {", "\t\t/*", "\t\t\t* in", "\t\t  * two", "\t\t */", "}"}),
     lines({"void f() {", "   /*", "           * in", "     * two", "    */", "}"}), "", shape_kept},
    {"IndentComment 12: the lines at the input column of the comment that began",
     lines({"x;    /* a", "b", "   */"}), lines({"x;    /* a", "      b", "      */"}), "", input_column_kept},
    {"IndentComment 128: the blanks before a line's text as they were read",
     lines({"  x;  /* a", "\t b", "  */"}), lines({"x;  /* a", "\t b", "  */"}), "", gaps_kept},
    {"with IndentCommentCont left of column 0 a line goes where a comment of its own would",
     lines({"void f() {", "/* a", "      b", "*/", "}"}), lines({"void f() {", "   /* a", "   b", "   */", "}"}), "",
     cont_below_zero},
    {"a comment in a macro continued by a backslash: the next line at the comment's column + 3",
     lines({"#define M(a) /* x \\", "   y */ (a)", "z;"}),
     lines({"#define M(a) /* x \\", "                y */ (a)", "z;"}), ""},
};

TEST(CommentLines, CPlacement)
{
    for (const Case& c : c_cases) testing::expect_case(c);
}

const Case java_cases[] = {
    {"a doc comment's lines at its column + IndentCommentCont",
     lines({"class A {", "/**", " * Does it.", " *", " * @param x\tthe x", " */", "void f(int x) {}", "}"}),
     lines({"class A {", "   /**", "      * Does it.", "      *", "      * @param x\tthe x", "      */",
         "   void f(int x) {}", "}"}),
     ""},
    {"a doc comment indented with tabs, written with tabs",
     lines({"class A {", "class B {", "class C {", "\t\t/**", "\t\t * text", "\t\t */", "}", "}", "}"}),
     lines({"class A {", "   class B {", "      class C {", "\t /**", "\t    * text", "\t    */", "      }", "   }",
         "}"}),
     "", tabs_8},
};

TEST(CommentLines, JavaPlacement)
{
    for (const Case& c : java_cases) java_testing::expect_case(c);
}

// ---- The one-step way against the general way ------------------------------------------------

// Comment lines of every shape the one-step way takes or refuses, and lines
// of several lengths around the sizes its copies move at once.
std::string many_comment_lines(const char* eol)
{
    std::string s = std::string("void f() {") + eol + "\t/*" + eol;
    // (Indentation by tabs, by spaces, by tabs then spaces, and mixed.)
    static const char* const indents[] = {"\t", "  ", "  ", "\t\t  ", " \t "};
    for (int i = 0; i < 300; ++i) {
        // (Every ninth line long, around the longest text moved at once.)
        const std::size_t length = static_cast<std::size_t>(i % 9 == 0 ? 100 + i % 41 : i % 41);
        std::string text(length, static_cast<char>('a' + i % 26));
        // (Every other line with a byte its scan stops at and passes: a
        // slash, a backslash, a tab or a star, anywhere in it.)
        static const char* const stops[] = {"/", "\\", "\t", "*", "//", " /"};
        if (i % 2) text.insert(static_cast<std::size_t>(i * 7) % (length + 1), stops[i % 6]);
        s += std::string(indents[i % 5]) + " * " + text + eol;
    }
    return s + "\t */" + eol + "}" + eol;
}

// Comments after code and on lines of their own, line and block, closed on
// their line or going on, of lengths around the sizes their scans take at
// once, some with tabs, slashes or backslashes in the text.
std::string many_comment_pieces(const char* eol)
{
    static const char* const texts[] = {"", " ", "a", "\tb", " c/d ", " e\\f", " g*h ", " http://i/j", "*", "/"};
    std::string s = std::string("void f() {") + eol;
    for (int i = 0; i < 240; ++i) {
        const std::string fill(static_cast<std::size_t>(i % 37), static_cast<char>('a' + i % 26));
        const std::string text = texts[i % 10] + fill + (i % 7 == 0 ? "  \t" : "");
        switch (i % 4) {
        case 0: s += "\tx = 1; //" + text + eol; break;
        case 1: s += "  /*" + text + "*/ y = 2;" + eol; break;
        case 2: s += "\t// " + text + eol; break;
        default: s += "\tz(); /*" + text + eol + "\t   " + text + " */" + eol; break;
        }
    }
    return s + "}" + eol;
}

const std::vector<std::string> c_inputs = {
    lines({"void f(int a) {", "\tif (a) {", "\t\t/*", "\t\t * one\ttab   ", "\t\t *", "", "   \t", "\t\t/ slash",
        "text at 0", "\t\t * a \\ b \\", "\t\t   goes on", "\t\t **/ x = 1;", "\t\t/* c", "\t\t   d */ /* e", "  f */",
        "\t}", "}"}),
    lines({"  int x; /* one", "two", "\t\tthree */ y();", "z; // after", "/*", "*/", "/**/", "/*/", "  */"}),
    lines({"x = a*/* b */c;", "y = a */* d", "  e */;", "//\tline \\ and  ", "// goes on \\", "still", "z;",
        "/*\ta */ }", "/* b", "\tc\t*/ )"}),
    lines({"#define M(a) \\", "  /* in \\", "     a macro */ \\", "  (a)", "#define N /* x", "  y */ 1", "n;",
        "/* a", "long text \\", "b \\", "\tc\t\\", "d */"}),
    "/* a\r\n\t b \r\n*/\r\nx;\r/* c\r  d\r*/\ry;\r",
    "void f() {\n  /* open\n  at the end",
    "/*\n * last line without its end */",
    many_comment_lines("\n"),
    many_comment_lines("\r\n"),
    many_comment_pieces("\n"),
    many_comment_pieces("\r\n"),
    // Lines going on a comment that begin with each kind of byte: blanks,
    // a tab, text, a star, a slash, a "#", an empty line and one of blanks;
    // one in an old-style parameter list, and the last comment ends close
    // to the end of the input, where a line end has few bytes after it.
    "void g() {\n/*\n\tt\n t\nt\n*\n/\n#x\n\n \n\t\n  \t  **/\n}\nint h(a)\n/* old\nstyle */\nint a;\n"
    "{\n\t/* a\r\n\r\n\t\tb\r\nc\r\n */\r\n}\n/* end\n \t x\n y */",
    // Runs of common lines broken by every line that is not one: a tab in
    // the text, a CR LF end, a blank line, a backslash, a line with a close
    // and code after it, each between common lines; the report of the
    // closer after them shows the lines counted.
    lines({"void f() {", "\t/* a", "\t * b", "\t * c\td", "\t * e", "\t * f\r", "\t * g", "\t *", "", "\t * h",
        "\t * i \\", "\t * j", "\t * k */ x = 1;", "\t/*", "\t * l", "\t * m */", "}", ")"}),
    lines({"#include <a.h> // after the name", "#define A 1 /* one */", "#pragma x /* goes", "   on */", "a = b*//c",
        "  d;", "e = f*/*/g */;", "/**/ /*/ h */ //", "/*", "/ at the start */ i;"}),
};

const std::vector<std::string> java_inputs = {
    lines({"class A {", "\t/**", "\t * Doc.", "\t *", "\t * @param x\tthe x   ", "\t */", "\tvoid f(int x) {",
        "\t\tx = 1; /* a", "\t\t\t b */ g();", "\t}", "}"}),
    lines({"class B {", "  /* a", "    \\n b \\", "    c \\", "  */", "  int y; // c", "}"}),
    many_comment_lines("\n"),
    many_comment_pieces("\n"),
};

struct Placement {
    std::uint8_t indent_comment;
    std::int8_t comment_cont;
    std::uint8_t keep_shape;
    std::uint8_t keep_gaps;
    std::int8_t tab_step;
    bool use_tabs;
    bool headers;
};

std::string describe(const Placement& p)
{
    return "IndentComment " + std::to_string(p.indent_comment) + ", IndentCommentCont " +
           std::to_string(p.comment_cont) + ", KeepCommentShape " + std::to_string(p.keep_shape) +
           ", KeepTrailingGaps " + std::to_string(p.keep_gaps) + ", TabStep " + std::to_string(p.tab_step) +
           ", UseTabs " + std::to_string(p.use_tabs) + ", DeclarationHeaders " + std::to_string(p.headers);
}

// Every combination of the settings that place a comment line.
std::vector<Placement> placements()
{
    std::vector<Placement> all;
    for (std::uint8_t indent_comment : {0x00, 0x01, 0x03, 0x04, 0x0C, 0x80})
        for (std::int8_t cont : {3, 0, -6})
            for (std::uint8_t shape : {0, 1})
                for (std::uint8_t gaps : {0, 1})
                    for (std::int8_t step : {8, 4, 3, 0})
                        for (bool use_tabs : {false, true})
                            for (bool headers : {false, true})
                                all.push_back(Placement{indent_comment, cont, shape, gaps, step, use_tabs, headers});
    return all;
}

void apply(const Placement& p, IndentProfile& profile)
{
    reset_profiles();
    profile.IndentComment = p.indent_comment;
    profile.IndentCommentCont = p.comment_cont;
    profile.KeepCommentShape = p.keep_shape;
    profile.KeepTrailingGaps = p.keep_gaps;
    profile_state.TabStep = p.tab_step;
    profile_state.UseTabs = p.use_tabs;
    profile.DeclarationHeaders = p.headers;
}

template <class Format>
void expect_both_ways_alike(const std::vector<std::string>& inputs, IndentProfile& profile, Format format)
{
    for (const Placement& p : placements()) {
        for (const std::string& input : inputs) {
            apply(p, profile);
            const Formatted whole = format(input, 0);
            // One-byte blocks go the general way throughout; 37-byte blocks
            // switch between the ways at every offset of a line.
            for (const std::size_t chunk : {std::size_t{1}, std::size_t{37}}) {
                const Formatted blocks = format(input, chunk);
                EXPECT_EQ(whole.output, blocks.output) << describe(p) << ", blocks of " << chunk << "\n" << input;
                EXPECT_EQ(whole.log, blocks.log) << describe(p) << ", blocks of " << chunk << "\n" << input;
                EXPECT_EQ(whole.errors, blocks.errors) << describe(p) << ", blocks of " << chunk << "\n" << input;
            }
            testing::expect_only_whitespace_changed(input, whole.output, describe(p));
        }
    }
    reset_profiles();
}

TEST(CommentLines, COneStepWayAsTheGeneralWay)
{
    expect_both_ways_alike(c_inputs, profile_state.profiles[PROFILE_C], [](const std::string& in, std::size_t chunk) {
        return testing::format_c(in, chunk);
    });
}

TEST(CommentLines, JavaOneStepWayAsTheGeneralWay)
{
    expect_both_ways_alike(java_inputs, java_testing::java_profile(), [](const std::string& in, std::size_t chunk) {
        return java_testing::format_java(in, chunk);
    });
}

// The preview's capture gets the comment lines too, their tabs as spaces.
TEST(CommentLines, CaptureHoldsTheCommentLines)
{
    reset_profiles();
    profile_state.UseTabs = true;
    std::string captured;
    const std::string input = lines({"void f() {", "if (a) {", "/*", " * a\tb", " * c", " */", "}", "}"});
    const Formatted r = testing::run_formatter(input, 0, batch::TYPE_C, PROFILE_C, [&](FormatRun& run) {
        start_capture(run);
        const int errors = format_c_file(run);
        captured.assign(run.writer.capture_text, run.writer.capture_length);
        return errors;
    });
    EXPECT_EQ(r.output, lines({"void f() {", "   if (a) {", "      /*", "\t * a\tb", "\t * c", "\t */", "   }", "}"}));
    const std::string expanded =
        lines({"void f() {", "   if (a) {", "      /*", "         * a    b", "         * c", "         */", "   }",
            "}"});
    EXPECT_EQ(captured, expanded);
    reset_profiles();
}

}  // namespace
}  // namespace verno::engine
