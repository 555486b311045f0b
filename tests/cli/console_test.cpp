// End-to-end runs of the console tool over real trees: exit statuses,
// questions without a terminal, backups, -filter and -check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console_fixture.h"

namespace verno::cli {
namespace {

using batch::testing::BatchTree;
using testing::ConsoleTest;
using testing::FAULTY;
using testing::FAULTY_TIDY;
using testing::MESSY;
using testing::plain;
using testing::run_tool;
using testing::TIDY;
using testing::ToolRun;

// The two patterns travel as one argument joined by a semicolon, and -s carries them below the
// root, which is how src/b.cpp is reached. The expected output is compared whole, so it also fixes
// the order of the paths and shows that notes.txt is never named.
TEST_F(ConsoleTest, FormatsTreeWithBackups)
{
    tree.file("a.c", MESSY);
    tree.file("src/b.cpp", MESSY);
    tree.file("notes.txt", "left alone");
    const ToolRun r = verno({"-ack:0", "-s", "*.c;*.cpp"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, tree.path("a.c") + "\n" + tree.path("src/b.cpp") + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(tree.read("a.c"), TIDY);
    EXPECT_EQ(tree.read("src/b.cpp"), TIDY);
    // The backup's name puts a $ in front of the extension, so a.c gives a.$c and b.cpp gives
    // b.$cpp. It holds the text from before the run.
    EXPECT_EQ(tree.read("a.$c"), MESSY);
    EXPECT_EQ(tree.read("src/b.$cpp"), MESSY);
    EXPECT_EQ(tree.read("notes.txt"), "left alone");
    EXPECT_TRUE(tree.temp_files().empty());
}

// The default prompt mode asks before every file; without a terminal the run
// stops before changing anything and says how to run without questions.
TEST_F(ConsoleTest, QuestionWithoutTerminalStopsBeforeChanging)
{
    tree.file("a.c", MESSY);
    tree.file("b.c", MESSY);
    const ToolRun r = verno({"*.c"});
    EXPECT_EQ(r.status, 1);
    // Both files match the pattern, yet the output names a.c alone: the run ends at the first
    // question and does not go on to b.c.
    EXPECT_EQ(r.out, tree.path("a.c") + "\n\tfile not updated\n\n");
    EXPECT_NE(r.err.find("-ack:0 runs without questions"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("some files were not updated"), std::string::npos) << r.err;
    EXPECT_EQ(tree.read("a.c"), MESSY);
    EXPECT_EQ(tree.read("b.c"), MESSY);
    // The list covers the whole tree, so a stray backup or temporary file would fail here too.
    EXPECT_EQ(tree.names(), (std::vector<std::string>{"a.c", "b.c"}));
}

// The rows share one tree and run in order, so good.c is already formatted after the first. Status
// 1 stands for trouble with the files, such as bracket errors or no match, and 2 for a command
// line that cannot be used.
TEST_F(ConsoleTest, ExitStatuses)
{
    tree.file("good.c", MESSY);
    tree.file("faulty.c", FAULTY);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string in_out;  // a text the standard output holds
    } cases[] = {
        {{"-ack:0", "good.c"}, 0, tree.path("good.c") + "\n"},
        {{"-ack:0", "faulty.c"}, 1, "\tnon matching bracket/brace at line 5 column 1\n"},
        {{"-ack:0", "nothing*.c"}, 1, "\nno files found for: " + tree.path("nothing*.c") + "\n"},
        {{"-ack:0", "-zz", "good.c"}, 2, "invalid option: -zz\n"},
        {{"-ack:0", "sub/"}, 2, "\tinvalid pathname: " + BatchTree::native("sub/") + "\n"},
        {{"-ack:0"}, 2, ""},
    };
    for (const Case& c : cases) {
        const ToolRun r = verno(c.args);
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        EXPECT_EQ(r.status, c.status) << shown << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find(c.in_out), std::string::npos) << shown << "\n" << r.out;
    }
    EXPECT_EQ(tree.read("faulty.c"), FAULTY_TIDY) << "a file with error lines is still replaced";
}

// One file that cannot be replaced does not stop the run: open.c is still formatted, while the
// exit status becomes 1 for the run as a whole.
TEST_F(ConsoleTest, FailedFilesAndBackupOptions)
{
    tree.file("locked.c", MESSY);
    tree.set_read_only("locked.c", true);
    tree.file("open.c", MESSY);
    const ToolRun r = verno({"-ack:0", "-bak:0", "*.c"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(tree.path("locked.c") + "\n\taccess error on file\n\tfile not updated\n\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("some files were not updated"), std::string::npos);
    EXPECT_EQ(tree.read("locked.c"), MESSY);
    EXPECT_EQ(tree.read("open.c"), TIDY);
    EXPECT_FALSE(tree.exists("open.$c"));
    EXPECT_TRUE(tree.temp_files().empty());
}

// The settings file steers console runs; the uninstall removes its log. The
// folder under XDG_CONFIG_HOME is where the settings live off Windows.
TEST_F(ConsoleTest, SettingsFileSteersTheRunAndUninstallRemovesTheLog)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows keeps the settings in the application-data folder";
#else
    // IndentBlock=2 must show as steps of two blanks: the if moves to 2 and y() to 4, where TIDY
    // has 3 and 6. The first number in Backup is 0, which turns backups off.
    config.file("Marrowfieldtech/VERNO/VERNO.ini",
              "[General]\nBackup=(0,$\\1\\2)\nUseTabs=0\n[IndentC]\nIndentBlock=2\n");
    tree.file("a.c", MESSY);
    ToolRun r = verno({"-ack:0", "a.c"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(tree.read("a.c"), "int main()\n{\n  if (x)\n    y();\n  return 0;\n}\n");
    // No -bak option was given, so only the settings file can have kept the backup away.
    EXPECT_FALSE(tree.exists("a.$c"));

    config.file("Marrowfieldtech/VERNO/VERNOInstLog.log", "NewRegKey:HKEY_CURRENT_USER,Software\\X\n");
    r = verno({"-uninst"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(config.exists("Marrowfieldtech/VERNO/VERNOInstLog.log"));
#endif
}

TEST_F(ConsoleTest, CommandFile)
{
    tree.file("sub/x.c", MESSY);
    // The file holds one option a line, and the quotes around the pattern must not become part of
    // it, or sub/x.c would not match. verno() adapts separators only in arguments, not in this
    // text, which has none.
    tree.file("args.rsp", "-ack:0\n-bak:0\n-s\n\"*.c\"\n");
    const ToolRun r = verno({"-c:" + tree.path("args.rsp")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(tree.read("sub/x.c"), TIDY);
    EXPECT_FALSE(tree.exists("sub/x.$c"));
}

// -filter: standard input to standard output, the reports alone on standard
// error; what cannot be formatted comes back unchanged.
TEST_F(ConsoleTest, Filter)
{
    // The row with zero bytes gives its length, 6, because a std::string built from the bare
    // literal would end at the first zero, after three bytes.
    struct Case {
        std::string name;
        std::string input;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {"x.c", MESSY, 0, TIDY, ""},
        {"x.c", FAULTY, 1, FAULTY_TIDY, "\tnon matching bracket/brace at line 5 column 1\n"},
        {"notes.txt", MESSY, 1, MESSY, "\tinvalid file type: no beautifier available\n"},
        {"x.c", std::string("\xFF\xFEi\0n\0", 6), 1, std::string("\xFF\xFEi\0n\0", 6),
         "\tinvalid file type: no beautifier available\n"},
        {"x.c", "", 0, "", ""},
        {"x.c", "int a;\r\n  int b;\r\n", 0, "int a;\r\nint b;\r\n", ""},
    };
    for (const Case& c : cases) {
        // run_tool is called directly because verno() turns line ends into "\n", and the row with
        // "\r\n" could then not show that the filter keeps them. Only the reports go through
        // plain.
        ToolRun r = run_tool({"-filter:" + c.name}, tree.root(), c.input);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(plain(r.err), c.err) << c.name;
    }
    EXPECT_TRUE(tree.names().empty()) << "the filter touches no file";
}

// -check changes nothing and lists the files whose text would change.
TEST_F(ConsoleTest, Check)
{
    tree.file("messy.c", MESSY);
    tree.file("tidy.c", TIDY);
    ToolRun r = verno({"-check", "*.c"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, tree.path("messy.c") + "\n\twould be re-indented\n");
    EXPECT_EQ(tree.read("messy.c"), MESSY);
    EXPECT_EQ(tree.names(), (std::vector<std::string>{"messy.c", "tidy.c"}));

    // With tidy.c alone the status is 0, so the 1 above came from messy.c.
    r = verno({"-check", "tidy.c"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

// A bad option value is an invalid command line: exit 2, the option named,
// no file touched (-bak:yes used to mean no backups).
TEST_F(ConsoleTest, BadOptionValuesAreInvalid)
{
    tree.file("a.c", MESSY);
    for (const char* option : {"-bak:yes", "-ack:9", "-s:abc", "-a:q", "-cc:bogus"}) {
        // -ack:0 comes first so that a question without a terminal cannot be what leaves a.c
        // unchanged.
        const ToolRun r = verno({"-ack:0", option, "a.c"});
        EXPECT_EQ(r.status, 2) << option;
        // The two streams are joined, so the test does not fix which of them carries the message.
        EXPECT_NE((r.out + r.err).find(std::string("invalid option: ") + option), std::string::npos) << option;
        EXPECT_EQ(tree.read("a.c"), MESSY) << option;
    }
}

TEST_F(ConsoleTest, HelpAndVersion)
{
    ToolRun r = verno({"-help"});
    EXPECT_EQ(r.status, 0);
    // rfind with position 0 can match only at the very start, so this is a test for a prefix. The
    // rest of the help may change freely, as may what follows "verno " below.
    EXPECT_EQ(r.out.rfind("usage: verno [options] file-specifications...", 0), 0u) << r.out;
    r = verno({"-version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("verno ", 0), 0u);
}

}  // namespace
}  // namespace verno::cli
