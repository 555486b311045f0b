/*
 * Turns error texts of the log into single compiler-style lines on a separate stream, while the
 * wrapped sink still receives the log if asked to. Both append methods forward first and then meet
 * in write_diagnostic, which chooses the label; gcc_diagnostic flattens the text and adds the
 * position.
 */
#include "cli/diagnostics.h"

#include "batch/pipeline.h"
#include "batch/wildcard.h"
#include "cli/diff.h"

namespace verno::cli {

namespace {

// The log text without its layout: pieces without their indenting tabs,
// joined by one blank.
std::string one_line(std::string_view text)
{
    std::string line;
    batch::for_each_log_piece(
        text,
        [&](std::string_view piece) {
            while (!piece.empty() && (piece.front() == '\t' || piece.front() == ' ')) piece.remove_prefix(1);
            while (!piece.empty() && (piece.back() == '\t' || piece.back() == ' ' || piece.back() == '\r'))
                piece.remove_suffix(1);
            // Pieces left empty by trimming add no blank: a tab and "first", an empty piece, then
            // "second" become "first second".
            if (piece.empty()) return;
            if (!line.empty()) line.push_back(' ');
            line.append(piece);
        },
        [] {});
    return line;
}

}  // namespace

std::string gcc_diagnostic(std::string_view label, std::string_view text, std::int32_t line, std::int32_t column)
{
    const std::string message = one_line(text);
    if (label.empty()) return "verno: error: " + message + "\n";
    const std::string place = std::to_string(line > 0 ? line : 1) + ":" + std::to_string(column > 0 ? column : 1);
    return std::string(label) + ":" + place + ": error: " + message + "\n";
}

void DiagnosticSink::append_log(std::string_view text, batch::LogKind kind)
{
    if (keep_log_) inner_.append_log(text, kind);
    if (kind == batch::LogKind::error) write_diagnostic(text, batch::LogPosition{});
}

void DiagnosticSink::append_report(std::string_view text, const batch::LogPosition& where)
{
    if (keep_log_) inner_.append_report(text, where);
    write_diagnostic(text, where);
}

void DiagnosticSink::write_diagnostic(std::string_view text, const batch::LogPosition& where)
{
    if (!out_) return;
    const char* file = batch::pipeline_state.current_file;
    std::string label;
    // The position's own file takes precedence over the one being formatted; `fixed_label` serves
    // only when neither is known.
    if (!where.file.empty())
        label = diff_label(where.file, directory, batch::path_rules.separator, batch::path_rules.drives);
    else
        label = file ? diff_label(file, directory, batch::path_rules.separator, batch::path_rules.drives) : fixed_label;
    const std::string line = gcc_diagnostic(label, text, where.line, where.column);
    std::fputs(line.c_str(), out_);
    std::fflush(out_);
}

}  // namespace verno::cli
