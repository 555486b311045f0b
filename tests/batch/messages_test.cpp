/*
 * Follows a message from its table text through formatting, cutting and counting to the installed
 * sink, and an answer back from the sink to the caller. Most tests install a CaptureSink, which
 * records what arrives and replies to questions from a prepared list. The console sink is driven
 * directly, with temporary files as its streams and a scripted terminal for the replies. The
 * installed sink and the error count are process-wide, so a test has to restore the one and reset
 * the other before relying on it.
 */
#include "batch/message_sinks.h"
#include "batch/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace verno::batch {
namespace {

class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The error count outlives a test, so it is cleared here; selecting the tables again for
        // every test changes nothing after the first time.
        select_message_tables();
        reset_error_count();
    }
    // The order of these two members matters: the scope is destroyed first and takes the sink out
    // of use while the sink still exists.
    CaptureSink capture;
    ScopedMessageSink scoped{capture};
};

TEST_F(MessagesTest, EveryNameCarriesItsTextByteForByte)
{
    // These texts are printf formats as well, so the kind and order of their conversions have to
    // fit the arguments at the calls: bracket_not_closed, for one, needs four ints. Tabs and line
    // feeds are part of the text because they shape the log.
    const std::pair<ReportMessage, const char*> reports[] = {
        {ReportMessage::invalid_option, "invalid option: %s\n"},
        {ReportMessage::access_error, "\taccess error on file\n"},
        {ReportMessage::file_not_updated, "\tfile not updated\n\n"},
        {ReportMessage::some_files_not_updated, "some files were not updated"},
        {ReportMessage::non_matching_bracket, "\tnon matching bracket/brace at line %d column %d\n"},
        {ReportMessage::memory_error, "\tmemory allocation error at line %d\n"},
        {ReportMessage::bracket_not_closed,
         "\topening bracket / brace at line %d column %d\n\t\twas not closed before line %d column %d\n"},
        {ReportMessage::else_without_if, "\t#else / #endif without #if at line %d\n"},
        {ReportMessage::if_not_terminated, "\t#if / #else at line %d\n\t\twas not terminated before line %d\n"},
        {ReportMessage::disk_full, "DISK FULL\n"},
        {ReportMessage::invalid_pathname, "\tinvalid pathname: %s\n"},
        {ReportMessage::invalid_file_type, "\tinvalid file type: no beautifier available\n"},
        {ReportMessage::misplaced_keyword, "\tmisplaced keyword \"%s\" at line %d column %d\n"},
        {ReportMessage::misplaced_bracket, "\tmisplaced bracket / brace at line %d column %d\n"},
        {ReportMessage::string_not_terminated,
         "\ttext string beginning at line %d column %d\n\t\twas not terminated before line %d column %d\n"},
        {ReportMessage::round_bracket_missing, "\topening round bracket missing at line %d column %d\n"},
        {ReportMessage::output_not_created, "\toutput file could not be created\n"},
        {ReportMessage::endregion_without_region, "\t#endregion without #region at line %d\n"},
        {ReportMessage::region_not_terminated, "\t#region at line %d\n\t\twas not terminated before line %d\n"},
    };
    // A message added without a row in this table stops the build here.
    static_assert(std::size(reports) == REPORT_MESSAGE_COUNT);
    for (const auto& [name, text] : reports)
        EXPECT_STREQ(message_text(name), text) << static_cast<int>(name);
    // The two texts that end in a question mark have no line feed: they go to a question box, not
    // to the log.
    const std::pair<BatchMessage, const char*> batch[] = {
        {BatchMessage::no_files_found, "\nno files found for: %s\n"},
        {BatchMessage::write_updates, "write updates to file %s ?"},
        {BatchMessage::save_properties, "do you want to save the changed properties?"},
        {BatchMessage::not_regular_file, "\tnot a regular file: skipped\n"},
        {BatchMessage::link_outside_start, "\ta link to a file outside the starting directory: skipped\n"},
        {BatchMessage::file_changed, "\tthe file was changed or replaced while it was formatted\n"},
        {BatchMessage::backup_over_source, "\tthe backup name %s is a source file: no backup over it\n"},
        {BatchMessage::backup_taken, "\tthe backup name %s holds another file's backup of this run\n"},
    };
    static_assert(std::size(batch) == BATCH_MESSAGE_COUNT);
    for (const auto& [name, text] : batch) EXPECT_STREQ(message_text(name), text) << static_cast<int>(name);
    // A value outside the names, which only a cast makes, gives the empty text, never null.
    EXPECT_STREQ(message_text(static_cast<ReportMessage>(REPORT_MESSAGE_COUNT)), "");
    EXPECT_STREQ(message_text(static_cast<BatchMessage>(BATCH_MESSAGE_COUNT)), "");
}

