// Scanning steps both formatters share: placement, comments, strings,
// character literals, reports and the directive stack.
#include "engine/scan.h"

#include <bit>
#include <cassert>
#include <cstring>

#include "engine/byte_scan.h"
#include "engine/run.h"
#include "support/memory.h"

namespace verno::engine {

namespace {

// The current character to code_text, then the next one.
inline void copy_current(FormatRun& s)
{
    text_push(s.writer.code_text, static_cast<char>(s.reader.current));
    advance(s.reader);
}

}  // namespace

// ---- Comments ----------------------------------------------------------------------------

namespace {

// A backslash before the line end inside a comment (a comment in a macro):
// the comment so far is written, and the backslash goes to the column of the
// backslashes of the continued lines. `blanks` blanks precede it in the text.
void place_comment_backslash(FormatRun& s, std::size_t blanks)
{
    WriterState& w = s.writer;
    TextBuffer& text = w.comment_text;
    s.continued_line = true;
    // Drop the backslash and the blanks before it; keep the blanks aside.
    const std::size_t keep_from = text.length - 1 - blanks;
    text_clear(s.kept_blanks);
    text_append(s.kept_blanks, text.text + keep_from, blanks);
    text.length = keep_from;
    text.text[keep_from] = 0;
    flush_line(s);
    text_clear(w.blank_text);
    text_append(w.blank_text, s.kept_blanks);
    if (s.backslash_column == -1) {
        text_append(w.code_text, w.blank_text);
        flush_line(s);
        s.backslash_column = w.output_column;
    } else if (s.backslash_column > w.output_column) {
        w.comment_column = w.line_indent = s.backslash_column;
    } else {
        text_append(w.code_text, s.kept_blanks);
    }
    text_clear(w.blank_text);
    text_push(text, '\\');
}

}  // namespace

namespace {

// Where the text of a comment piece stops: on the line end, or just past
// the "*/" that closes the comment.
struct TextStop {
    const unsigned char* stop;
    bool closes;  // the text ends with the "*/" that closes the comment
    bool tabs;    // a tab in the text
};

// The stop of a comment text looked for in [from, end) (the text before
// `from` holds none); with Block a "/" right after a star closes the
// comment, unless the star is at `after` or before it. False for a
// backslash before the line end, which continues the line, and for a text
// that ends past the block: they go the general way. One byte at a time
// between the stops.
template <bool Block>
bool find_text_stop_bytes(const unsigned char* from, const unsigned char* end, const unsigned char* after, TextStop& t)
{
    const unsigned char* stop = from;
    for (;;) {
        stop = Block ? find_first_of<CR, LF, '\\', '/', '\t'>(stop, end) : find_first_of<CR, LF, '\\', '\t'>(stop, end);
        if (stop == end) return false;
        const unsigned char c = *stop;
        if (c == '\\') {
            if (stop + 1 == end || stop[1] == CR || stop[1] == LF) return false;
        } else if (c == '\t') {
            t.tabs = true;
        } else if (c != '/') {
            break;
        } else if (stop > after && stop[-1] == '*') {
            ++stop;
            t.closes = true;
            break;
        }
        ++stop;
    }
    t.stop = stop;
    return true;
}

#if VERNO_BYTE_SCAN_SSE2
// The bytes of a group that end a run of comment text or are decided one by
// one: the line ends, the tab and "\", with Block "/" too, and with them the
// other control bytes below 14 (rare; they are passed as text).
template <bool Block>
inline unsigned comment_stops(__m128i v)
{
    using namespace byte_scan_detail;
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(13)), v);
    const unsigned marks = Block ? vector_mask<'/', '\\'>(v) : vector_mask<'\\'>(v);
    return static_cast<unsigned>(_mm_movemask_epi8(control)) | marks;
}

// find_text_stop_bytes on a copy of `t`: the call never sees `t` itself, so
// that the inlined group scans keep it in registers.
template <bool Block>
inline bool find_text_stop_bytes_apart(const unsigned char* from, const unsigned char* end, const unsigned char* after,
                                       TextStop& t)
{
    TextStop b = t;
    const bool found = find_text_stop_bytes<Block>(from, end, after, b);
    t = b;
    return found;
}

// find_text_stop_bytes in sixteen-byte groups, every group read inside
// [p, end): from the group at `p`, whose stops from `from` on are `stops`;
// the rest of a range too short for a group goes the bytewise way.
template <bool Block>
[[gnu::always_inline]] inline bool find_text_stop_from(const unsigned char* p, unsigned stops, const unsigned char* end, const unsigned char* after,
                         TextStop& t)
{
    using namespace byte_scan_detail;
    for (;;) {
        while (stops == 0) {
            p += 16;
            if (end - p < 16) return find_text_stop_bytes_apart<Block>(p, end, after, t);
            stops = comment_stops<Block>(load16(p));
        }
        const unsigned char* const q = p + std::countr_zero(stops);
        stops &= stops - 1;
        const unsigned char c = *q;
        if (c == LF || c == CR) {
            t.stop = q;
            return true;
        }
        if (c == '\\') {
            if (q + 1 == end || q[1] == CR || q[1] == LF) return false;
        } else if (c == '\t') {
            t.tabs = true;
        } else if (Block && c == '/' && q > after && q[-1] == '*') {
            t.stop = q + 1;
            t.closes = true;
            return true;
        }
    }
}

