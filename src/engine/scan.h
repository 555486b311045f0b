#pragma once
// Formatter state and the scanning steps both formatters share.
//
// Each formatter keeps its own FormatterState (the C formatter's is c_state):
// the level stack, the statement flags, the backslash column and the
// directive stack are not shared between them. The steps declared here
// behave the same in both formatters and work on the state they are given:
// the comment reader, text strings and character literals (with the
// multi-line string forms that are copied through unchanged), the placement
// of a token on its line, the directive stack with its saved level copies,
// and the reports of levels left open. The statement steps they share are
// in statements.h; what differs between the formatters (words, braces,
// brackets, statement ends, continuation lines) lives in each formatter's
// own file.
//
// Invariants:
//   1. Every character read between two line ends is appended to exactly one
//      of code_text, blank_text or comment_text, or is a blank that the
//      writer may drop: only whitespace ever changes.           [all readers]
//   2. No reader loops without advancing, and every loop stops at the end of
//      the input (at_end), so no input hangs a formatter.       [all readers]
//   3. A string that spans lines in a form that keeps its line ends (verbatim
//      and raw strings) writes its inner lines exactly as read, each with the
//      line end it had.                                          [string_line_end]
//
// State record: FormatterState (state.h).
// Operations:
//   at_line_end                      the reader is on a line end or past the input
//   place_token, append_pending      a token's line start or its pending blanks
//   read_comment                     comment text up to its end or the line end
//   take_comment_line                a common line inside a block comment, in one step
//   take_comment_line_on             the same, the comment's level already tested
//   take_comment_lines_on            the same, and the common lines after it (C)
//   comment_line_column_at           the column of a line that goes on a comment
//   start_string, read_string_on     ordinary strings, continued by backslash
//   read_verbatim_on, read_raw_on, read_quote_run_on   strings copied through
//   read_quote_run                   a run of quotes: ordinary or copied-through strings
//   read_char_literal                character literals
//   report_unterminated, report_not_closed, report_non_matching   faults to the run's sink
//   push_directive, restore_directive, pop_directive,
//   check_directives_at_end          the directive stack

#include <cstdint>

#include "engine/levels.h"
#include "engine/reader.h"
#include "engine/run.h"
#include "engine/state.h"
#include "engine/words.h"
#include "engine/writer.h"

