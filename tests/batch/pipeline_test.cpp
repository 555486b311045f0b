#include "batch/pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "batch/filetypes.h"
#include "batch/message_sinks.h"
#include "batch/messages.h"
#include "batch/search.h"
#include "batch_fixture.h"
#include "batch_tree.h"
#include "engine/profile.h"
#include "engine/reader.h"
#include "engine/writer.h"
#include "support/fs.h"
#include "support/memory.h"

namespace verno::batch {
namespace {

using testing::BatchTree;

const std::string MESSY = "int main()\n{\nif (x)\ny();\nreturn 0;\n}\n";
const std::string TIDY = "int main()\n{\n   if (x)\n      y();\n   return 0;\n}\n";
const std::string FAULTY = "int f()\n{\nreturn 0;\n}\n}\n";  // one brace too many: an error line

const std::string NAME_LINE_SUFFIX = "\n";
const std::string ACCESS_ERROR = "\taccess error on file\n";
const std::string NOT_UPDATED = "\tfile not updated\n\n";
const std::string DISK_FULL = "DISK FULL\n";
const std::string INVALID_FILE_TYPE = "\tinvalid file type: no beautifier available\n";
const std::string OUTPUT_NOT_CREATED = "\toutput file could not be created\n";

class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::reset_batch_globals();
        engine::profile_state.UseTabs = false;
        batch_options.Ack = ACK_NEVER;
        pipeline_state.formatter_override = nullptr;
        pipeline_state.attention = AttentionHooks();
    }
    void TearDown() override
    {
        support::fs_clear_faults();
        pipeline_state.formatter_override = nullptr;
        pipeline_state.clock_seconds = nullptr;
        pipeline_state.output_mode = OUTPUT_TO_FILE;
        batch_options = BatchOptions();
        engine::release_capture(pipeline_run());
    }

    // The texts of the log, in order.
    std::vector<std::string> log() const { return testing::log_texts(capture); }

    int beautify(const std::string& relative) { return beautify_file(tree.path(relative).c_str()); }

    BatchTree tree;
    CaptureSink capture;
    ScopedMessageSink scope{capture};
};

TEST_F(PipelineTest, FormatsAndKeepsBackup)
{
    tree.file("prog.c", MESSY);
    EXPECT_EQ(beautify("prog.c"), BEAUTIFY_DONE);
    EXPECT_EQ(tree.read("prog.c"), TIDY);
    EXPECT_EQ(tree.read("prog.$c"), MESSY);
    EXPECT_EQ(log(), std::vector<std::string>{tree.path("prog.c") + "\n"});
    EXPECT_TRUE(tree.temp_files().empty());
}

// A file whose formatted text equals its text is still replaced and backed up.
TEST_F(PipelineTest, UnchangedFileIsStillReplacedAndBackedUp)
{
    tree.file("same.cpp", TIDY);
    EXPECT_EQ(beautify("same.cpp"), BEAUTIFY_DONE);
    EXPECT_EQ(tree.read("same.cpp"), TIDY);
    EXPECT_EQ(tree.read("same.$cpp"), TIDY);
}

// The console's convention: a file whose text would not change keeps its
// inode, its time and gets no backup; a file that changes is still replaced.
TEST_F(PipelineTest, LeaveUnchangedTouchesNothingButChangedFiles)
{
    pipeline_state.leave_unchanged = true;
    batch_options.Ack = ACK_ALWAYS;  // no question for a file that is left alone
    tree.file("same.cpp", TIDY);
    support::FsFileId before{};
    ASSERT_EQ(support::fs_file_id(tree.path("same.cpp").c_str(), &before), 0);
    EXPECT_EQ(beautify("same.cpp"), BEAUTIFY_DONE);
    support::FsFileId after{};
    ASSERT_EQ(support::fs_file_id(tree.path("same.cpp").c_str(), &after), 0);
    pipeline_state.leave_unchanged = false;
    EXPECT_TRUE(support::fs_same_version(before, after));
    EXPECT_FALSE(tree.exists("same.$cpp"));
    EXPECT_TRUE(capture.questions.empty());
    EXPECT_TRUE(tree.temp_files().empty());

    batch_options.Ack = ACK_NEVER;
    pipeline_state.leave_unchanged = true;
    tree.file("messy.c", MESSY);
    EXPECT_EQ(beautify("messy.c"), BEAUTIFY_DONE);
    pipeline_state.leave_unchanged = false;
    EXPECT_EQ(tree.read("messy.c"), TIDY);
    EXPECT_EQ(tree.read("messy.$c"), MESSY);
}