template <bool Block>
inline bool find_text_stop(const unsigned char* from, const unsigned char* end, const unsigned char* after, TextStop& t)
{
    if (end - from < 16) return find_text_stop_bytes_apart<Block>(from, end, after, t);
    return find_text_stop_from<Block>(from, comment_stops<Block>(byte_scan_detail::load16(from)), end, after, t);
}
#else
template <bool Block>
inline bool find_text_stop(const unsigned char* from, const unsigned char* end, const unsigned char* after, TextStop& t)
{
    return find_text_stop_bytes<Block>(from, end, after, t);
}
#endif

// The reader onto `stop`, the byte after the last one read of a text:
// set onto the byte before it, as the single advances from the byte `from`
// at column `column` leave it (the entries are written when looked at),
// then one advance. `tabs`: a tab among [from, stop - 1).
inline void advance_onto(ReaderState& r, const unsigned char* from, std::int32_t column, const unsigned char* stop,
                         bool tabs)
{
    r.column = tabs ? column_after(column, from, stop - 1, r.tab_step) : column + static_cast<std::int32_t>(stop - 1 - from);
    r.current = stop[-1];
    r.next = stop;
    advance(r);
}

// Where the parts of a common comment line are: its first byte that is no
// blank, and where its text stops.
struct CommentLineParts {
    const unsigned char* text;
    bool blank_tabs;  // a tab among the blanks before the text
    TextStop end;
};

// The parts of the line [line, end) of the block, the blanks and the text
// looked at one scan at a time.
bool split_comment_line_bytes(const unsigned char* line, const unsigned char* end, CommentLineParts& parts)
{
    std::size_t blanks = 0;
    parts.blank_tabs = false;
    if (line[0] == ' ' || line[0] == '\t') {
        blanks = 1 + blank_run(line + 1, static_cast<std::size_t>(end - line - 1), parts.blank_tabs);
        parts.blank_tabs |= line[0] == '\t';
    }
    parts.text = line + blanks;
    parts.end = TextStop{nullptr, false, false};
    return find_text_stop_bytes<true>(parts.text, end, parts.text, parts.end);
}

#if VERNO_BYTE_SCAN_SSE2
// split_comment_line_bytes in one pass of sixteen-byte groups over the
// blanks and the text, every group read inside [line, end); a line that
// would need one past it is split the bytewise way.
[[gnu::always_inline]] inline bool split_comment_line(const unsigned char* line, const unsigned char* end, CommentLineParts& parts)
{
    using namespace byte_scan_detail;
    const unsigned char* p = line;
    if (end - p < 16) return split_comment_line_bytes(line, end, parts);
    __m128i v = load16(p);
    unsigned tabs = vector_mask<'\t'>(v);
    unsigned blanks = vector_mask<' '>(v) | tabs;
    unsigned tabs_before = 0;
    while (blanks == 0xFFFFu) {
        tabs_before |= tabs;
        p += 16;
        if (end - p < 16) return split_comment_line_bytes(line, end, parts);
        v = load16(p);
        tabs = vector_mask<'\t'>(v);
        blanks = vector_mask<' '>(v) | tabs;
    }
    const unsigned first = static_cast<unsigned>(std::countr_zero(~blanks));
    parts.text = p + first;
    parts.blank_tabs = (tabs_before | (tabs & ((1u << first) - 1))) != 0;
    parts.end = TextStop{nullptr, false, false};
    // (The text's own stops in the group: the blanks' tabs are none.)
    return find_text_stop_from<true>(p, comment_stops<true>(v) & (~0u << first), end, parts.text, parts.end);
}
#else
inline bool split_comment_line(const unsigned char* line, const unsigned char* end, CommentLineParts& parts)
{
    return split_comment_line_bytes(line, end, parts);
}
#endif

// The text `t` set to the n bytes at `piece`, in sixteen-byte moves where
// the block [piece, end) holds whole ones (the text's block has
// TEXT_READ_SLACK bytes past its capacity). The writer reads the text soon
// after in such moves, and a move that finds the bytes it loads in several
// narrower stores, not yet written through, waits for them.
static_assert(TEXT_READ_SLACK >= 64);
inline void set_comment_text(TextBuffer& t, const unsigned char* piece, std::size_t n, const unsigned char* end)
{
    if (n >= t.capacity) {
        t.length = 0;
        text_reserve(t, n);
    }
    unsigned char* const to = reinterpret_cast<unsigned char*>(t.text);
    const std::size_t room = static_cast<std::size_t>(end - piece);
    if (n <= 64 && room >= 64) {
        // Most pieces: four moves whatever their length, so that the length
        // decides no branch (a text's block holds TEXT_READ_SLACK bytes or more).
        for (std::size_t i = 0; i < 64; i += 16) std::memcpy(to + i, piece + i, 16);
    } else if (room >= ((n + 15) & ~std::size_t{15})) {
        for (std::size_t i = 0; i < n; i += 16) std::memcpy(to + i, piece + i, 16);
    } else {
        copy_bytes(t.text, reinterpret_cast<const char*>(piece), n);
    }
    t.length = n;
    t.text[n] = 0;
}