namespace verno::engine {

// ---- Line and token helpers ----------------------------------------------------------

// The reader is on a line end, or past the end of the input.
// (at_end implies current == NEWLINE: one test meets both.)
inline bool at_line_end(const ReaderState& r) { return r.current == NEWLINE; }

// Places a token: the first on its line sets line_indent to current_indent;
// any other gets the blanks before it appended. blank_text is empty after
// (an empty text is left as it is: its terminator is in place).
// (Inline, as append_pending: they run on every token.)
inline void place_token(FormatRun& s)
{
    WriterState& w = s.writer;
    if (!text_empty(w.blank_text)) {
        if (!s.line_start) text_append_short(w.code_text, w.blank_text.text, w.blank_text.length);
        text_clear(w.blank_text);
    }
    if (s.line_start) {
        s.line_start = false;
        w.line_indent = s.current_indent;
    }
}

// place_token, then the current character appended and advanced past.
inline void append_pending(FormatRun& s)
{
    place_token(s);
    text_push(s.writer.code_text, static_cast<char>(s.reader.current));
    advance(s.reader);
    s.pending_char = false;
}


// ---- Comments --------------------------------------------------------------------------

// On a "/" that may start a comment, or at the start of a line inside one:
// reads the comment into comment_text up to its end or the line end, opening
// and closing its comment level. Result: the length read; 0 when the "/"
// starts no comment (the reader is back on it).
std::int32_t read_comment(FormatRun& s);

// At the start of a line inside a block comment, the reader on its first
// character: the common line (blanks, then text to the line end or through
// the "*/" that closes the comment, all in the current block, no backslash
// before the line end) is read, placed and written in one step, leaving the
// run as the general way (read_blanks, read_comment, flush_line) would.
// Returns false, having changed nothing, for any other line.
// take_comment_line_on is the same, the top level known to be a block
// comment that goes on (BLOCK_COMMENT | COMMENT_GOES_ON): the C line start
// tests that itself, once its code line start has refused the line.
bool take_comment_line_on(FormatRun& s);
// take_comment_line_on, then in the same step each line after it that goes
// on the comment and is as common, after the LF before it, written straight
// into the stream, up to the comment's close: the C line loop's state at the
// start of each of them is the same, with no declaration headers (its line
// start tests them). The reader is left on the last line taken.
bool take_comment_lines_on(FormatRun& s);
inline bool take_comment_line(FormatRun& s)
{
    return top_level(s.levels).flags == (BLOCK_COMMENT | COMMENT_GOES_ON) && take_comment_line_on(s);
}

// The column of a line that goes on the comment `comment`, its first
// non-blank character at input column `column`: IndentCommentCont from the
// comment's column, or with KeepCommentShape the line's offset from where the
// comment began, moved as its first piece moved (never left of column 0).
// The general line start and take_comment_line both place by it.
inline std::int32_t comment_line_column_at(const FormatRun& s, const Level& comment, std::int32_t column)
{
    const IndentProfile& p = *s.profile;
    if (!p.KeepCommentShape) return comment.indent + p.IndentCommentCont;
    // From where the comment's first piece was written (its level's indent is
    // where it was meant to go, which a comment glued to the one before it
    // may not reach). One comment is open at a time, so the writer's last
    // first piece is this comment's.
    const std::int32_t first = s.writer.comment_start_column >= 0 ? s.writer.comment_start_column : comment.indent;
    // (A comment level is opened on the character after its first "/".)
    const std::int32_t placed = first + (column - (comment.open_column - 1));
    return placed < 0 ? 0 : placed;
}

// ---- Strings and character literals ---------------------------------------------------

// With the reader on the first of `count` opening characters (an at sign, a
// quote): places the string, appends and passes them, opens a string level.
void start_string(FormatRun& s, int count);

// Reads an ordinary string on (the string level is on top) to its closing
// quote; a backslash before the line end continues it on the next line; a
// line end or the end of the input leaves it unterminated (reported).
void read_string_on(FormatRun& s);

// Verbatim string (@"..."; "" is a quote): copied through, line ends included.
// With `interpolated` ($@"..." and @$"..."), the {...} holes may hold strings.
void read_verbatim_on(FormatRun& s, bool interpolated);

// Raw string R"delim(...)delim": copied through after its "(" up to
// ")" delim "\"". `delim` is the text between the quote and "(".
void read_raw_on(FormatRun& s, const char* delim, std::int32_t delim_length);

// A string opened by a run of `run` quotes at the end of its line, closed by a
// run at least as long; copied through. With `escapes` a backslash escapes the
// character after it.
void read_quote_run_on(FormatRun& s, std::int32_t run, bool escapes);

// With the reader on a double quote: a run of quotes. A run of three or more
// that ends its line opens a string copied through to a closing run of
// `closing_run` quotes (0: at least as long as the opening run), with
// `escapes` a backslash escaping the character after it (C# raw strings,
// Java text blocks). Any other run reads as the ordinary strings it always
// was: pairs are empty strings, an odd last quote opens a string.
void read_quote_run(FormatRun& s, std::int32_t closing_run, bool escapes);

// With the reader on a single quote: a character literal, never continued.
void read_char_literal(FormatRun& s);

// Ends a line inside a string that keeps its line ends: the line so far is
// written with its own line end and the next one starts at column 0.
void string_line_end(FormatRun& s);

// ---- Reports ----------------------------------------------------------------------------

// An unterminated string for the string level on top (its open position, the current one); pops it.
void report_unterminated(FormatRun& s);

// A bracket not closed, for a level left open: its open position, the reader's position.
void report_not_closed(FormatRun& s, const Level& level);

// A non-matching closer at the reader's position.
void report_non_matching(FormatRun& s);

// ---- Directive stack ----------------------------------------------------------------------

// A new entry with a copy of the current nesting state, `flags` and the
// reader's line. If the stack cannot grow, the program stops as on any memory exhaustion.
void push_directive(FormatRun& s, std::uint32_t flags);

// The nesting state of the top entry made current: levels, trailing_column,
// current_indent, statement_start.
void restore_directive(FormatRun& s);

// The top entry closed.
void pop_directive(FormatRun& s);


// At the end of the file: each open #if / #else and each open #region
// reported, from the top down; every entry closed.
void check_directives_at_end(FormatRun& s);


}  // namespace verno::engine
