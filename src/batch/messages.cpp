/*
 * Turns a message name and its arguments into a finished text and hands that text to whichever
 * sink is installed. A message's format string comes from a constant table indexed by the name's
 * value, is expanded into a stack buffer of fixed size, and goes on as a view to the log, a box or
 * a question. The tables, the installed sink and the error count are shared through message_state;
 * error lines raise the count after delivery. At the end, engine reports are mapped to catalogue
 * texts and enter the log by the same path.
 */
#include "batch/messages.h"

#include <cstdio>

namespace verno::batch {

// Its members all have constant initialisers, so it is ready before any constructor of a static
// object runs.
MessageState message_state;

namespace {

// The texts in the order of their names; tables_in_order proves the order
// at compile time.
constexpr ReportEntry report_entries_en[REPORT_MESSAGE_COUNT] = {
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

// The conversions in a text are a contract with its callers: the format is fetched at run time, so
// an argument of the wrong type or number passes unnoticed by the static_asserts below.
constexpr BatchEntry batch_entries_en[BATCH_MESSAGE_COUNT] = {
    {BatchMessage::no_files_found, "\nno files found for: %s\n"},
    {BatchMessage::write_updates, "write updates to file %s ?"},
    {BatchMessage::save_properties, "do you want to save the changed properties?"},
    {BatchMessage::not_regular_file, "\tnot a regular file: skipped\n"},
    {BatchMessage::link_outside_start, "\ta link to a file outside the starting directory: skipped\n"},
    {BatchMessage::file_changed, "\tthe file was changed or replaced while it was formatted\n"},
    {BatchMessage::backup_over_source, "\tthe backup name %s is a source file: no backup over it\n"},
    {BatchMessage::backup_taken, "\tthe backup name %s holds another file's backup of this run\n"},
};

// N is the declared array size, not the number of initialisers written. If the report table had
// only 18 of its 19 entries, the last would be zero-filled: name 0 is not 18, so the check fails.
template <class Entry, std::size_t N>
constexpr bool tables_in_order(const Entry (&entries)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(entries[i].name) != i || entries[i].text == nullptr) return false;
    return true;
}
static_assert(tables_in_order(report_entries_en), "report texts out of the order of their names");
static_assert(tables_in_order(batch_entries_en), "batch texts out of the order of their names");
// Ties the count to the last name: region_not_terminated has the value 18, and 18 + 1 = 19. A name
// appended after it must take its place here when the count is raised.
static_assert(static_cast<std::size_t>(ReportMessage::region_not_terminated) + 1 == REPORT_MESSAGE_COUNT);
static_assert(static_cast<std::size_t>(BatchMessage::backup_taken) + 1 == BATCH_MESSAGE_COUNT);

// Output without an installed sink: standard error, and Cancel for every
// question, so that a run without a front end never replaces a file unasked.
class StderrSink final : public MessageSink {
public:
    void append_log(std::string_view text, LogKind) override
    {
        // Written by length, because a string_view need not end in a zero byte.
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
    void show_message(std::string_view text) override
    {
        std::fwrite(text.data(), 1, text.size(), stderr);
        // A box text such as "some files were not updated" has no line end of its own; without
        // this one the next output would run on in the same line.
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    Answer ask_question(BoxKind, std::string_view) override { return Answer::cancel; }
};

StderrSink stderr_sink;

// The sink is looked up anew for each message, so an installation takes effect with the very next
// one.
MessageSink& sink()
{
    return message_state.sink ? *message_state.sink : stderr_sink;
}

// Formats into buf (capacity max + 1); output longer than max is cut there.
// A format error yields the empty text rather than garbage.
std::string_view format_cut(char* buf, int max, const char* format, va_list args)
{
    // The sink is still called for a null format, with an empty text; an error line counts even
    // then.
    if (!format) return {};
    const int n = std::vsnprintf(buf, static_cast<size_t>(max) + 1, format, args);
    if (n < 0) {
        buf[0] = '\0';
        return {};
    }
    // vsnprintf returns the length the whole text would have had, not what it stored. With max
    // 1023, a result of 1500 gives a view of 1023 characters, and 40 gives 40. A cut text loses
    // its final "\n", so the next log text continues the same line.
    return {buf, static_cast<size_t>(n < max ? n : max)};
}

}  // namespace

const char* box_kind_name(BoxKind kind)
{
    switch (kind) {
    case BoxKind::message: return "ACK_MESSAGE_BOX";
    case BoxKind::question_ync: return "ACK_QUESTION_BOX_YNC";
    case BoxKind::question_ynac: return "ACK_QUESTION_BOX_YNAC";
    }
    return nullptr;
}

// Handing back the old pointer lets installations nest. It may be null, and installing that null
// again brings back the standard error output.
MessageSink* install_message_sink(MessageSink* s)
{
    MessageSink* previous = message_state.sink;
    message_state.sink = s;
    return previous;
}

MessageSink* current_message_sink() { return message_state.sink; }

void select_message_tables()
{
    // Each table is tested on its own, so one that is already set stays while the other is filled
    // in.
    if (!message_state.report_table) message_state.report_table = report_entries_en;
    if (!message_state.batch_table) message_state.batch_table = batch_entries_en;
}

const char* message_text(ReportMessage message)
{
    // Start-up selects the tables before any message; selecting here as well
    // keeps a lookup from ever following an unset reference.
    select_message_tables();
    const auto index = static_cast<std::size_t>(message);
    // Indexing by the name's value relies on the table order asserted above. The bound check comes
    // first, so a cast value of 19 never reaches the table.
    return index < REPORT_MESSAGE_COUNT ? message_state.report_table[index].text : "";
}

const char* message_text(BatchMessage message)
{
    select_message_tables();
    const auto index = static_cast<std::size_t>(message);
    return index < BATCH_MESSAGE_COUNT ? message_state.batch_table[index].text : "";
}

void log_text_v(const char* format, va_list args)
{
    // The buffer lives only for this call, so a sink that keeps the text must copy it.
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
    // Counts calls, not drawn lines: a text with two "\n" adds 1.
    ++message_state.error_count;
}

void log_error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    log_error_v(format, args);
    va_end(args);
}

// Goes to append_report rather than through log_error_v, so it has to raise the error count
// itself.
void log_report(const LogPosition& where, const char* format, ...)
{
    char buf[LOG_TEXT_MAX + 1];
    va_list args;
    va_start(args, format);
    sink().append_report(format_cut(buf, LOG_TEXT_MAX, format, args), where);
    va_end(args);
    ++message_state.error_count;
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

namespace {

// A sink answering outside the kind's buttons is treated as Cancel: the
// caller must never go on to replace a file on a garbled answer.
Answer checked_answer(BoxKind kind, Answer answer)
{
    // Yes, No and Cancel pass for every kind; All passes only where the box has that button. A
    // value outside the enumeration, possible through a cast, leaves the switch and becomes
    // Cancel.
    switch (answer) {
    case Answer::yes:
    case Answer::no:
    case Answer::cancel: return answer;
    case Answer::all: return kind == BoxKind::question_ynac ? Answer::all : Answer::cancel;
    }
    return Answer::cancel;
}

}  // namespace

Answer question_box_v(BoxKind kind, const char* format, va_list args)
{
    char buf[BOX_TEXT_MAX + 1];
    return checked_answer(kind, sink().ask_question(kind, format_cut(buf, BOX_TEXT_MAX, format, args)));
}

Answer question_box(BoxKind kind, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The answer is held in a local because va_end must run before the return.
    const Answer answer = question_box_v(kind, format, args);
    va_end(args);
    return answer;
}

// ---- Engine reports --------------------------------------------------------

void LogReportSink::report(const engine::Report& r)
{
    using engine::ReportKind;
    // Each text names its positions in this order; the line points at the first.
    const LogPosition at{r.line, r.column};
    // Used where the text begins with the opening bracket or string, so the log line leads to the
    // start of the fault rather than to the place where it was noticed.
    const LogPosition opened{r.open_line, r.open_column};
    // A kind without a case here logs nothing and leaves the error count as it was.
    switch (r.kind) {
    case ReportKind::non_matching_bracket:
        log_report(at, message_text(ReportMessage::non_matching_bracket), r.line, r.column);
        return;
    case ReportKind::bracket_not_closed:
        // The opening position comes first in the arguments because the format prints it first;
        // swapping the pairs would still compile.
        log_report(opened, message_text(ReportMessage::bracket_not_closed), r.open_line, r.open_column, r.line,
                   r.column);
        return;
    case ReportKind::else_without_if:
        // Column 0 marks a position without a column, as this text names only the line.
        log_report({r.line, 0}, message_text(ReportMessage::else_without_if), r.line);
        return;
    case ReportKind::if_not_terminated:
        log_report({r.open_line, 0}, message_text(ReportMessage::if_not_terminated), r.open_line, r.line);
        return;
    case ReportKind::misplaced_keyword:
        // Passing a null pointer to %s is undefined, so a report without a word prints empty
        // quotes.
        log_report(at, message_text(ReportMessage::misplaced_keyword), r.word ? r.word : "", r.line, r.column);
        return;
    case ReportKind::misplaced_bracket:
        log_report(at, message_text(ReportMessage::misplaced_bracket), r.line, r.column);
        return;
    case ReportKind::string_not_terminated:
        log_report(opened, message_text(ReportMessage::string_not_terminated), r.open_line, r.open_column, r.line,
                   r.column);
        return;
    case ReportKind::round_bracket_missing:
        log_report(at, message_text(ReportMessage::round_bracket_missing), r.line, r.column);
        return;
    case ReportKind::endregion_without_region:
        log_report({r.line, 0}, message_text(ReportMessage::endregion_without_region), r.line);
        return;
    case ReportKind::region_not_terminated:
        log_report({r.open_line, 0}, message_text(ReportMessage::region_not_terminated), r.open_line, r.line);
        return;
    }
}

}  // namespace verno::batch
