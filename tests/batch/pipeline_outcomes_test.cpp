// Per-file pipeline and batch run as a user meets them: the prompt modes and
// answers against the checks that follow the question, backup-name patterns,
// temporary names running out, and the reports of a run.
#include "batch/pipeline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/cmdline.h"
#include "batch/filetypes.h"
#include "batch/message_sinks.h"
#include "batch/messages.h"
#include "batch/search.h"
#include "batch_fixture.h"
#include "batch_tree.h"
#include "engine/profile.h"
#include "neutral_path.h"
#include "support/fs.h"

namespace verno::batch {
namespace {

using testing::BatchTree;
using testing::native_path;
using List = std::vector<std::string>;

const std::string MESSY = "int main()\n{\nif (x)\ny();\nreturn 0;\n}\n";
const std::string FAULTY = "int f()\n{\nreturn 0;\n}\n}\n";  // one brace too many
const std::string ACCESS_ERROR = "\taccess error on file\n";
const std::string NOT_UPDATED = "\tfile not updated\n\n";
const std::string NON_MATCHING_AT_LINE_5 = "\tnon matching bracket/brace at line 5 column 1\n";
const std::string OUTPUT_NOT_CREATED = "\toutput file could not be created\n";

class PipelineOutcomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::reset_batch_globals();
        pipeline_state.attention = AttentionHooks();
    }
    void TearDown() override
    {
        batch_options = BatchOptions();
        pipeline_state.clock_seconds = nullptr;
        pipeline_state.attention = AttentionHooks();
    }

    // The log texts after the name line of `name`.
    List after_name(const std::string& name) const
    {
        List out = testing::log_texts(capture);
        EXPECT_FALSE(out.empty());
        if (!out.empty()) {
            EXPECT_EQ(out.front(), tree.path(name) + "\n");
            out.erase(out.begin());
        }
        return out;
    }

    BatchTree tree;
    CaptureSink capture;
    ScopedMessageSink scope{capture};
};

// The question comes before the checks of the source and of the backup name:
// No and Cancel skip a file that would have failed, and only Yes meets the
// failure. Only the bits 2 and 1 of the prompt mode count.
TEST_F(PipelineOutcomeTest, PromptModesAndAnswersBeforeTheLaterChecks)
{
    struct Case {
        const char* name;
        int ack;
        Answer answer;
        bool read_only;
        bool backup_is_directory;
        bool faulty;
        int result;
        std::size_t questions;
        List log;           // after the name line
        bool replaced;
        int ack_after;
    } cases[] = {
        {"ro_no.c", 2, Answer::no, true, false, false, BEAUTIFY_DONE, 1, {NOT_UPDATED}, false, 2},
        {"ro_yes.c", 2, Answer::yes, true, false, false, BEAUTIFY_FAILED, 1, {ACCESS_ERROR, NOT_UPDATED}, false, 2},
        {"bd_cancel.c", 2, Answer::cancel, false, true, false, BEAUTIFY_CANCELLED, 1, {NOT_UPDATED}, false, 2},
        {"bd_yes.c", 2, Answer::yes, false, true, false, BEAUTIFY_FAILED, 1, {ACCESS_ERROR, NOT_UPDATED}, false, 2},
        {"ack4.c", 4, Answer::no, false, false, true, BEAUTIFY_DONE, 0, {NON_MATCHING_AT_LINE_5}, true, 4},
        {"ack3.c", 3, Answer::no, false, false, false, BEAUTIFY_DONE, 1, {NOT_UPDATED}, false, 3},
        {"ack255.c", -1, Answer::no, false, false, false, BEAUTIFY_DONE, 1, {NOT_UPDATED}, false, -1},
        {"ack1clean.c", 1, Answer::no, false, false, false, BEAUTIFY_DONE, 0, {}, true, 1},
        {"ack1all.c", 1, Answer::all, false, false, true, BEAUTIFY_DONE, 1, {NON_MATCHING_AT_LINE_5}, true, 0},
        {"ack5no.c", 5, Answer::no, false, false, true, BEAUTIFY_DONE, 1, {NON_MATCHING_AT_LINE_5, NOT_UPDATED}, false, 5},
        {"ro_all.c", 2, Answer::all, true, false, false, BEAUTIFY_FAILED, 1, {ACCESS_ERROR, NOT_UPDATED}, false, 0},
    };
    for (const Case& c : cases) {
        capture.clear();
        capture.answers = {c.answer};
        batch_options.Ack = static_cast<std::int8_t>(c.ack);
        const std::string content = c.faulty ? FAULTY : MESSY;
        tree.file(c.name, content);
        const std::string stem = std::string(c.name).substr(0, std::strlen(c.name) - 2);
        if (c.read_only) tree.set_read_only(c.name, true);
        if (c.backup_is_directory) tree.dir(stem + ".$c");
        EXPECT_EQ(beautify_file(tree.path(c.name).c_str()), c.result) << c.name;
        EXPECT_EQ(capture.questions.size(), c.questions) << c.name;
        EXPECT_EQ(after_name(c.name), c.log) << c.name;
        EXPECT_EQ(tree.read(c.name) != content, c.replaced) << c.name;
        EXPECT_EQ(tree.exists(stem + ".$c"), c.replaced || c.backup_is_directory) << c.name;
        EXPECT_EQ(batch_options.Ack, c.ack_after) << c.name;
        EXPECT_TRUE(tree.temp_files().empty()) << c.name;
    }
}

