#include "batch/message_sinks.h"

#include <cstddef>

namespace verno::batch {

// ---- LogView ---------------------------------------------------------------

void LogView::append(std::string_view text)
{
    const auto add_piece = [this](std::string_view piece) {
        if (!open_) {
            lines_.emplace_back();
            open_ = true;
        }
        lines_.back().append(piece);
    };
    const auto end_line = [this] {
        // A break with no open line still makes a line: the empty one.
        if (!open_) lines_.emplace_back();
        open_ = false;
    };
    for_each_log_piece(text, add_piece, end_line);
}

// ---- CaptureSink -----------------------------------------------------------

void CaptureSink::append_log(std::string_view text, LogKind kind)
{
    entries.push_back({kind, std::string(text)});
    log.append(text);
    view.append(text);
}

void CaptureSink::show_message(std::string_view text) { boxes.emplace_back(text); }

Answer CaptureSink::ask_question(BoxKind kind, std::string_view text)
{
    questions.push_back({kind, std::string(text)});
    if (answers.empty()) return default_answer;
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

int CaptureSink::error_lines() const
{
    int n = 0;
    for (const Entry& e : entries) n += e.kind == LogKind::error;
    return n;
}

void CaptureSink::clear()
{
    entries.clear();
    log.clear();
    view.clear();
    boxes.clear();
    questions.clear();
    answers.clear();
}

// ---- ConsoleSink -----------------------------------------------------------

ConsoleSink::ConsoleSink(std::unique_ptr<Terminal> terminal, std::FILE* log_out, std::FILE* box_out)
    : terminal_(std::move(terminal)), log_out_(log_out), box_out_(box_out)
{
}

void ConsoleSink::append_log(std::string_view text, LogKind)
{
    // The streams are text streams: the C library writes "\n" as the
    // platform's line end (CR LF on Windows).
    for_each_log_piece(
      text, [this](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), log_out_); },
      [this] { std::fputc('\n', log_out_); });
    // Buffered: a log line costs no system call of its own. It is flushed
    // before a box and a question, and at the end of the run.
}

void ConsoleSink::show_message(std::string_view text)
{
    // Flush the log first so that the box text stands after the lines that
    // led to it when both streams go to one terminal.
    std::fflush(log_out_);
    for_each_log_piece(
      text, [this](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), box_out_); },
      [this] { std::fputc('\n', box_out_); });
    std::fputc('\n', box_out_);
    std::fflush(box_out_);
}

std::optional<Answer> console_answer(BoxKind kind, std::string_view reply)
{
    std::size_t i = 0;
    while (i < reply.size() && static_cast<unsigned char>(reply[i]) <= 32) ++i;
    if (i == reply.size()) return std::nullopt;
    switch (reply[i]) {
    case 'y': case 'Y': return Answer::yes;
    case 'n': case 'N': return Answer::no;
    case 'a': case 'A':
        if (kind == BoxKind::question_ynac) return Answer::all;
        return std::nullopt;
    case 'c': case 'C': return Answer::cancel;
    default: return std::nullopt;
    }
}

Answer ConsoleSink::ask_question(BoxKind kind, std::string_view text)
{
    std::fflush(log_out_);
    if (!terminal_ || !terminal_->available()) {
        refused_ = true;
        return Answer::cancel;
    }
    const std::string_view choices =
      kind == BoxKind::question_ynac ? " [y]es, [n]o, [a]ll, [c]ancel: " : " [y]es, [n]o, [c]ancel: ";
    // Ask until a reply names a button; the end of the terminal's input is
    // Cancel, never Yes.
    for (;;) {
        terminal_->write(text);
        terminal_->write(choices);
        std::string reply;
        if (!terminal_->read_line(reply)) {
            terminal_->write("\n");
            return Answer::cancel;
        }
        if (const auto answer = console_answer(kind, reply)) return *answer;
    }
}

}  // namespace verno::batch
