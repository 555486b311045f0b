// Links, loops and special files in a real tree: a batch writes only below
// where it was pointed, formats each file once and never blocks.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/message_sinks.h"
#include "batch/messages.h"
#include "batch/pipeline.h"
#include "batch_fixture.h"
#include "batch_tree.h"

namespace verno::batch {
namespace {

using testing::BatchTree;

const std::string MESSY = "void f()\n{\nreturn;\n}\n";
const std::string TIDY = "void f()\n{\n   return;\n}\n";

class SearchLinksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::reset_batch_globals();
        batch_options.Ack = ACK_NEVER;
        batch_options.Backup = 1;
    }
    void TearDown() override
    {
        batch_options = BatchOptions();
        pipeline_state.workers = 1;
    }

    // Runs `command` with `directory` (below the tree) as the starting directory.
    int run(const std::string& directory, const std::string& command)
    {
        BatchState* state = testing::new_batch_state();
        set_start_directory(*state, (tree.path(directory) + "/").c_str());
        testing::set_command_text(*state, command);
        EXPECT_EQ(testing::parse_command_text(*state), 0);
        const int result = run_batch(*state, &counts);
        free_batch_state(state);
        return result;
    }

    void link(const std::string& target, const std::string& name) const
    {
        ASSERT_EQ(symlink(target.c_str(), tree.path(name).c_str()), 0) << name;
    }

    // How often each path got its name line.
    int name_lines(const std::string& relative) const
    {
        int n = 0;
        for (const std::string& text : testing::log_texts(capture))
            if (text == tree.path(relative) + "\n") ++n;
        return n;
    }

    BatchTree tree;
    BatchRunCounts counts;
    CaptureSink capture;
    ScopedMessageSink scope{capture};
};

// A file link pointing out of the tree is skipped with its reason; directory
// links are not descended into, so nothing is formatted twice and every
// backup holds an original.
TEST_F(SearchLinksTest, LinksOutOfTheTreeAndAliasesAreNotFollowed)
{
    tree.file("t/real/x.c", MESSY);
    tree.file("o/victim.c", MESSY);
    tree.file("t/inside.c", MESSY);
    link("../o/victim.c", "t/link.c");
    link("inside.c", "t/near.c");
    link("real", "t/alias");
    link("../../o", "t/real/out");
    run("t", "-s *.c");

    EXPECT_EQ(tree.read("o/victim.c"), MESSY);
    EXPECT_FALSE(tree.exists("o/victim.$c"));
    EXPECT_EQ(tree.read("t/real/x.c"), TIDY);
    EXPECT_EQ(tree.read("t/real/x.$c"), MESSY);
    EXPECT_EQ(tree.read("t/inside.c"), TIDY) << "a link inside the tree is formatted once, through either name";
    EXPECT_EQ(name_lines("t/real/x.c"), 1);
    EXPECT_EQ(name_lines("t/alias/x.c"), 0);
    EXPECT_EQ(name_lines("t/real/out/victim.c"), 0);
    EXPECT_EQ(name_lines("t/inside.c") + name_lines("t/near.c"), 1);
    const auto texts = testing::log_texts(capture);
    const auto skipped = std::find(texts.begin(), texts.end(), tree.path("t/link.c") + "\n");
    ASSERT_NE(skipped, texts.end());
    ASSERT_NE(skipped + 1, texts.end());
    EXPECT_EQ(*(skipped + 1), message_text(BatchMessage::link_outside_start));

    // Named without wildcards, a link is followed as always.
    capture.clear();
    run("t", "link.c");
    EXPECT_EQ(tree.read("o/victim.c"), TIDY);
}

// Two links back to the top made the subdirectory search grow without end.
TEST_F(SearchLinksTest, LinkLoopsFormatEachFileOnce)
{
    tree.file("l/x.c", MESSY);
    tree.dir("l/sub");
    link("..", "l/sub/l1");
    link("..", "l/sub/l2");
    EXPECT_EQ(run("l", "-s:12 *.c"), 0);
    EXPECT_EQ(name_lines("l/x.c"), 1);
    EXPECT_EQ(counts.found, 1u);
    EXPECT_EQ(tree.read("l/x.$c"), MESSY);
}

