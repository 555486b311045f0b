#pragma once
// Source reader: the character stream both formatters read.
//
// The reader delivers one character at a time with the line and column it
// stands at (columns from 0, tabs expanded by TabStep; lines from 1). Every
// line end (CR LF, LF, lone CR) arrives as one newline (10); the form is kept
// in line_end_first / line_end_second for the writer, which writes each newline
// in the form of the most recent input line end. A four-entry history lets the
// formatter step back over the character it has just advanced past. The end of
// the input looks like a line end: current is NEWLINE whenever at_end is set,
// so the last line of a file without a final line end is still processed as a
// line, and a test for NEWLINE alone also meets the end.
//
// The history of a run of bytes read fresh from the current block (any but a
// CR) is written only when something looks at it: push_back, or an advance
// that leaves the fast path. Until then the run is a pointer into the block
// and the position before it; its entries follow from the bytes. (Stepping
// back is rare; most runs are never looked at.)
//
// Input comes from an InputStream: a source of blocks with an end sentinel, so
// the reader never touches files and tests feed it strings, whole or in
// chunks. The reader pulls a block only when the previous one is used up;
// per character it costs a pointer compare, no call.
//
// A UTF-8 byte-order mark at the start of the input is skipped (the run's
// reset_reader copies it to the output sinks): columns count from after it,
// and a first line "#if" is still a directive.
//
// State record: ReaderState (one per formatting run: FormatRun::reader).
// Operations:
//   set_input      names the stream the next start_reader reads (the pipeline)
//   start_reader   start of a file: position, history, the mark
//   advance        moves to the next character (inline fast path, advance_slow)
//   advance_from_character  the same from a character that is no tab or line end
//   push_back      steps back one character
//   peek_fresh     the next character where the block tells it, without advancing
//   settle_history writes the entries of the run read without them
// Stream sources:
//   MemoryInput    bytes in memory, handed out whole or in chunks of a size
//   StdioInput     an open std::FILE*, read in blocks

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/profile.h"

namespace verno::engine {

// ---- Input streams -----------------------------------------------------------

// A source of input blocks. read_block points `block` at the next bytes and
// returns how many there are; 0 at the end of the input; a negated error
// number when reading failed (the reader then ends the input there and keeps
// the number in input_error). The block must stay valid until the next call.
// After it has returned 0 or an error it is not called again for this file.
struct InputStream {
    std::ptrdiff_t (*read_block)(InputStream& self, const unsigned char*& block);
};

// ---- Reader state ------------------------------------------------------------

inline constexpr unsigned char NEWLINE = 10;  // every line end as the reader delivers it
inline constexpr unsigned char CR = 13;
inline constexpr unsigned char LF = 10;
inline constexpr int HISTORY_SIZE = 4;

// Line-end marks of a history entry.
inline constexpr std::uint8_t MARK_NONE = 0;       // not a line end
inline constexpr std::uint8_t MARK_SINGLE = 1;     // a one-character line end, or the CR of a CR LF pair
inline constexpr std::uint8_t MARK_PAIR_LF = 2;    // the LF of a CR LF pair

// One input character as it was read.
struct HistoryEntry {
    unsigned char raw;        // the byte as read (CR and LF kept)
    unsigned char previous;   // `previous` when it was read
    std::uint8_t mark;        // MARK_*
    std::int32_t column;      // its column
    std::int32_t line;        // its line
};

struct ReaderState {
    unsigned char current;          // the character under the reader; NEWLINE for any line end
    unsigned char previous;         // the character current before the last advance
    std::int32_t column;            // column of current, from 0, tabs expanded by TabStep
    std::int32_t line;              // line of current, from 1
    bool at_end;                    // the input stream has reported its end
    bool cr_pending;                // a CR was read; the next byte decides the line-end form (advance's
                                    // general path clears it before it reads it: the fast steps leave it)
    unsigned char line_end_first;   // most recent line end: CR LF = (13, 10), LF = (10, 0), CR = (13, 0)
    unsigned char line_end_second;
    std::uint8_t line_end_length;   // 1 or 2 input bytes of the most recent line end
    HistoryEntry history[HISTORY_SIZE];  // the last four input bytes, a ring from history_base
    std::int32_t history_position;  // logical index of the entry holding current; -1 before the first read
    std::int32_t history_count;     // filled entries, 0..4
    std::int32_t history_base;      // physical index of logical entry 0 (the ring saves the shift)
    std::int32_t tab_step;          // the run's TabStep, taken by reset_reader
    // The run of bytes read since the last entry was written: [lazy_start,
    // next) of the current block, each read fresh by one advance, no CR
    // among them, the last of them current; empty when every entry is
    // written (a fresh byte then simply joins it).
    const unsigned char* lazy_start;
    unsigned char lazy_was;         // the character current before the run
    std::int32_t lazy_column;       // and its position
    std::int32_t lazy_line;