// SetUp has already selected the tables once, so the call below is the repeated one.
TEST_F(MessagesTest, SelectingTablesTwiceKeepsTheActiveReferences)
{
    const ReportEntry* report = message_state.report_table;
    const BatchEntry* batch = message_state.batch_table;
    select_message_tables();
    EXPECT_EQ(message_state.report_table, report);
    EXPECT_EQ(message_state.batch_table, batch);
}

// Only log_error raises the count. Plain log lines, message boxes and questions leave it alone,
// even when their text reports a failure.
TEST_F(MessagesTest, ErrorLinesCountAndPlainLinesDoNot)
{
    log_text("%s\n", "c:\\src\\a.c");
    EXPECT_EQ(error_count(), 0);
    log_error(message_text(ReportMessage::disk_full));
    EXPECT_EQ(error_count(), 1);
    message_box(message_text(ReportMessage::some_files_not_updated));
    // No answer has been prepared in the sink, so the question comes back as cancel.
    EXPECT_EQ(question_box(BoxKind::question_ynac, message_text(BatchMessage::write_updates), "a.c"), Answer::cancel);
    EXPECT_EQ(error_count(), 1);
    log_error(message_text(ReportMessage::non_matching_bracket), 4, 2);
    EXPECT_EQ(error_count(), 2);
    // The sink is told which entries are errors, and its tally has to agree with the global count.
    EXPECT_EQ(capture.error_lines(), 2);

    // "DISK FULL" stands on its own line without a tab.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
        "c:\\src\\a.c", "DISK FULL", "\tnon matching bracket/brace at line 4 column 2"}));
    ASSERT_EQ(capture.boxes.size(), 1u);
    EXPECT_EQ(capture.boxes[0], "some files were not updated");
    ASSERT_EQ(capture.questions.size(), 1u);
    // The file name is already filled in when the sink gets the text; a sink never sees the "%s".
    EXPECT_EQ(capture.questions[0].text, "write updates to file a.c ?");
    EXPECT_EQ(capture.questions[0].kind, BoxKind::question_ynac);

    reset_error_count();
    EXPECT_EQ(error_count(), 0);
}

TEST_F(MessagesTest, ReportsShowAsIndentedLogLines)
{
    struct Case {
        const char* what;
        int number;
        std::vector<std::string> lines;
    };
    log_error(message_text(ReportMessage::bracket_not_closed), 3, 5, 9, 1);
    log_text(message_text(ReportMessage::file_not_updated));
    log_error(message_text(ReportMessage::misplaced_keyword), "else", 12, 7);
    log_error(message_text(ReportMessage::if_not_terminated), 2, 40);
    log_error(message_text(BatchMessage::no_files_found), "*.cc");
    // A line feed inside a text starts a new line, so one call can give two. A single one at the
    // end only closes its line, while a second one, as in "file not updated", adds an empty line.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
        "\topening bracket / brace at line 3 column 5",
        "\t\twas not closed before line 9 column 1",
        "\tfile not updated",
        "",  // "file not updated" leaves an empty line
        "\tmisplaced keyword \"else\" at line 12 column 7",
        "\t#if / #else at line 2",
        "\t\twas not terminated before line 40",
        "",  // "no files found" begins with a line break
        "no files found for: *.cc",
    }));
    // Four log_error calls count as four however many lines they produce, and the log_text call
    // among them is left out.
    EXPECT_EQ(error_count(), 4);
}