// read_comment's common piece in one scan, while the block holds it up to
// its line end or its close: a new comment after its first "/", or one going
// on from the line before, none continued by a backslash. Leaves the run as
// the general way would, and returns false, having changed nothing, for any
// other piece.
bool take_comment_piece(FormatRun& s, std::int32_t& length)
{
    ReaderState& r = s.reader;
    const std::size_t room = span_room(r);
    if (room < 2 || r.at_end) return false;
    const unsigned char* const piece = r.next - 1;
    const unsigned char* const end = r.next + room;
    Level& top = top_level(s.levels);
    const bool going_on = is_comment_level(top.flags);
    bool block;
    const unsigned char* from;
    if (going_on) {
        // (A "/" that closes the comment right away looks at the byte
        // before the piece, which may be in another block.)
        if (piece[0] == CR || piece[0] == LF || (piece[0] == '/' && r.previous == '*')) return false;
        block = (top.flags & ~COMMENT_GOES_ON) == BLOCK_COMMENT;
        from = piece;
    } else {
        // (After a star the first "/" closes the comment it opens: the
        // general way reads that.)
        const unsigned char c = piece[1];
        if ((c != '*' && c != '/') || r.previous == '*') return false;
        block = c == '*';
        from = piece + 2;
    }
    TextStop t{nullptr, false, false};
    // (The star of "/*" closes nothing.)
    if (block ? !find_text_stop<true>(from, end, from, t) : !find_text_stop<false>(from, end, from, t)) return false;
    const unsigned char* const stop = t.stop;
    std::size_t n = static_cast<std::size_t>(stop - piece);
    if (!t.closes)
        while (n > 0 && (piece[n - 1] == ' ' || piece[n - 1] == '\t')) --n;
    s.comment_seen = true;
    TextBuffer& text = s.writer.comment_text;
    set_comment_text(text, piece, n, end);
    length = static_cast<std::int32_t>(n);
    if (going_on) {
        // The comment ends with its close or, a line comment, with the line.
        if (t.closes || !block)
            pop_level(s.levels);
        else
            top.flags = BLOCK_COMMENT | COMMENT_GOES_ON;
    } else if (block && !t.closes) {
        // A block comment open at the line end goes on; one closed on its
        // line, as a line comment, comes and goes within the piece.
        Level& level = push_level(s.levels, r.line, r.column + 1);
        level.flags = BLOCK_COMMENT | COMMENT_GOES_ON;
        level.indent = -1;
    }
    advance_onto(r, piece, r.column, stop, t.tabs);
    return true;
}

