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
// State record: WriterState (output.h; one per formatting run: FormatRun::writer).
// Operations on the run (the sinks themselves, set_output_stream,
// finish_output, start_capture, release_capture, are the run's: run.h):
//   put_char, put_text, put_bytes       characters to both sinks (put_char_slow: its general path)
//   pad_to                              tabs and spaces up to a column
//   put_padded_plain                    pad_to and put_bytes in one, straight into the stream
//   put_line_padded_plain               the same after a newline
//   put_straight_line                   the same for a short line, in fixed-size stores
//   append_code, read_blanks            the pending buffers (read_blank_run: its general path)
//   flush_line                          the pending line to the sinks (flush_pending_line: its general path)
//   column_after_code                   the column flush_line would leave, without writing
// Where only the stream is written and its buffer has room, a line's
// indentation and text, and the newline after it, go straight into the
// buffer; the capture, a full buffer or a failed stream take the general
// path, which gives the same bytes. The most common line (a short code, no
// comment, a small indent from the line's start) is one straight step of
// fixed-size stores. Up to its first newline a text goes to the stream as it
// is, so a tab in it costs only its column count.
// The records (growable texts, streams, the stream sinks StringOutput and
// StdioOutput) are in output.h, below the run.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/byte_scan.h"
#include "engine/output.h"
#include "engine/run.h"

namespace verno::engine {

// ---- Writing ---------------------------------------------------------------------

// put_char in general: a tab, an ordinary character, a capture buffer or a
// stream without room.
bool put_char_slow(FormatRun& run, unsigned char c);

// One character to both sinks. A newline is written in the form of the most
// recent input line end. Result: false once write_failed is set.
// (Inline for the newline that ends each line, into a stream with room.)
inline bool put_char(FormatRun& run, unsigned char c)
{
    WriterState& w = run.writer;
    OutputStream* const s = w.direct_stream;
    if (c == NEWLINE && s && s->end - s->next >= 2) {
        // Both bytes of the form are stored; the second counts only for CR LF.
        const ReaderState& r = run.reader;
        s->next[0] = r.line_end_first;
        s->next[1] = LF;
        s->next += r.line_end_length;  // (2 exactly for CR LF)
        w.output_column = 0;
        return true;
    }
    return put_char_slow(run, c);
}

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

// pad_to(column) and put_bytes(text, n) in one pass straight into the
// stream's buffer, for a text that holds no tab and no line end, read no
// further than its end. False, having written nothing, where the general
// writers must decide: a capture, no stream or a failed one, a buffer
// without room.
bool put_padded_plain(FormatRun& run, std::int32_t column, const unsigned char* text, std::size_t n);

// A newline in the LF form (the line end just read is one), then
// put_padded_plain on the new line; the same refusals, nothing written.
bool put_line_padded_plain(FormatRun& run, std::int32_t column, const unsigned char* text, std::size_t n);

// put_line_padded_plain (with LineEnd) or put_padded_plain at the start of
// an output line for the common comment line: a column below STRAIGHT_PAD,
// 1..STRAIGHT_TEXT bytes of text with STRAIGHT_TEXT bytes readable at
// `text`, no line end in it; `tabs_in_text` says it holds a tab, which is
// written as it is and counted to its stop. Its padding is two fixed-size stores
// (tabs, then spaces over their end) and its text one fixed-size move, each
// overwriting free room past what counts, so that no branch follows the
// line's length or indent; false, nothing written, also where the buffer
// has less than STRAIGHT_ROOM bytes of room.
inline constexpr std::size_t STRAIGHT_PAD = 32;
inline constexpr std::size_t STRAIGHT_TEXT = 128;
inline constexpr std::size_t STRAIGHT_ROOM = 1 + 2 * STRAIGHT_PAD + STRAIGHT_TEXT;

struct StraightPadding {
    unsigned char tabs[STRAIGHT_PAD];
    unsigned char spaces[STRAIGHT_PAD];
};

constexpr StraightPadding make_straight_padding()
{
    StraightPadding p{};
    for (std::size_t i = 0; i < STRAIGHT_PAD; ++i) {
        p.tabs[i] = '\t';
        p.spaces[i] = ' ';
    }
    return p;
}

inline constexpr StraightPadding STRAIGHT_PADDING = make_straight_padding();

#if VERNO_BYTE_SCAN_SSE2
// 64 bytes from `from` to `to`: four loads, then four stores.
[[gnu::always_inline]] inline void move_64_bytes(unsigned char* to, const unsigned char* from)
{
    const __m128i a = byte_scan_detail::load16(from);
    const __m128i b = byte_scan_detail::load16(from + 16);
    const __m128i c = byte_scan_detail::load16(from + 32);
    const __m128i d = byte_scan_detail::load16(from + 48);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 32), c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 48), d);
}
#endif

