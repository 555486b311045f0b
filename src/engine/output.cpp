// Output records: growable texts and stream sinks.
//
// Invariants:
//  1. A text is null with length and capacity 0, or zero-terminated with
//     length < capacity, its block TEXT_READ_SLACK bytes longer (text_reserve).
//  2. Texts and the capture buffer grow geometrically, so that a long line
//     or a large capture costs linear time (text_reserve, grow_capture).
//  3. After a write error nothing more reaches the output stream for this
//     file; the capture buffer goes on receiving everything (stream_byte,
//     stream_bytes, fill_sinks).
//  4. The capture text is always zero-terminated: capture_length <
//     capture_capacity and the bytes after it are zero (grow_capture).
//  5. direct_stream is output_stream when there is no capture buffer and
//     no write failed, else null: every change of the three goes through
//     refresh_direct_stream.
#include "engine/output.h"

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
    t.text = support::mem_resize(t.text, capacity + TEXT_READ_SLACK);
    t.capacity = capacity;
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

// ---- Writing to the sinks --------------------------------------------------------

namespace {

void refresh_direct_stream(WriterState& w)
{
    w.direct_stream = !w.capture_text && !w.write_failed ? w.output_stream : nullptr;
}

}  // namespace

void drain_stream(WriterState& w, OutputStream& s)
{
    if (!s.drain(s)) {
        w.write_failed = true;
        refresh_direct_stream(w);
        s.next = s.start;  // what was in it is lost either way
    }
}

void stream_bytes_slow(WriterState& w, const unsigned char* bytes, std::size_t n)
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

void fill_sinks_slow(WriterState& w, unsigned char b, std::size_t n, unsigned char shown, std::size_t n_shown)
{
    OutputStream* s = w.output_stream;
    std::size_t left = n;
    while (left > 0 && s && !w.write_failed) {
        if (s->next == s->end) {
            drain_stream(w, *s);
            continue;
        }
        const std::size_t room = static_cast<std::size_t>(s->end - s->next);
        const std::size_t k = left < room ? left : room;
        std::memset(s->next, b, k);
        s->next += k;
        left -= k;
    }
    if (!w.capture_text || n_shown == 0) return;
    if (w.capture_length + n_shown >= w.capture_capacity) grow_capture(w, n_shown);
    std::memset(w.capture_text + w.capture_length, shown, n_shown);
    w.capture_length += n_shown;
}

void write_raw(WriterState& w, const unsigned char* bytes, std::size_t n)
{
    stream_bytes(w, bytes, n);
    capture_bytes(w, bytes, n);
}

void set_output_stream(WriterState& w, OutputStream* stream)
{
    w.output_stream = stream;
    refresh_direct_stream(w);
}

void clear_write_failure(WriterState& w)
{
    w.write_failed = false;
    refresh_direct_stream(w);
}

bool finish_output(WriterState& w)
{
    OutputStream* s = w.output_stream;
    if (s && !w.write_failed && s->next != s->start) drain_stream(w, *s);
    return !w.write_failed;
}

void start_capture(WriterState& w)
{
    w.capture_text = support::mem_release(w.capture_text);
    w.capture_text = static_cast<char*>(support::mem_alloc(CAPTURE_FIRST_CAPACITY));
    w.capture_length = 0;
    w.capture_capacity = CAPTURE_FIRST_CAPACITY;
    refresh_direct_stream(w);
}

void release_capture(WriterState& w)
{
    w.capture_text = support::mem_release(w.capture_text);
    w.capture_length = 0;
    w.capture_capacity = 0;
    refresh_direct_stream(w);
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
