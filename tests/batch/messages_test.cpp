#include "batch/message_sinks.h"
#include "batch/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace verno::batch {
namespace {

class MessagesTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    select_message_tables();
    reset_error_count();
  }
  CaptureSink capture;
  ScopedMessageSink scoped{capture};
};

TEST_F(MessagesTest, NamedNumbersCarryTextsAndTheOthersAreEmpty)
{
  const std::vector<int> report_named = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18, 21, 22};
  for (int n = 0; n < REPORT_COUNT; ++n) {
    const bool named = std::find(report_named.begin(), report_named.end(), n) != report_named.end();
    EXPECT_EQ(std::string(message_text(REPORT_TABLE, n)).empty(), !named) << "R" << n;
  }
  for (int n = 0; n < BATCH_COUNT; ++n) {
    const bool named = n == B_NO_FILES_FOUND || n == B_WRITE_UPDATES || n == B_SAVE_PROPERTIES;
    EXPECT_EQ(std::string(message_text(BATCH_TABLE, n)).empty(), !named) << "B" << n;
  }
  // Lookups outside the tables give the empty text, never null.
  EXPECT_STREQ(message_text(REPORT_TABLE, 25), "");
  EXPECT_STREQ(message_text(REPORT_TABLE, -1), "");
  EXPECT_STREQ(message_text(BATCH_TABLE, 9), "");
  EXPECT_STREQ(message_text(7, 0), "");
}

TEST_F(MessagesTest, SelectingTablesTwiceKeepsTheActiveReferences)
{
  const char* const* report = message_state.report_table;
  const char* const* batch = message_state.batch_table;
  select_message_tables();
  EXPECT_EQ(message_state.report_table, report);
  EXPECT_EQ(message_state.batch_table, batch);
}

TEST_F(MessagesTest, ErrorLinesCountAndPlainLinesDoNot)
{
  log_text("%s\n", "c:\\src\\a.c");
  EXPECT_EQ(error_count(), 0);
  log_error(message_text(REPORT_TABLE, R_DISK_FULL));
  EXPECT_EQ(error_count(), 1);
  message_box(message_text(REPORT_TABLE, R_SOME_FILES_NOT_UPDATED));
  EXPECT_EQ(question_box(ACK_QUESTION_BOX_YNAC, message_text(BATCH_TABLE, B_WRITE_UPDATES), "a.c"), ANSWER_CANCEL);
  EXPECT_EQ(error_count(), 1);
  log_error(message_text(REPORT_TABLE, R_NON_MATCHING_BRACKET), 4, 2);
  EXPECT_EQ(error_count(), 2);
  EXPECT_EQ(capture.error_lines(), 2);

  // "DISK FULL" stands on its own line without a tab.
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                 "c:\\src\\a.c", "DISK FULL", "\tnon matching bracket/brace at line 4 column 2"}));
  ASSERT_EQ(capture.boxes.size(), 1u);
  EXPECT_EQ(capture.boxes[0], "some files were not updated");
  ASSERT_EQ(capture.questions.size(), 1u);
  EXPECT_EQ(capture.questions[0].text, "write updates to file a.c ?");
  EXPECT_EQ(capture.questions[0].kind, ACK_QUESTION_BOX_YNAC);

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
  log_error(message_text(REPORT_TABLE, R_BRACKET_NOT_CLOSED), 3, 5, 9, 1);
  log_text(message_text(REPORT_TABLE, R_FILE_NOT_UPDATED));
  log_error(message_text(REPORT_TABLE, R_MISPLACED_KEYWORD), "else", 12, 7);
  log_error(message_text(REPORT_TABLE, R_IF_NOT_TERMINATED), 2, 40);
  log_error(message_text(BATCH_TABLE, B_NO_FILES_FOUND), "*.cc");
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                 "\topening bracket / brace at line 3 column 5",
                                 "\t\twas not closed before line 9 column 1",
                                 "\tfile not updated",
                                 "",  // R2 leaves an empty line
                                 "\tmisplaced keyword \"else\" at line 12 column 7",
                                 "\t#if / #else at line 2",
                                 "\t\twas not terminated before line 40",
                                 "",  // B0 begins with a line break
                                 "no files found for: *.cc",
                             }));
  EXPECT_EQ(error_count(), 4);
}

TEST_F(MessagesTest, LongTextsAreCutAtTheirLimits)
{
  const std::string long_text(3000, 'x');
  log_text("%s", long_text.c_str());
  message_box("%s", long_text.c_str());
  question_box(ACK_QUESTION_BOX_YNC, "%s", long_text.c_str());
  log_text("%s", std::string(LOG_TEXT_MAX, 'y').c_str());
  ASSERT_EQ(capture.entries.size(), 2u);
  EXPECT_EQ(capture.entries[0].text, std::string(1023, 'x'));
  EXPECT_EQ(capture.entries[1].text, std::string(1023, 'y'));
  EXPECT_EQ(capture.boxes.at(0), std::string(1999, 'x'));
  EXPECT_EQ(capture.questions.at(0).text, std::string(1999, 'x'));
}

