// Source reader.
//
// Invariants:
//  1. 0 <= history_count <= 4 and -1 <= history_position < history_count;
//     logical entry i lives in history[(history_base + i) % 4] (advance).
//  2. A fresh byte is read only when nothing is pushed back, i.e. when
//     history_position + 1 == history_count (advance_slow).
//  3. Once the input has ended (input_done) the stream is never asked again
//     for this file, so a pending lone CR at the very end can be delivered
//     and the next read still meets the end (fetch_byte).
//  4. The entry of a character read ahead after a lone CR holds the position
//     it will have when read again: column 0 of the next line (advance_slow).
//  5. push_back undoes exactly one advance, also the one that met the end of
//     the input, whose synthetic character has no entry (push_back).
//  6. A span leaves the reader exactly as the same number of advances: the
//     position, the characters and the last four entries; the entries it
//     skips would have been overwritten (advance_span, reader.h).
//  7. at_end implies current == NEWLINE: the end reads as one more line
//     end, also after a final line end (advance_slow), so the line loop's
//     test for NEWLINE alone meets it.
//  8. [lazy_start, next) lies in the current block, holds no CR and, when
//     not empty, ends with current; each of its bytes was read fresh by one
//     advance with the history full, after lazy_was at (lazy_column,
//     lazy_line): its entries are the bytes at the positions a walk forward
//     gives (write_lazy_entries). Only a fresh byte from the block extends
//     it; whatever else moves the reader writes the entries and restarts it
//     empty at the cursor (restart_lazy_run).
#include "engine/reader.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "engine/byte_scan.h"