    // Input cursor: the unread bytes of the current block, [next, end).
    const unsigned char* next;
    const unsigned char* end;
    InputStream* input;             // where blocks come from; null reads as empty input
    std::ptrdiff_t input_error;     // negated error number of a failed read; 0 when none
    bool input_done;                // input returned its end or an error: never asked again this file
    bool byte_order_mark;           // the input began with a UTF-8 byte-order mark (copied, skipped)

    // Bytes read ahead by the mark check that were no mark: the cursor points
    // here first and resumes at [held_next, held_end) of the block afterwards.
    unsigned char lookahead[3];
    const unsigned char* held_next; // null while no lookahead is pending
    const unsigned char* held_end;

    // `end` while the history is full and nothing is pushed back (the state
    // in which advance's fast path runs), else `next`: the fast path's two
    // conditions in one compare, and span_room without a branch. Set by
    // every step of reader.cpp that moves the history or the block; the
    // fast steps elsewhere move `next` only within it.
    const unsigned char* fast_end;
};

// ---- Operations --------------------------------------------------------------

// The stream the next start_reader reads; null for an empty input.
void set_input(ReaderState& r, InputStream* input);

// Start of a file: current NEWLINE, line and column 0, at_end clear, empty
// history (entry 0 a newline at column 0, line 0), line-end form LF, TabStep
// `tab_step`. A UTF-8 byte-order mark at the start of the input is skipped
// and byte_order_mark set (the run's reset_reader copies it to the output).
// The first advance then moves to line 1, column 0.
void start_reader(ReaderState& r, std::int32_t tab_step);

// The entries of the run read without them (the general case of settle_history).
void write_lazy_entries(ReaderState& r);

// Writes the history entries that the single advances since the last
// written entry would have left. Everything that reads the history, or
// leaves the current block, settles it first.
inline void settle_history(ReaderState& r)
{
    if (r.lazy_start != r.next) write_lazy_entries(r);
}

// The general path of advance: everything but an ordinary byte read fresh.
void advance_slow(ReaderState& r);

// The character the next advance delivers, when advance's fast path or a CR
// decides it: a fresh byte of the block (a CR, with or without its LF, is a
// line end: NEWLINE). -1 when only advancing can tell. Reads nothing: a
// look one ahead costs no advance and step back, which write the history.
inline int peek_fresh(const ReaderState& r)
{
    if (r.next == r.fast_end) return -1;
    const unsigned char c = *r.next;
    return c == CR ? NEWLINE : c;
}

// Whether byte c is a line end or a tab: a byte that moves the position
// other than by one column, and ends a span. (The common bytes are decided
// by one compare: all of these are below 14.)
inline bool is_reader_stop(unsigned char c)
{
    constexpr std::uint32_t STOPS = (1u << CR) | (1u << LF) | (1u << '\t');
    return c < 14 && ((STOPS >> c) & 1u) != 0;
}

// The fast paths' last steps: the fresh byte c (no CR) is the current
// character now, an LF the line end in its one-byte form.
[[gnu::always_inline]] inline void enter_fresh_byte(ReaderState& r, unsigned char c)
{
    r.current = c;
    if (c == LF) {
        r.line_end_first = LF;
        r.line_end_second = 0;
        r.line_end_length = 1;
    }
}

// Moves to the next character; the caller reads current, column, line, at_end.
inline void advance(ReaderState& r)
{
    // Fast path: a fresh byte other than a CR in the current block, the
    // history full and nothing pushed back. It is exactly the steps of
    // advance_slow for that case, the entry left to settle_history. (A
    // position on the last entry means a full history, and unread bytes mean
    // the input has not ended. An LF is the line end in its one-byte form.)
    if (r.next != r.fast_end) {
        const unsigned char c = *r.next;
        if (c != CR) {
            ++r.next;
            const unsigned char was = r.current;
            r.previous = was;
            if (!is_reader_stop(was)) {
                ++r.column;
            } else if (was == '\t') {
                r.column = next_tab_stop(r.column, r.tab_step);
            } else {
                // (current is NEWLINE for any line end, never CR)
                r.column = 0;
                ++r.line;
            }
            enter_fresh_byte(r, c);
            return;
        }
    }
    advance_slow(r);
}

// advance from a current character that is no tab and no line end (a
// formatter's character token): advance's fast path, the same steps with
// the column one on without a test; anything else is advance's.
[[gnu::always_inline]] inline void advance_from_character(ReaderState& r)
{
    if (r.next != r.fast_end) {
        const unsigned char c = *r.next;
        if (c != CR) {
            ++r.next;
            r.previous = r.current;
            ++r.column;
            enter_fresh_byte(r, c);
            return;
        }
    }
    advance(r);
}

// ---- Spans ----------------------------------------------------------------------
// The readers of words, blanks, comments and strings pass runs of ordinary
// bytes in one step instead of one advance each. A span is taken straight
// from the current block and joins the run whose entries settle_history
// writes.

// Bytes at the cursor that advance_span may pass: the rest of the current
// block while the history is full and nothing is pushed back (the state in
// which the fast path of advance runs); 0 otherwise.
inline std::size_t span_room(const ReaderState& r)
{
    return static_cast<std::size_t>(r.fast_end - r.next);
}

// Exactly `n` calls of advance over the bytes [next, next + n), which must be
// within span_room and hold no CR or LF: the last of them becomes current.
// Tabs among them are counted by TabStep; `has_tabs` false promises none,
// which saves the column walk.
inline void advance_span(ReaderState& r, std::size_t n, bool has_tabs)
{
    if (n == 0) return;
    const unsigned char* const span = r.next;
    std::int32_t column;
    if (r.current == NEWLINE) {
        column = 0;
        ++r.line;
    } else {
        column = r.current == '\t' ? next_tab_stop(r.column, r.tab_step) : r.column + 1;
    }
    if (has_tabs) {
        // A tab among them: its column jump is walked.
        const std::int32_t step = r.tab_step;
        for (std::size_t i = 0; i + 1 < n; ++i) column = span[i] == '\t' ? next_tab_stop(column, step) : column + 1;
    } else {
        column += static_cast<std::int32_t>(n - 1);
    }
    r.previous = n > 1 ? span[n - 2] : r.current;
    r.current = span[n - 1];
    r.column = column;
    r.next = span + n;
}

// advance_span over the `n` bytes of a run and then one more advance, onto the
// byte after the run: in the same step when that byte is in the block and no
// line end (a tab there is one of the span's tabs).
inline void advance_past_span(ReaderState& r, std::size_t n, bool has_tabs)
{
    if (n < span_room(r)) {
        const unsigned char after = r.next[n];
        // (An ordinary byte after the run keeps has_tabs as the caller knows
        // it, often a constant.)
        if (!is_reader_stop(after)) {
            advance_span(r, n + 1, has_tabs);
            return;
        }
        if (after == '\t') {
            advance_span(r, n + 1, true);
            return;
        }
    }
    advance_span(r, n, has_tabs);
    advance(r);
}

// Steps back one character so that the next advance delivers the current one
// again: current, previous, column, line and the line-end form come back from
// the history, at_end is cleared. At the end of the input it returns to the
// last character read. Otherwise nothing happens before a second character
// was read, or where the history holds no earlier character.
void push_back(ReaderState& r);

// ---- Stream sources ------------------------------------------------------------

// Bytes in memory. chunk 0 hands them out as one block; chunk n in blocks of
// at most n bytes (1: byte by byte), which tests use to show that block
// boundaries change nothing.
struct MemoryInput {
    InputStream stream;          // first member: the reader's view of it
    const unsigned char* data;   // the bytes; not owned
    std::size_t size;            // their number
    std::size_t offset;          // bytes already handed out
    std::size_t chunk;           // largest block; 0 = all at once
};

void open_memory_input(MemoryInput& in, const void* data, std::size_t size, std::size_t chunk = 0);

// An open std::FILE* (binary mode), read with fread in blocks of its own
// buffer. A read error gives -5 (EIO) and ends the input there.
struct StdioInput {
    InputStream stream;          // first member: the reader's view of it
    std::FILE* file;             // not owned; the caller closes it
    unsigned char buffer[65536]; // the current block
};

void open_stdio_input(StdioInput& in, std::FILE* file);

inline constexpr std::ptrdiff_t INPUT_READ_ERROR = -5;  // StdioInput: the file reported a read error

}  // namespace verno::engine