// A save made while the file is formatted (an editor renames its new file
// over the old name) wins: the formatted old text is not written over it.
std::string race_source;
std::string race_saved;

TEST_F(PipelineTest, SaveDuringFormattingIsNeverOverwritten)
{
    if (path_rules.drives) GTEST_SKIP() << "Windows lets nobody write or rename a file while it is read";
    tree.file("big.c", MESSY);
    tree.file("new.c", "int saved;\n");
    race_source = tree.path("big.c");
    race_saved = tree.path("new.c");
    pipeline_state.formatter_override = [](engine::FormatRun& run) {
        engine::reset_reader(run);
        for (engine::advance(run.reader); !run.reader.at_end; engine::advance(run.reader))
            engine::put_char(run, run.reader.current);
        std::rename(race_saved.c_str(), race_source.c_str());
        return 0;
    };
    EXPECT_EQ(beautify("big.c"), BEAUTIFY_FAILED);
    EXPECT_EQ(tree.read("big.c"), "int saved;\n");
    EXPECT_FALSE(tree.exists("big.$c"));
    EXPECT_TRUE(tree.temp_files().empty());
    EXPECT_EQ(log(), (std::vector<std::string>{tree.path("big.c") + "\n", message_text(BatchMessage::file_changed), NOT_UPDATED}));

    // Written in place (same inode, new size) counts as changed too.
    tree.file("grow.c", MESSY);
    race_source = tree.path("grow.c");
    pipeline_state.formatter_override = [](engine::FormatRun& run) {
        engine::reset_reader(run);
        for (engine::advance(run.reader); !run.reader.at_end; engine::advance(run.reader))
            engine::put_char(run, run.reader.current);
        std::FILE* f = std::fopen(race_source.c_str(), "ab");
        std::fputs("int more;\n", f);
        std::fclose(f);
        return 0;
    };
    capture.clear();
    EXPECT_EQ(beautify("grow.c"), BEAUTIFY_FAILED);
    EXPECT_EQ(tree.read("grow.c"), MESSY + "int more;\n");
    EXPECT_EQ(log(), (std::vector<std::string>{tree.path("grow.c") + "\n", message_text(BatchMessage::file_changed), NOT_UPDATED}));
}

// An old backup is replaced by the current source; backups off touch none.
TEST_F(PipelineTest, OldBackupReplacedAndBackupsOff)
{
    tree.file("a.c", MESSY);
    tree.file("a.$c", "old backup");
    EXPECT_EQ(beautify("a.c"), BEAUTIFY_DONE);
    EXPECT_EQ(tree.read("a.$c"), MESSY);

    batch_options.Backup = 0;
    tree.file("b.c", MESSY);
    EXPECT_EQ(beautify("b.c"), BEAUTIFY_DONE);
    EXPECT_EQ(tree.read("b.c"), TIDY);
    EXPECT_FALSE(tree.exists("b.$c"));
}