// read_comment for the pieces take_comment_piece refuses, a character at a
// time. (Apart, so that the common piece's call saves no registers for it.)
[[gnu::noinline]] std::int32_t read_comment_generally(FormatRun& s)
{
    WriterState& w = s.writer;
    TextBuffer& text = w.comment_text;
    // Going on from the line before, or a new comment.
    bool opening = false;
    if (is_comment_level(top_level(s.levels).flags)) {
        top_level(s.levels).flags &= ~COMMENT_GOES_ON;
    } else if (span_room(s.reader)) {
        // The byte after the slash is in the block: looked at where it is,
        // which leaves the reader as the advance and step back would.
        const unsigned char c = s.reader.next[0];
        if (c != '*' && c != '/') return 0;
        Level& level = push_level(s.levels, s.reader.line, s.reader.column + 1);
        level.flags = c == '/' ? LINE_COMMENT : BLOCK_COMMENT;
        level.indent = -1;
        opening = true;
    } else {
        advance(s.reader);
        const unsigned char c = s.reader.current;
        if ((c != '*' && c != '/') || s.reader.at_end) {
            push_back(s.reader);
            return 0;
        }
        Level& level = push_level(s.levels, s.reader.line, s.reader.column);
        level.flags = c == '/' ? LINE_COMMENT : BLOCK_COMMENT;
        level.indent = -1;
        push_back(s.reader);
        opening = true;
    }
    s.comment_seen = true;
    text_clear(text);
    std::size_t trailing = 0;   // blanks at the end of the text
    std::size_t index = 0;      // characters of this piece read so far
    for (;;) {
        const unsigned char c = s.reader.current;
        // The line end: a line comment ends unless a backslash continues it.
        if (c == NEWLINE) {
            Level& top = top_level(s.levels);
            if (s.reader.previous == '\\' && index > 0) {
                top.flags |= COMMENT_GOES_ON;
            } else {
                if ((top.flags & ~COMMENT_GOES_ON) == LINE_COMMENT)
                    pop_level(s.levels);
                else
                    top.flags |= COMMENT_GOES_ON;
                text.length -= trailing;
                text.text[text.length] = 0;
            }
            return static_cast<std::int32_t>(text.length);
        }
        if (s.reader.at_end) return static_cast<std::int32_t>(text.length);
        text_push(text, static_cast<char>(c));
        if (c == ' ' || c == '\t') {
            ++trailing;
        } else if (c == '\\') {
            // A backslash continuing the line inside the comment.
            advance(s.reader);
            const bool line_end = s.reader.current == NEWLINE;
            push_back(s.reader);
            if (line_end)
                place_comment_backslash(s, trailing);
            trailing = 0;
        } else {
            trailing = 0;
        }
        // The end of a block comment (the star of "/*" does not count).
        if (c == '/' && s.reader.previous == '*' && !(opening && index == 2) &&
            top_level(s.levels).flags == BLOCK_COMMENT) {
            pop_level(s.levels);
            advance(s.reader);
            return static_cast<std::int32_t>(text.length);
        }
        ++index;
        // The ordinary text after it in one step: everything up to the next
        // line end, backslash or slash, the only characters decided above.
        if (const std::size_t room = span_room(s.reader)) {
            const unsigned char* p = s.reader.next;
            const std::size_t k = static_cast<std::size_t>(find_first_of<CR, LF, '\\', '/'>(p, p + room) - p);
            if (k > 0) {
                // The blanks at the end of the text: those at the end of the
                // run, and when the run is all blanks, those before it too.
                std::size_t blanks = 0;
                while (blanks < k && (p[k - 1 - blanks] == ' ' || p[k - 1 - blanks] == '\t')) ++blanks;
                trailing = blanks == k ? trailing + k : blanks;
                text_append(text, reinterpret_cast<const char*>(p), k);
                index += k;
                advance_span(s.reader, k, holds_byte<'\t'>(p, k));
            }
        }
        advance(s.reader);
    }
}

}  // namespace

std::int32_t read_comment(FormatRun& s)
{
    if (std::int32_t length = 0; take_comment_piece(s, length)) return length;
    return read_comment_generally(s);
}