template <bool LineEnd>
[[gnu::always_inline]] inline bool put_straight_line(FormatRun& run, std::uint32_t column, const unsigned char* text,
                                                     std::size_t n, bool tabs_in_text)
{
    WriterState& w = run.writer;
    OutputStream* const s = w.direct_stream;
    if (!s || static_cast<std::size_t>(s->end - s->next) < STRAIGHT_ROOM) return false;
    // Whole tabs while one fits, as pad_to counts them from column 0.
    const std::uint32_t step = static_cast<std::uint32_t>(run.tabs.step);
    std::uint32_t tabs = 0;
    if (run.tabs.use_tabs && step >= 1) tabs = (step & (step - 1)) == 0 ? column >> std::countr_zero(step) : column / step;
    const std::uint32_t spaces = column - tabs * step;
    unsigned char* const to = s->next + LineEnd;
    if constexpr (LineEnd) to[-1] = LF;
    std::memcpy(to, STRAIGHT_PADDING.tabs, STRAIGHT_PAD);
    std::memcpy(to + tabs, STRAIGHT_PADDING.spaces, STRAIGHT_PAD);
    unsigned char* const at = to + tabs + spaces;
#if VERNO_BYTE_SCAN_SSE2
    // (Named loads and stores in straight code: a copy of this size written
    // as a copy or a loop may become a string move, slow to start.)
    static_assert(STRAIGHT_TEXT == 128);
    move_64_bytes(at, text);
    move_64_bytes(at + 64, text + 64);
#else
    std::memcpy(at, text, STRAIGHT_TEXT);
#endif
    s->next = at + n;
    const std::int32_t from = static_cast<std::int32_t>(column);
    w.output_column = tabs_in_text ? column_after(from, text, text + n, run.tabs.step) : from + static_cast<std::int32_t>(n);
    return true;
}

// ---- Pending buffers -------------------------------------------------------------

// Appends a zero-terminated text to code_text; returns the new length.
std::size_t append_code(FormatRun& run, const char* text);

// read_blanks past its common cases: the current character is a blank, and
// not a lone space before a byte of the block that is no blank.
std::int32_t read_blank_run(FormatRun& run, TextBuffer* target);

// Reads spaces and tabs from the reader into `target` (old content replaced,
// zero-terminated), advancing past each; stops at the first other character
// or at the end of the input. A null target only skips them. Returns how many.
// (Inline: it runs between most tokens, and mostly finds no blank or one space.)
inline std::int32_t read_blanks(FormatRun& run, TextBuffer* target)
{
    ReaderState& r = run.reader;
    if (r.current == ' ' && !r.at_end && span_room(r) && r.next[0] != ' ' && r.next[0] != '\t') {
        // The one space between two tokens, the most common gap.
        if (target) {
            if (target->capacity >= 2) {
                target->text[0] = ' ';
                target->text[1] = 0;
                target->length = 1;
            } else {
                text_clear(*target);
                text_push(*target, ' ');
            }
        }
        advance(r);
        return 1;
    }
    if (target) text_clear(*target);
    if (r.current != ' ' && r.current != '\t') return 0;
    return read_blank_run(run, target);
}

// Writes the pending code and comment of the current line: code at
// line_indent, then the comment placed by IndentComment. code_text and
// comment_text are empty afterwards (also after a failure); blank_text is
// emptied where it was written or used as the comment's gap. Result: false if
// a write failed. (Inline: many calls find nothing pending.)
bool flush_pending_line(FormatRun& run);  // flush_line with something pending
inline bool flush_line(FormatRun& run)
{
    const WriterState& w = run.writer;
    if (text_empty(w.code_text) && text_empty(w.comment_text)) return true;
    return flush_pending_line(run);
}

// The output column flush_line would leave after writing the pending code:
// the code starts at line_indent, or where the output stands when that is
// further, and its tabs go to their stops. -1 when only writing tells: the
// code holds a line end, or a comment is pending (written after the code).
// Writing a line's code in one piece or in several gives the same bytes, so
// a bracket that only wants the column after it need not write the line.
inline std::int32_t column_after_code(const FormatRun& run)
{
    const WriterState& w = run.writer;
    if (!text_empty(w.comment_text)) return -1;
    std::int32_t column = w.output_column;
    if (text_empty(w.code_text)) return column;
    if (column < w.line_indent) column = w.line_indent;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(w.code_text.text);
    const std::size_t n = w.code_text.length;
#if VERNO_BYTE_SCAN_SSE2
    // Code of up to 64 bytes (its block has TEXT_READ_SLACK readable bytes
    // past it) in one test with no loop, whose exit would follow the length
    // of every line; a tab, newline or 0x08/0x0B byte in it counts on below.
    if (n <= 64 && (tab_newline_stops64<false>(p, nullptr) << (64 - n)) == 0)
        return column + static_cast<std::int32_t>(n);
#endif
    const unsigned char* const end = p + n;
    for (;;) {
        const unsigned char* const stop = find_first_of<'\t', NEWLINE>(p, end);
        column += static_cast<std::int32_t>(stop - p);
        if (stop == end) return column;
        if (*stop == NEWLINE) return -1;
        column = next_tab_stop(column, run.tabs.step);
        p = stop + 1;
    }
}

// Column reached from `column` by writing `blanks` (a tab to the next tab stop
// of `tab_step`, any other blank one column).
std::int32_t advance_over_blanks(std::int32_t column, const TextBuffer& blanks, int tab_step);

}  // namespace verno::engine