// A file the search meets by a second name (a hard link beside it, a link
// inside the tree, named again) is let in once with workers as on one
// thread, by the identity its listing gave it; a dangling link has none and
// is reported under each name it is met by.
TEST_F(SearchLinksTest, SecondNamesAreMetOnceWithWorkers)
{
    std::vector<std::string> logs[2];
    std::vector<std::string> texts[2];
    for (int pass = 0; pass < 2; ++pass) {
        const std::string top = pass == 0 ? "serial" : "workers";
        tree.file(top + "/a.c", MESSY);
        ASSERT_EQ(::link(tree.path(top + "/a.c").c_str(), tree.path(top + "/b.c").c_str()), 0);
        tree.file(top + "/c.c", MESSY);
        tree.file(top + "/sub/f.c", MESSY);
        link("c.c", top + "/d.c");
        link("gone.c", top + "/e.c");
        link("../a.c", top + "/sub/g.c");
        pipeline_state.workers = pass == 0 ? 1 : 4;
        capture.clear();
        run(top, "-s *.c e.c b.c d.c e.c");
        const std::string root = tree.path(top);
        for (const auto& e : capture.entries) {
            std::string text = e.text;
            for (std::size_t at = text.find(root); at != std::string::npos; at = text.find(root, at))
                text.replace(at, root.size(), "<top>");
            logs[pass].push_back((e.kind == LogKind::error ? "E:" : "T:") + text);
        }
        for (const char* name : {"a.c", "b.c", "c.c", "a.$c", "c.$c", "sub/f.c"})
            texts[pass].push_back(tree.exists(top + "/" + name) ? tree.read(top + "/" + name) : "(none)");
    }
    EXPECT_EQ(logs[1], logs[0]);
    EXPECT_EQ(texts[1], texts[0]);
    EXPECT_EQ(std::count(logs[0].begin(), logs[0].end(), "T:<top>/a.c\n") +
                  std::count(logs[0].begin(), logs[0].end(), "T:<top>/b.c\n"),
              1);
    EXPECT_EQ(std::count(logs[0].begin(), logs[0].end(), "T:<top>/e.c\n"), 3);
}

// A FIFO among the files blocked the batch in its open; the other files were
// never reached. The child gives up after a time bound.
TEST_F(SearchLinksTest, FifoIsSkippedWithoutBlocking)
{
    tree.file("sp/ok.c", MESSY);
    ASSERT_EQ(mkfifo(tree.path("sp/fifo.c").c_str(), 0644), 0);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(20);
            run("sp", "*.c;fifo.c");
            const bool ok = tree.read("sp/ok.c") == TIDY && name_lines("sp/fifo.c") == 2;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    run("sp", "*.c");
    const auto texts = testing::log_texts(capture);
    const auto line = std::find(texts.begin(), texts.end(), tree.path("sp/fifo.c") + "\n");
    ASSERT_NE(line, texts.end());
    EXPECT_EQ(*(line + 1), message_text(BatchMessage::not_regular_file));
}

// Paths were cut at about 255 bytes: deep trees failed with "output file
// could not be created" or "invalid pathname". They work up to the system's limit.
TEST_F(SearchLinksTest, PathsLongerThanTheWindowsLimitWork)
{
    std::string deep = "deep";
    while (deep.size() < 900) deep += "/" + std::string(120, 'p');
    tree.file(deep + "/x.c", MESSY);
    tree.file("deep/top.c", MESSY);
    EXPECT_EQ(run("", "-s *.c"), 0);
    EXPECT_EQ(tree.read(deep + "/x.c"), TIDY);
    EXPECT_EQ(tree.read(deep + "/x.$c"), MESSY);
    EXPECT_EQ(counts.found, 2u);
    EXPECT_EQ(counts.done, 2u);

    tree.file(deep + "/y.c", MESSY);
    EXPECT_EQ(run("", tree.path(deep + "/y.c")), 0) << "named absolutely";
    EXPECT_EQ(tree.read(deep + "/y.c"), TIDY);
}

}  // namespace
}  // namespace verno::batch
