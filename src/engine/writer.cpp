// Line writer.
//
// Invariants:
//  1. All whitespace of the output is written here: indentation and comment
//     padding only by pad_to's rule, whole tabs while one fits and then
//     spaces (count_padding; for the common line, LINE_PADDING, built by the
//     same rule).
//  2. output_column is the column after the last character written on the
//     current output line, tabs expanded by TabStep (put_char, put_bytes).
//  (The sinks' own invariants, after a write error and for the capture
//  buffer, are kept in output.cpp.)
#include "engine/writer.h"

#include <bit>
#include <cassert>
#include <cstring>

#include "engine/byte_scan.h"
#include "engine/levels.h"
#include "engine/run.h"

namespace verno::engine {

// ---- Sinks -----------------------------------------------------------------------

namespace {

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

// The tabs and spaces that pad_to writes from column `at` to `column`.
[[gnu::always_inline]] inline void count_padding(const FormatRun& run, std::int32_t at, std::int32_t column, std::size_t& tabs,
                   std::size_t& spaces)
{
    tabs = 0;
    const int step = run.tabs.step;
    if (run.tabs.use_tabs && step >= 1 && at < column) {
        if ((step & (step - 1)) == 0 && at >= 0) {
            // A power of two, as TabStep mostly is: the stops in (at, column]
            // by shifts, no division (the line's bytes wait for the count).
            const int shift = std::countr_zero(static_cast<unsigned>(step));
            const std::int32_t stops = (column >> shift) - (at >> shift);
            if (stops > 0) {
                tabs = static_cast<std::size_t>(stops);
                at = column & ~(step - 1);
            }
            spaces = static_cast<std::size_t>(column - at);
            return;
        }
        const std::int32_t first = next_tab_stop(at, step);
        if (first <= column) {
            const std::int32_t more = (column - first) / step;
            tabs = static_cast<std::size_t>(more) + 1;
            at = first + more * step;
        }
    }
    spaces = at < column ? static_cast<std::size_t>(column - at) : 0;
}

void put_newline(FormatRun& run)
{
    const ReaderState& r = run.reader;
    WriterState& w = run.writer;
    if (r.line_end_first == CR) {
        emit_byte(w, CR);
        if (r.line_end_second == LF) emit_byte(w, LF);
    } else {
        emit_byte(w, LF);
    }
    w.output_column = 0;
}

}  // namespace

// ---- Writing ---------------------------------------------------------------------

bool put_char_slow(FormatRun& run, unsigned char c)
{
    WriterState& w = run.writer;
    if (c == NEWLINE) {
        put_newline(run);
    } else if (c == '\t') {
        put_tab(run);
    } else {
        emit_byte(w, c);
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
        OutputStream* const s = w.direct_stream;
        if constexpr (byte_scan_detail::LITTLE_ENDIAN_WORDS) {
            // Only the stream to write, with room to spare: the ordinary
            // characters are copied as they are scanned, in one pass.
            if (s && static_cast<std::size_t>(s->end - s->next) >= static_cast<std::size_t>(end - p) + byte_scan_detail::COPY_SLACK) {
                const std::size_t k = copy_until_of<'\t', NEWLINE>(s->next, p, end);
                s->next += k;
                w.output_column += static_cast<std::int32_t>(k);
                p += k;
                if (p != end) put_char_slow(run, *p++);
                continue;
            }
        }
        // A run of ordinary characters goes in one piece.
        const unsigned char* plain = p;
        p = find_first_of<'\t', NEWLINE>(p, end);
        if (p != plain) {
            const std::size_t k = static_cast<std::size_t>(p - plain);
            stream_bytes(w, plain, k);
            capture_bytes(w, plain, k);
            w.output_column += static_cast<std::int32_t>(k);
        }
        if (p != end) put_char_slow(run, *p++);
    }
    return !w.write_failed;
}

bool put_text(FormatRun& run, const char* text)
{
    return put_bytes(run, text, std::strlen(text));
}

void put_raw(FormatRun& run, const unsigned char* bytes, std::size_t n) { write_raw(run.writer, bytes, n); }

bool pad_to(FormatRun& run, std::int32_t column)
{
    WriterState& w = run.writer;
    // Whole tabs that do not overshoot, then the rest in spaces; the
    // capture shows each tab as the spaces it stands for.
    std::size_t tabs = 0;
    std::size_t spaces = 0;
    count_padding(run, w.output_column, column, tabs, spaces);
    if (tabs > 0) {
        const std::int32_t at = column - static_cast<std::int32_t>(spaces);
        fill_sinks(w, '\t', tabs, ' ', static_cast<std::size_t>(at - w.output_column));
        w.output_column = at;
    }
    if (spaces > 0) {
        fill_sinks(w, ' ', spaces, ' ', spaces);
        w.output_column = column;
    }
    return !w.write_failed;
}

// ---- Pending buffers -------------------------------------------------------------

std::size_t append_code(FormatRun& run, const char* text)
{
    text_append(run.writer.code_text, text);
    return run.writer.code_text.length;
}

std::int32_t read_blank_run(FormatRun& run, TextBuffer* target)
{
    ReaderState& r = run.reader;
    if (r.current == '\t' && span_room(r) && r.next[0] != ' ' && r.next[0] != '\t') {
        // A lone tab, as between a declaration's type and name or before a
        // trailing comment: the reader's own step. (read_blanks has emptied
        // the target.)
        if (target) text_push(*target, '\t');
        advance(r);
        return 1;
    }
    std::int32_t count = 0;
    // A run of blanks in the current block in one step, then one at a time
    // across a block boundary. (A blank as current means the input has not
    // ended: at its end current reads as NEWLINE.)
    if (r.current == ' ' || r.current == '\t') {
        const unsigned char* p = r.next;
        const std::size_t room = span_room(r);
        bool tabs = false;
        const std::size_t k = blank_run(p, room, tabs);
        tabs |= r.current == '\t';
        if (target) {
            // The current blank and the run after it, in one append.
            TextBuffer& t = *target;
            if (t.length + k + 2 > t.capacity) text_reserve(t, k + 1);
            t.text[t.length] = static_cast<char>(r.current);
            copy_bytes(t.text + t.length + 1, reinterpret_cast<const char*>(p), k);
            t.length += k + 1;
            t.text[t.length] = 0;
        }
        count = static_cast<std::int32_t>(k + 1);
        if (!tabs && k < room && p[k] != CR && p[k] != LF) {
            // Spaces up to a byte of the block (indentation by spaces): the
            // steps of advance_past_span for them, the span joining the run
            // read without entries.
            r.previous = ' ';
            r.current = p[k];
            r.column += count;
            r.next = p + k + 1;
            return count;
        }
        advance_past_span(r, k, tabs);
        // Stopped inside the block: on the byte after the run, no blank.
        if (k < room) return count;
    }
    while (r.current == ' ' || r.current == '\t') {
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

// The column of a comment placed by IndentComment's indent bit with
// KeepTrailingGaps: a comment after text on its line keeps its input gap, so
// hand-aligned comments stay aligned while their code keeps its column. One
// that starts its line is indented as code, unless the align bit is set and it
// stood in the input column of the trailing comment right above: then it
// continues that comment in its column.
void place_comment_keeping_gap(FormatRun& run, std::uint8_t indent_comment)
{
    WriterState& w = run.writer;
    if (w.output_column != 0) {
        w.comment_column = advance_over_blanks(w.output_column, w.blank_text, run.tabs.step);
        text_clear(w.blank_text);
    } else if ((indent_comment & COMMENT_ALIGN_TRAILING) && w.trailing_column >= 0 &&
               w.comment_input_column == w.trailing_input_column) {
        w.comment_column = w.trailing_column;
    } else {
        w.comment_column = run.current_indent;
    }
    w.trailing_column = w.comment_column;
    w.trailing_input_column = w.comment_input_column;
}

// n copies of b at `to` in eight-byte stores: up to seven bytes past them
// are overwritten too.
inline void fill_words(unsigned char* to, unsigned char b, std::size_t n)
{
    const std::uint64_t word = 0x0101010101010101u * b;
    for (std::size_t i = 0; i < n; i += 8) std::memcpy(to + i, &word, 8);
}

// Padding of up to PAD_PIECE tabs and PAD_PIECE spaces as one fixed-size copy
// from PAD_BYTES (tabs, then spaces): the copy starts `tabs` bytes before the
// spaces, so it holds the tabs, the spaces and more spaces after them, which
// the text written next overwrites. PAD_STORE bytes are stored.
constexpr std::size_t PAD_PIECE = 32;
constexpr std::size_t PAD_STORE = 2 * PAD_PIECE;

struct PadBytes {
    unsigned char bytes[PAD_PIECE + PAD_STORE];
};

constexpr PadBytes make_pad_bytes()
{
    PadBytes pad{};
    for (std::size_t i = 0; i < sizeof pad.bytes; ++i) pad.bytes[i] = i < PAD_PIECE ? '\t' : ' ';
    return pad;
}

constexpr PadBytes PAD_BYTES = make_pad_bytes();

// `tabs` tabs and then `spaces` spaces at `to`, whose buffer has PAD_STORE
// bytes of room past them (the fixed copy stores that many); returns the
// end of the padding.
inline unsigned char* put_padding_at(unsigned char* to, std::size_t tabs, std::size_t spaces)
{
    if (tabs <= PAD_PIECE && spaces <= PAD_PIECE) {
        std::memcpy(to, PAD_BYTES.bytes + PAD_PIECE - tabs, PAD_STORE);
    } else {
        if (tabs) fill_words(to, '\t', tabs);
        if (spaces) fill_words(to + tabs, ' ', spaces);
    }
    return to + tabs + spaces;
}

// A text of up to SHORT_TEXT bytes copied to `to` in four 16-byte moves and
// without a loop, whose exit would depend on the length of every line: the
// mask of its stops (tabs, newlines, bytes 0x08..0x0B) among its n bytes
// (copy_short_text_stops), or how many bytes come before the first stop
// (copy_short_text). The text's block has TEXT_READ_SLACK bytes past it, and
// `to` room for SHORT_TEXT bytes.
constexpr std::size_t SHORT_TEXT = 64;
static_assert(SHORT_TEXT <= TEXT_READ_SLACK + TEXT_FIRST_CAPACITY);

inline std::uint64_t copy_short_text_stops(unsigned char* to, const unsigned char* text, std::size_t n)
{
#if VERNO_BYTE_SCAN_SSE2
    // (A byte of 0x08..0x0B is a stop too: put_bytes writes a backspace or
    // vertical tab as it is.)
    const std::uint64_t stops = tab_newline_stops64<true>(text, to);
    // (Only the stops among the n bytes of the text count.)
    return stops & (n < 64 ? (std::uint64_t{1} << n) - 1 : ~std::uint64_t{0});
#else
    std::memcpy(to, text, SHORT_TEXT);
    std::uint64_t stops = 0;
    for (std::size_t i = 0; i < n; ++i)
        if ((text[i] & 0xFC) == 0x08) stops |= std::uint64_t{1} << i;
    return stops;
#endif
}

inline std::size_t copy_short_text(unsigned char* to, const unsigned char* text, std::size_t n)
{
#if VERNO_BYTE_SCAN_SSE2
    const std::uint64_t stops = copy_short_text_stops(to, text, n);
    return stops ? static_cast<std::size_t>(std::countr_zero(stops)) : n;
#else
    return copy_until_of<'\t', NEWLINE>(to, text, text + n);
#endif
}

// The bytes of a text up to its first newline, copied as they are, leave
// `column` where put_bytes would: a tab at its stop, any other byte one
// column on. `stops` marks the text's tabs and newlines among its n bytes
// (bytes 0x08..0x0B too, which count one column); only those are looked
// at. Returns how many bytes come before the first newline (n: none).
inline std::size_t column_over_stops(const unsigned char* text, std::size_t n, std::uint64_t stops, std::int32_t& column,
                                     int tab_step)
{
    std::size_t at = 0;
    for (; stops; stops &= stops - 1) {
        const std::size_t i = static_cast<std::size_t>(std::countr_zero(stops));
        column += static_cast<std::int32_t>(i - at);
        if (text[i] == NEWLINE) return i;
        column = text[i] == '\t' ? next_tab_stop(column, tab_step) : column + 1;
        at = i + 1;
    }
    column += static_cast<std::int32_t>(n - at);
    return n;
}

// put_bytes for the rest of a text from its first tab, newline or byte
// 0x08..0x0B, into the stream alone, whose buffer has room for it and
// SHORT_TEXT bytes more; the text's block has TEXT_READ_SLACK bytes past it.
// Up to its first newline the stream gets the bytes as they are, so they
// are copied in SHORT_TEXT-byte pieces and only their stops counted.
[[gnu::noinline]] void put_text_from_stop(FormatRun& run, const unsigned char* text, std::size_t n)
{
    WriterState& w = run.writer;
    OutputStream& s = *w.output_stream;
    while (n != 0) {
        const std::size_t piece = n < SHORT_TEXT ? n : SHORT_TEXT;
        const std::uint64_t stops = copy_short_text_stops(s.next, text, piece);
        std::int32_t column = w.output_column;
        const std::size_t k = column_over_stops(text, piece, stops, column, run.tabs.step);
        s.next += k;
        w.output_column = column;
        if (k < piece) {
            put_bytes(run, reinterpret_cast<const char*>(text + k), n - k);
            return;
        }
        text += piece;
        n -= piece;
    }
}

// pad_to(column) and put_bytes(text) in one pass straight into the stream's
// buffer, when only the stream is written and it has room for all of it;
// the rest of the text from its first stop on through put_text_from_stop.
// False when nothing was written (the general path applies).
inline bool write_padded(FormatRun& run, std::int32_t column, const TextBuffer& text)
{
    WriterState& w = run.writer;
    OutputStream* const s = w.direct_stream;
    if constexpr (!byte_scan_detail::LITTLE_ENDIAN_WORDS) return false;
    if (!s) return false;
    std::size_t tabs = 0;
    std::size_t spaces = 0;
    if (w.output_column < column) count_padding(run, w.output_column, column, tabs, spaces);
    const std::size_t n = text.length;
    const std::size_t slack = byte_scan_detail::COPY_SLACK > PAD_STORE ? byte_scan_detail::COPY_SLACK : PAD_STORE;
    if (static_cast<std::size_t>(s->end - s->next) < tabs + spaces + n + slack) return false;
    unsigned char* to = s->next;
    if (tabs + spaces) {
        to = put_padding_at(to, tabs, spaces);
        w.output_column = column;
    }
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text.text);
    std::size_t k;
    if (n <= SHORT_TEXT) {
        k = copy_short_text(to, bytes, n);
    } else if (n <= 2 * SHORT_TEXT) {
        // (Its block holds n + 1 + TEXT_READ_SLACK bytes, at least twice SHORT_TEXT.)
        k = copy_short_text(to, bytes, SHORT_TEXT);
        if (k == SHORT_TEXT) k += copy_short_text(to + SHORT_TEXT, bytes + SHORT_TEXT, n - SHORT_TEXT);
    } else {
        k = copy_until_of<'\t', NEWLINE>(to, bytes, bytes + n);
    }
    s->next = to + k;
    w.output_column += static_cast<std::int32_t>(k);
    if (k < n) put_text_from_stop(run, bytes + k, n - k);
    return true;
}

}  // namespace

namespace {

// put_padded_plain, with LineEnd after an LF.
template <bool LineEnd>
[[gnu::always_inline]] inline bool put_padded_plain_after(FormatRun& run, std::int32_t column, const unsigned char* text,
                                                          std::size_t n)
{
    WriterState& w = run.writer;
    OutputStream* const s = w.direct_stream;
    if (!s) return false;
    const std::int32_t at = LineEnd ? 0 : w.output_column;
    std::size_t tabs = 0;
    std::size_t spaces = 0;
    if (at < column) count_padding(run, at, column, tabs, spaces);
    if (static_cast<std::size_t>(s->end - s->next) < LineEnd + tabs + spaces + n + PAD_STORE) return false;
    unsigned char* to = s->next;
    if constexpr (LineEnd) {
        *to++ = LF;
        w.output_column = 0;
    }
    if (tabs + spaces) {
        to = put_padding_at(to, tabs, spaces);
        w.output_column = column;
    }
    if (n >= 16) {
        // Sixteen bytes a step, the last step the text's last sixteen (the
        // text is read no further than its end).
        std::size_t i = 0;
        for (; i + 16 < n; i += 16) std::memcpy(to + i, text + i, 16);
        std::memcpy(to + n - 16, text + n - 16, 16);
    } else {
        copy_bytes(reinterpret_cast<char*>(to), reinterpret_cast<const char*>(text), n);
    }
    s->next = to + n;
    w.output_column += static_cast<std::int32_t>(n);
    return true;
}

}  // namespace

bool put_padded_plain(FormatRun& run, std::int32_t column, const unsigned char* text, std::size_t n)
{
    return put_padded_plain_after<false>(run, column, text, n);
}

bool put_line_padded_plain(FormatRun& run, std::int32_t column, const unsigned char* text, std::size_t n)
{
    return put_padded_plain_after<true>(run, column, text, n);
}

namespace {

// The common line: code of 1..LINE_CODE bytes and no comment, from the start
// of the output line to an indent below LINE_PAD, into the stream alone with
// LINE_ROOM bytes of room. Its padding is one LINE_PAD-byte store from
// PAD_BYTES and its code one LINE_CODE-byte move, each overwriting free room
// past what counts; the code is scanned for tabs and newlines as it moves.
constexpr std::size_t LINE_PAD = 32;
constexpr std::size_t LINE_CODE = 64;
constexpr std::size_t LINE_ROOM = LINE_PAD + LINE_CODE;
static_assert(LINE_PAD <= PAD_PIECE && LINE_PAD <= PAD_STORE);
static_assert(LINE_CODE <= TEXT_READ_SLACK + TEXT_FIRST_CAPACITY);

// The padding from column 0 to each indent below LINE_PAD, for each TabStep
// below 16 with and without UseTabs: the tabs and the bytes in all, as pad_to
// counts them (whole tabs while one fits, then spaces), so that a common line
// finds its padding with one load.
constexpr int PAD_STEPS = 16;

struct LinePadding {
    std::uint8_t tabs;
    std::uint8_t bytes;
};

struct LinePaddingTable {
    LinePadding at[2][PAD_STEPS][LINE_PAD];  // [UseTabs][TabStep][indent]
};

constexpr LinePaddingTable make_line_padding()
{
    LinePaddingTable table{};
    for (int use_tabs = 0; use_tabs < 2; ++use_tabs)
        for (int step = 0; step < PAD_STEPS; ++step)
            for (std::int32_t indent = 0; indent < static_cast<std::int32_t>(LINE_PAD); ++indent) {
                std::int32_t column = 0;
                int tabs = 0;
                if (use_tabs && step >= 1)
                    for (; next_tab_stop(column, step) <= indent; ++tabs) column = next_tab_stop(column, step);
                LinePadding& p = table.at[use_tabs][step][indent];
                p.tabs = static_cast<std::uint8_t>(tabs);
                p.bytes = static_cast<std::uint8_t>(tabs + indent - column);
            }
    return table;
}

constexpr LinePaddingTable LINE_PADDING = make_line_padding();

// LINE_CODE bytes of `text` to `to`; true when its first n bytes (1 <= n
// <= LINE_CODE) hold no tab and no newline (false also for a byte 0x08 or
// 0x0B). One test of the whole mask, whatever the length: no branch depends
// on the line.
[[gnu::always_inline]] inline bool move_line_code(unsigned char* to, const unsigned char* text, std::size_t n)
{
#if VERNO_BYTE_SCAN_SSE2
    static_assert(LINE_CODE == 64);
    // (A byte of 0x08..0x0B fails too: a backspace or vertical tab takes the
    // general path, which is exact.)
    const std::uint64_t stops = tab_newline_stops64<true>(text, to);
    // (Only the n bytes of the text count: the shift drops the others.)
    return (stops << (LINE_CODE - n)) == 0;
#else
    std::memcpy(to, text, LINE_CODE);
    return find_first_of<'\t', NEWLINE>(text, text + n) == text + n;
#endif
}

// The common line whose code holds a tab (or a newline, or a byte
// 0x08..0x0B), its padding stored up to `code`: the code through
// put_text_from_stop where the buffer has room for it, else false with
// nothing changed.
[[gnu::noinline]] bool write_common_line_from_stop(FormatRun& run, unsigned char* code)
{
    WriterState& w = run.writer;
    OutputStream& s = *w.output_stream;
    const std::size_t n = w.code_text.length;
    if (static_cast<std::size_t>(s.end - code) < n + SHORT_TEXT) return false;
    s.next = code;
    w.output_column = w.line_indent;
    // (With that room no drain is due, so no write can fail.)
    put_text_from_stop(run, reinterpret_cast<const unsigned char*>(w.code_text.text), n);
    text_clear(w.code_text);
    return true;
}

// The common line written, or false with nothing changed.
[[gnu::always_inline]] inline bool write_common_line(FormatRun& run)
{
    WriterState& w = run.writer;
    OutputStream* const s = w.direct_stream;
    const std::size_t n = w.code_text.length;
    const std::uint32_t indent = static_cast<std::uint32_t>(w.line_indent);
    const std::uint32_t step = static_cast<std::uint8_t>(run.tabs.step);
    // (n - 1, the indent and the step unsigned: an empty code, no indent or
    // a step of no table entry fails too.)
    const bool plain = (w.comment_text.length | static_cast<std::uint32_t>(w.output_column) | ((n - 1) / LINE_CODE) |
                        (indent / LINE_PAD) | (step / PAD_STEPS)) == 0;
    if (!plain || !s || static_cast<std::size_t>(s->end - s->next) < LINE_ROOM) return false;
    const LinePadding pad = LINE_PADDING.at[run.tabs.use_tabs][step][indent];
    unsigned char* const to = s->next;
    std::memcpy(to, PAD_BYTES.bytes + PAD_PIECE - pad.tabs, LINE_PAD);
    unsigned char* const code = to + pad.bytes;
    // (The text's address held across the stores, which may alias it.)
    char* const text = w.code_text.text;
    if (!move_line_code(code, reinterpret_cast<const unsigned char*>(text), n)) return write_common_line_from_stop(run, code);
    s->next = code + n;
    w.output_column = static_cast<std::int32_t>(indent + n);
    w.code_text.length = 0;
    text[0] = 0;
    return true;
}

// flush_pending_line past the common line.
[[gnu::noinline]] bool flush_line_generally(FormatRun& run)
{
    WriterState& w = run.writer;
    const std::uint8_t indent_comment = run.profile->IndentComment;

    // The code at its column.
    if (!text_empty(w.code_text)) {
        if (!write_padded(run, w.line_indent, w.code_text)) {
            pad_to(run, w.line_indent);
            put_bytes(run, w.code_text.text, w.code_text.length);
        }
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
            if (run.profile->KeepTrailingGaps)
                place_comment_keeping_gap(run, indent_comment);
            else
                place_indented_comment(run, indent_comment);
        }
        // A comment level learns its column from its first piece.
        std::int32_t* level_indent = comment_level_indent(run);
        const bool first_piece = level_indent && *level_indent == -1;
        if (first_piece) *level_indent = w.comment_column;
        // (Where it really starts: after the code or a comment it would overlap.)
        const std::int32_t start = w.output_column > w.comment_column ? w.output_column : w.comment_column;
        if (write_padded(run, w.comment_column, w.comment_text)) {
            if (first_piece) w.comment_start_column = start;
            text_clear(w.comment_text);
            return !w.write_failed;
        }
        if (!pad_to(run, w.comment_column)) {
            text_clear(w.comment_text);
            return false;
        }
        if (first_piece) w.comment_start_column = w.output_column;
    }
    const bool ok = put_bytes(run, w.comment_text.text, w.comment_text.length);
    text_clear(w.comment_text);
    return ok;
}

}  // namespace

bool flush_pending_line(FormatRun& run)
{
    if (write_common_line(run)) return true;
    return flush_line_generally(run);
}

}  // namespace verno::engine