// Each failure row: its exact log lines, the result, the source unchanged and
// no temporary file left behind.
TEST_F(PipelineTest, FailureRows)
{
    std::string big;  // more than one read block, so that a read fails mid-file
    while (big.size() < 100000) big += MESSY;
    struct Case {
        const char* name;
        std::string file;
        std::string content;          // empty: no file
        unsigned fault_ops;           // injected fault, 0 none
        int fault_nth;
        int fault_error;
        std::vector<std::string> after_name;  // log lines after the name line
    } cases[] = {
        {"no type", "notes.txt", MESSY, 0, 0, 0, {INVALID_FILE_TYPE}},
        {"type without formatter", "form.bas", MESSY, 0, 0, 0, {INVALID_FILE_TYPE}},
        {"missing source", "gone.c", "", 0, 0, 0, {ACCESS_ERROR}},
        {"temporary file not created", "t.c", MESSY, support::FS_OP_OPEN, 2, support::FS_EACCES, {OUTPUT_NOT_CREATED}},
        {"disk full", "w.c", MESSY, support::FS_OP_WRITE, 1, support::FS_ENOSPC, {DISK_FULL, NOT_UPDATED}},
        {"closing the temporary file fails", "k.c", MESSY, support::FS_OP_CLOSE, 2, support::FS_ENOSPC, {DISK_FULL, NOT_UPDATED}},
        {"source unreadable", "r.c", big, support::FS_OP_READ, 2, support::FS_EACCES, {ACCESS_ERROR, NOT_UPDATED}},
        {"keeping the backup fails", "b.c", MESSY, support::FS_OP_RENAME, 1, support::FS_EACCES, {ACCESS_ERROR, NOT_UPDATED}},
        {"replacement fails", "p.c", MESSY, support::FS_OP_REPLACE, 1, support::FS_EACCES, {ACCESS_ERROR, NOT_UPDATED}},
        {"old backup cannot be deleted", "d.c", MESSY, support::FS_OP_DELETE, 1, support::FS_EACCES, {ACCESS_ERROR, NOT_UPDATED}},
    };
    for (const Case& c : cases) {
        capture.clear();
        if (!c.content.empty()) tree.file(c.file, c.content);
        if (std::string(c.name) == "old backup cannot be deleted") tree.file("d.$c", "old");
        if (c.fault_ops) support::fs_fail_nth(c.fault_ops, c.fault_nth, c.fault_error);
        EXPECT_EQ(beautify(c.file), BEAUTIFY_FAILED) << c.name;
        support::fs_clear_faults();
        std::vector<std::string> expected{tree.path(c.file) + "\n"};
        expected.insert(expected.end(), c.after_name.begin(), c.after_name.end());
        std::vector<std::string> got = log();
        // A read failing mid-file also makes the formatter report what it missed.
        if (c.fault_ops == support::FS_OP_READ && got.size() > expected.size())
            got.erase(got.begin() + 1, got.end() - static_cast<std::ptrdiff_t>(c.after_name.size()));
        EXPECT_EQ(got, expected) << c.name;
        if (!c.content.empty()) {
            EXPECT_EQ(tree.read(c.file), c.content) << c.name;
        }
        EXPECT_TRUE(tree.temp_files().empty()) << c.name;
        EXPECT_EQ(pipeline_run().writer.output_stream, nullptr) << c.name;
    }
    EXPECT_FALSE(tree.exists("b.$c"));
    EXPECT_FALSE(tree.exists("p.$c")) << "a failed replacement leaves no backup behind";
    EXPECT_EQ(tree.read("d.$c"), "old");
}

TEST_F(PipelineTest, ReadOnlySourceAndBackupDirectory)
{
    tree.file("ro.c", MESSY);
    tree.set_read_only("ro.c", true);
    EXPECT_EQ(beautify("ro.c"), BEAUTIFY_FAILED);
    EXPECT_EQ(log(), (std::vector<std::string>{tree.path("ro.c") + "\n", ACCESS_ERROR, NOT_UPDATED}));
    EXPECT_EQ(tree.read("ro.c"), MESSY);

    capture.clear();
    tree.file("bd.c", MESSY);
    tree.dir("bd.$c");
    EXPECT_EQ(beautify("bd.c"), BEAUTIFY_FAILED);
    EXPECT_EQ(log(), (std::vector<std::string>{tree.path("bd.c") + "\n", ACCESS_ERROR, NOT_UPDATED}));
    EXPECT_EQ(tree.read("bd.c"), MESSY);
    EXPECT_TRUE(tree.temp_files().empty());
}