// The pattern rules beyond the defaults: "\" with a non-digit (a second "\"
// included) and "\0" stand for nothing, a digit past the old extension for
// nothing, a final "\" ends the pattern; the extension is the name's last dot
// on, so a dot in a directory is no extension.
TEST(BackupNamePatternTest, PatternRules)
{
    struct Case {
        std::string source;   // "\" separated
        std::string pattern;
        std::string backup;
    } cases[] = {
        {"\\s\\prog.c", "", "\\s\\prog"},
        {"\\s\\prog.c", ".\\0\\\\b", "\\s\\prog.b"},
        {"\\s\\prog.c", ".\\1\\1\\2", "\\s\\prog.cc"},
        {"\\s\\prog.c", ".$\\", "\\s\\prog.$"},
        {"\\s\\prog.c", ".\\10", "\\s\\prog.c0"},
        {"\\s\\prog.cpp", "~\\3\\2\\1", "\\s\\prog~ppc"},
        {"\\s\\name.", DEFAULT_BACKUP_EXTENSION, "\\s\\name.$"},
        {"\\s\\a.b.cpp", DEFAULT_BACKUP_EXTENSION, "\\s\\a.b.$cpp"},
        {"\\s.d\\README", DEFAULT_BACKUP_EXTENSION, "\\s.d\\README.$"},
        {"\\s\\prog.java", ".\\1\\2\\3\\4\\5\\6\\7\\8\\9", "\\s\\prog.java"},
    };
    for (const Case& c : cases) {
        char out[PATH_BUFFER_SIZE];
        const std::string source = native_path(c.source);
        ASSERT_TRUE(make_backup_name(source.c_str(), c.pattern.c_str(), out, sizeof out)) << c.source;
        EXPECT_EQ(std::string(out), native_path(c.backup)) << c.source << " " << c.pattern;
    }
    if (path_rules.drives) {
        char out[PATH_BUFFER_SIZE];
        ASSERT_TRUE(make_backup_name("C:prog.c", DEFAULT_BACKUP_EXTENSION, out, sizeof out));
        EXPECT_EQ(std::string(out), "C:prog.$c");
    }
}

// The temporary name of a counter value, derived by hand: the low 31 bits,
// raised by 0x11111111 when below it, the five lowest base-36 digits.
std::string temp_name_of(std::uint32_t counter)
{
    std::uint32_t n = counter & 0x7FFFFFFFu;
    if (n < 0x11111111u) n |= 0x11111111u;
    std::string digits(5, '0');
    for (int i = 4; i >= 0; --i) {
        digits[static_cast<std::size_t>(i)] = "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36];
        n /= 36;
    }
    return "~ve" + digits + ".tmp";
}

