#include "batch/messages.h"

#include <cstdio>

namespace verno::batch {

MessageState message_state;

namespace {

// The report table, R0..R24. Empty entries carry no message; every entry is a
// string so that a lookup never yields null.
constexpr const char* report_table_en[REPORT_COUNT] = {
  /* R0  */ "invalid option: %s\n",
  /* R1  */ "\taccess error on file\n",
  /* R2  */ "\tfile not updated\n\n",
  /* R3  */ "some files were not updated",
  /* R4  */ "\tnon matching bracket/brace at line %d column %d\n",
  /* R5  */ "\tmemory allocation error at line %d\n",
  /* R6  */ "\topening bracket / brace at line %d column %d\n\t\twas not closed before line %d column %d\n",
  /* R7  */ "\t#else / #endif without #if at line %d\n",
  /* R8  */ "\t#if / #else at line %d\n\t\twas not terminated before line %d\n",
  /* R9  */ "DISK FULL\n",
  /* R10 */ "\tinvalid pathname: %s\n",
  /* R11 */ "\tinvalid file type: no beautifier available\n",
  /* R12 */ "\tmisplaced keyword \"%s\" at line %d column %d\n",
  /* R13 */ "\tmisplaced bracket / brace at line %d column %d\n",
  /* R14 */ "\ttext string beginning at line %d column %d\n\t\twas not terminated before line %d column %d\n",
  /* R15 */ "",
  /* R16 */ "",
  /* R17 */ "\topening round bracket missing at line %d column %d\n",
  /* R18 */ "\toutput file could not be created\n",
  /* R19 */ "",
  /* R20 */ "",
  /* R21 */ "\t#endregion without #region at line %d\n",
  /* R22 */ "\t#region at line %d\n\t\twas not terminated before line %d\n",
  /* R23 */ "",
  /* R24 */ "",
};

// The batch table, B0..B8.
constexpr const char* batch_table_en[BATCH_COUNT] = {
  /* B0 */ "\nno files found for: %s\n",
  /* B1 */ "",
  /* B2 */ "",
  /* B3 */ "",
  /* B4 */ "",
  /* B5 */ "",
  /* B6 */ "write updates to file %s ?",
  /* B7 */ "do you want to save the changed properties?",
  /* B8 */ "",
};

}  // namespace

const char* const NOT_REGULAR_FILE_TEXT = "\tnot a regular file: skipped\n";
const char* const LINK_OUTSIDE_START_TEXT = "\ta link to a file outside the starting directory: skipped\n";
const char* const FILE_CHANGED_TEXT = "\tthe file was changed or replaced while it was formatted\n";
const char* const BACKUP_OVER_SOURCE_TEXT = "\tthe backup name %s is a source file: no backup over it\n";
const char* const BACKUP_TAKEN_TEXT = "\tthe backup name %s holds another file's backup of this run\n";

namespace {

// Output without an installed sink: standard error, and Cancel for every
// question, so that a run without a front end never replaces a file unasked.
class StderrSink final : public MessageSink {
public:
  void append_log(std::string_view text, LogKind) override
  {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
  void show_message(std::string_view text) override
  {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }
  int ask_question(int, std::string_view) override { return ANSWER_CANCEL; }
};

StderrSink stderr_sink;

MessageSink& sink()
{
  return message_state.sink ? *message_state.sink : stderr_sink;
}

// Formats into buf (capacity max + 1); output longer than max is cut there.
// A format error yields the empty text rather than garbage.
std::string_view format_cut(char* buf, int max, const char* format, va_list args)
{
  if (!format) return {};
  const int n = std::vsnprintf(buf, static_cast<size_t>(max) + 1, format, args);
  if (n < 0) {
    buf[0] = '\0';
    return {};
  }
  return {buf, static_cast<size_t>(n < max ? n : max)};
}

}  // namespace

const char* box_kind_name(int kind)
{
  switch (kind) {
  case ACK_MESSAGE_BOX: return "ACK_MESSAGE_BOX";
  case ACK_QUESTION_BOX_YNC: return "ACK_QUESTION_BOX_YNC";
  case ACK_QUESTION_BOX_YNAC: return "ACK_QUESTION_BOX_YNAC";
  default: return nullptr;
  }
}

MessageSink* install_message_sink(MessageSink* s)
{
  MessageSink* previous = message_state.sink;
  message_state.sink = s;
  return previous;
}

MessageSink* current_message_sink() { return message_state.sink; }

void select_message_tables()
{
  if (!message_state.report_table) message_state.report_table = report_table_en;
  if (!message_state.batch_table) message_state.batch_table = batch_table_en;
}

const char* message_text(int table, int number)
{
  // Start-up selects the tables before any message; selecting here as well
  // keeps a lookup from ever following an unset reference.
  select_message_tables();
  if (table == REPORT_TABLE && number >= 0 && number < REPORT_COUNT)
    return message_state.report_table[number];
  if (table == BATCH_TABLE && number >= 0 && number < BATCH_COUNT)
    return message_state.batch_table[number];
  return "";
}

void log_text_v(const char* format, va_list args)
{
  char buf[LOG_TEXT_MAX + 1];
  sink().append_log(format_cut(buf, LOG_TEXT_MAX, format, args), LogKind::plain);
}

void log_text(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  log_text_v(format, args);
  va_end(args);
}

void log_error_v(const char* format, va_list args)
{
  char buf[LOG_TEXT_MAX + 1];
  sink().append_log(format_cut(buf, LOG_TEXT_MAX, format, args), LogKind::error);
  ++message_state.error_count;
}

void log_error(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  log_error_v(format, args);
  va_end(args);
}

int message_box_v(const char* format, va_list args)
{
  char buf[BOX_TEXT_MAX + 1];
  sink().show_message(format_cut(buf, BOX_TEXT_MAX, format, args));
  return 0;
}

int message_box(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  const int result = message_box_v(format, args);
  va_end(args);
  return result;
}

int question_box_v(int kind, const char* format, va_list args)
{
  char buf[BOX_TEXT_MAX + 1];
  const int answer = sink().ask_question(kind, format_cut(buf, BOX_TEXT_MAX, format, args));
  // A sink answering outside the four answers is treated as Cancel: the
  // caller must never go on to replace a file on a garbled answer.
  if (answer < ANSWER_YES || answer > ANSWER_CANCEL) return ANSWER_CANCEL;
  if (kind != ACK_QUESTION_BOX_YNAC && answer == ANSWER_ALL) return ANSWER_CANCEL;
  return answer;
}

int question_box(int kind, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  const int answer = question_box_v(kind, format, args);
  va_end(args);
  return answer;
}

// ---- Engine reports --------------------------------------------------------

void LogReportSink::report(const engine::Report& r)
{
  using engine::ReportKind;
  switch (r.kind) {
  case ReportKind::non_matching_bracket:
    log_error(message_text(REPORT_TABLE, R_NON_MATCHING_BRACKET), r.line, r.column);
    return;
  case ReportKind::bracket_not_closed:
    log_error(message_text(REPORT_TABLE, R_BRACKET_NOT_CLOSED), r.open_line, r.open_column, r.line, r.column);
    return;
  case ReportKind::else_without_if:
    log_error(message_text(REPORT_TABLE, R_ELSE_WITHOUT_IF), r.line);
    return;
  case ReportKind::if_not_terminated:
    log_error(message_text(REPORT_TABLE, R_IF_NOT_TERMINATED), r.open_line, r.line);
    return;
  case ReportKind::misplaced_keyword:
    log_error(message_text(REPORT_TABLE, R_MISPLACED_KEYWORD), r.word ? r.word : "", r.line, r.column);
    return;
  case ReportKind::misplaced_bracket:
    log_error(message_text(REPORT_TABLE, R_MISPLACED_BRACKET), r.line, r.column);
    return;
  case ReportKind::string_not_terminated:
    log_error(message_text(REPORT_TABLE, R_STRING_NOT_TERMINATED), r.open_line, r.open_column, r.line, r.column);
    return;
  case ReportKind::round_bracket_missing:
    log_error(message_text(REPORT_TABLE, R_ROUND_BRACKET_MISSING), r.line, r.column);
    return;
  case ReportKind::endregion_without_region:
    log_error(message_text(REPORT_TABLE, R_ENDREGION_WITHOUT_REGION), r.line);
    return;
  case ReportKind::region_not_terminated:
    log_error(message_text(REPORT_TABLE, R_REGION_NOT_TERMINATED), r.open_line, r.line);
    return;
  }
}

}  // namespace verno::batch
