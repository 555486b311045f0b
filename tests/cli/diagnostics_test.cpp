// -diag:gcc: the compiler-style lines, as one popular editor's problem
// matcher reads them, for every kind of report and every console mode.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "cli/diagnostics.h"
#include "console_fixture.h"

namespace verno::cli {
namespace {

using testing::ConsoleTest;
using testing::FAULTY;
using testing::MESSY;
using testing::ToolRun;

// The pattern of the "$gcc" problem matcher of a widely used editor:
// file, line, optional column, severity, message.
const std::regex GCC_MATCHER(R"(^(.*?):(\d+):(\d*):?\s+(?:fatal\s+)?(warning|error):\s+(.*)$)");

struct Matched {
    std::string file, line, column, severity, message;
};

std::vector<Matched> matched_lines(const std::string& text)
{
    std::vector<Matched> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        std::smatch m;
        if (std::regex_match(line, m, GCC_MATCHER)) out.push_back({m[1], m[2], m[3], m[4], m[5]});
        start = end + 1;
    }
    return out;
}

TEST(GccDiagnostic, OneLinePerReportAtItsPosition)
{
    struct Case {
        const char* text;  // as log_error formats it
        int line, column;  // where it points; 0: not named
        const char* diagnostic;
    } cases[] = {
        {"\tnon matching bracket/brace at line 5 column 1\n", 5, 1,
         "a.c:5:1: error: non matching bracket/brace at line 5 column 1\n"},
        {"\topening bracket / brace at line 3 column 12\n\t\twas not closed before line 9 column 1\n", 3, 12,
         "a.c:3:12: error: opening bracket / brace at line 3 column 12 was not closed before line 9 column 1\n"},
        {"\t#if / #else at line 4\n\t\twas not terminated before line 20\n", 4, 0,
         "a.c:4:1: error: #if / #else at line 4 was not terminated before line 20\n"},
        {"\tmisplaced keyword \"else\" at line 7 column 3\n", 7, 3,
         "a.c:7:3: error: misplaced keyword \"else\" at line 7 column 3\n"},
        {"\taccess error on file\n", 0, 0, "a.c:1:1: error: access error on file\n"},
        // The text is never read for a position: a name that looks like one is only text.
        {"\taccess error on file line 9\n", 0, 0, "a.c:1:1: error: access error on file line 9\n"},
        {"\tinternal check failed: formatting changed more than blanks; file left unchanged\n", 0, 0,
         "a.c:1:1: error: internal check failed: formatting changed more than blanks; file left unchanged\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(gcc_diagnostic("a.c", c.text, c.line, c.column), c.diagnostic) << c.text;
    EXPECT_EQ(gcc_diagnostic("", "invalid option: -zz\n"), "verno: error: invalid option: -zz\n");
    EXPECT_EQ(gcc_diagnostic("", "\nno files found for: /w/*.c\n"), "verno: error: no files found for: /w/*.c\n");
}

// Every error line of the log comes out once as a compiler line, in every
// mode, with the path relative to the current directory; the log itself is
// as it was without the option.
TEST_F(ConsoleTest, DiagnosticsParseWithTheEditorsPattern)
{
    tree.file("src/faulty.c", FAULTY);
    tree.file("src/two.c", "void g()\n{\nif (a) {\nx(\"abc);\n}\n");
    tree.file("good.c", MESSY);

    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"-check", "-diag:gcc", "-s", "*.c"}, 1},
        {{"-diff", "-diag:gcc", "-s", "*.c"}, 1},
        {{"-ack:0", "-bak:0", "-diag:gcc", "-s", "*.c"}, 1},  // last: it changes the files
    };
    for (const Case& c : cases) {
        const std::string shown = c.args[0];
        ToolRun r = verno(c.args);
        EXPECT_EQ(r.status, c.status) << shown << "\n" << r.err;
        const std::vector<Matched> m = matched_lines(r.err);
        ASSERT_EQ(m.size(), 4u) << shown << "\n" << r.err;
        EXPECT_EQ(m[0].file, "src/faulty.c") << shown;
        EXPECT_EQ(m[0].line + ":" + m[0].column, "5:1") << shown;
        EXPECT_EQ(m[0].severity, "error");
        EXPECT_EQ(m[0].message, "non matching bracket/brace at line 5 column 1");
        EXPECT_EQ(m[1].file, "src/two.c") << shown;
        // The first of the report's two positions, as the log gives them.
        EXPECT_EQ(m[1].line + ":" + m[1].column, "4:4") << shown;
        EXPECT_EQ(m[1].message, "text string beginning at line 4 column 4 was not terminated before line 4 column 9");
        for (const Matched& each : m) EXPECT_EQ(each.message.find('\t'), std::string::npos) << each.message;
        // The log keeps its own layout beside the compiler lines.
        const std::string log = c.args[0] == "-diff" ? r.err : r.out;
        EXPECT_NE(log.find("\tnon matching bracket/brace at line 5 column 1\n"), std::string::npos) << shown;
    }

    // The filter names its reports by the filter's NAME; its standard error
    // holds the compiler lines alone.
    ToolRun r = verno({"-filter:x.c", "-diag:gcc"}, FAULTY);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "x.c:5:1: error: non matching bracket/brace at line 5 column 1\n");

    r = verno({"-diag:gcc", "-ack:0", "-zz", "good.c"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("verno: error: invalid option: -zz\n"), std::string::npos) << r.err;

    // A broken project file: the line points into it, where the fault is.
    tree.file("proj/.verno.ini", "[IndentC]\nIndentBlock=4\nnot a key line\n");
    tree.file("proj/p.c", MESSY);
    r = verno({"-check", "-diag:gcc", "proj/p.c"});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::vector<Matched> project = matched_lines(r.err);
    ASSERT_EQ(project.size(), 1u) << r.err;
    EXPECT_EQ(project[0].file + ":" + project[0].line + ":" + project[0].column, "proj/.verno.ini:3:1") << r.err;

    r = verno({"-diag:msvc", "good.c"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown format msvc"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace verno::cli
