// A batch run on several threads shows exactly what the serial run shows:
// the same log byte for byte (reports, failed files, the search's own lines,
// a specification without files), the same questions in the same order, the
// same files replaced, and after Cancel the same files left alone, with no
// temporary file behind.
#include "batch/batch_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "batch/message_sinks.h"
#include "batch/messages.h"
#include "batch/pipeline.h"
#include "batch_fixture.h"
#include "batch_tree.h"

namespace verno::batch {
namespace {

using testing::BatchTree;

const std::string MESSY = "void f()\n{\nif (x)\ny();\nreturn;\n}\n";
const std::string TIDY = "void f()\n{\n   return;\n}\n";
const std::string FAULTY = "void f()\n{\n}\n}\nint g( {\n";
const std::string JAVA = "class A {\nvoid f() {\nint x;\n}\n}\n";
const std::string WIDE = std::string("\xFF\xFE", 2) + std::string("i\0n\0t\0", 6);

// What a run shows and leaves: compared whole between thread counts.
struct Outcome {
    int result = 0;
    BatchRunCounts counts;
    std::vector<std::string> log;        // kind and text of every log entry, in order
    std::vector<std::string> boxes;
    std::vector<std::string> questions;
    std::vector<std::string> files;      // name and content of every file of the tree afterwards
};

class WorkersTest : public ::testing::Test {
protected:
    void SetUp() override { testing::reset_batch_globals(); }
    void TearDown() override
    {
        pipeline_state.workers = 1;
        pipeline_state.files_ahead_per_worker = PipelineState().files_ahead_per_worker;
        batch_options = BatchOptions();
    }

    // Sources that change, that do not, that have faults, that fail (read
    // only, wide text), two that share a backup name, enough of them that
    // the files in hand fill and drain many times, and more directories than
    // workers.
    void lay_out_tree()
    {
        tree_holder = std::make_unique<BatchTree>();
        BatchTree& tree = *tree_holder;
        tree.file("a.c", MESSY);
        tree.file("b.c", TIDY);
        tree.file("c.c", FAULTY);
        tree.file("d.java", JAVA);
        tree.file("e.c", MESSY);
        tree.set_read_only("e.c", true);
        tree.file("w.c", WIDE);
        tree.file("m.c", MESSY);
        tree.file("m.h", MESSY);
        for (int i = 0; i < 40; ++i) tree.file("sub/f" + std::to_string(i) + ".c", i % 3 ? MESSY : FAULTY);
        tree.file("sub/deeper/g.c", FAULTY);
        for (int d = 0; d < 5; ++d)
            for (int i = 0; i < 7; ++i)
                tree.file("many/d" + std::to_string(d) + "/f" + std::to_string(i) + ".c", (d + i) % 4 ? MESSY : FAULTY);
    }

    // A text with the tree's root (which differs between layouts) as "<root>".
    std::string rooted(std::string text) const
    {
        const std::string& root = tree_holder->root();
        for (std::size_t at = text.find(root); at != std::string::npos; at = text.find(root, at))
            text.replace(at, root.size(), "<root>/");
        return text;
    }

    // Every file below the root with its content, sorted by name.
    std::vector<std::string> files() const
    {
        std::vector<std::string> out;
        std::error_code ec;
        const std::filesystem::path root = tree_holder->root();
        for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file()) {
                const std::string name = it->path().lexically_relative(root).generic_string();
                out.push_back(name + "=" + tree_holder->read(name));
            }
        std::sort(out.begin(), out.end());
        return out;
    }