// The 3000 characters exceed both limits: a log text keeps its first 1023 and a box or question
// its first 1999. Nothing marks the cut.
TEST_F(MessagesTest, LongTextsAreCutAtTheirLimits)
{
    const std::string long_text(3000, 'x');
    log_text("%s", long_text.c_str());
    message_box("%s", long_text.c_str());
    question_box(BoxKind::question_ync, "%s", long_text.c_str());
    // This text sits right at the limit constant and also comes out with 1023 characters.
    log_text("%s", std::string(LOG_TEXT_MAX, 'y').c_str());
    ASSERT_EQ(capture.entries.size(), 2u);
    EXPECT_EQ(capture.entries[0].text, std::string(1023, 'x'));
    EXPECT_EQ(capture.entries[1].text, std::string(1023, 'y'));
    EXPECT_EQ(capture.boxes.at(0), std::string(1999, 'x'));
    EXPECT_EQ(capture.questions.at(0).text, std::string(1999, 'x'));
}

TEST_F(MessagesTest, QuestionAnswersArePassedAndGarbledOnesBecomeCancel)
{
    // Each question takes the next answer from the list. There are six answers for seven
    // questions, so the last question meets an empty list.
    capture.answers = {Answer::all, Answer::yes, Answer::no, Answer::all, static_cast<Answer>(7), static_cast<Answer>(255)};
    EXPECT_EQ(question_box(BoxKind::question_ynac, "q"), Answer::all);
    EXPECT_EQ(question_box(BoxKind::question_ync, "q"), Answer::yes);
    EXPECT_EQ(question_box(BoxKind::question_ync, "q"), Answer::no);
    EXPECT_EQ(question_box(BoxKind::question_ync, "q"), Answer::cancel);  // no All button
    // The values 7 and 255 name no answer. They are turned into cancel before they reach the
    // caller, which therefore has to deal with the named answers only.
    EXPECT_EQ(question_box(BoxKind::question_ynac, "q"), Answer::cancel);
    EXPECT_EQ(question_box(BoxKind::question_ynac, "q"), Answer::cancel);
    EXPECT_EQ(question_box(BoxKind::question_ynac, "q"), Answer::cancel);  // default answer
    EXPECT_EQ(message_box("m"), 0);
}

TEST(MessagesWithoutSink, LogGoesToStandardErrorAndQuestionsAnswerCancel)
{
    // The sink in use is kept and put back below, since removing it affects the whole process and
    // not just this test.
    MessageSink* previous = install_message_sink(nullptr);
    reset_error_count();
    ::testing::internal::CaptureStderr();
    log_error("DISK FULL\n");
    const Answer answer = question_box(BoxKind::question_ynac, "write updates to file %s ?", "a.c");
    const std::string err = ::testing::internal::GetCapturedStderr();
    install_message_sink(previous);
    EXPECT_EQ(answer, Answer::cancel);
    // Only the log text arrives here: without a sink the question is answered without being
    // written anywhere.
    EXPECT_EQ(err, "DISK FULL\n");
    // The count rises although no sink is installed, so it does not depend on anyone receiving the
    // line.
    EXPECT_EQ(error_count(), 1);
}

// Each scope puts back the sink that was installed when it began. After the inner block ends,
// "out" therefore goes to the outer sink and not to the inner one.
TEST(MessageSinks, ScopedSinksNestAndRestore)
{
    MessageSink* before = current_message_sink();
    CaptureSink outer, inner;
    {
        ScopedMessageSink a(outer);
        {
            ScopedMessageSink b(inner);
            log_text("in");
        }
        log_text("out");
    }
    EXPECT_EQ(current_message_sink(), before);
    EXPECT_EQ(inner.log, "in");
    EXPECT_EQ(outer.log, "out");
}