// When all 99 names tried are taken there is no temporary name: output not
// created, the source unchanged, and no further file made.
TEST_F(PipelineOutcomeTest, NinetyNineTakenTemporaryNamesGiveOutputNotCreated)
{
    pipeline_state.clock_seconds = [] { return std::uint32_t{1000}; };
    for (std::uint32_t c = 1000; c < 1000 + 99; ++c) tree.file(temp_name_of(c), "taken");
    tree.file("t.c", MESSY);
    const auto before = tree.names();

    char out[PATH_BUFFER_SIZE];
    pipeline_state.temp_counter = 0;
    EXPECT_FALSE(make_temp_name(tree.path("t.c").c_str(), out, sizeof out));

    pipeline_state.temp_counter = 0;
    EXPECT_EQ(beautify_file(tree.path("t.c").c_str()), BEAUTIFY_FAILED);
    EXPECT_EQ(after_name("t.c"), List{OUTPUT_NOT_CREATED});
    EXPECT_EQ(tree.read("t.c"), MESSY);
    EXPECT_EQ(tree.names(), before);

    // The hundredth counter value is not tried; freeing the last of the 99 is.
    pipeline_state.temp_counter = 0;
    std::filesystem::remove(tree.path(temp_name_of(1098)));
    ASSERT_TRUE(make_temp_name(tree.path("t.c").c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), tree.path(temp_name_of(1098)));
    EXPECT_EQ(pipeline_state.temp_counter, 0u) << "found after the first attempt: reseeded next time";
}

class BatchRunReportTest : public PipelineOutcomeTest {
protected:
    void SetUp() override
    {
        PipelineOutcomeTest::SetUp();
        batch_options.Ack = ACK_NEVER;
        batch_options.Backup = 0;
        state = testing::new_batch_state();
    }
    void TearDown() override
    {
        free_batch_state(state);
        PipelineOutcomeTest::TearDown();
    }
    int run(const std::string& command)
    {
        capture.clear();
        set_start_directory(*state, tree.root().c_str());
        testing::set_command_text(*state, BatchTree::native(command));
        EXPECT_EQ(testing::parse_command_text(*state), 0);
        const int result = run_batch(*state, &counts);
        clean_batch_state(*state);
        return result;
    }
    List log() const { return testing::log_texts(capture); }
    BatchState* state = nullptr;
    BatchRunCounts counts;
};

// "no files found" names the specification as searched, also when its files
// were all excluded or its directory is missing; the "some files were not
// updated" box comes with the main window brought forward; a specification
// written relative to no starting directory still reaches the pipeline as an
// absolute path.
TEST_F(BatchRunReportTest, ReportsOfTheRun)
{
    tree.file("a.c", MESSY);
    tree.file("sub/b.c", MESSY);
    const auto b0 = [&](const std::string& spec) { return "\nno files found for: " + tree.path(spec) + "\n"; };
    struct Case {
        std::string command;
        int result;
        List log;
    } cases[] = {
        {"-x:a.c a.c", 1, {b0("a.c")}},
        {"missing/*.c -s -x:*/sub/ b.c", 1, {b0(native_path("missing\\*.c")), b0("b.c")}},
        {"-s:1 b.c", 0, {tree.path("sub/b.c") + "\n"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.command), c.result) << c.command;
        EXPECT_EQ(log(), c.log) << c.command;
        EXPECT_TRUE(capture.boxes.empty()) << c.command;
    }

    static int brought_forward = 0;
    AttentionHooks hooks;
    hooks.bring_forward = [] { ++brought_forward; };
    set_attention_hooks(hooks);
    tree.file("ro.c", MESSY);
    tree.set_read_only("ro.c", true);
    EXPECT_EQ(run("ro.c a.c"), 1);
    EXPECT_EQ(capture.boxes, List{"some files were not updated"});
    EXPECT_EQ(brought_forward, 1);
    EXPECT_EQ(counts.found, 2u);
    EXPECT_EQ(counts.done, 1u);

    {
        testing::CurrentDirectory cwd(tree.path("sub"));
        EXPECT_EQ(run("-dir b.c"), 0);
        EXPECT_EQ(log(), List{tree.path("sub/b.c") + "\n"});
    }
}

}  // namespace
}  // namespace verno::batch
