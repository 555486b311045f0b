#include "batch/batch_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/filetypes.h"
#include "batch/message_sinks.h"
#include "batch/messages.h"
#include "batch/pipeline.h"
#include "batch_fixture.h"
#include "batch_tree.h"
#include "engine/profile.h"

namespace verno::batch {
namespace {

using testing::BatchTree;

const std::string MESSY = "void f()\n{\nreturn;\n}\n";
const std::string TIDY = "void f()\n{\n   return;\n}\n";
const std::string FAULTY = "void f()\n{\n}\n}\n";
const std::string NOT_UPDATED = "\tfile not updated\n\n";

class BatchRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::reset_batch_globals();
        batch_options.Ack = ACK_NEVER;
        batch_options.Backup = 0;
        state = testing::new_batch_state();
        set_start_directory(*state, tree.root().c_str());
    }
    void TearDown() override
    {
        free_batch_state(state);
        batch_options = BatchOptions();
    }

    int run(const std::string& command)
    {
        testing::set_command_text(*state, BatchTree::native(command));
        EXPECT_EQ(testing::parse_command_text(*state), 0);
        const int result = run_batch(*state, &counts);
        if (state->spec_count) {
            EXPECT_TRUE(state->entries.empty()) << "the run consumes the entry list";
        }
        return result;
    }

    std::vector<std::string> log() const { return testing::log_texts(capture); }

    BatchTree tree;
    BatchState* state = nullptr;
    BatchRunCounts counts;
    CaptureSink capture;
    ScopedMessageSink scope{capture};
};

TEST_F(BatchRunTest, NoSpecificationDoesNothing)
{
    EXPECT_EQ(run("-s:1"), 0);
    EXPECT_TRUE(capture.entries.empty());
    EXPECT_TRUE(capture.boxes.empty());
}

TEST_F(BatchRunTest, AllGoodReturnsZeroWithoutBox)
{
    tree.file("a.c", MESSY);
    tree.file("sub/b.c", MESSY);
    EXPECT_EQ(run("-s *.c"), 0);
    EXPECT_EQ(tree.read("a.c"), TIDY);
    EXPECT_EQ(tree.read("sub/b.c"), TIDY);
    EXPECT_EQ(log(), (std::vector<std::string>{tree.path("a.c") + "\n", tree.path("sub/b.c") + "\n"}));
    EXPECT_TRUE(capture.boxes.empty());
    EXPECT_EQ(counts.found, 2u);
    EXPECT_EQ(counts.done, 2u);
}

// A specification without files gives "no files found" and the result 1;
// the next specification is still processed.
TEST_F(BatchRunTest, EmptySpecificationReported)
{
    tree.file("a.c", MESSY);
    EXPECT_EQ(run("*.none a.c"), 1);
    EXPECT_EQ(log(), (std::vector<std::string>{"\nno files found for: " + tree.path("*.none") + "\n",
                                               tree.path("a.c") + "\n"}));
    EXPECT_EQ(tree.read("a.c"), TIDY);
    EXPECT_TRUE(capture.boxes.empty()) << "every file found was done";
}

// Error lines of one file make the result 1; files with errors are replaced.
TEST_F(BatchRunTest, ErrorLinesOfOneFile)
{
    tree.file("1.c", FAULTY);
    tree.file("2.c", MESSY);
    tree.file("3.c", MESSY);
    EXPECT_EQ(run("*.c"), 1);
    EXPECT_EQ(counts.error_lines, 1u);
    EXPECT_EQ(counts.done, 3u);
    EXPECT_TRUE(capture.boxes.empty());
}

// Cancel on the second of five: the first is replaced, the second not, the
// rest neither yielded nor reported, no "no files found" for later
// specifications, and the "some files were not updated" box for the file not
// done.
TEST_F(BatchRunTest, CancelStopsTheBatch)
{
    for (const char* f : {"1.c", "2.c", "3.c", "4.c", "5.c"}) tree.file(f, MESSY);
    batch_options.Ack = ACK_ALWAYS;
    capture.answers = {Answer::yes, Answer::cancel};
    EXPECT_EQ(run("*.c nothing*.h"), 0);
    EXPECT_EQ(tree.read("1.c"), TIDY);
    for (const char* f : {"2.c", "3.c", "4.c", "5.c"}) EXPECT_EQ(tree.read(f), MESSY) << f;
    EXPECT_EQ(log(), (std::vector<std::string>{tree.path("1.c") + "\n", tree.path("2.c") + "\n", NOT_UPDATED}));
    EXPECT_EQ(capture.boxes, std::vector<std::string>{"some files were not updated"});
    EXPECT_EQ(counts.found, 2u);
    EXPECT_EQ(counts.done, 1u);
    EXPECT_TRUE(tree.temp_files().empty());
}