// A line feed ends a line, and text after it begins the next one, across separate appends too. The
// pieces "a\n", "" and "\n" give "a" and an empty line: the empty piece adds nothing and the last
// one closes a line without text.
TEST(LogView, FollowsTheLogRule)
{
    struct Case {
        std::vector<const char*> texts;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{"a\nb"}, {"a", "b"}},
        {{"\n"}, {""}},
        {{"a", "b"}, {"ab"}},             // no line feed continues the line
        {{"a\n", "b"}, {"a", "b"}},
        {{"\tx\n\n"}, {"\tx", ""}},
        {{"\n\n", "c"}, {"", "", "c"}},
        {{""}, {}},
        {{"a\n", "", "\n"}, {"a", ""}},
    };
    for (const Case& c : cases) {
        // Each case needs its own view, because an unfinished line would be continued by the next
        // case; the joined text only labels a failure.
        LogView view;
        std::string joined;
        for (const char* t : c.texts) {
            view.append(t);
            joined += t;
        }
        EXPECT_EQ(view.lines(), c.lines) << joined;
    }
}

// ---- Console sink ------------------------------------------------------------

class ScriptedTerminal final : public Terminal {
public:
    ScriptedTerminal(bool available, std::vector<std::string> replies, std::string* shown)
        : available_(available), replies_(std::move(replies)), shown_(shown)
    {
    }
    bool available() override { return available_; }
    void write(std::string_view text) override { shown_->append(text); }
    bool read_line(std::string& line) override
    {
        // Used-up replies count as the end of the input, which is how a test makes the terminal
        // close in the middle of a dialogue.
        if (next_ == replies_.size()) return false;
        line = replies_[next_++];
        return true;
    }

private:
    bool available_;
    std::vector<std::string> replies_;
    std::size_t next_ = 0;
    // Not owned: it points to a string of the test. That string is declared before the sink that
    // owns this terminal, and so outlives both.
    std::string* shown_;
};

