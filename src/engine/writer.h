#pragma once
// Line writer: the output side both formatters share; it owns all whitespace.
//
// A formatter collects the current line in three pending buffers (code_text,
// blank_text: the last run of blanks as read, comment_text), decides where the
// line's code and its comment start (line_indent, comment_column), and calls
// flush_line, which writes the indentation (tabs and spaces by UseTabs and
// TabStep, through pad_to only), the code, the gap before the comment and the
// comment. Each newline is written in the form of the most recent input line
// end (CR LF, LF or CR).
//
// Output goes to up to two sinks at once: the output stream (a buffered
// OutputStream; the pipeline's temporary file, a memory sink in tests) and
// the capture buffer (the preview's text in memory, tabs expanded to spaces).
// A write error on the stream sets write_failed; from then on the stream gets
// nothing more for this file, put_char and all built on it return false, and
// the capture buffer is unaffected.
//
// flush_line reads two things of the formatter state of its run: the column
// computed for the current line (current_indent) and, when the current level
// is a comment level, that level's indent. The tabs and the comment placement
// come from the run's configuration, the line-end form from its reader.
//
// State record: WriterState (one per formatting run: FormatRun::writer).
// Operations:
//   set_output_stream / finish_output   the stream sink; drain its buffer, final write_failed
//   start_capture / release_capture     the capture buffer (preview)
//   put_char, put_text, put_bytes       characters to both sinks
//   pad_to                              tabs and spaces up to a column
//   append_code, read_blanks            the pending buffers
//   flush_line                          the pending line to the sinks
// Growable texts: TextBuffer with text_clear, text_push, text_append.
// Stream sinks: StringOutput (memory), StdioOutput (an open std::FILE*).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/profile.h"

namespace verno::engine {

// ---- Growable texts ----------------------------------------------------------

// A zero-terminated text in a memory block that grows as needed and is kept
// from file to file. Invariant: text is null (nothing allocated, length 0) or
// text[length] == 0 and length < capacity.
struct TextBuffer {
    char* text;             // memory block, or null until first needed
    std::size_t length;     // bytes before the terminating zero
    std::size_t capacity;   // bytes of the block's area
};

// Makes room for `extra` more bytes plus the terminator (slow path of the
// appends); text_reserve(t, 0) allocates the first 16 bytes of an unused text.
void text_reserve(TextBuffer& t, std::size_t extra);

inline void text_clear(TextBuffer& t)
{
    t.length = 0;
    if (t.text) t.text[0] = 0;
}

inline bool text_empty(const TextBuffer& t) { return t.length == 0; }

inline void text_push(TextBuffer& t, char c)
{
    if (t.length + 1 >= t.capacity) text_reserve(t, 1);
    t.text[t.length++] = c;
    t.text[t.length] = 0;
}

void text_append(TextBuffer& t, const char* bytes, std::size_t n);
void text_append(TextBuffer& t, const char* text);              // zero-terminated
inline void text_append(TextBuffer& t, const TextBuffer& from) { if (from.length) text_append(t, from.text, from.length); }

// Content as a zero-terminated text; "" while nothing is allocated.
inline const char* text_c_str(const TextBuffer& t) { return t.text ? t.text : ""; }

// Gives the block back; the text is null and empty afterwards.
void text_release(TextBuffer& t);

// ---- Output streams ------------------------------------------------------------

// A buffered byte sink: the writer stores at next while next != end, and calls
// drain when the buffer is full and at finish_output. drain takes the bytes
// [start, next) away and sets next back to start (end may move); it returns
// false when writing failed, and is not called again for this file after that.
struct OutputStream {
    unsigned char* start;   // first byte of the buffer
    unsigned char* next;    // next free byte
    unsigned char* end;     // end of the buffer
    bool (*drain)(OutputStream& self);
};

// ---- Writer state --------------------------------------------------------------

inline constexpr std::size_t TEXT_FIRST_CAPACITY = 16;    // pending texts start with 16 bytes
inline constexpr std::size_t CAPTURE_FIRST_CAPACITY = 256; // the capture buffer at its start

struct WriterState {
    std::int32_t output_column = 0;       // column of the next character on the current output line, tabs expanded by TabStep
    bool write_failed = false;            // the output stream reported a write error; cleared by reset_reader
    OutputStream* output_stream = nullptr;  // the stream sink, or null when only the capture is wanted

