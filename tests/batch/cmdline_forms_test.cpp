// Command line and file search as a user meets them: option words and their
// near misses, command files, the starting directory in front of a
// specification, and the order and filters of the search.
#include "batch/cmdline.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "batch/filetypes.h"
#include "batch/message_sinks.h"
#include "batch/messages.h"
#include "batch/pipeline.h"
#include "batch/search.h"
#include "batch_fixture.h"
#include "batch_tree.h"
#include "neutral_path.h"
#include "support/fs.h"

namespace verno::batch {
namespace {

using testing::BatchTree;
using testing::entry_texts;
using testing::set_env;
using testing::native_path;
using List = std::vector<std::string>;

const bool posix_rules = path_rules.separator == '/';

class CmdlineFormsTest : public testing::CmdlineFixture {
protected:
    // The three stages on a fresh argument list and a fresh log.
    int run(const std::string& text)
    {
        capture.clear();
        return CmdlineFixture::run(text);
    }

    List log() const { return testing::log_texts(capture); }
};

// Every option word is compared whole or as the prefix the table gives; a
// word that only begins like an option is invalid, reported once with the
// argument as written.
TEST_F(CmdlineFormsTest, OptionWordsAndNearMisses)
{
    constexpr int KEEP = 9;  // Backup and Ack before the parse
    struct Case {
        std::string command;
        int result;
        int backup;
        int ack;
        List entries;
        List log;
    };
    std::vector<Case> cases = {
        {"-bak:5", 0, 1, KEEP, {}, {}},
        {"-BAK", 0, 1, KEEP, {}, {}},
        {"-Bak:0", 0, 0, KEEP, {}, {}},
        {"-bakx", 1, KEEP, KEEP, {}, {"invalid option: -bakx\n"}},
        {"-ACK", 0, KEEP, 2, {}, {}},
        {"-ack:258", 1, KEEP, KEEP, {}, {"invalid option: -ack:258\n"}},
        {"-Ack:abc", 1, KEEP, KEEP, {}, {"invalid option: -Ack:abc\n"}},
        {"-ack:1 -ack", 0, KEEP, 2, {}, {}},
        {"-acknowledge", 1, KEEP, KEEP, {}, {"invalid option: -acknowledge\n"}},
        {"-s:", 1, KEEP, KEEP, {}, {"invalid option: -s:\n"}},
        {"-S", 0, KEEP, KEEP, {"L:99"}, {}},
        {"-s5", 1, KEEP, KEEP, {}, {"invalid option: -s5\n"}},
        {"-XN", 0, KEEP, KEEP, {"C"}, {}},
        {"-xy", 1, KEEP, KEEP, {}, {"invalid option: -xy\n"}},
        {"-x:;; -dir:", 0, KEEP, KEEP, {}, {}},
        {"-dirx", 1, KEEP, KEEP, {}, {"invalid option: -dirx\n"}},
        {"-Comment:not;a;file x.c", 0, KEEP, KEEP, {"S:x.c"}, {}},
        {"-comment", 1, KEEP, KEEP, {}, {"invalid option: -comment\n"}},
        {"-uninstall", 1, KEEP, KEEP, {}, {"invalid option: -uninstall\n"}},
        {"-nolfnx", 1, KEEP, KEEP, {}, {"invalid option: -nolfnx\n"}},
        {"-ansi:", 1, KEEP, KEEP, {}, {"invalid option: -ansi:\n"}},
        {"-cc:Oem -oemfoo -EBCDIC:", 0, KEEP, KEEP, {}, {}},
        {"-", 1, KEEP, KEEP, {}, {"invalid option: -\n"}},
        // A command file of no name: not found, then an invalid option.
        {"-c:", 1, KEEP, KEEP, {}, {"\tfile not updated\n\n", "invalid option: -c:\n"}},
        {"-zz x.c -zz", 1, KEEP, KEEP, {"S:x.c"}, {"invalid option: -zz\n", "invalid option: -zz\n"}},
    };
    if (posix_rules) {
        // A leading "/" is an absolute path where "/" separates directories.
        cases.push_back({"/abs/x.c", 0, KEEP, KEEP, {"S:/abs/x.c"}, {}});
    } else {
        cases.push_back({"/ACK:0 /s:3 /Bak:0", 0, 0, 0, {"L:3"}, {}});
    }
    for (const Case& c : cases) {
        batch_options.Backup = KEEP;
        batch_options.Ack = KEEP;
        EXPECT_EQ(run(c.command), c.result) << c.command;
        EXPECT_EQ(batch_options.Backup, c.backup) << c.command;
        EXPECT_EQ(batch_options.Ack, c.ack) << c.command;
        EXPECT_EQ(entry_texts(*state), c.entries) << c.command;
        EXPECT_EQ(log(), c.log) << c.command;
    }
    // After "ebcdic" the ASCII bytes of "-bak:0" are read as other characters:
    // no option, one file specification, and the backups stay as they were.
    batch_options.Backup = KEEP;
    EXPECT_EQ(run("-ebcdic -bak:0"), 0);
    EXPECT_EQ(batch_options.Backup, KEEP);
    EXPECT_EQ(state->spec_count, 1);
}

// Command files: environment variables in the path, the option word in any
// case, and the program's directory searched only for a bare name.
TEST_F(CmdlineFormsTest, CommandFileForms)
{
    BatchTree tree;
    tree.file("env.rsp", "from-env.c");
    tree.file("prog/bare.rsp", "from-bare.c");
    tree.file("prog/sub/deep.rsp", "from-deep.c");
    state->arguments[0] = Text::adopt(support::mem_dup_string(tree.path("prog/verno").c_str()));
    set_env("VERNO_REVIEW_ROOT", tree.root().c_str());
    const std::string deep = native_path("sub\\deep.rsp");

    EXPECT_EQ(run("-c:%VERNO_REVIEW_ROOT%env.rsp -C:bare.rsp"), 0);
    EXPECT_EQ(entry_texts(*state), (List{"S:from-env.c", "S:from-bare.c"}));
    EXPECT_TRUE(log().empty());

    // A path with a directory is taken as written (here: relative to a
    // current directory that does not hold it).
    EXPECT_EQ(run("-c:" + deep), 1);
    EXPECT_EQ(log(), (List{"\tfile not updated\n\n", "invalid option: -c:" + deep + "\n"}));
    EXPECT_TRUE(entry_texts(*state).empty());
}

// The starting drive and directory in front of each specification, as the
// specification's own drive and directory allow.
TEST_F(CmdlineFormsTest, StartingDirectoryInFrontOfSpecifications)
{
    struct Case {
        std::string command;
        List expanded;
    };
    std::vector<Case> cases;
    if (path_rules.drives) {
        cases = {
            {"x.c sub\\x.c", {"C:\\work\\x.c", "C:\\work\\sub\\x.c"}},
            {"\\abs\\x.c C:\\abs\\y.c", {"C:\\abs\\x.c", "C:\\abs\\y.c"}},
            {"c:x.c c:sub\\x.c", {"C:\\work\\x.c", "C:\\work\\sub\\x.c"}},
            {"d:x.c \\\\srv\\share\\x.c", {"D:x.c", "\\\\srv\\share\\x.c"}},
            {"-dir:\\other d:x.c \\abs\\x.c", {"D:\\other\\x.c", "\\abs\\x.c"}},
            {"-dir:d:\\other c:x.c \\abs\\x.c d:x.c", {"C:x.c", "D:\\abs\\x.c", "D:\\other\\x.c"}},
            {"-dir:e:\\ x.c", {"E:\\x.c"}},
            {"-dir x.c", {"x.c"}},
        };
        ASSERT_TRUE(set_start_directory(*state, "C:\\work"));
    } else {
        cases = {
            {"x.c sub/x.c /abs/x.c", {"/work/x.c", "/work/sub/x.c", "/abs/x.c"}},
            {"-dir:/other/ x.c", {"/other/x.c"}},
            {"-dir:rel x.c", {"rel/x.c"}},
            {"-dir x.c -dir:/b y.c", {"x.c", "/b/y.c"}},
        };
        ASSERT_TRUE(set_start_directory(*state, "/work"));
    }
    const std::string drive = state->start_drive;
    const std::string directory = state->start_directory;
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.command), 0) << c.command;
        set_start_directory(*state, (drive + directory).c_str());  // as start-up sets it
        List expanded;
        while (next_file_spec(*state)) expanded.push_back(state->search.expanded.get());
        EXPECT_EQ(expanded, c.expanded) << c.command;
    }
}