// A pattern that makes the backup name the source's own name would delete
// the source: the file fails instead.
TEST_F(PipelineTest, BackupNameEqualToSourceFails)
{
    std::strcpy(batch_options.BackupExtension, ".\\1");
    tree.file("x.c", MESSY);
    EXPECT_EQ(beautify("x.c"), BEAUTIFY_FAILED);
    EXPECT_EQ(log(), (std::vector<std::string>{tree.path("x.c") + "\n", ACCESS_ERROR, NOT_UPDATED}));
    EXPECT_EQ(tree.read("x.c"), MESSY);
    EXPECT_TRUE(tree.temp_files().empty());
}

// Formatting may change blanks and line ends only; a formatter that changed
// anything else leaves the source as it was.
TEST_F(PipelineTest, ProofFailureKeepsSource)
{
    pipeline_state.formatter_override = [](engine::FormatRun& run) {
        engine::reset_reader(run);
        for (engine::advance(run.reader); !run.reader.at_end; engine::advance(run.reader))
            engine::put_char(run, run.reader.current == 'x' ? 'y' : run.reader.current);
        return 0;
    };
    tree.file("bad.c", MESSY);
    EXPECT_EQ(beautify("bad.c"), BEAUTIFY_FAILED);
    EXPECT_EQ(log(), (std::vector<std::string>{tree.path("bad.c") + "\n", PROOF_FAILED_TEXT, NOT_UPDATED}));
    EXPECT_EQ(tree.read("bad.c"), MESSY);
    EXPECT_FALSE(tree.exists("bad.$c"));
    EXPECT_TRUE(tree.temp_files().empty());
    EXPECT_EQ(capture.error_lines(), 1);

    // A formatter that drops a line is caught the same way.
    pipeline_state.formatter_override = [](engine::FormatRun& run) {
        engine::reset_reader(run);
        bool dropped = false;
        for (engine::advance(run.reader); !run.reader.at_end; engine::advance(run.reader)) {
            if (run.reader.current == '\n' && !dropped) {
                dropped = true;
                continue;
            }
            engine::put_char(run, run.reader.current);
        }
        return 0;
    };
    capture.clear();
    EXPECT_EQ(beautify("bad.c"), BEAUTIFY_FAILED);
    EXPECT_EQ(tree.read("bad.c"), MESSY);
}

TEST_F(PipelineTest, WideTextIsNeverFormatted)
{
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"utf16le.c", std::string("\xFF\xFE" "i\0n\0t\0", 8)},
        {"utf16be.c", std::string("\xFE\xFF\0i\0n\0t", 8)},
        {"utf32le.c", std::string("\xFF\xFE\0\0i\0\0\0", 8)},
        {"zero.c", std::string("int a;\n\0\n", 9)},
        {"late_nul.c", std::string(9000, '\n') + std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        capture.clear();
        tree.file(c.name, c.content);
        const bool wide = std::string(c.name) != "late_nul.c";
        const int result = beautify(c.name);
        if (!wide) {
            const auto lines = log();
            EXPECT_EQ(std::find(lines.begin(), lines.end(), INVALID_FILE_TYPE), lines.end()) << "zero bytes after the probe are text";
        } else {
            EXPECT_EQ(result, BEAUTIFY_FAILED) << c.name;
            EXPECT_EQ(log(), (std::vector<std::string>{tree.path(c.name) + "\n", INVALID_FILE_TYPE})) << c.name;
            EXPECT_EQ(tree.read(c.name), c.content) << c.name;
        }
        EXPECT_TRUE(tree.temp_files().empty()) << c.name;
    }
}