namespace {

// A common comment line split and placed: where it begins, its parts, the
// bytes of its text that are written (without its trailing blanks, unless
// the comment closes on it), the input column of its text, and the columns
// it goes to.
struct CommentLine {
    const unsigned char* line;
    CommentLineParts parts;
    std::size_t n;
    std::int32_t column;       // the text's input column
    std::int32_t line_column;  // comment_line_column_at
    std::int32_t placed;       // where the text is written but with COMMENT_KEEP_GAP
};

// The line at `line`, in the block up to `end`, split; false for a line
// that is not common: a blank one, one continued by a backslash or one
// past the block.
inline bool split_comment_text(const unsigned char* line, const unsigned char* end, CommentLine& c)
{
    c.line = line;
    if (!split_comment_line(line, end, c.parts)) return false;
    const unsigned char* const text = c.parts.text;
    const unsigned char* const stop = c.parts.end.stop;
    if (stop == text) return false;  // a blank line
    std::size_t n = static_cast<std::size_t>(stop - text);
    if (!c.parts.end.closes)
        while (text[n - 1] == ' ' || text[n - 1] == '\t') --n;  // (text[0] is no blank)
    c.n = n;
    return true;
}

// The input column of a split line's text, its first byte at `column`.
inline std::int32_t comment_text_column(const FormatRun& s, const CommentLine& c, std::int32_t column)
{
    // (blank_tabs counts the line's first byte too.)
    return c.parts.blank_tabs ? column_after(column, c.line, c.parts.text, s.reader.tab_step)
                              : column + static_cast<std::int32_t>(c.parts.text - c.line);
}

// A split line going on `comment`, its first byte at input column `column`,
// placed as read_line_start and flush_line place it; false for one that
// goes left of column 0.
inline bool place_comment_line(const FormatRun& s, const Level& comment, std::int32_t column, CommentLine& c)
{
    c.column = comment_text_column(s, c, column);
    c.line_column = comment_line_column_at(s, comment, c.column);
    const std::uint8_t indent_comment = s.profile->IndentComment;
    c.placed = (indent_comment & COMMENT_KEEP_COLUMN) ? s.writer.comment_input_column : c.line_column;
    return (indent_comment & COMMENT_KEEP_GAP) || c.placed >= 0;
}

// A placed line that put_straight_line takes, in the block up to `end`.
inline bool straight_comment_line(const CommentLine& c, const unsigned char* end)
{
    return static_cast<std::uint32_t>(c.placed) < STRAIGHT_PAD && c.n <= STRAIGHT_TEXT &&
           static_cast<std::size_t>(end - c.parts.text) >= STRAIGHT_TEXT;
}

// Writes the lines after the common line `c`, itself written, that go on
// the comment too, each after the LF that ends the one before, while they
// are common and go straight into the stream; `c` becomes the last one
// taken. Returns how many. Without KeepCommentShape every line of the
// comment goes to the column of the first (comment_line_column_at does not
// look at the input column then), and only the last one's is walked.
inline std::int32_t take_following_lines(FormatRun& s, const Level& comment, const unsigned char* end, CommentLine& c)
{
    const bool shape = s.profile->KeepCommentShape;
    std::int32_t passed = 0;
    CommentLine next;
    while (!c.parts.end.closes && *c.parts.end.stop == LF && c.parts.end.stop + 1 != end) {
        if (!split_comment_text(c.parts.end.stop + 1, end, next)) break;
        if (shape) {
            if (!place_comment_line(s, comment, 0, next)) break;
        } else {
            next.placed = c.placed;
            next.line_column = c.line_column;
        }
        const unsigned char* const text = next.parts.text;
        if (straight_comment_line(next, end)
                ? !put_straight_line<true>(s, static_cast<std::uint32_t>(next.placed), text, next.n, next.parts.end.tabs)
                : next.parts.end.tabs || !put_line_padded_plain(s, next.placed, text, next.n))
            break;
        c = next;
        ++passed;
    }
    if (passed && !shape) c.column = comment_text_column(s, c, 0);
    return passed;
}

// take_comment_line_on; with Lines the lines after it that go on the comment
// too (take_following_lines), as many passes of the C line loop would take
// them: the line loop's state is the same at the start of every such line
// (no code, no statement line, no continued line), and the end of each
// leaves the backslash column off.
template <bool Lines>
bool take_comment_lines(FormatRun& s)
{
    ReaderState& r = s.reader;
    WriterState& w = s.writer;
    Level& comment = top_level(s.levels);
    const bool keep_gap = (s.profile->IndentComment & COMMENT_KEEP_GAP) != 0;
    assert(comment.flags == (BLOCK_COMMENT | COMMENT_GOES_ON));
    // Its column known (a first piece written without one leaves it to
    // flush_line), the line in the block.
    if ((!keep_gap && comment.indent < 0) || w.write_failed) return false;
    const std::size_t room = span_room(r);
    if (room == 0 || r.at_end || r.current == NEWLINE) return false;
    // The line from the current character on: it is the byte before the
    // cursor, since the history is full and nothing is pushed back.
    const unsigned char* const line = r.next - 1;
    const unsigned char* const end = r.next + room;
    assert(line[0] == r.current);
    CommentLine c;
    if (!split_comment_text(line, end, c) || !place_comment_line(s, comment, r.column, c)) return false;

    // The line's state as the general way leaves it.
    s.statement_line_depth = -1;
    s.kept_indent = -1;
    s.line_start = false;
    s.comment_seen = true;
    if (keep_gap) {
        // The blanks exactly as read, then the text.
        w.comment_column = c.line_column;
        put_bytes(s, reinterpret_cast<const char*>(line), static_cast<std::size_t>(c.parts.text - line) + c.n);
    } else if (w.output_column == 0 && straight_comment_line(c, end)
                   ? !put_straight_line<false>(s, static_cast<std::uint32_t>(c.placed), c.parts.text, c.n, c.parts.end.tabs)
                   : c.parts.end.tabs || !put_padded_plain(s, c.placed, c.parts.text, c.n)) {
        w.comment_column = c.placed;
        if (pad_to(s, c.placed)) put_bytes(s, reinterpret_cast<const char*>(c.parts.text), c.n);
    } else {
        if constexpr (Lines) {
            if (!s.declaration_headers) {
                if (const std::int32_t passed = take_following_lines(s, comment, end, c)) {
                    r.line += passed;
                    s.backslash_column = -1;
                }
            }
        }
        w.comment_column = c.placed;
    }
    s.line_input_column = c.column;
    text_clear(w.blank_text);
    if (c.parts.end.closes) {
        comment.flags = BLOCK_COMMENT;
        pop_level(s.levels);
    }
    // The reader onto the line end or the character after the comment.
    advance_onto(r, c.parts.text, c.column, c.parts.end.stop, c.parts.end.tabs);
    return true;
}

}  // namespace

bool take_comment_line_on(FormatRun& s) { return take_comment_lines<false>(s); }

bool take_comment_lines_on(FormatRun& s) { return take_comment_lines<true>(s); }

// ---- Strings and character literals -------------------------------------------------------

void report_unterminated(FormatRun& s)
{
    const Level& level = top_level(s.levels);
    report_fault(s, Report{ReportKind::string_not_terminated, s.reader.line, s.reader.column + 1, level.open_line,
                           level.open_column + 1, nullptr});
    pop_level(s.levels);
}