class SearchOrderTest : public testing::SearchFixture {
protected:
    // Every file the search yields for `command`, relative to the tree.
    List search(const std::string& command)
    {
        BatchState* state = parsed(command);
        List found;
        while (next_file_spec(*state))
            while (next_file(*state)) found.push_back(relative(state->path));
        free_batch_state(state);
        return found;
    }
};

// Sorted by upper-case folds, files before subdirectories; "?" in a
// directory component; exclusions by name, by directory and by both; the
// attribute filter set by the parse holds for every specification.
TEST_F(SearchOrderTest, OrderPatternsExclusionsAndFilter)
{
    for (const char* f : {"a.c", "B.c", "_u.c", "a/x.c", "B/y.c", "_d/z.c", "sub1/x.c", "sub12/w.c"}) tree.file(f, "x");
    struct Case {
        std::string command;
        List files;
    };
    std::vector<Case> cases = {
        {"-s:1 *.c", {"a.c", "B.c", "_u.c", "a/x.c", "B/y.c", "sub1/x.c", "sub12/w.c", "_d/z.c"}},
        {"*.C", {"a.c", "B.c", "_u.c"}},
        {"su?1/*.c", {"sub1/x.c"}},
        {"sub1*/*.c", {"sub1/x.c", "sub12/w.c"}},
        {"-x:?.c *.c", {"_u.c"}},
        // A name with a directory excludes just the files there.
        {"-s -x:*/B/*.c *.c", {"a.c", "B.c", "_u.c", "a/x.c", "sub1/x.c", "sub12/w.c", "_d/z.c"}},
        // A directory without a name keeps the search out of it.
        {"-s -x:*/_d/ *.c", {"a.c", "B.c", "_u.c", "a/x.c", "B/y.c", "sub1/x.c", "sub12/w.c"}},
        {"-x:a.c a.c -xn a.c", {"a.c"}},
        // Before the first levels entry a specification is searched with the
        // levels the parse left: here those of the last "s" option; the
        // entry -s:0 then holds for y.c.
        {"x.c -s:0 y.c -s:1", {"a/x.c", "sub1/x.c"}},
    };
    if (path_rules.drives) {
        // An exclusion of a drive alone keeps the search out of every
        // subdirectory on that drive; it names no file.
        const std::string drive = tree.root().substr(0, 2);
        const std::string other = drive == "Q:" ? "R:" : "Q:";
        cases.push_back({"-s -x:" + drive + " *.c", {"a.c", "B.c", "_u.c"}});
        cases.push_back({"-s:1 -x:" + other + " sub1*.c sub1/*.c", {"sub1/x.c"}});
    }
    for (const Case& c : cases) EXPECT_EQ(search(c.command), c.files) << c.command;
    if (posix_rules) {
        // Hidden: a name beginning with "." here.
        for (const char* f : {"h/.dot.c", "h/v.c"}) tree.file(f, "x");
        const Case hidden[] = {
            {"h/*.c", {"h/v.c"}},
            {"-a:+h h/*.c", {"h/.dot.c", "h/v.c"}},
            {"-a:!h h/*.c", {"h/.dot.c"}},
            {"h/*.c -a h/*.c", {"h/.dot.c", "h/v.c", "h/.dot.c", "h/v.c"}},
        };
        for (const Case& c : hidden) EXPECT_EQ(search(c.command), c.files) << c.command;
    }
    EXPECT_TRUE(capture.entries.empty());
}

}  // namespace
}  // namespace verno::batch
