#pragma once
// Message sinks of the library: a capturing sink for tests and the console
// sink that the console front end installs.
//
//   LogView       the log as drawn: lines built by the log rule
//   CaptureSink   records every log text, box and question; scripted answers
//   ConsoleSink   log to standard output, questions on the terminal, boxes to
//                 standard error
//   Terminal      the console's question channel (replaceable in tests)
#include "batch/messages.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace verno::batch {

// The log as a log pane draws it: every "\n" closes the current line, the
// last line stays open for the next text. Starts empty (no line at all).
class LogView {
public:
    void append(std::string_view text);
    void clear() { lines_.clear(); open_ = false; }
    // Every line, the open last one included; a log ending in "\n" has no
    // open line. So "a\nb" gives {"a", "b"} and "a\n\n" gives {"a", ""}.
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
    bool open_ = false;  // the last line of lines_ takes the next piece
};

// A sink that keeps everything, for tests. Install it with ScopedMessageSink.
class CaptureSink : public MessageSink {
public:
    struct Entry {
        LogKind kind;      // log_text or log_error
        std::string text;  // the formatted text as sent
    };
    struct Question {
        BoxKind kind;      // question_ync or question_ynac
        std::string text;
    };

    std::vector<Entry> entries;        // every log text in call order
    std::string log;                   // all log texts joined
    LogView view;                      // the log as drawn
    std::vector<std::string> boxes;    // message_box texts
    std::vector<Question> questions;   // question_box calls
    std::deque<Answer> answers;             // scripted answers, taken in order
    Answer default_answer = Answer::cancel;  // when no scripted answer is left

    void append_log(std::string_view text, LogKind kind) override;
    void show_message(std::string_view text) override;
    Answer ask_question(BoxKind kind, std::string_view text) override;

    const std::vector<std::string>& lines() const { return view.lines(); }
    int error_lines() const;  // entries sent by log_error
    void clear();
};

// The console's question channel: the controlling terminal, independent of
// redirected standard input and output.
class Terminal {
public:
    virtual ~Terminal() = default;
    virtual bool available() = 0;                       // a terminal can be asked
    virtual void write(std::string_view text) = 0;      // prompt text
    virtual bool read_line(std::string& line) = 0;      // false at end of input
};

// The process's controlling terminal (/dev/tty, or the Windows console).
std::unique_ptr<Terminal> open_terminal();

// Console output: the log on `log_out` (standard output) with "\n" as the
// platform's line end, boxes on `box_out` (standard error), questions on the
// terminal answered with y/n/a/c. Without a terminal a question cannot be put:
// it answers Cancel and question_refused() becomes true, so that the front end
// can say that -ack:0 runs without questions.
class ConsoleSink : public MessageSink {
public:
    explicit ConsoleSink(std::unique_ptr<Terminal> terminal = open_terminal(),
               std::FILE* log_out = stdout, std::FILE* box_out = stderr);

    void append_log(std::string_view text, LogKind kind) override;
    void show_message(std::string_view text) override;
    Answer ask_question(BoxKind kind, std::string_view text) override;

    bool question_refused() const { return refused_; }

private:
    std::unique_ptr<Terminal> terminal_;
    std::FILE* log_out_;
    std::FILE* box_out_;
    bool refused_ = false;  // a question was answered Cancel for lack of a terminal
};

// The answer a console reply stands for in a box of `kind`: the first
// non-blank letter y, n, a (only with All), c, case-insensitive; nothing otherwise.
std::optional<Answer> console_answer(BoxKind kind, std::string_view reply);

}  // namespace verno::batch