// The prompt modes and the answers Yes, No, All, Cancel.
TEST_F(PipelineTest, QuestionsAndAnswers)
{
    int brought_forward = 0;
    static int* counter = nullptr;
    counter = &brought_forward;
    AttentionHooks hooks;
    hooks.bring_forward = [] { ++*counter; };
    set_attention_hooks(hooks);

    tree.file("yes.c", MESSY);
    tree.file("no.c", MESSY);
    tree.file("cancel.c", MESSY);
    batch_options.Ack = ACK_ALWAYS;
    capture.answers = {Answer::yes, Answer::no, Answer::cancel};
    EXPECT_EQ(beautify("yes.c"), BEAUTIFY_DONE);
    EXPECT_EQ(beautify("no.c"), BEAUTIFY_DONE);
    EXPECT_EQ(beautify("cancel.c"), BEAUTIFY_CANCELLED);
    EXPECT_EQ(tree.read("yes.c"), TIDY);
    EXPECT_EQ(tree.read("no.c"), MESSY);
    EXPECT_EQ(tree.read("cancel.c"), MESSY);
    EXPECT_FALSE(tree.exists("no.$c"));
    EXPECT_TRUE(tree.temp_files().empty());
    ASSERT_EQ(capture.questions.size(), 3u);
    EXPECT_EQ(capture.questions[0].kind, BoxKind::question_ynac);
    EXPECT_EQ(capture.questions[1].text, "write updates to file " + tree.path("no.c") + " ?");
    EXPECT_EQ(brought_forward, 3);
    EXPECT_EQ(log(), (std::vector<std::string>{tree.path("yes.c") + "\n", tree.path("no.c") + "\n", NOT_UPDATED,
                                               tree.path("cancel.c") + "\n", NOT_UPDATED}));

    // All: this file goes on and no later file is asked about.
    capture.clear();
    tree.file("all1.c", MESSY);
    tree.file("all2.c", MESSY);
    capture.answers = {Answer::all};
    EXPECT_EQ(beautify("all1.c"), BEAUTIFY_DONE);
    EXPECT_EQ(batch_options.Ack, ACK_NEVER);
    EXPECT_EQ(beautify("all2.c"), BEAUTIFY_DONE);
    EXPECT_EQ(capture.questions.size(), 1u);
    EXPECT_EQ(tree.read("all2.c"), TIDY);
    set_attention_hooks(AttentionHooks());
}

// Prompt mode 1 asks only about a file that produced error lines.
TEST_F(PipelineTest, AskOnlyOnErrors)
{
    batch_options.Ack = ACK_ON_ERRORS;
    tree.file("clean.c", MESSY);
    tree.file("faulty.c", FAULTY);
    capture.default_answer = Answer::no;
    EXPECT_EQ(beautify("clean.c"), BEAUTIFY_DONE);
    EXPECT_TRUE(capture.questions.empty());
    EXPECT_EQ(beautify("faulty.c"), BEAUTIFY_DONE);
    ASSERT_EQ(capture.questions.size(), 1u);
    EXPECT_EQ(tree.read("faulty.c"), FAULTY);
    EXPECT_EQ(error_count(), 1);
}

// The source disappears while the question is open: access error, file not updated, nothing replaced.
TEST_F(PipelineTest, SourceGoneBeforeReplacement)
{
    struct DeletingSink : CaptureSink {
        std::string victim;
        Answer ask_question(BoxKind kind, std::string_view text) override
        {
            support::fs_delete(victim.c_str());
            return CaptureSink::ask_question(kind, text);
        }
    } sink;
    ScopedMessageSink inner(sink);
    sink.victim = tree.path("v.c");
    sink.default_answer = Answer::yes;
    batch_options.Ack = ACK_ALWAYS;
    tree.file("v.c", MESSY);
    EXPECT_EQ(beautify("v.c"), BEAUTIFY_FAILED);
    std::vector<std::string> lines;
    for (const auto& e : sink.entries) lines.push_back(e.text);
    EXPECT_EQ(lines, (std::vector<std::string>{tree.path("v.c") + "\n", ACCESS_ERROR, NOT_UPDATED}));
    EXPECT_FALSE(tree.exists("v.c"));
    EXPECT_TRUE(tree.temp_files().empty());
}