void start_string(FormatRun& s, int count)
{
    place_token(s);
    for (int i = 0; i < count; ++i) copy_current(s);
    Level& level = push_level(s.levels, s.reader.line, s.reader.column);
    level.flags = IN_STRING;
}

void read_string_on(FormatRun& s)
{
    for (;;) {
        const unsigned char c = s.reader.current;
        if (at_line_end(s.reader)) {
            report_unterminated(s);
            return;
        }
        if (c == '"') {
            copy_current(s);
            pop_level(s.levels);
            return;
        }
        if (c != '\\') {
            // The ordinary text after it in one step, up to the next quote,
            // backslash or line end; a tab, rare in a string, ends the step
            // too, so that the span has none.
            text_push(s.writer.code_text, static_cast<char>(c));
            const unsigned char* p = s.reader.next;
            const std::size_t k =
                static_cast<std::size_t>(find_first_of<'"', '\\', CR, LF, '\t'>(p, p + span_room(s.reader)) - p);
            text_append(s.writer.code_text, reinterpret_cast<const char*>(p), k);
            advance_past_span(s.reader, k, false);
            continue;
        }
        // A backslash escapes the character after it.
        copy_current(s);
        if (s.reader.current == NEWLINE && !s.reader.at_end) {
            // Continued on the next line: the string level stays open.
            s.continued_line = true;
            if (s.writer.trailing_column >= 0) s.comment_seen = true;
            return;
        }
        if (s.reader.at_end) {
            report_unterminated(s);
            return;
        }
        copy_current(s);
    }
}

void string_line_end(FormatRun& s)
{
    WriterState& w = s.writer;
    flush_line(s);
    put_char(s, NEWLINE);
    advance(s.reader);
    w.line_indent = 0;
    text_clear(w.blank_text);
}

namespace {

// A verbatim string or a hole open inside a hole, innermost last: holes
// nest through the verbatim strings written in them, f($@"a{g($@"b{c}")}").
struct HoleNest {
    bool hole;               // a {...} hole; else a verbatim string
    bool interpolated;       // the verbatim string has holes
    std::int32_t braces;     // hole: its open braces
    std::int32_t brackets;   // hole: open round and square brackets in it
    bool format;             // hole: after the ":" of a format specifier
    std::uint8_t prefix;     // hole: VERBATIM_AT / VERBATIM_DOLLAR of the characters right before
};

constexpr std::uint8_t VERBATIM_AT = 1;
constexpr std::uint8_t VERBATIM_DOLLAR = 2;

// Deeper nesting reads its verbatim strings as ordinary strings, as all of
// them were read before nesting was known.
constexpr int HOLE_NEST_MAX = 16;

HoleNest new_hole() { return HoleNest{true, false, 1, 0, false, 0}; }

// A nested string or character literal on one line, escapes with a backslash.
void copy_quoted_on_line(FormatRun& s, unsigned char quote)
{
    copy_current(s);
    while (!at_line_end(s.reader) && s.reader.current != quote) {
        if (s.reader.current == '\\') copy_current(s);
        if (!at_line_end(s.reader)) copy_current(s);
    }
    if (s.reader.current == quote) copy_current(s);
}

// One character inside the innermost hole `h`. Returns false when the hole
// closed (its "}" copied) or a lone quote in its format specifier ended the
// string around it (that quote copied; `string_ended` set): the caller pops.
bool hole_character(FormatRun& s, HoleNest& h, HoleNest* nest, int& depth, bool& string_ended)
{
    const unsigned char c = s.reader.current;
    const std::uint8_t prefix = h.prefix;
    h.prefix = 0;
    if (c == '"' && h.format) {
        copy_current(s);
        if (s.reader.current != '"') {
            string_ended = true;
            return false;
        }
        copy_current(s);
        return true;
    }
    if (h.format) {
        copy_current(s);
        return c != '}';
    }
    if (c == '"' && (prefix & VERBATIM_AT) && depth < HOLE_NEST_MAX) {
        // A verbatim string in the hole: @"...", $@"..." or @$"...".
        copy_current(s);
        nest[depth++] = HoleNest{false, (prefix & VERBATIM_DOLLAR) != 0, 0, 0, false, 0};
        return true;
    }
    if (c == '@' || c == '$') {
        copy_current(s);
        h.prefix = static_cast<std::uint8_t>(prefix | (c == '@' ? VERBATIM_AT : VERBATIM_DOLLAR));
        return true;
    }
    if (c == '"' || c == '\'') {
        copy_quoted_on_line(s, c);
        return true;
    }
    copy_current(s);
    if (c == '{') {
        ++h.braces;
    } else if (c == '}') {
        if (--h.braces == 0) return false;
    } else if (c == '(' || c == '[') {
        ++h.brackets;
    } else if (c == ')' || c == ']') {
        --h.brackets;
    } else if (c == ':' && h.brackets <= 0 && h.braces == 1) {
        h.format = true;
    }
    return true;
}

// One character inside the innermost verbatim string `v` of a hole. Returns
// false when its closing quote was copied.
bool nested_verbatim_character(FormatRun& s, const HoleNest& v, HoleNest* nest, int& depth)
{
    const unsigned char c = s.reader.current;
    if (c == '"') {
        copy_current(s);
        if (s.reader.current == '"' && !s.reader.at_end) {
            copy_current(s);  // "" is a quote
            return true;
        }
        return false;
    }
    if (c == '{' && v.interpolated) {
        advance(s.reader);
        const bool doubled = s.reader.current == '{';
        push_back(s.reader);
        copy_current(s);
        if (doubled)
            copy_current(s);
        else if (depth < HOLE_NEST_MAX)
            nest[depth++] = new_hole();
        return true;
    }
    copy_current(s);
    return true;
}

// Inside a {...} hole of an interpolated verbatim string: copies up to and
// with the closing brace. Strings and character literals in the hole are
// passed over whole, so their quotes and braces do not count; a verbatim
// string in it may span lines and hold holes of its own. Returns false when
// a lone quote of the enclosing string ended it (already copied).
bool copy_interpolation_hole(FormatRun& s)
{
    HoleNest nest[HOLE_NEST_MAX];
    int depth = 0;
    copy_current(s);  // the "{"
    nest[depth++] = new_hole();
    while (!s.reader.at_end) {
        if (s.reader.current == NEWLINE) {
            string_line_end(s);
            continue;
        }
        HoleNest& top = nest[depth - 1];
        bool string_ended = false;
        const bool goes_on = top.hole ? hole_character(s, top, nest, depth, string_ended)
                                      : nested_verbatim_character(s, top, nest, depth);
        if (goes_on) continue;
        // The innermost entry closed; a quote in a format specifier closes
        // the verbatim string around its hole too.
        --depth;
        if (string_ended) {
            if (depth == 0) return false;
            --depth;
        }
        if (depth == 0) return true;
    }
    return true;
}

}  // namespace