TEST_F(MessagesTest, QuestionAnswersArePassedAndGarbledOnesBecomeCancel)
{
  capture.answers = {ANSWER_ALL, ANSWER_YES, ANSWER_NO, ANSWER_ALL, 7, -1};
  EXPECT_EQ(question_box(ACK_QUESTION_BOX_YNAC, "q"), ANSWER_ALL);
  EXPECT_EQ(question_box(ACK_QUESTION_BOX_YNC, "q"), ANSWER_YES);
  EXPECT_EQ(question_box(ACK_QUESTION_BOX_YNC, "q"), ANSWER_NO);
  EXPECT_EQ(question_box(ACK_QUESTION_BOX_YNC, "q"), ANSWER_CANCEL);  // no All button
  EXPECT_EQ(question_box(ACK_QUESTION_BOX_YNAC, "q"), ANSWER_CANCEL);
  EXPECT_EQ(question_box(ACK_QUESTION_BOX_YNAC, "q"), ANSWER_CANCEL);
  EXPECT_EQ(question_box(ACK_QUESTION_BOX_YNAC, "q"), ANSWER_CANCEL);  // default answer
  EXPECT_EQ(message_box("m"), 0);
}

TEST(MessagesWithoutSink, LogGoesToStandardErrorAndQuestionsAnswerCancel)
{
  MessageSink* previous = install_message_sink(nullptr);
  reset_error_count();
  ::testing::internal::CaptureStderr();
  log_error("DISK FULL\n");
  const int answer = question_box(ACK_QUESTION_BOX_YNAC, "write updates to file %s ?", "a.c");
  const std::string err = ::testing::internal::GetCapturedStderr();
  install_message_sink(previous);
  EXPECT_EQ(answer, ANSWER_CANCEL);
  EXPECT_EQ(err, "DISK FULL\n");
  EXPECT_EQ(error_count(), 1);
}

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
    if (next_ == replies_.size()) return false;
    line = replies_[next_++];
    return true;
  }

private:
  bool available_;
  std::vector<std::string> replies_;
  std::size_t next_ = 0;
  std::string* shown_;
};

std::string read_all(std::FILE* f)
{
  std::rewind(f);
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(c));
  return s;
}

TEST(ConsoleAnswer, MapsRepliesByBoxKind)
{
  struct Case {
    int kind;
    const char* reply;
    int answer;
  };
  const Case cases[] = {
      {ACK_QUESTION_BOX_YNAC, "y", ANSWER_YES},   {ACK_QUESTION_BOX_YNAC, "Yes", ANSWER_YES},
      {ACK_QUESTION_BOX_YNAC, "  n", ANSWER_NO},  {ACK_QUESTION_BOX_YNAC, "A", ANSWER_ALL},
      {ACK_QUESTION_BOX_YNAC, "c", ANSWER_CANCEL}, {ACK_QUESTION_BOX_YNC, "a", -1},
      {ACK_QUESTION_BOX_YNC, "C", ANSWER_CANCEL},  {ACK_QUESTION_BOX_YNAC, "", -1},
      {ACK_QUESTION_BOX_YNAC, "x", -1},            {ACK_QUESTION_BOX_YNAC, "\t", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(console_answer(c.kind, c.reply), c.answer) << c.reply;
}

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
  std::fclose(out);
  std::fclose(err);
}

TEST(ConsoleSink, AsksOnTheTerminalUntilAButtonIsNamed)
{
  std::FILE* out = std::tmpfile();
  ASSERT_TRUE(out);
  std::string shown;
  ConsoleSink sink(std::make_unique<ScriptedTerminal>(true, std::vector<std::string>{"maybe", "a", "n"}, &shown),
                   out, out);
  EXPECT_EQ(sink.ask_question(ACK_QUESTION_BOX_YNAC, "write updates to file a.c ?"), ANSWER_ALL);
  EXPECT_EQ(shown, "write updates to file a.c ? [y]es, [n]o, [a]ll, [c]ancel: "
                   "write updates to file a.c ? [y]es, [n]o, [a]ll, [c]ancel: ");
  shown.clear();
  EXPECT_EQ(sink.ask_question(ACK_QUESTION_BOX_YNC, "save?"), ANSWER_NO);
  EXPECT_EQ(shown, "save? [y]es, [n]o, [c]ancel: ");
  // The end of the terminal's input is Cancel.
  EXPECT_EQ(sink.ask_question(ACK_QUESTION_BOX_YNAC, "again?"), ANSWER_CANCEL);
  EXPECT_FALSE(sink.question_refused());
  std::fclose(out);
}

TEST(ConsoleSink, WithoutATerminalAQuestionIsRefusedAsCancel)
{
  std::FILE* out = std::tmpfile();
  ASSERT_TRUE(out);
  std::string shown;
  ConsoleSink sink(std::make_unique<ScriptedTerminal>(false, std::vector<std::string>{"y"}, &shown), out, out);
  EXPECT_FALSE(sink.question_refused());
  EXPECT_EQ(sink.ask_question(ACK_QUESTION_BOX_YNAC, "write updates to file a.c ?"), ANSWER_CANCEL);
  EXPECT_TRUE(sink.question_refused());
  EXPECT_EQ(shown, "");
  ConsoleSink no_terminal(nullptr, out, out);
  EXPECT_EQ(no_terminal.ask_question(ACK_QUESTION_BOX_YNC, "save?"), ANSWER_CANCEL);
  EXPECT_TRUE(no_terminal.question_refused());
  std::fclose(out);
}

TEST(BoxKinds, NameTheirTemplates)
{
  EXPECT_STREQ(box_kind_name(ACK_MESSAGE_BOX), "ACK_MESSAGE_BOX");
  EXPECT_STREQ(box_kind_name(ACK_QUESTION_BOX_YNC), "ACK_QUESTION_BOX_YNC");
  EXPECT_STREQ(box_kind_name(ACK_QUESTION_BOX_YNAC), "ACK_QUESTION_BOX_YNAC");
  EXPECT_EQ(box_kind_name(3), nullptr);
}

}  // namespace
}  // namespace verno::batch