// Preview: no name line, no file touched, the text in the capture buffer,
// error lines still in the log and the error count.
TEST_F(PipelineTest, PreviewCapturesWithoutTouchingFiles)
{
    tree.file("preview.c", FAULTY);
    const auto before = tree.names();
    pipeline_state.output_mode = OUTPUT_TO_CAPTURE;
    EXPECT_EQ(beautify("preview.c"), BEAUTIFY_DONE);
    EXPECT_EQ(tree.names(), before);
    EXPECT_EQ(tree.read("preview.c"), FAULTY);
    ASSERT_NE(pipeline_run().writer.capture_text, nullptr);
    EXPECT_EQ(std::string(pipeline_run().writer.capture_text, pipeline_run().writer.capture_length),
              "int f()\n{\n   return 0;\n}\n}\n");
    EXPECT_EQ(capture.error_lines(), 1);
    EXPECT_EQ(error_count(), 1);
    EXPECT_EQ(log().size(), 1u) << "no name line";
}

// Check mode formats into memory: nothing changes, and only a file that would
// change (or has faults) is listed.
TEST_F(PipelineTest, CheckModeListsFilesThatWouldChange)
{
    tree.file("messy.c", MESSY);
    tree.file("tidy.c", TIDY);
    pipeline_state.output_mode = OUTPUT_TO_CHECK;
    pipeline_state.check_changed = 0;
    EXPECT_EQ(beautify("messy.c"), BEAUTIFY_DONE);
    EXPECT_EQ(beautify("tidy.c"), BEAUTIFY_DONE);
    EXPECT_EQ(tree.read("messy.c"), MESSY);
    EXPECT_EQ(tree.names(), (std::vector<std::string>{"messy.c", "tidy.c"}));
    EXPECT_EQ(pipeline_state.check_changed, 1u);
    EXPECT_EQ(log(), (std::vector<std::string>{tree.path("messy.c") + "\n", WOULD_CHANGE_TEXT}));
}

TEST_F(PipelineTest, FormatTextInMemory)
{
    std::string out;
    TextResult r = beautify_text(TYPE_C, MESSY.data(), MESSY.size(), out);
    EXPECT_TRUE(r.formatted);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(out, TIDY);
    EXPECT_TRUE(capture.entries.empty());

    const std::string wide("\xFF\xFEi\0", 4);
    r = beautify_text(TYPE_C, wide.data(), wide.size(), out);
    EXPECT_FALSE(r.formatted);
    EXPECT_EQ(out, wide);
    EXPECT_EQ(log(), std::vector<std::string>{INVALID_FILE_TYPE});

    capture.clear();
    r = beautify_text(TYPE_BASIC, MESSY.data(), MESSY.size(), out);
    EXPECT_FALSE(r.formatted);
    EXPECT_EQ(out, MESSY);
}

