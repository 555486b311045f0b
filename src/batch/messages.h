#pragma once
// Message catalogue and message output.
//
// Every report of the system is a printf-style text from one of two numbered
// tables, sent through one of four operations: log_text, log_error (the only
// one that counts an error of the current file), message_box and question_box.
// Where the text goes is decided by the front end: it installs a MessageSink at
// start-up (the window log pane, the console, a capturing sink in tests).
// Without a sink, log text and boxes go to standard error and every question
// answers Cancel, so that nothing is ever replaced on an unasked question.
//
// State record: MessageState (one process-wide instance, message_state).
// Operations:
//   select_message_tables   sets the active table references once, at start-up
//   message_text            format string of a message in an active table
//   log_text / log_error    append a formatted text (cut at 1023) to the log
//   message_box             modal OK box (text cut at 1999); result 0
//   question_box            modal question box; answer 0 Yes, 1 No, 2 All, 3 Cancel
//   reset_error_count / error_count   the error count of the current file
//   install_message_sink    the front end's sink; returns the previous one
//   LogReportSink           the engine's reports as error lines
#include <cstdarg>
#include <string_view>

#include "engine/report.h"

namespace verno::batch {

// ---- Catalogue -------------------------------------------------------------

// Table ids for message_text.
inline constexpr int REPORT_TABLE = 0;
inline constexpr int BATCH_TABLE = 1;

inline constexpr int REPORT_COUNT = 25;  // R0..R24
inline constexpr int BATCH_COUNT = 9;    // B0..B8

// Report table numbers (R). Numbers without a name carry no message.
inline constexpr int R_INVALID_OPTION = 0;            // "invalid option: %s\n" (option text)
inline constexpr int R_ACCESS_ERROR = 1;              // "\taccess error on file\n"
inline constexpr int R_FILE_NOT_UPDATED = 2;          // "\tfile not updated\n\n"
inline constexpr int R_SOME_FILES_NOT_UPDATED = 3;    // "some files were not updated" (box)
inline constexpr int R_NON_MATCHING_BRACKET = 4;      // line, column
inline constexpr int R_MEMORY_ERROR = 5;              // line (box)
inline constexpr int R_BRACKET_NOT_CLOSED = 6;        // open line, column; line, column
inline constexpr int R_ELSE_WITHOUT_IF = 7;           // line
inline constexpr int R_IF_NOT_TERMINATED = 8;         // open line; line
inline constexpr int R_DISK_FULL = 9;                 // "DISK FULL\n"
inline constexpr int R_INVALID_PATHNAME = 10;         // path text
inline constexpr int R_INVALID_FILE_TYPE = 11;        // no arguments
inline constexpr int R_MISPLACED_KEYWORD = 12;        // word, line, column
inline constexpr int R_MISPLACED_BRACKET = 13;        // line, column
inline constexpr int R_STRING_NOT_TERMINATED = 14;    // open line, column; line, column
inline constexpr int R_ROUND_BRACKET_MISSING = 17;    // line, column
inline constexpr int R_OUTPUT_NOT_CREATED = 18;       // no arguments
inline constexpr int R_ENDREGION_WITHOUT_REGION = 21; // line
inline constexpr int R_REGION_NOT_TERMINATED = 22;    // open line; line

// Batch table numbers (B).
inline constexpr int B_NO_FILES_FOUND = 0;    // "\nno files found for: %s\n" (specification)
inline constexpr int B_WRITE_UPDATES = 6;     // "write updates to file %s ?" (path), YNAC
inline constexpr int B_SAVE_PROPERTIES = 7;   // "do you want to save the changed properties?", YNC

// Texts of the safety checks around files (not in the numbered tables).
extern const char* const NOT_REGULAR_FILE_TEXT;       // a FIFO, device or socket: never opened
extern const char* const LINK_OUTSIDE_START_TEXT;     // a file link found by a wildcard points outside
extern const char* const FILE_CHANGED_TEXT;           // the file changed while it was formatted
extern const char* const BACKUP_OVER_SOURCE_TEXT;     // the backup name is a file of a formatted type (%s)
extern const char* const BACKUP_TAKEN_TEXT;           // the backup name holds another file's backup of this run (%s)

// ---- Boxes and answers -----------------------------------------------------

// Box kinds: which buttons a box has.
inline constexpr int ACK_MESSAGE_BOX = 0;        // OK
inline constexpr int ACK_QUESTION_BOX_YNC = 1;   // Yes, No, Cancel
inline constexpr int ACK_QUESTION_BOX_YNAC = 2;  // Yes, No, All, Cancel

// Answers of question_box (and the result id - 201 of the box buttons).
inline constexpr int ANSWER_YES = 0;
inline constexpr int ANSWER_NO = 1;
inline constexpr int ANSWER_ALL = 2;
inline constexpr int ANSWER_CANCEL = 3;

// Longest formatted texts; longer output is cut there.
inline constexpr int LOG_TEXT_MAX = 1023;
inline constexpr int BOX_TEXT_MAX = 1999;

// Dialog template name of a box kind ("ACK_MESSAGE_BOX", ...); null for an
// unknown kind. The window front end adds "_RE" for the rich-edit templates.
const char* box_kind_name(int kind);

// ---- Sink ------------------------------------------------------------------

// Whether a log text was sent by log_text or by log_error.
enum class LogKind { plain, error };

// Where the four operations deliver. Texts arrive formatted and already cut;
// a log text still holds its "\n" separators, and the sink that draws applies
// the log rule (see for_each_log_piece). All calls come from the one thread.
class MessageSink {
public:
  virtual ~MessageSink() = default;
  // Appends a text to the end of the log, in call order, unbuffered.
  virtual void append_log(std::string_view text, LogKind kind) = 0;
  // Shows a modal box with one OK button; returns when it is closed.
  virtual void show_message(std::string_view text) = 0;
  // Asks a modal question of kind ACK_QUESTION_BOX_YNC or _YNAC; returns
  // an answer of that kind's buttons (ANSWER_YES .. ANSWER_CANCEL).
  virtual int ask_question(int kind, std::string_view text) = 0;
};

// Installs the sink that receives all output (null: standard error, questions
// answer Cancel). Returns the sink installed before. The sink must outlive its
// installation.
MessageSink* install_message_sink(MessageSink* sink);
MessageSink* current_message_sink();

// Installs a sink for a scope and restores the previous one at its end.
class ScopedMessageSink {
public:
  explicit ScopedMessageSink(MessageSink& sink) : previous_(install_message_sink(&sink)) {}
  ~ScopedMessageSink() { install_message_sink(previous_); }
  ScopedMessageSink(const ScopedMessageSink&) = delete;
  ScopedMessageSink& operator=(const ScopedMessageSink&) = delete;

private:
  MessageSink* previous_;
};

// The log rule: each non-empty piece between "\n" goes to piece(text), each
// "\n" to line_break(). A text without "\n" continues the current log line.
template <class Piece, class LineBreak>
void for_each_log_piece(std::string_view text, Piece&& piece, LineBreak&& line_break)
{
  while (!text.empty()) {
    const auto nl = text.find('\n');
    const auto part = text.substr(0, nl);
    if (!part.empty()) piece(part);
    if (nl == std::string_view::npos) return;
    line_break();
    text.remove_prefix(nl + 1);
  }
}

// ---- State and operations --------------------------------------------------

struct MessageState {
  const char* const* report_table = nullptr;  // active report table; set once
  const char* const* batch_table = nullptr;   // active batch table; set once
  int error_count = 0;                        // error lines of the current file
  MessageSink* sink = nullptr;                // front end's sink; null: stderr
};

extern MessageState message_state;

// Sets the active table references if they are not set yet (one language).
void select_message_tables();

// Format string of message `number` of `table` (REPORT_TABLE, BATCH_TABLE).
// Never null: a number that carries no message, or out of range, gives "".
const char* message_text(int table, int number);

// Formats (cut at LOG_TEXT_MAX) and appends to the log. Not counted.
void log_text(const char* format, ...);
void log_text_v(const char* format, va_list args);

// As log_text, then adds 1 to the error count of the current file.
void log_error(const char* format, ...);
void log_error_v(const char* format, va_list args);

// Formats (cut at BOX_TEXT_MAX) and shows an OK box; result 0.
int message_box(const char* format, ...);
int message_box_v(const char* format, va_list args);

// Formats (cut at BOX_TEXT_MAX) and asks; answer 0 Yes, 1 No, 2 All, 3 Cancel.
int question_box(int kind, const char* format, ...);
int question_box_v(int kind, const char* format, va_list args);

// The error count of the current file: set to 0 at the start of every file
// and of every batch run, raised only by log_error.
inline void reset_error_count() { message_state.error_count = 0; }
inline int error_count() { return message_state.error_count; }

// ---- Engine reports --------------------------------------------------------

// The engine's reports as error lines of the log: each kind with its report
// text and its positions in the text's order, counted by log_error.
class LogReportSink final : public engine::ReportSink {
public:
  void report(const engine::Report& report) override;
};

}  // namespace verno::batch