void read_verbatim_on(FormatRun& s, bool interpolated)
{
    while (!s.reader.at_end) {
        const unsigned char c = s.reader.current;
        if (c == NEWLINE) {
            string_line_end(s);
            continue;
        }
        if (c == '"') {
            copy_current(s);
            if (s.reader.current == '"' && !s.reader.at_end) {
                copy_current(s);  // "" is a quote
                continue;
            }
            pop_level(s.levels);
            return;
        }
        if (interpolated && c == '{') {
            advance(s.reader);
            const bool doubled = s.reader.current == '{';
            push_back(s.reader);
            if (doubled) {
                copy_current(s);
                copy_current(s);
            } else if (!copy_interpolation_hole(s)) {
                pop_level(s.levels);
                return;
            }
            continue;
        }
        copy_current(s);
    }
    report_unterminated(s);
}

void read_raw_on(FormatRun& s, const char* delim, std::int32_t delim_length)
{
    // matched: characters of ")delim" matched so far; -1 while none.
    std::int32_t matched = -1;
    while (!s.reader.at_end) {
        const unsigned char c = s.reader.current;
        if (c == NEWLINE) {
            string_line_end(s);
            matched = -1;
            continue;
        }
        copy_current(s);
        if (matched == delim_length && c == '"') {
            pop_level(s.levels);
            return;
        }
        if (matched >= 0 && matched < delim_length && c == static_cast<unsigned char>(delim[matched]))
            ++matched;
        else
            matched = c == ')' ? 0 : -1;
    }
    report_unterminated(s);
}

void read_quote_run_on(FormatRun& s, std::int32_t run, bool escapes)
{
    std::int32_t quotes = 0;   // quotes in a row just copied
    while (!s.reader.at_end) {
        const unsigned char c = s.reader.current;
        if (c == NEWLINE) {
            string_line_end(s);
            quotes = 0;
            continue;
        }
        copy_current(s);
        if (c == '"') {
            if (++quotes >= run && s.reader.current != '"') {
                pop_level(s.levels);
                return;
            }
        } else {
            quotes = 0;
            if (escapes && c == '\\' && !at_line_end(s.reader)) copy_current(s);
        }
    }
    report_unterminated(s);
}

void read_quote_run(FormatRun& s, std::int32_t closing_run, bool escapes)
{
    WriterState& w = s.writer;
    place_token(s);
    std::int32_t run = 0;
    while (s.reader.current == '"' && !s.reader.at_end) {
        text_push(w.code_text, '"');
        advance(s.reader);
        ++run;
    }
    const std::int32_t open_line = s.reader.line;
    const std::int32_t open_column = s.reader.column;
    auto open = [&]() {
        Level& level = push_level(s.levels, open_line, open_column);
        level.flags = IN_STRING;
    };
    if (run >= 3) {
        read_blanks(s, &w.blank_text);
        if (at_line_end(s.reader) && !s.reader.at_end) {
            text_clear(w.blank_text);
            open();
            read_quote_run_on(s, closing_run > 0 ? closing_run : run, escapes);
            return;
        }
        if (run % 2 == 1) {
            // The blanks are the content of the string the last quote opens.
            text_append(w.code_text, w.blank_text);
            text_clear(w.blank_text);
        }
    }
    if (run % 2 == 1) {
        open();
        read_string_on(s);
    }
}