    Outcome run(int workers, const std::string& command, std::deque<Answer> answers = {})
    {
        Outcome out;
        CaptureSink capture;
        capture.answers = std::move(answers);
        capture.default_answer = Answer::yes;
        {
            ScopedMessageSink scope(capture);
            pipeline_state.workers = workers;
            batch_options = BatchOptions();
            batch_options.Ack = static_cast<std::int8_t>(ack);
            batch_options.Backup = 1;
            std::snprintf(batch_options.BackupExtension, sizeof batch_options.BackupExtension, "%s", ".bak");
            BatchState* state = testing::new_batch_state();
            set_start_directory(*state, tree_holder->root().c_str());
            testing::set_command_text(*state, BatchTree::native(command));
            EXPECT_EQ(testing::parse_command_text(*state), 0);
            out.result = run_batch(*state, &out.counts);
            free_batch_state(state);
        }
        for (const CaptureSink::Entry& e : capture.entries)
            out.log.push_back((e.kind == LogKind::error ? "E:" : "T:") + rooted(e.text));
        out.boxes = capture.boxes;
        for (const CaptureSink::Question& q : capture.questions) out.questions.push_back(rooted(q.text));
        out.files = files();
        EXPECT_TRUE(tree_holder->temp_files().empty()) << workers << " threads left a temporary file";
        return out;
    }

    // The serial run, then the same tree laid out again for each thread
    // count, with all the files in hand that the pipeline allows, and with
    // only one or two per worker (the files in hand then fill whatever the
    // files are).
    void expect_serial_outcome(const std::string& command, const std::deque<Answer>& answers = {})
    {
        lay_out_tree();
        const Outcome serial = run(1, command, answers);
        ASSERT_FALSE(serial.log.empty());
        const int all = PipelineState().files_ahead_per_worker;
        for (const auto& [workers, per_worker] : std::vector<std::pair<int, int>>{{2, all}, {3, 1}, {8, all}, {8, 2}}) {
            pipeline_state.files_ahead_per_worker = per_worker;
            const std::string label = std::to_string(workers) + " threads, " + std::to_string(per_worker) + " per worker";
            lay_out_tree();
            const Outcome ahead = run(workers, command, answers);
            EXPECT_EQ(ahead.result, serial.result) << label;
            EXPECT_EQ(ahead.counts.found, serial.counts.found) << label;
            EXPECT_EQ(ahead.counts.done, serial.counts.done) << label;
            EXPECT_EQ(ahead.counts.error_lines, serial.counts.error_lines) << label;
            EXPECT_EQ(ahead.log, serial.log) << label;
            EXPECT_EQ(ahead.boxes, serial.boxes) << label;
            EXPECT_EQ(ahead.questions, serial.questions) << label;
            EXPECT_EQ(ahead.files, serial.files) << label;
        }
    }

    std::unique_ptr<BatchTree> tree_holder;  // laid out anew for every run
    int ack = ACK_NEVER;
};

TEST_F(WorkersTest, LogIsTheSerialLogFileByFile)
{
    // A specification without files sits between two with files, and one
    // file is named twice: its second name shows nothing.
    expect_serial_outcome("-s *.c;*.java *.zzz *.h a.c");
}

TEST_F(WorkersTest, QuestionsComeInTheSerialOrder)
{
    ack = ACK_ALWAYS;
    // Yes, No, Yes, then All: the later files are replaced without a question.
    expect_serial_outcome("-s *.c *.h", {Answer::yes, Answer::no, Answer::yes, Answer::no, Answer::all});
    ack = ACK_ON_ERRORS;
    expect_serial_outcome("-s *.c", {Answer::no, Answer::yes, Answer::no});
}

TEST_F(WorkersTest, CancelStopsAtTheSameFile)
{
    ack = ACK_ALWAYS;
    // Files formatted ahead of the cancelled one are dropped unseen.
    expect_serial_outcome("-s *.c;*.java", {Answer::yes, Answer::no, Answer::yes, Answer::cancel});
}

TEST_F(WorkersTest, CheckModeListsTheSerialWay)
{
    pipeline_state.output_mode = OUTPUT_TO_CHECK;
    expect_serial_outcome("-s *.c;*.java *.h");
    pipeline_state.output_mode = OUTPUT_TO_FILE;
}

}  // namespace
}  // namespace verno::batch
