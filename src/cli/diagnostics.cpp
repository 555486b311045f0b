#include "cli/diagnostics.h"

#include "batch/pipeline.h"
#include "batch/wildcard.h"
#include "cli/diff.h"

namespace verno::cli {

namespace {

struct Position {
    unsigned long line = 1;
    unsigned long column = 1;
};

// Reads the decimal number at `at`; false when there is none.
bool read_number(std::string_view text, std::size_t& at, unsigned long& value)
{
    const std::size_t start = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') value = value * 10 + (text[at++] - '0');
    return at > start;
}

// The first "line L" of a report, with its "column C" when one follows.
Position first_position(std::string_view text)
{
    Position p;
    constexpr std::string_view LINE = "line ", COLUMN = " column ";
    for (std::size_t at = text.find(LINE); at != std::string_view::npos; at = text.find(LINE, at + 1)) {
        std::size_t n = at + LINE.size();
        unsigned long line;
        if (!read_number(text, n, line)) continue;
        p.line = line;
        unsigned long column;
        if (text.substr(n, COLUMN.size()) == COLUMN && (n += COLUMN.size(), read_number(text, n, column)))
            p.column = column;
        break;
    }
    return p;
}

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
            if (piece.empty()) return;
            if (!line.empty()) line.push_back(' ');
            line.append(piece);
        },
        [] {});
    return line;
}

}  // namespace

std::string gcc_diagnostic(std::string_view label, std::string_view text)
{
    const std::string message = one_line(text);
    if (label.empty()) return "verno: error: " + message + "\n";
    const Position p = first_position(message);
    return std::string(label) + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": error: " +
           message + "\n";
}

void DiagnosticSink::append_log(std::string_view text, batch::LogKind kind)
{
    if (keep_log_) inner_.append_log(text, kind);
    if (kind == batch::LogKind::error && out_) {
        const char* file = batch::pipeline_state.current_file;
        const std::string label =
            file ? diff_label(file, directory, batch::path_rules.separator, batch::path_rules.drives) : fixed_label;
        const std::string line = gcc_diagnostic(label, text);
        std::fputs(line.c_str(), out_);
        std::fflush(out_);
    }
}

}  // namespace verno::cli
