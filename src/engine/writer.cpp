// Line writer.
//
// Invariants:
//  1. All whitespace of the output is written here: indentation and comment
//     padding only through pad_to, which alone turns columns into tabs and
//     spaces (pad_to).
//  2. output_column is the column after the last character written on the
//     current output line, tabs expanded by TabStep (put_char, put_bytes).
//  3. After a write error nothing more reaches the output stream for this
//     file; the capture buffer goes on receiving everything (emit).
//  4. The capture text is always zero-terminated: capture_length <
//     capture_capacity and the bytes after it are zero (grow_capture).
//  5. Buffers grow geometrically, so that a long line or a large capture
//     costs linear time (text_reserve, grow_capture).
#include "engine/writer.h"

#include <cassert>
#include <cstring>

#include "engine/levels.h"
#include "engine/run.h"
#include "support/memory.h"

namespace verno::engine {

// ---- Growable texts ----------------------------------------------------------

namespace {

constexpr std::size_t round_up_16(std::size_t n) { return (n + 15) & ~std::size_t{15}; }

}  // namespace

void text_reserve(TextBuffer& t, std::size_t extra)
{
    const std::size_t needed = t.length + extra + 1;  // the terminator too
    if (t.text && needed <= t.capacity) return;
    std::size_t capacity = t.capacity ? t.capacity : TEXT_FIRST_CAPACITY;
    while (capacity < needed) {
        if (capacity > static_cast<std::size_t>(-1) / 2) support::memory_error(support::MEM_ERR_RESIZE);
        capacity *= 2;
    }
    capacity = round_up_16(capacity);
    t.text = support::mem_resize(t.text, capacity);
    t.capacity = capacity;
    t.text[t.length] = 0;
}

void text_append(TextBuffer& t, const char* bytes, std::size_t n)
{
    if (t.length + n >= t.capacity || !t.text) text_reserve(t, n);
    std::memcpy(t.text + t.length, bytes, n);
    t.length += n;
    t.text[t.length] = 0;
}

void text_append(TextBuffer& t, const char* text)
{
    text_append(t, text, std::strlen(text));
}

void text_release(TextBuffer& t)
{
    t.text = support::mem_release(t.text);
    t.length = 0;
    t.capacity = 0;
}

// ---- Sinks -----------------------------------------------------------------------

namespace {

// The stream's buffer is full: hand it on. A failure ends the stream's file.
void drain_stream(WriterState& w, OutputStream& s)
{
    if (!s.drain(s)) {
        w.write_failed = true;
        s.next = s.start;  // what was in it is lost either way
    }
}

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

void stream_bytes(WriterState& w, const unsigned char* bytes, std::size_t n)
{
    OutputStream* s = w.output_stream;
    while (n > 0 && s && !w.write_failed) {
        if (s->next == s->end) {
            drain_stream(w, *s);
            continue;
        }
        const std::size_t room = static_cast<std::size_t>(s->end - s->next);
        const std::size_t k = n < room ? n : room;
        std::memcpy(s->next, bytes, k);
        s->next += k;
        bytes += k;
        n -= k;
    }
}

// Room for n more bytes and the terminator in the capture buffer.
void grow_capture(WriterState& w, std::size_t n)
{
    std::size_t capacity = w.capture_capacity ? w.capture_capacity : CAPTURE_FIRST_CAPACITY;
    while (w.capture_length + n >= capacity) {
        if (capacity > static_cast<std::size_t>(-1) / 2) support::memory_error(support::MEM_ERR_RESIZE);
        capacity *= 2;
    }
    // mem_resize zero-fills the new bytes, which keeps the text terminated.
    w.capture_text = support::mem_resize(w.capture_text, capacity);
    w.capture_capacity = capacity;
}

inline void capture_bytes(WriterState& w, const unsigned char* bytes, std::size_t n)
{
    if (!w.capture_text) return;
    if (w.capture_length + n >= w.capture_capacity) grow_capture(w, n);
    std::memcpy(w.capture_text + w.capture_length, bytes, n);
    w.capture_length += n;
}

inline void emit(WriterState& w, unsigned char b)
{
    stream_byte(w, b);
    capture_bytes(w, &b, 1);
}

void put_tab(FormatRun& run)
{
    WriterState& w = run.writer;
    const std::int32_t stop = next_tab_stop(w.output_column, run.tabs.step);
    stream_byte(w, '\t');
    if (w.capture_text) {
        // The capture shows the tab as the spaces it stands for.
        for (std::int32_t c = w.output_column; c < stop; ++c) {
            const unsigned char space = ' ';
            capture_bytes(w, &space, 1);
        }
    }
    w.output_column = stop;
}

void put_newline(FormatRun& run)
{
    const ReaderState& r = run.reader;
    WriterState& w = run.writer;
    if (r.line_end_first == CR) {
        emit(w, CR);
        if (r.line_end_second == LF) emit(w, LF);
    } else {
        emit(w, LF);
    }
    w.output_column = 0;
}

}  // namespace

void set_output_stream(FormatRun& run, OutputStream* stream)
{
    run.writer.output_stream = stream;
}

bool finish_output(FormatRun& run)
{
    WriterState& w = run.writer;
    OutputStream* s = w.output_stream;
    if (s && !w.write_failed && s->next != s->start) drain_stream(w, *s);
    return !w.write_failed;
}

void start_capture(FormatRun& run)
{
    WriterState& w = run.writer;
    w.capture_text = support::mem_release(w.capture_text);
    w.capture_text = static_cast<char*>(support::mem_alloc(CAPTURE_FIRST_CAPACITY));
    w.capture_length = 0;
    w.capture_capacity = CAPTURE_FIRST_CAPACITY;
}

void release_capture(FormatRun& run)
{
    WriterState& w = run.writer;
    w.capture_text = support::mem_release(w.capture_text);
    w.capture_length = 0;
    w.capture_capacity = 0;
}

// ---- Writing ---------------------------------------------------------------------

bool put_char(FormatRun& run, unsigned char c)
{
    WriterState& w = run.writer;
    if (c == NEWLINE) {
        put_newline(run);
    } else if (c == '\t') {
        put_tab(run);
    } else {
        emit(w, c);
        ++w.output_column;
    }
    return !w.write_failed;
}

bool put_bytes(FormatRun& run, const char* bytes, std::size_t n)
{
    WriterState& w = run.writer;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* const end = p + n;
    while (p != end) {
        // A run of ordinary characters goes in one piece.
        const unsigned char* plain = p;
        while (p != end && *p != '\t' && *p != NEWLINE) ++p;
        if (p != plain) {
            const std::size_t k = static_cast<std::size_t>(p - plain);
            stream_bytes(w, plain, k);
            capture_bytes(w, plain, k);
            w.output_column += static_cast<std::int32_t>(k);
        }
        if (p != end) put_char(run, *p++);
    }
    return !w.write_failed;
}

bool put_text(FormatRun& run, const char* text)
{
    return put_bytes(run, text, std::strlen(text));
}

void put_raw(FormatRun& run, const unsigned char* bytes, std::size_t n)
{
    stream_bytes(run.writer, bytes, n);
    capture_bytes(run.writer, bytes, n);
}

bool pad_to(FormatRun& run, std::int32_t column)
{
    WriterState& w = run.writer;
    const int step = run.tabs.step;
    // Whole tabs that do not overshoot, then the rest in spaces.
    if (run.tabs.use_tabs && step >= 1) {
        while (w.output_column < column && next_tab_stop(w.output_column, step) <= column) put_char(run, '\t');
    }
    while (w.output_column < column) put_char(run, ' ');
    return !w.write_failed;
}

// ---- Pending buffers -------------------------------------------------------------

std::size_t append_code(FormatRun& run, const char* text)
{
    text_append(run.writer.code_text, text);
    return run.writer.code_text.length;
}

std::int32_t read_blanks(FormatRun& run, TextBuffer* target)
{
    ReaderState& r = run.reader;
    if (target) text_clear(*target);
    std::int32_t count = 0;
    while (!r.at_end && (r.current == ' ' || r.current == '\t')) {
        if (target) text_push(*target, static_cast<char>(r.current));
        ++count;
        advance(r);
    }
    return count;
}

std::int32_t advance_over_blanks(std::int32_t column, const TextBuffer& blanks, int tab_step)
{
    for (std::size_t i = 0; i < blanks.length; ++i)
        column = blanks.text[i] == '\t' ? next_tab_stop(column, tab_step) : column + 1;
    return column;
}

namespace {

// The indent field of the current level when it is a comment level, else null.
std::int32_t* comment_level_indent(FormatRun& run)
{
    if (!run.levels.levels) return nullptr;
    Level& top = top_level(run.levels);
    return is_comment_level(top.flags) ? &top.indent : nullptr;
}

// The column of a comment placed by IndentComment's indent bit.
void place_indented_comment(FormatRun& run, std::uint8_t indent_comment)
{
    WriterState& w = run.writer;
    if (indent_comment & COMMENT_ALIGN_TRAILING) {
        if (w.trailing_column >= 0) {
            w.comment_column = w.trailing_column;
        } else if (w.line_indent == -1) {
            w.comment_column = w.trailing_column = run.current_indent;
        } else {
            w.comment_column = advance_over_blanks(w.output_column, w.blank_text, run.tabs.step);
            text_clear(w.blank_text);
            w.trailing_column = w.comment_column;
        }
    } else {
        if (w.output_column == 0) {
            w.comment_column = run.current_indent;
        } else if (w.trailing_column == -1) {
            put_bytes(run, text_c_str(w.blank_text), w.blank_text.length);
            text_clear(w.blank_text);
            w.comment_column = w.trailing_column = w.output_column;
        }
    }
    // A comment that was apart from the code in the input never touches it.
    if (w.output_column != 0 && !text_empty(w.blank_text) && w.comment_column <= w.output_column)
        w.comment_column = w.output_column + 1;
}

}  // namespace

bool flush_line(FormatRun& run)
{
    WriterState& w = run.writer;
    const std::uint8_t indent_comment = run.profile->IndentComment;

    // The code at its column.
    if (!text_empty(w.code_text)) {
        pad_to(run, w.line_indent);
        put_bytes(run, w.code_text.text, w.code_text.length);
        text_clear(w.code_text);
        if (w.write_failed) {
            text_clear(w.comment_text);
            return false;
        }
    }
    if (text_empty(w.comment_text)) return true;

    if (indent_comment & COMMENT_KEEP_GAP) {
        // The gap exactly as it stood in the input.
        put_bytes(run, text_c_str(w.blank_text), w.blank_text.length);
        text_clear(w.blank_text);
    } else {
        if (indent_comment & COMMENT_KEEP_COLUMN) {
            w.comment_column = w.comment_input_column;
        } else if (w.comment_column < 0 && (indent_comment & COMMENT_INDENT)) {
            // Not fixed by the formatter, and comments are indented.
            place_indented_comment(run, indent_comment);
        }
        // A comment level learns its column from its first piece.
        std::int32_t* level_indent = comment_level_indent(run);
        const bool first_piece = level_indent && *level_indent == -1;
        if (first_piece) *level_indent = w.comment_column;
        if (!pad_to(run, w.comment_column)) {
            text_clear(w.comment_text);
            return false;
        }
        // (Where it really starts: after the code or a comment it would overlap.)
        if (first_piece) w.comment_start_column = w.output_column;
    }
    const bool ok = put_bytes(run, w.comment_text.text, w.comment_text.length);
    text_clear(w.comment_text);
    return ok;
}

// ---- Stream sinks ----------------------------------------------------------------

namespace {

bool drain_to_string(OutputStream& self)
{
    StringOutput& out = reinterpret_cast<StringOutput&>(self);
    out.text.append(reinterpret_cast<const char*>(self.start), static_cast<std::size_t>(self.next - self.start));
    self.next = self.start;
    return true;
}

bool drain_to_stdio(OutputStream& self)
{
    StdioOutput& out = reinterpret_cast<StdioOutput&>(self);
    const std::size_t n = static_cast<std::size_t>(self.next - self.start);
    self.next = self.start;
    if (n && std::fwrite(self.start, 1, n, out.file) != n) return false;
    // Errors of the stream's own buffer show only when it is flushed.
    return std::fflush(out.file) == 0 && !std::ferror(out.file);
}

}  // namespace

void open_string_output(StringOutput& out)
{
    out.stream.start = out.stream.next = out.buffer;
    out.stream.end = out.buffer + sizeof out.buffer;
    out.stream.drain = drain_to_string;
    out.text.clear();
}

const std::string& string_output_text(StringOutput& out)
{
    drain_to_string(out.stream);
    return out.text;
}

void open_stdio_output(StdioOutput& out, std::FILE* file)
{
    out.stream.start = out.stream.next = out.buffer;
    out.stream.end = out.buffer + sizeof out.buffer;
    out.stream.drain = drain_to_stdio;
    out.file = file;
}

}  // namespace verno::engine