// One file type covers C, C++ and C#: a name ending in ".cs" (any case)
// tells the formatter that foreach takes a body; a file and the console's
// text in memory both pass the name on.
TEST_F(PipelineTest, TheNameTellsTheCFormatterItReadsCsharp)
{
    engine::profile_state.profiles[engine::PROFILE_C].IndentStatementCont = 0x83;  // no continuation amount
    const std::string text = "void F() {\nforeach (var o in c)\nUse(o);\n}\n";
    const std::string body = "void F() {\n   foreach (var o in c)\n      Use(o);\n}\n";
    const std::string word = "void F() {\n   foreach (var o in c)\n   Use(o);\n}\n";
    std::string out;
    beautify_text(TYPE_C, text.data(), text.size(), out, "Loop.CS");
    EXPECT_EQ(out, body);
    beautify_text(TYPE_C, text.data(), text.size(), out, "loop.cpp");
    EXPECT_EQ(out, word);
    beautify_text(TYPE_C, text.data(), text.size(), out);
    EXPECT_EQ(out, word);
    std::string kept = "(";  // the patterns in force, given back afterwards: later tests classify by them
    for (const std::string& p : type_patterns(TYPE_C)) kept += (kept.size() > 1 ? ";" : "") + p;
    kept += ")";
    set_type_patterns(TYPE_C, "(*.c;*.cpp;*.cs)");  // the default filter's C# pattern
    tree.file("loop.cs", text);
    EXPECT_EQ(beautify("loop.cs"), BEAUTIFY_DONE);
    EXPECT_EQ(tree.read("loop.cs"), body);
    set_type_patterns(TYPE_C, kept.c_str());
    engine::reset_profiles();
}

// Every open #if holds small blocks until its #endif: tens of thousands of
// them must not end the run while the system still gives memory.
TEST_F(PipelineTest, DeepDirectiveNestingIsFormatted)
{
    constexpr int depth = 40000;
    std::string text = "int f()\n{\n";
    for (int i = 0; i < depth; ++i) text += "#if A\n";
    text += "x();\n";
    for (int i = 0; i < depth; ++i) text += "#endif\n";
    text += "}\n";
    std::string out;
    const TextResult r = beautify_text(TYPE_C, text.data(), text.size(), out);
    EXPECT_TRUE(r.formatted);
    EXPECT_NE(out.find("   x();\n"), std::string::npos);
}

TEST(BackupNameTest, Patterns)
{
    const std::string s(1, path_rules.separator);
    const std::string dir = s + "src" + s;
    struct Case {
        std::string source;
        std::string pattern;
        std::string backup;
    } cases[] = {
        {dir + "prog.cpp", DEFAULT_BACKUP_EXTENSION, dir + "prog.$cpp"},
        {dir + "x.c", DEFAULT_BACKUP_EXTENSION, dir + "x.$c"},
        {dir + "notes", DEFAULT_BACKUP_EXTENSION, dir + "notes.$"},
        {dir + "App.java", DEFAULT_BACKUP_EXTENSION, dir + "App.$jav"},
        {dir + "prog.c", ".\\9x", dir + "prog.x"},
        {dir + "prog.c", ".bak", dir + "prog.bak"},
        {dir + "prog.c", ".\\q\\1b\\", dir + "prog.cb"},
        {dir + "prog.c", ".0123456789abcdefghijkl", dir + "prog.0123456789abcdefgh"},
        {dir + "v1.2" + s + "file.tar.gz", ".~\\1\\2", dir + "v1.2" + s + "file.tar.~gz"},
        {"plain.h", DEFAULT_BACKUP_EXTENSION, "plain.$h"},
    };
    for (const Case& c : cases) {
        char out[PATH_BUFFER_SIZE];
        ASSERT_TRUE(make_backup_name(c.source.c_str(), c.pattern.c_str(), out, sizeof out)) << c.source;
        EXPECT_EQ(std::string(out), c.backup) << c.source << " " << c.pattern;
    }
}

