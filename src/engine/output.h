#pragma once
// Output records: the growable texts, the buffered output stream, the line
// writer's state and the stream sinks.
//
// These are the records the line writer (writer.h) works on; they sit below
// the formatting run, which holds a WriterState, so that the run's header
// needs nothing of the operations on the run.
//
// State records: TextBuffer, OutputStream, WriterState (one per formatting
// run: FormatRun::writer), StringOutput, StdioOutput.
// Operations:
//   text_clear, text_push, text_append, text_append_short,
//   text_reserve, text_release                                       growable texts
//   stream_byte, stream_bytes, capture_bytes, emit_byte, write_raw,
//   fill_sinks, set_output_stream, finish_output, start_capture,
//   release_capture, clear_write_failure                             bytes to the sinks
//   open_string_output, string_output_text, open_stdio_output       stream sinks

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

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

// Bytes of a text's block past its capacity: a reader may load
// TEXT_READ_SLACK bytes from anywhere below the capacity in one piece.
inline constexpr std::size_t TEXT_READ_SLACK = 64;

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
    // (Both read before the stores: a byte stored through the text could be
    // any object's to the compiler, which would read them again after it.)
    char* const text = t.text;
    const std::size_t n = t.length;
    text[n] = c;
    text[n + 1] = 0;
    t.length = n + 1;
}

// n bytes from `from` to `to` (not overlapping). The pieces of a line are
// mostly a few bytes long: fixed-size moves that overlap cost less than a
// call to memcpy.
inline void copy_bytes(char* to, const char* from, std::size_t n)
{
    if (n >= 8) {
        if (n > 16) {
            std::memcpy(to, from, n);
            return;
        }
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

inline void text_append(TextBuffer& t, const char* bytes, std::size_t n)
{
    if (t.length + n >= t.capacity) text_reserve(t, n);  // (a null text has capacity 0)
    copy_bytes(t.text + t.length, bytes, n);
    t.length += n;
    t.text[t.length] = 0;
}

// text_append for n <= 32 bytes from a source with 32 readable bytes (a
// word buffer, a text with TEXT_READ_SLACK): one fixed 32-byte move, so that
// the size of the piece decides no branch. The move may run up to 31 bytes
// past the capacity, into the block's TEXT_READ_SLACK.
static_assert(TEXT_READ_SLACK >= 32);
inline void text_append_short(TextBuffer& t, const char* bytes, std::size_t n)
{
    if (n <= 32 && t.length + n < t.capacity) {
        std::memcpy(t.text + t.length, bytes, 32);
        t.length += n;
        t.text[t.length] = 0;
    } else {
        text_append(t, bytes, n);
    }
}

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
    bool write_failed = false;            // the output stream reported a write error; cleared by clear_write_failure
    OutputStream* output_stream = nullptr;  // the stream sink, or null when only the capture is wanted
    // output_stream while it is the only sink and has not failed, else null:
    // the straight steps test only this (kept by refresh_direct_stream).
    OutputStream* direct_stream = nullptr;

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
    std::int32_t trailing_input_column = 0;  // KeepTrailingGaps: input column of the comment that set trailing_column
    std::int32_t comment_start_column = -1;  // column where the last comment level's first piece was written
};

// ---- Writing to the sinks --------------------------------------------------------
// The byte level under the line writer: bytes to the output stream and the
// capture buffer exactly as given, no columns, no line-end forms.

// The stream's buffer is full: hand it on. A failure sets write_failed and
// ends the stream's file.
void drain_stream(WriterState& w, OutputStream& s);

// Room for n more bytes and the terminator in the capture buffer.
void grow_capture(WriterState& w, std::size_t n);

inline void stream_byte(WriterState& w, unsigned char b)
{
    OutputStream* s = w.output_stream;
    if (!s || w.write_failed) return;
    if (s->next == s->end) {
        drain_stream(w, *s);
        if (w.write_failed) return;
    }
    *s->next++ = b;
}

// stream_bytes when the stream's buffer has no room for them, or there is
// no stream to write to.
void stream_bytes_slow(WriterState& w, const unsigned char* bytes, std::size_t n);

inline void stream_bytes(WriterState& w, const unsigned char* bytes, std::size_t n)
{
    OutputStream* s = w.output_stream;
    if (s && !w.write_failed && static_cast<std::size_t>(s->end - s->next) >= n) {
        // The pieces of a line are short: no call for them.
        copy_bytes(reinterpret_cast<char*>(s->next), reinterpret_cast<const char*>(bytes), n);
        s->next += n;
        return;
    }
    stream_bytes_slow(w, bytes, n);
}

inline void capture_bytes(WriterState& w, const unsigned char* bytes, std::size_t n)
{
    if (!w.capture_text) return;
    if (w.capture_length + n >= w.capture_capacity) grow_capture(w, n);
    std::memcpy(w.capture_text + w.capture_length, bytes, n);
    w.capture_length += n;
}

// One byte to both sinks.
inline void emit_byte(WriterState& w, unsigned char b)
{
    stream_byte(w, b);
    capture_bytes(w, &b, 1);
}

// Bytes to both sinks as given.
void write_raw(WriterState& w, const unsigned char* bytes, std::size_t n);

// fill_sinks in general: a long fill, a full buffer, a capture buffer.
void fill_sinks_slow(WriterState& w, unsigned char b, std::size_t n, unsigned char shown, std::size_t n_shown);

// n copies of one byte to the stream, and n_shown of `shown` to the capture.
inline void fill_sinks(WriterState& w, unsigned char b, std::size_t n, unsigned char shown, std::size_t n_shown)
{
    OutputStream* s = w.direct_stream;
    // An indentation (a few tabs or spaces) into a buffer with room to spare
    // goes in eight-byte stores; the bytes stored past the fill are free
    // room of the buffer, overwritten by what comes next.
    constexpr std::size_t SHORT_FILL = 64;
    if (s && n <= SHORT_FILL &&
        static_cast<std::size_t>(s->end - s->next) >= SHORT_FILL + 8) {
        const std::uint64_t word = 0x0101010101010101u * b;
        for (std::size_t i = 0; i < n; i += 8) std::memcpy(s->next + i, &word, 8);
        s->next += n;
        return;
    }
    fill_sinks_slow(w, b, n, shown, n_shown);
}

// The stream sink for the next file (null: none). Does not touch write_failed.
void set_output_stream(WriterState& w, OutputStream* stream);

// A new file's output: write_failed cleared.
void clear_write_failure(WriterState& w);

// Drains what the stream's buffer still holds; a failure sets write_failed.
bool finish_output(WriterState& w);

// Empties the capture buffer and gives it CAPTURE_FIRST_CAPACITY zeroed bytes.
void start_capture(WriterState& w);

// Gives the capture buffer back; nothing is captured afterwards.
void release_capture(WriterState& w);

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
