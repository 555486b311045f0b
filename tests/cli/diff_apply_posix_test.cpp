// -diff output applied by the real tools: patch -p1 and git apply, run from
// the directory where verno ran, must give exactly what verno itself writes
// when it formats the files in place (line ends included).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console_fixture.h"

namespace verno::cli {
namespace {

namespace fs = std::filesystem;
using batch::testing::read_whole_file;
using batch::testing::write_whole_file;
using testing::ConsoleTest;
using testing::FAULTY;
using testing::MESSY;
using testing::TIDY;
using testing::ToolRun;

bool tool_runs(const std::string& probe) { return std::system((probe + " >/dev/null 2>&1").c_str()) == 0; }

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Forty lines, a few of them to move: a diff of several hunks.
std::string long_source()
{
    std::string t = "void f()\n{\n";
    for (int i = 0; i < 40; ++i) t += (i % 9 == 0 ? "x();\n" : "   y();\n");
    return t + "}\n";
}

// The sources of the round trip: line ends of every kind, a last line
// without an end, a file with faults, one already tidy, folders.
const struct {
    const char* name;
    std::string text;
} sources[] = {
    {"messy.c", MESSY},
    {"tidy.c", TIDY},
    {"faulty.c", FAULTY},
    {"src/crlf.cpp", "int main()\r\n{\r\nif (x)\r\ny();\r\n}\r\n"},
    {"src/deep/no_end.h", "struct s {\nint a;\n  int b;\n};"},
    {"src/Mixed.java", "class M {\r\nvoid f() {\nint a;\r\n}\n}\n"},
    {"src/long.c", long_source()},
};

class DiffApplyTest : public ConsoleTest {
protected:
    // A copy of the tree as it is now.
    fs::path copy_of_tree(const std::string& name)
    {
        const fs::path copy = fs::path(scratch.root()) / name;
        fs::copy(tree.root(), copy, fs::copy_options::recursive);
        return copy;
    }

    void expect_same_files(const fs::path& copy, const char* how)
    {
        for (const auto& s : sources)
            EXPECT_EQ(read_whole_file((copy / s.name).string()), tree.read(s.name)) << how << ": " << s.name;
    }

    batch::testing::BatchTree scratch;  // the diff and the patched copies
};

TEST_F(DiffApplyTest, PatchAndGitApplyGiveVernosOutput)
{
    const bool have_patch = tool_runs("patch --version"), have_git = tool_runs("git --version");
    if (!have_patch && !have_git) GTEST_SKIP() << "neither patch nor git is installed (scripts/bootstrap installs them)";

    for (const auto& s : sources) tree.file(s.name, s.text);
    const ToolRun r = verno_bytes({"-diff", "-s", "*.c;*.cpp;*.h;*.java"});
    ASSERT_EQ(r.status, 1) << r.err;
    const std::string diff_file = scratch.path("changes.diff");
    write_whole_file(diff_file, r.out);
    for (const auto& s : sources) ASSERT_EQ(tree.read(s.name), s.text) << "-diff changed " << s.name;

    const fs::path by_patch = copy_of_tree("by-patch"), by_git = copy_of_tree("by-git");
    // The reference: the files formatted in place by verno itself.
    const ToolRun formatted = verno({"-ack:0", "-bak:0", "-s", "*.c;*.cpp;*.h;*.java"});
    ASSERT_EQ(formatted.status, 1) << "faulty.c has error lines\n" << formatted.out;
    ASSERT_NE(tree.read("messy.c"), MESSY);

    if (have_patch) {
        EXPECT_EQ(std::system(("cd " + quoted(by_patch.string()) + " && patch -p1 -s -i " + quoted(diff_file)).c_str()), 0);
        expect_same_files(by_patch, "patch -p1");
    } else {
        std::fprintf(stderr, "patch is not installed: only git apply is tried\n");
    }
    if (have_git) {
        // Outside a repository git apply works on the files as plain paths.
        EXPECT_EQ(std::system(("cd " + quoted(by_git.string()) + " && git apply " + quoted(diff_file)).c_str()), 0);
        expect_same_files(by_git, "git apply");
    } else {
        std::fprintf(stderr, "git is not installed: only patch -p1 is tried\n");
    }
}

}  // namespace
}  // namespace verno::cli
