#pragma once
// Message catalogue and message output.
//
// Every report of the system is a printf-style text from one of two tables
// indexed by name, sent through one of four operations: log_text, log_error (the only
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
//   question_box            modal question box; an Answer
//   reset_error_count / error_count   the error count of the current file
//   install_message_sink    the front end's sink; returns the previous one
//   LogReportSink           the engine's reports as error lines
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/report.h"

namespace verno::batch {

// ---- Catalogue -------------------------------------------------------------

// The report table: one message per fault or outcome, in table order.
enum class ReportMessage : std::uint8_t {
    invalid_option,            // "invalid option: %s\n" (option text)
    access_error,              // "\taccess error on file\n"
    file_not_updated,          // "\tfile not updated\n\n"
    some_files_not_updated,    // "some files were not updated" (box)
    non_matching_bracket,      // line, column
    memory_error,              // line (box)
    bracket_not_closed,        // open line, column; line, column
    else_without_if,           // line
    if_not_terminated,         // open line; line
    disk_full,                 // "DISK FULL\n"
    invalid_pathname,          // path text
    invalid_file_type,         // no arguments
    misplaced_keyword,         // word, line, column
    misplaced_bracket,         // line, column
    string_not_terminated,     // open line, column; line, column
    round_bracket_missing,     // line, column
    output_not_created,        // no arguments
    endregion_without_region,  // line
    region_not_terminated,     // open line; line
};
inline constexpr std::size_t REPORT_MESSAGE_COUNT = 19;  // grep: REPORT_MESSAGE_COUNT (last name + 1)

// The batch table: the batch's own texts and questions.
enum class BatchMessage : std::uint8_t {
    no_files_found,   // "\nno files found for: %s\n" (specification)
    write_updates,    // "write updates to file %s ?" (path), Yes/No/All/Cancel
    save_properties,  // "do you want to save the changed properties?", Yes/No/Cancel
    // The safety checks around files.
    not_regular_file,    // a FIFO, device or socket: never opened
    link_outside_start,  // a file link found by a wildcard points outside
    file_changed,        // the file changed while it was formatted
    backup_over_source,  // the backup name is a file of a formatted type (path)
    backup_taken,        // the backup name holds another file's backup of this run (path)
};
inline constexpr std::size_t BATCH_MESSAGE_COUNT = 8;  // grep: BATCH_MESSAGE_COUNT (last name + 1)

// ---- Boxes and answers -----------------------------------------------------

// Box kinds: which buttons a box has.
enum class BoxKind : std::uint8_t {
    message,        // OK
    question_ync,   // Yes, No, Cancel
    question_ynac,  // Yes, No, All, Cancel
};

// Answers of question_box, in the order of the box buttons (Yes first).
enum class Answer : std::uint8_t { yes, no, all, cancel };

// Longest formatted texts; longer output is cut there.
inline constexpr int LOG_TEXT_MAX = 1023;
inline constexpr int BOX_TEXT_MAX = 1999;

// Dialog template name of a box kind ("ACK_MESSAGE_BOX", ...); null for a
// value outside the names. The window front end adds "_RE" for the rich-edit
// templates.
const char* box_kind_name(BoxKind kind);

// ---- Sink ------------------------------------------------------------------

// Whether a log text was sent by log_text or by log_error.
enum class LogKind { plain, error };

// Where an error line points: a line and column (from 1; 0 where it names
// none), in `file` when that is not empty, else in the file being formatted.
// `file` is valid during the call only.
struct LogPosition {
    std::int32_t line = 0;
    std::int32_t column = 0;
    std::string_view file{};
};

// Where the four operations deliver. Texts arrive formatted and already cut;
// a log text still holds its "\n" separators, and the sink that draws applies
// the log rule (see for_each_log_piece). All calls come from the one thread.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Appends a text to the end of the log, in call order, unbuffered.
    virtual void append_log(std::string_view text, LogKind kind) = 0;
    // An error line that points into a file; a sink that places no error
    // appends it as any error line.
    virtual void append_report(std::string_view text, const LogPosition&) { append_log(text, LogKind::error); }
    // Shows a modal box with one OK button; returns when it is closed.
    virtual void show_message(std::string_view text) = 0;
    // Asks a modal question of kind question_ync or question_ynac; returns
    // the answer of one of that kind's buttons.
    virtual Answer ask_question(BoxKind kind, std::string_view text) = 0;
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

// One text of a table, with the name it stands under.
struct ReportEntry {
    ReportMessage name;
    const char* text;  // printf format; never null
};

struct BatchEntry {
    BatchMessage name;
    const char* text;  // printf format; never null
};

struct MessageState {
    const ReportEntry* report_table = nullptr;  // active report table, REPORT_MESSAGE_COUNT entries; set once
    const BatchEntry* batch_table = nullptr;    // active batch table, BATCH_MESSAGE_COUNT entries; set once
    int error_count = 0;                        // error lines of the current file
    MessageSink* sink = nullptr;                // front end's sink; null: stderr
};

extern MessageState message_state;

// Sets the active table references if they are not set yet (one language).
void select_message_tables();

// Format string of a message of the active tables; never null (a value
// outside the names, which only a cast can make, gives "").
const char* message_text(ReportMessage message);
const char* message_text(BatchMessage message);

// Formats (cut at LOG_TEXT_MAX) and appends to the log. Not counted.
void log_text(const char* format, ...);
void log_text_v(const char* format, va_list args);

// As log_text, then adds 1 to the error count of the current file.
void log_error(const char* format, ...);
void log_error_v(const char* format, va_list args);

// As log_error, for an error line that points at `where`.
void log_report(const LogPosition& where, const char* format, ...);

// Formats (cut at BOX_TEXT_MAX) and shows an OK box; result 0.
int message_box(const char* format, ...);
int message_box_v(const char* format, va_list args);

// Formats (cut at BOX_TEXT_MAX) and asks. An answer that is not one of the
// kind's buttons counts as Cancel.
Answer question_box(BoxKind kind, const char* format, ...);
Answer question_box_v(BoxKind kind, const char* format, va_list args);

// The error count of the current file: set to 0 at the start of every file
// and of every batch run, raised only by log_error and log_report.
inline void reset_error_count() { message_state.error_count = 0; }
inline int error_count() { return message_state.error_count; }

// ---- Engine reports --------------------------------------------------------

// The engine's reports as error lines of the log: each kind with its report
// text and its positions in the text's order, each line pointing at its
// first position (log_report).
class LogReportSink final : public engine::ReportSink {
public:
    void report(const engine::Report& report) override;
};

}  // namespace verno::batch