std::string read_all(std::FILE* f)
{
    // Besides going back to the start, this is the positioning call that C requires between
    // writing to a stream and reading from it.
    std::rewind(f);
    std::string s;
    // The variable is an int so that a byte 0xFF is not taken for EOF.
    for (int c; (c = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(c));
    return s;
}

// Leading blanks and case do not count, and "Yes" is as good as "y". An empty result means that no
// button was named and the question has to be asked again; "a" gives it for a box without an All
// button.
TEST(ConsoleAnswer, MapsRepliesByBoxKind)
{
    struct Case {
        BoxKind kind;
        const char* reply;
        std::optional<Answer> answer;
    };
    const Case cases[] = {
        {BoxKind::question_ynac, "y", Answer::yes},   {BoxKind::question_ynac, "Yes", Answer::yes},
        {BoxKind::question_ynac, "  n", Answer::no},  {BoxKind::question_ynac, "A", Answer::all},
        {BoxKind::question_ynac, "c", Answer::cancel}, {BoxKind::question_ync, "a", std::nullopt},
        {BoxKind::question_ync, "C", Answer::cancel},  {BoxKind::question_ynac, "", std::nullopt},
        {BoxKind::question_ynac, "x", std::nullopt},            {BoxKind::question_ynac, "\t", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(console_answer(c.kind, c.reply), c.answer) << c.reply;
}

// Log texts of both kinds go to the first stream unchanged, so "x" gets no line feed. Boxes go to
// the second stream and do get one, as their texts end without it.
TEST(ConsoleSink, WritesLogAndBoxesToTheirStreams)
{
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    std::string shown;
    ConsoleSink sink(std::make_unique<ScriptedTerminal>(true, std::vector<std::string>{}, &shown), out, err);
    sink.append_log("a.c\n", LogKind::plain);
    sink.append_log("\tfile not updated\n\n", LogKind::error);
    sink.append_log("x", LogKind::plain);
    sink.show_message("some files were not updated");
    EXPECT_EQ(read_all(out), "a.c\n\tfile not updated\n\nx");
    EXPECT_EQ(read_all(err), "some files were not updated\n");
    // The streams belong to the test. The sink still exists at this point, so its destructor must
    // not use or close them.
    std::fclose(out);
    std::fclose(err);
}

TEST(ConsoleSink, AsksOnTheTerminalUntilAButtonIsNamed)
{
    std::FILE* out = std::tmpfile();
    ASSERT_TRUE(out);
    std::string shown;
    // The first question uses two replies: "maybe" names no button and brings the same prompt
    // again, then "a" answers it. That leaves "n" for the second question and nothing for the
    // third.
    ConsoleSink sink(std::make_unique<ScriptedTerminal>(true, std::vector<std::string>{"maybe", "a", "n"}, &shown),
                     out, out);
    EXPECT_EQ(sink.ask_question(BoxKind::question_ynac, "write updates to file a.c ?"), Answer::all);
    EXPECT_EQ(shown, "write updates to file a.c ? [y]es, [n]o, [a]ll, [c]ancel: "
                     "write updates to file a.c ? [y]es, [n]o, [a]ll, [c]ancel: ");
    // Cleared so that the next comparison sees the second prompt alone, which offers no "[a]ll".
    shown.clear();
    EXPECT_EQ(sink.ask_question(BoxKind::question_ync, "save?"), Answer::no);
    EXPECT_EQ(shown, "save? [y]es, [n]o, [c]ancel: ");
    // The end of the terminal's input is Cancel.
    EXPECT_EQ(sink.ask_question(BoxKind::question_ynac, "again?"), Answer::cancel);
    // Input that ends is not a refusal: there was a terminal and the question was shown on it.
    EXPECT_FALSE(sink.question_refused());
    std::fclose(out);
}

TEST(ConsoleSink, WithoutATerminalAQuestionIsRefusedAsCancel)
{
    std::FILE* out = std::tmpfile();
    ASSERT_TRUE(out);
    std::string shown;
    // The waiting "y" has to stay unread. If the sink read it in spite of the missing terminal,
    // the answer would be yes instead of cancel.
    ConsoleSink sink(std::make_unique<ScriptedTerminal>(false, std::vector<std::string>{"y"}, &shown), out, out);
    EXPECT_FALSE(sink.question_refused());
    EXPECT_EQ(sink.ask_question(BoxKind::question_ynac, "write updates to file a.c ?"), Answer::cancel);
    // The answer alone cannot tell a refusal from a user who chose cancel; this flag can, and it
    // is set only once a question has been asked.
    EXPECT_TRUE(sink.question_refused());
    EXPECT_EQ(shown, "");
    // A null terminal is allowed and behaves like one that is not available.
    ConsoleSink no_terminal(nullptr, out, out);
    EXPECT_EQ(no_terminal.ask_question(BoxKind::question_ync, "save?"), Answer::cancel);
    EXPECT_TRUE(no_terminal.question_refused());
    std::fclose(out);
}

TEST(BoxKinds, NameTheirTemplates)
{
    EXPECT_STREQ(box_kind_name(BoxKind::message), "ACK_MESSAGE_BOX");
    EXPECT_STREQ(box_kind_name(BoxKind::question_ync), "ACK_QUESTION_BOX_YNC");
    EXPECT_STREQ(box_kind_name(BoxKind::question_ynac), "ACK_QUESTION_BOX_YNAC");
    // An unknown kind gives null, unlike message_text, which gives the empty text for an unknown
    // message.
    EXPECT_EQ(box_kind_name(static_cast<BoxKind>(3)), nullptr);
}

}  // namespace
}  // namespace verno::batch