// A failed file does not stop the run; it is told once, by the "some files
// were not updated" box.
TEST_F(BatchRunTest, FailedFileGivesBox)
{
    tree.file("a.c", MESSY);
    tree.file("b.c", MESSY);
    tree.set_read_only("a.c", true);
    EXPECT_EQ(run("*.c"), 1);
    EXPECT_EQ(tree.read("a.c"), MESSY);
    EXPECT_EQ(tree.read("b.c"), TIDY);
    EXPECT_EQ(capture.boxes, std::vector<std::string>{"some files were not updated"});
}

// Answer All lasts for the rest of the run.
TEST_F(BatchRunTest, AnswerAllForTheRun)
{
    for (const char* f : {"1.c", "2.c", "3.c"}) tree.file(f, MESSY);
    batch_options.Ack = ACK_ALWAYS;
    capture.answers = {Answer::no, Answer::all};
    EXPECT_EQ(run("*.c"), 0);
    EXPECT_EQ(capture.questions.size(), 2u);
    EXPECT_EQ(tree.read("1.c"), MESSY);
    EXPECT_EQ(tree.read("3.c"), TIDY);
    EXPECT_TRUE(capture.boxes.empty()) << "No counts as done";
}

// Two specifications that name one file (the match ignores case) format it
// once: a second pass would put formatted text into its backup.
TEST_F(BatchRunTest, OneFileNamedTwiceIsFormattedOnce)
{
    batch_options.Backup = 1;
    tree.file("x.c", MESSY);
    EXPECT_EQ(run("*.c;*.C x.c"), 0);
    EXPECT_EQ(tree.read("x.c"), TIDY);
    EXPECT_EQ(tree.read("x.$c"), MESSY);
    EXPECT_EQ(log(), std::vector<std::string>{tree.path("x.c") + "\n"});
    EXPECT_EQ(counts.found, counts.done);
}

// A backup name never replaces a source file nor a backup of the same run;
// the source is then not updated, with the reason.
TEST_F(BatchRunTest, BackupNeverReplacesASourceOrAnotherBackup)
{
    const struct {
        const char* extension;   // backup pattern
        const char* spec;        // what the run formats
        const char* victim;      // the file the backup name would replace
        const char* text;        // its text before and after
    } rows[] = {
        {".c", "x.java", "x.c", "int other;\n"},
        {".bak", "x.c;x.h", "x.bak", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.spec);
        free_batch_state(state);
        state = testing::new_batch_state();
        set_start_directory(*state, tree.root().c_str());
        batch_options.Backup = 1;
        std::snprintf(batch_options.BackupExtension, sizeof batch_options.BackupExtension, "%s", row.extension);
        tree.file("x.java", "class X {\nint y;\n}\n");
        tree.file("x.c", row.text ? row.text : MESSY);
        tree.file("x.h", MESSY);
        std::remove(tree.path("x.bak").c_str());
        capture.clear();
        EXPECT_EQ(run(row.spec), 1);
        if (row.text) {
            EXPECT_EQ(tree.read(row.victim), row.text);
            EXPECT_EQ(tree.read("x.java"), "class X {\nint y;\n}\n");
        } else {
            EXPECT_EQ(tree.read("x.c"), TIDY);
            EXPECT_EQ(tree.read("x.bak"), MESSY) << "the first original stays";
            EXPECT_EQ(tree.read("x.h"), MESSY);
        }
        char line[512];
        std::snprintf(line, sizeof line, row.text ? message_text(BatchMessage::backup_over_source) : message_text(BatchMessage::backup_taken),
                      tree.path(row.victim).c_str());
        const auto texts = log();
        EXPECT_NE(std::find(texts.begin(), texts.end(), std::string(line)), texts.end());
        EXPECT_EQ(counts.done + 1, counts.found);
    }
}

}  // namespace
}  // namespace verno::batch