    char* capture_text = nullptr;         // capture buffer (memory block), zero-terminated; null when not capturing
    std::size_t capture_length = 0;       // bytes captured
    std::size_t capture_capacity = 0;     // bytes of the capture block; capture_length < capture_capacity

    TextBuffer code_text{};               // code of the current line not yet written
    TextBuffer blank_text{};              // the most recent run of blanks, exactly as read
    TextBuffer comment_text{};            // comment text of the current line not yet written

    std::int32_t line_indent = -1;           // column of the current line's code; -1 while no code is placed
    std::int32_t comment_column = -1;        // column of the pending comment; -1 while not fixed
    std::int32_t comment_input_column = 0;   // input column at which the pending comment started
    std::int32_t trailing_column = -1;       // shared column of consecutive trailing comments; -1 when none
    std::int32_t comment_start_column = -1;  // column where the last comment level's first piece was written
};

struct FormatRun;

// ---- Sinks -----------------------------------------------------------------------

// The stream sink for the next file (null: none). Does not touch write_failed.
void set_output_stream(FormatRun& run, OutputStream* stream);

// Drains what the stream's buffer still holds; a failure sets write_failed.
// The formatter's entry calls it after its last line, so that write_failed is
// final when the entry returns; calling it again does nothing more.
bool finish_output(FormatRun& run);

// Empties the capture buffer and gives it CAPTURE_FIRST_CAPACITY zeroed bytes.
void start_capture(FormatRun& run);

// Gives the capture buffer back; nothing is captured afterwards.
void release_capture(FormatRun& run);

// ---- Writing ---------------------------------------------------------------------

// One character to both sinks. A newline is written in the form of the most
// recent input line end. Result: false once write_failed is set.
bool put_char(FormatRun& run, unsigned char c);

// put_char for each character of a zero-terminated text; false at the first failure.
bool put_text(FormatRun& run, const char* text);

// put_char for n bytes; false at the first failure.
bool put_bytes(FormatRun& run, const char* bytes, std::size_t n);

// Bytes to both sinks exactly as given: no line-end translation, no tab
// expansion, output_column unchanged (the byte-order mark).
void put_raw(FormatRun& run, const unsigned char* bytes, std::size_t n);

// Tabs (with UseTabs, TabStep >= 1, where a whole tab does not overshoot) and
// spaces until output_column reaches `column`; nothing when it is already
// there or beyond. Result as put_char.
bool pad_to(FormatRun& run, std::int32_t column);

// ---- Pending buffers -------------------------------------------------------------

// Appends a zero-terminated text to code_text; returns the new length.
std::size_t append_code(FormatRun& run, const char* text);

// Reads spaces and tabs from the reader into `target` (old content replaced,
// zero-terminated), advancing past each; stops at the first other character
// or at the end of the input. A null target only skips them. Returns how many.
std::int32_t read_blanks(FormatRun& run, TextBuffer* target);

// Writes the pending code and comment of the current line: code at
// line_indent, then the comment placed by IndentComment. code_text and
// comment_text are empty afterwards (also after a failure); blank_text is
// emptied where it was written or used as the comment's gap. Result: false if
// a write failed.
bool flush_line(FormatRun& run);

// Column reached from `column` by writing `blanks` (a tab to the next tab stop
// of `tab_step`, any other blank one column).
std::int32_t advance_over_blanks(std::int32_t column, const TextBuffer& blanks, int tab_step);

// ---- Stream sinks ----------------------------------------------------------------

// Collects the output in a std::string (tests, benchmarks, the console filter).
struct StringOutput {
    OutputStream stream;           // first member: the writer's view of it
    std::string text;              // everything drained so far
    unsigned char buffer[4096];
};

void open_string_output(StringOutput& out);

// Drains the buffer and returns everything written so far.
const std::string& string_output_text(StringOutput& out);

// Writes to an open std::FILE* (binary mode) with fwrite in blocks.
struct StdioOutput {
    OutputStream stream;           // first member: the writer's view of it
    std::FILE* file;               // not owned; the caller closes it
    unsigned char buffer[65536];
};

void open_stdio_output(StdioOutput& out, std::FILE* file);

}  // namespace verno::engine