// The counter is seeded from the clock once, written in base 36 into the
// last five characters; a taken name is skipped and the counter reseeded.
TEST_F(PipelineTest, TemporaryNames)
{
    pipeline_state.temp_counter = 0;
    pipeline_state.clock_seconds = [] { return std::uint32_t{0x7FFFFFFF}; };
    char out[300];
    ASSERT_TRUE(make_temp_name(tree.path("a.c").c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), tree.path("~veik0zj.tmp"));  // 0x7FFFFFFF is zik0zj in base 36
    // The next call adds 1: 0x80000000, whose low 31 bits are raised to 0x11111111.
    ASSERT_TRUE(make_temp_name(tree.path("a.c").c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), tree.path("~veqh2j5.tmp"));

    // A taken name is skipped; the counter is then reseeded by the next call.
    pipeline_state.temp_counter = 0;
    pipeline_state.clock_seconds = [] { return std::uint32_t{5}; };
    tree.file("~veqh2j9.tmp", "taken");
    ASSERT_TRUE(make_temp_name(tree.path("sub/a.c").c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), tree.path("sub/~veqh2j9.tmp")) << "another directory: free";
    pipeline_state.temp_counter = 0;
    ASSERT_TRUE(make_temp_name(tree.path("a.c").c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), tree.path("~veqh2jb.tmp")) << "counter 6, OR-ed with 0x11111111";
    EXPECT_EQ(pipeline_state.temp_counter, 0u);
}

}  // namespace
}  // namespace verno::batch

namespace verno::batch {
namespace {

// Memory exhaustion ends the process; the temporary file of the file being
// formatted is deleted on the way out and the source is unchanged.
TEST(PipelineDeathTest, MemoryExhaustionLeavesNoTemporaryFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    select_message_tables();
    build_type_tables();
    engine::reset_profiles();
    testing::BatchTree tree("memory-exit");
    tree.file("m.c", MESSY);
    batch_options = BatchOptions();
    batch_options.Ack = ACK_NEVER;
    support::memory_set_reporter([](const char* text) { std::fprintf(stderr, "%s\n", text); });
    pipeline_state.formatter_override = [](engine::FormatRun& run) -> int {
        engine::reset_reader(run);
        engine::put_text(run, "half a file");
        engine::finish_output(run);
        support::memory_error(support::MEM_ERR_ALLOC);
    };
    EXPECT_EXIT(beautify_file(tree.path("m.c").c_str()), ::testing::ExitedWithCode(3), "Memory request error \\(5\\)");
    pipeline_state.formatter_override = nullptr;
    support::memory_set_reporter(nullptr);
    EXPECT_EQ(tree.read("m.c"), MESSY);
    EXPECT_TRUE(tree.temp_files().empty());
    EXPECT_EQ(tree.names(), std::vector<std::string>{"m.c"});
    batch_options = BatchOptions();
}

}  // namespace
}  // namespace verno::batch

namespace verno::batch {
namespace {

// A Java file is formatted with the Java profile, which is active for exactly
// that call: the C profile is in slot 0 again afterwards.
TEST(PipelineJavaTest, JavaProfileActiveForTheJavaFormatterOnly)
{
    select_message_tables();
    build_type_tables();
    engine::reset_profiles();
    engine::profile_state.UseTabs = false;
    engine::profile_state.profiles[engine::PROFILE_JAVA].IndentBlock = 2;
    CaptureSink capture;
    ScopedMessageSink scope{capture};
    testing::BatchTree tree;
    batch_options = BatchOptions();
    batch_options.Ack = ACK_NEVER;
    tree.file("App.java", "class App {\nvoid run() {\nreturn;\n}\n}\n");
    tree.file("app.c", "void run() {\nreturn;\n}\n");
    EXPECT_EQ(beautify_file(tree.path("App.java").c_str()), BEAUTIFY_DONE);
    EXPECT_EQ(beautify_file(tree.path("app.c").c_str()), BEAUTIFY_DONE);
    EXPECT_EQ(tree.read("App.java"), "class App {\n  void run() {\n    return;\n  }\n}\n");
    EXPECT_EQ(tree.read("App.$jav"), "class App {\nvoid run() {\nreturn;\n}\n}\n");
    EXPECT_EQ(tree.read("app.c"), "void run() {\n   return;\n}\n");
    EXPECT_EQ(engine::active_profile().IndentBlock, 3);
    EXPECT_EQ(engine::profile_state.profiles[engine::PROFILE_JAVA].IndentBlock, 2);
    batch_options = BatchOptions();
    engine::reset_profiles();
}

}  // namespace
}  // namespace verno::batch