void read_char_literal(FormatRun& s)
{
    start_string(s, 1);
    for (;;) {
        if (at_line_end(s.reader)) {
            report_unterminated(s);
            return;
        }
        const unsigned char c = s.reader.current;
        copy_current(s);
        if (c == '\'') {
            pop_level(s.levels);
            return;
        }
        if (c == '\\') {
            if (at_line_end(s.reader)) {
                report_unterminated(s);
                return;
            }
            copy_current(s);
        }
    }
}

// ---- Reports ---------------------------------------------------------------------------------

void report_not_closed(FormatRun& s, const Level& level)
{
    report_fault(s, Report{ReportKind::bracket_not_closed, s.reader.line, s.reader.column + 1, level.open_line,
                           level.open_column + 1, nullptr});
}

void report_non_matching(FormatRun& s)
{
    report_fault(s, Report{ReportKind::non_matching_bracket, s.reader.line, s.reader.column + 1, 0, 0, nullptr});
}

// ---- Directive stack -----------------------------------------------------------------------

namespace {

// The directive stack is full: it doubles (at least 8 more entries). Grown
// by a fixed step, every growth would leave a freed block between the saved
// copies that the next, larger stack cannot use, and a few thousand nested
// conditionals would fill the allocator. The count of entries must stay an
// int, and the block's size within what the memory blocks can address;
// beyond that the program stops as on any other memory exhaustion.
void grow_directives(FormatRun& s)
{
    DirectiveStack& d = s.directives;
    const std::size_t limit = static_cast<std::size_t>(0x7FFFFFFF) / sizeof(DirectiveEntry);
    const std::size_t step = d.capacity < DIRECTIVE_STACK_STEP ? DIRECTIVE_STACK_STEP : d.capacity;
    if (static_cast<std::size_t>(d.capacity) + step > limit) support::memory_error(support::MEM_ERR_RESIZE);
    const std::int32_t capacity = d.capacity + static_cast<std::int32_t>(step);
    d.entries = support::mem_resize(d.entries, sizeof(DirectiveEntry) * static_cast<std::size_t>(capacity));
    std::memset(d.entries + d.capacity, 0, sizeof(DirectiveEntry) * step);
    d.capacity = capacity;
}

void save_state(FormatRun& s, DirectiveEntry& e)
{
    // Most directives stand at file level: a stack of at most two levels
    // goes into a block that holds them in two moves, without the general
    // copy. (A level past depth in the copy is never read back.)
    if (s.levels.depth <= 1 && e.saved_capacity >= 2 && s.levels.capacity >= 2) {
        e.saved_levels[0] = s.levels.levels[0];
        e.saved_levels[1] = s.levels.levels[1];
    } else {
        copy_levels(s.levels, &e.saved_levels, &e.saved_capacity);
    }
    e.saved_depth = s.levels.depth;
    e.saved_trailing_column = s.writer.trailing_column;
    e.saved_trailing_input_column = s.writer.trailing_input_column;
}

}  // namespace

void push_directive(FormatRun& s, std::uint32_t flags)
{
    DirectiveStack& d = s.directives;
    if (d.count >= d.capacity) grow_directives(s);
    DirectiveEntry& e = d.entries[d.count++];
    save_state(s, e);
    e.flags = flags;
    e.directive_line = s.reader.line;
}

void restore_directive(FormatRun& s)
{
    const DirectiveEntry* e = top_directive(s);
    if (!e) return;
    restore_levels(s.levels, e->saved_levels, e->saved_depth);
    s.writer.trailing_column = e->saved_trailing_column;
    s.writer.trailing_input_column = e->saved_trailing_input_column;
    s.current_indent = top_level(s.levels).indent;
    s.statement_start = (e->flags & AT_STATEMENT_START) != 0;
}

void pop_directive(FormatRun& s)
{
    // The entry keeps its copy's block for the next directive line.
    if (s.directives.count > 0) --s.directives.count;
}

void check_directives_at_end(FormatRun& s)
{
    while (const DirectiveEntry* e = top_directive(s)) {
        if (e->flags & (OPEN_IF | OPEN_ELSE))
            report_fault(s, Report{ReportKind::if_not_terminated, s.reader.line, 0, e->directive_line, 0, nullptr});
        else if (e->flags & OPEN_REGION)
            report_fault(s, Report{ReportKind::region_not_terminated, s.reader.line, 0, e->directive_line, 0, nullptr});
        pop_directive(s);
    }
}

}  // namespace verno::engine