namespace verno::engine {

namespace {

constexpr unsigned char BYTE_ORDER_MARK[3] = {0xEF, 0xBB, 0xBF};

HistoryEntry& entry(ReaderState& r, std::int32_t logical)
{
    assert(logical >= 0 && logical < HISTORY_SIZE);
    return r.history[(r.history_base + logical) & (HISTORY_SIZE - 1)];
}

// The next raw input byte, or -1 at the end of the input.
int fetch_byte(ReaderState& r)
{
    for (;;) {
        if (r.next != r.end) return *r.next++;
        if (r.held_next) {
            // The look-ahead of the mark check is used up: back to the block.
            r.next = r.held_next;
            r.end = r.held_end;
            r.held_next = r.held_end = nullptr;
            continue;
        }
        if (r.input_done || !r.input) {
            r.input_done = true;
            return -1;
        }
        const unsigned char* block = nullptr;
        const std::ptrdiff_t n = r.input->read_block(*r.input, block);
        if (n > 0) {
            r.next = block;
            r.end = block + n;
            continue;
        }
        r.input_done = true;
        if (n < 0) r.input_error = n;
        return -1;
    }
}

// Moves a position past the character c that stood there.
void move_past(std::int32_t& column, std::int32_t& line, unsigned char c, std::int32_t tab_step)
{
    if (c == '\t') {
        column = next_tab_stop(column, tab_step);
    } else if (c == NEWLINE) {
        column = 0;
        ++line;
    } else {
        ++column;
    }
}

// Moves column and line past the character that was current.
void move_past(ReaderState& r, unsigned char c) { move_past(r.column, r.line, c, r.tab_step); }

// Reads up to three bytes; a UTF-8 mark is skipped, anything else is handed
// back to the next reads unchanged.
void check_byte_order_mark(ReaderState& r)
{
    int n = 0;
    while (n < 3) {
        const int b = fetch_byte(r);
        if (b < 0) break;
        r.lookahead[n++] = static_cast<unsigned char>(b);
        if (r.lookahead[n - 1] != BYTE_ORDER_MARK[n - 1]) break;
    }
    if (n == 3 && std::equal(r.lookahead, r.lookahead + 3, BYTE_ORDER_MARK)) {
        r.byte_order_mark = true;
        return;
    }
    if (n == 0) return;
    // The rest of the current block waits behind the bytes read ahead. An
    // empty rest still needs a non-null mark so that fetch_byte resumes.
    r.held_next = r.next ? r.next : r.lookahead + 3;
    r.held_end = r.next ? r.end : r.lookahead + 3;
    r.next = r.lookahead;
    r.end = r.lookahead + n;
}

// The start of the line that holds `first`: the byte after the last LF of
// [start, first), or start.
const unsigned char* line_start_in(const unsigned char* start, const unsigned char* first)
{
    const unsigned char* p = first;
    if constexpr (byte_scan_detail::LITTLE_ENDIAN_WORDS) {
        using namespace byte_scan_detail;
        while (p - start >= 8) {
            // The high bit of exactly each LF of the eight bytes before p.
            const std::uint64_t lf = ~nonzero_bytes(load8(p - 8) ^ (ONES * LF)) & HIGHS;
            if (lf) return p - 8 + (63 - std::countl_zero(lf)) / 8 + 1;
            p -= 8;
        }
    }
    while (p != start && p[-1] != LF) --p;
    return p;
}

// What fast_end must be in the reader's present state.
const unsigned char* fast_end_of(const ReaderState& r) { return r.history_position == HISTORY_SIZE - 1 ? r.end : r.next; }

// fast_end after a step that may have moved the history or the block.
void refresh_fast_end(ReaderState& r) { r.fast_end = fast_end_of(r); }

// Every entry written: the run read without entries begins anew at the
// cursor, after the current character at its position.
void restart_lazy_run(ReaderState& r)
{
    r.lazy_start = r.next;
    r.lazy_was = r.current;
    r.lazy_column = r.column;
    r.lazy_line = r.line;
}

}  // namespace

void write_lazy_entries(ReaderState& r)
{
    const unsigned char* const start = r.lazy_start;
    const unsigned char* const end = r.next;
    const unsigned char lazy_was = r.lazy_was;
    const std::int32_t lazy_column = r.lazy_column;
    const std::int32_t lazy_line = r.lazy_line;
    restart_lazy_run(r);
    if (start == end) return;
    // The ring gets the run's last (up to four) bytes, in order from the base
    // (only the order from the base matters); older entries stay.
    const std::size_t n = static_cast<std::size_t>(end - start);
    const std::size_t keep = n < HISTORY_SIZE ? n : HISTORY_SIZE;
    const unsigned char* const first = end - keep;
    bool plain = true;
    for (std::size_t i = 0; i + 1 < keep; ++i) plain = plain && first[i] != '\t' && first[i] != LF;
    if (plain) {
        // All on the current line, no tab before the last (the last may be
        // the line end): the columns count back from the current one.
        unsigned char was = first > start ? first[-1] : lazy_was;
        const std::int32_t column = r.column - static_cast<std::int32_t>(keep - 1);
        for (std::size_t i = 0; i < keep; ++i) {
            r.history[(r.history_base + i) & (HISTORY_SIZE - 1)] =
                HistoryEntry{first[i], was, first[i] == LF ? MARK_SINGLE : MARK_NONE,
                             column + static_cast<std::int32_t>(i), r.line};
            was = first[i];
        }
        r.history_base = (r.history_base + static_cast<std::int32_t>(keep)) & (HISTORY_SIZE - 1);
        return;
    }
    // Their positions follow from the start of the line that holds the first
    // of them: after a line end of the run, column 0 of a line counted back
    // from the current one; else past the character before the run.
    const unsigned char* const p = line_start_in(start, first);
    std::int32_t column = lazy_column;
    std::int32_t line = lazy_line;
    unsigned char was = lazy_was;
    if (p == start) {
        move_past(column, line, was, r.tab_step);
    } else {
        was = LF;
        column = 0;
        line = r.line;
        for (const unsigned char* q = first; q != end - 1; ++q) line -= *q == LF ? 1 : 0;  // (none before first)
    }
    // Up to `first` (no line end there) only a tab steps otherwise than by one.
    for (const unsigned char* q = p; q != first;) {
        const unsigned char* const tab = find_first_of<'\t'>(q, first);
        column += static_cast<std::int32_t>(tab - q);
        if (tab == first) break;
        column = next_tab_stop(column, r.tab_step);
        q = tab + 1;
    }
    if (first != p) was = first[-1];
    for (const unsigned char* q = first;;) {
        const unsigned char c = *q;
        r.history[(r.history_base + (q - first)) & (HISTORY_SIZE - 1)] =
            HistoryEntry{c, was, c == LF ? MARK_SINGLE : MARK_NONE, column, line};
        was = c;
        if (++q == end) break;
        move_past(column, line, was, r.tab_step);
    }
    assert(column == r.column && line == r.line);
    r.history_base = (r.history_base + static_cast<std::int32_t>(keep)) & (HISTORY_SIZE - 1);
}

void set_input(ReaderState& r, InputStream* input)
{
    r.input = input;
    r.next = r.end = nullptr;
    r.lazy_start = nullptr;
    r.held_next = r.held_end = nullptr;
    r.input_done = false;
    r.input_error = 0;
    refresh_fast_end(r);
}

void start_reader(ReaderState& r, std::int32_t tab_step)
{
    r.current = NEWLINE;
    r.previous = NEWLINE;
    r.line = 0;
    r.column = 0;
    r.at_end = false;
    r.cr_pending = false;
    r.line_end_first = LF;
    r.line_end_second = 0;
    r.line_end_length = 1;
    r.history_position = -1;
    r.history_count = 0;
    r.history_base = 0;
    r.history[0] = HistoryEntry{NEWLINE, NEWLINE, MARK_NONE, 0, 0};
    r.byte_order_mark = false;
    r.tab_step = tab_step;
    check_byte_order_mark(r);
    restart_lazy_run(r);
    refresh_fast_end(r);
}

namespace {

// advance_slow but for the run read without entries.
void advance_with_entries(ReaderState& r)
{
    // Move past the current character (not at the end: the end stays put).
    if (!r.at_end) {
        r.previous = r.current;
        move_past(r, r.current);
    }
    r.cr_pending = false;
    std::int32_t cr_column = 0;  // position of a pending CR, for the newline it becomes
    std::int32_t cr_line = 0;
    for (;;) {
        // The next raw character: pushed back, the end, or fresh.
        unsigned char c;
        if (r.history_position + 1 < r.history_count) {
            ++r.history_position;
            const HistoryEntry& e = entry(r, r.history_position);
            c = e.raw;
            r.column = e.column;
            r.line = e.line;
        } else {
            const int b = r.at_end ? -1 : fetch_byte(r);
            if (b < 0) {
                r.at_end = true;
                if (r.cr_pending) {
                    // A lone CR as the last byte is the last line end.
                    r.current = NEWLINE;
                    r.at_end = false;
                    r.column = cr_column;
                    r.line = cr_line;
                    return;
                }
                r.current = NEWLINE;
                return;
            }
            c = static_cast<unsigned char>(b);
            if (r.history_count < HISTORY_SIZE) {
                ++r.history_count;
                ++r.history_position;
            } else {
                // Full: the oldest entry goes, the new byte is the last entry.
                r.history_base = (r.history_base + 1) & (HISTORY_SIZE - 1);
            }
        }
        // Its history entry, then what a line end makes of it.
        HistoryEntry& e = entry(r, r.history_position);
        e = HistoryEntry{c, r.previous, MARK_NONE, r.column, r.line};
        if (c == LF) {
            if (r.cr_pending) {
                r.line_end_second = LF;
                r.line_end_length = 2;
                e.mark = MARK_PAIR_LF;
                // The newline stands where its CR stood.
                r.column = cr_column;
                r.line = cr_line;
            } else {
                r.line_end_first = LF;
                r.line_end_second = 0;
                r.line_end_length = 1;
                e.mark = MARK_SINGLE;
            }
            r.current = NEWLINE;
            return;
        }
        if (r.cr_pending) {
            // The CR before this byte was a lone line end; this byte (a CR
            // or any other) is read again by the next advance, at the start
            // of the next line.
            e.column = 0;
            e.line = cr_line + 1;
            --r.history_position;
            r.column = cr_column;
            r.line = cr_line;
            r.current = NEWLINE;
            return;
        }
        if (c == CR) {
            r.line_end_first = CR;
            r.line_end_second = 0;
            r.line_end_length = 1;
            e.mark = MARK_SINGLE;
            r.cr_pending = true;
            cr_column = r.column;
            cr_line = r.line;
            continue;  // the next byte decides between CR LF and a lone CR
        }
        r.current = c;
        return;
    }
}

}  // namespace

void advance_slow(ReaderState& r)
{
    // (A fresh byte from the block other than a CR, with the history full,
    // never comes here: advance takes it.)
    assert(r.fast_end == fast_end_of(r));  // (no fast step moved the cursor outside the fast state)
    settle_history(r);
    advance_with_entries(r);
    restart_lazy_run(r);
    refresh_fast_end(r);
}

namespace {

// Makes the history entry at `position` current again (the step back of push_back).
void restore_entry(ReaderState& r, std::int32_t position)
{
    r.history_position = position;
    const HistoryEntry& e = entry(r, position);
    if (e.mark != MARK_NONE) {
        r.current = NEWLINE;
        if (e.mark == MARK_SINGLE) {
            r.line_end_first = e.raw;
            r.line_end_second = 0;
        } else {
            // The pair's CR may have left the history already; it was a CR.
            r.line_end_first = CR;
            r.line_end_second = e.raw;
        }
        r.line_end_length = e.mark;
    } else {
        r.current = e.raw;
    }
    r.previous = e.previous;
    r.column = e.column;
    r.line = e.line;
    r.at_end = false;
}

// push_back but for the run read without entries.
void step_back(ReaderState& r)
{
    // At the end of the input the current character is the synthetic one,
    // which is in no entry: one step back is the last character read.
    if (r.at_end) {
        if (r.history_position >= 0) restore_entry(r, r.history_position);
        return;
    }
    // Nothing read before the current character: nothing to step back to.
    if (r.history_position <= 0) return;
    // The LF of a CR LF pair goes back over both.
    const std::int32_t back = entry(r, r.history_position).mark == MARK_PAIR_LF ? 2 : 1;
    if (r.history_position - back < 0) return;  // nothing read before the pair
    restore_entry(r, r.history_position - back);
}

}  // namespace

void push_back(ReaderState& r)
{
    assert(r.fast_end == fast_end_of(r));
    settle_history(r);
    step_back(r);
    restart_lazy_run(r);
    refresh_fast_end(r);
}

// ---- Stream sources ------------------------------------------------------------

namespace {

std::ptrdiff_t read_memory_block(InputStream& self, const unsigned char*& block)
{
    MemoryInput& in = reinterpret_cast<MemoryInput&>(self);
    const std::size_t rest = in.size - in.offset;
    const std::size_t n = in.chunk ? std::min(in.chunk, rest) : rest;
    block = in.data + in.offset;
    in.offset += n;
    return static_cast<std::ptrdiff_t>(n);
}

std::ptrdiff_t read_stdio_block(InputStream& self, const unsigned char*& block)
{
    StdioInput& in = reinterpret_cast<StdioInput&>(self);
    const std::size_t n = std::fread(in.buffer, 1, sizeof in.buffer, in.file);
    block = in.buffer;
    if (n > 0) return static_cast<std::ptrdiff_t>(n);
    return std::ferror(in.file) ? INPUT_READ_ERROR : 0;
}

}  // namespace

void open_memory_input(MemoryInput& in, const void* data, std::size_t size, std::size_t chunk)
{
    in.stream.read_block = read_memory_block;
    in.data = static_cast<const unsigned char*>(data);
    in.size = data ? size : 0;
    in.offset = 0;
    in.chunk = chunk;
}

void open_stdio_input(StdioInput& in, std::FILE* file)
{
    in.stream.read_block = read_stdio_block;
    in.file = file;
}

}  // namespace verno::engine
