#pragma once
// Statement steps both formatters share, and the table of what differs.
//
// The C formatter (c_format.cpp) and the Java formatter (java_format.cpp) run
// the same scheme: the line loop, keyword actions, bodies, case and goto
// labels, pre-processor lines and the start and end of a file are the steps
// here, on the formatter state they are given. What differs only in a value
// is in the formatter's LanguageRules; what differs in its steps (words,
// characters, braces, brackets, the end of a statement, continuation lines,
// strings) stays in the formatter's own file, which lists those differences
// at its top; the parts of those steps that are alike (a word's column, its
// blanks and its text, placing a brace or a bracket, closing a block) are
// here, called by the formatter. The line loop is a template over the
// formatter's steps (one of them optional: a run of tokens taken whole
// before the token steps), and a shared step that runs formatter code takes
// it as a template argument, so the per-character path makes no indirect
// call.
//
// State record: the formatter's FormatterState (scan.h), its rules.
// Table: LanguageRules (one per formatter: c_rules, java_rules).
// Operations:
//   begin_file, end_file             the entry's set-up and its end (levels, conditionals and regions left open)
//   process_line<Steps>              one input line (Steps may take runs of tokens whole)
//   read_line_start                  the start-of-line handling after the line's column
//   keep_continuation_offset, pass_leading_blanks   its parts a formatter's own line start takes
//   open_body, missing_condition     a keyword's body (a missing condition reported)
//   settle_if, end_bodies            the end of a statement's bodies
//   keyword_action                   if, else, do, for, while, switch, case, goto (a misplaced else reported)
//   case_label, handle_colon, place_label   labels
//   take_statement_column, take_starting_column, take_statement_column_at, join_blanks,
//   take_keyword<F, G>, plain_word<F>,
//   append_word                      a word's steps
//   place_brace_now, body_brace_column, close_block,
//   brace_unless_directive<F>        braces and brackets
//   format_file<Steps>               the entry: begin_file, the lines, end_file
//   process_directive, finish_directive_line   pre-processor lines (unmatched closers reported)
// Helpers: open_level, peek_next, colon_follows, report_misplaced_keyword,
// report_misplaced_brace.

#include <cstdint>
#include <cstring>

#include "engine/byte_scan.h"
#include "engine/words.h"
#include "engine/levels.h"
#include "engine/run.h"
#include "engine/scan.h"

namespace verno::engine {

// ---- What differs between the formatters (grep tag: LANGUAGE-RULES) -----------------

struct LanguageRules {
    const KeywordTable* keywords;    // statement keywords
    const DirectiveTable* directives;  // directive names
    std::int32_t file_level;         // index of the file level: C 1 (a sentinel below it), Java 0
    bool directive_text;             // C: the rest of an other directive, #region or matched #endregion
                                     // is text placed like a trailing comment; Java: it is code
    void (*end_statement)(FormatRun& s);  // the formatter's end of a statement (settle_if ends bodies with it)
};

// ---- Helpers -------------------------------------------------------------------------

// A new level on top, opened at the reader's position, with `flags` and `indent`.
inline Level& open_level(FormatRun& s, std::uint32_t flags, std::int32_t indent)
{
    Level& level = push_level(s.levels, s.reader.line, s.reader.column);
    level.flags = flags;
    level.indent = indent;
    return level;
}

// The character after the current one (the reader comes back); a newline at
// the end of the input.
unsigned char peek_next(FormatRun& s);

// On a ":" that is not the first of a "::". (Inline: every word that
// begins a statement asks it, and mostly finds no colon.)
inline bool colon_follows(FormatRun& s)
{
    if (s.reader.current != ':' || s.reader.at_end) return false;
    return peek_next(s) != ':';
}

// A misplaced keyword (the word last read, at its position); a misplaced
// brace at the reader's.
void report_misplaced_keyword(FormatRun& s, std::int32_t line, std::int32_t column);
void report_misplaced_brace(FormatRun& s);

// ---- Entry -------------------------------------------------------------------------------

// The entry's set-up: both stacks, the reader, the statement state, the
// file level (and the levels below it) with flags STATEMENTS, the pending
// texts, and the first character.
void begin_file(FormatRun& s, const LanguageRules& rules);

// The entry's end: levels left open, open directives and regions, both stacks
// given back, the output drained. Returns the error count of the file.
int end_file(FormatRun& s);

// ---- Bodies, statements, keywords, labels -----------------------------------------------

// The condition of if, for, while or switch is complete (or missing): the body
// follows, unless this was the while of a do.
void open_body(FormatRun& s);

// A missing condition: a keyword that wants a condition met something else; the body opens
// as if the condition had been there.
void missing_condition(FormatRun& s, std::int32_t line, std::int32_t column);

// A completed if without else is finished at the next statement; when it was
// itself a braceless body, that body ends with it (restricted flags exactly
// IF and IF_DONE: the end of a statement leaves both). Inline: it runs at
// every statement start and mostly finds no if; settle_if_done does the work.
void settle_if_done(FormatRun& s);
inline void settle_if(FormatRun& s)
{
    if ((top_level(s.levels).flags & SETTLE_MASK) == (IF | IF_DONE)) settle_if_done(s);
}

// The bodies that end with a statement: each braceless body is popped and
// its keyword finished, up to an if (else may follow), a do (its while is
// due) or a level that is no body. Sets statement_start.
void end_bodies(FormatRun& s);

// The action of a shared keyword (if, else, do, for, while, switch, case,
// goto). Returns false for any other (the formatter's own keywords).
bool keyword_action(FormatRun& s, KeywordClass keyword, std::int32_t line, std::int32_t column);

void case_label(FormatRun& s);

// At ":": a case label or a goto label ends, unless the colon is part of "::".
void handle_colon(FormatRun& s);

// A goto label read at a statement start, the reader on its colon: the word,
// its blanks and the colon are appended, and a label that begins its line is
// placed by IndentLabel. The reader ends after the colon.
void place_label(FormatRun& s, std::int32_t column);

// ---- Words --------------------------------------------------------------------------------
// The steps of a word both formatters take; what each reads of the word
// before and after them (which keywords count, what follows) stays its own.

// A continuation line keeps its input offset (KeepContinuation): the token
// that begins it leaves its column alone.
inline bool keeps_line_column(const FormatRun& s) { return s.kept_indent >= 0 && s.line_start; }

// A line taken at its start for a statement's first line goes on with the
// statement after all (the reader on its first non-blank character): with
// KeepContinuation it keeps its offset like any continuation line.
void continue_statement_line(FormatRun& s);

// KeepContinuation: the line that began a statement, now placed, is the
// reference of its continuation lines.
void record_statement_line(FormatRun& s);

// A word's statement column: a word at a statement start settles a completed if (not before
// its else) and takes the statement's column, after the bodies that closed.
// (Inline, as the other word steps: they run on every word.)
inline void take_statement_column(FormatRun& s, KeywordClass keyword)
{
    if (!s.statement_start) return;
    if (keyword != KeywordClass::ELSE) settle_if(s);
    s.current_indent = keeps_line_column(s) ? s.kept_indent : top_level(s.levels).indent;
}

// take_statement_column for a word known to begin a statement.
inline void take_starting_column(FormatRun& s, KeywordClass keyword)
{
    if (keyword != KeywordClass::ELSE) settle_if(s);
    s.current_indent = keeps_line_column(s) ? s.kept_indent : top_level(s.levels).indent;
}

// A character that can begin a statement (*p = 0;, ++i;, (void)f();, ::g();):
// not one that closes or separates, nor a line continuation or form feed.
inline bool may_begin_statement(unsigned char c)
{
    switch (c) {
    case 0:
    case '}':
    case ')':
    case ';':
    case ',':
    case ']':
    case '=':
    case ':':
    case '?':
    case '\\':
    case '\f':
        return false;
    default:
        return true;
    }
}

// A character's statement column: a statement that begins with a character
// settles a completed if as one that begins with a word does (after
// for (;;) if (c) return; the line *n = 1; is past the for's body).
inline void take_statement_column_at(FormatRun& s, unsigned char c)
{
    if (s.statement_start && may_begin_statement(c)) take_statement_column(s, KeywordClass::NONE);
}

// A word's blanks: the blanks before a word that does not begin its line join the code.
inline void join_blanks(FormatRun& s)
{
    WriterState& w = s.writer;
    if (!s.line_start && !text_empty(w.blank_text)) text_append_short(w.code_text, w.blank_text.text, w.blank_text.length);
    text_clear(w.blank_text);
}

// A keyword word: right after goto, case is the goto's target (goto
// case), which takes the goto's mark away; any other keyword begins a
// statement: end_before() (the formatter's) ends the one before it, then
// action() takes the keyword, or in a plain directive line it is reported.
template <class EndBefore, class Action>
void take_keyword(FormatRun& s, KeywordClass keyword, std::int32_t line, std::int32_t column, EndBefore end_before,
                  Action action)
{
    if (keyword == KeywordClass::CASE && (top_level(s.levels).flags & AFTER_GOTO)) {
        top_level(s.levels).flags &= ~AFTER_GOTO;
        return;
    }
    end_before();
    if (in_plain_directive(s)) {
        report_misplaced_keyword(s, line, column);
        return;
    }
    top_level(s.levels).flags &= ~AFTER_GOTO;
    action();
}

// A word that is no keyword: the macro name of a #define is marked;
// a word at a statement start begins the statement (begin_statement() runs
// first: the formatter's own mark, inlined) and, before a colon, is a goto
// label when `label_allowed`, placed with its colon (returns true: the word
// is done); any other word is inside a statement. `blanks_read`: the blanks
// after it are read.
template <class BeginStatement>
bool plain_word(FormatRun& s, bool blanks_read, std::int32_t column, bool label_allowed,
                BeginStatement begin_statement)
{
    if ((s.directive_flags & DEFINE) && !(s.directive_flags & MACRO_NAME_SEEN)) {
        s.directive_flags |= MACRO_NAME_SEEN;
    } else if (s.statement_start) {
        begin_statement();
        s.statement_start = false;
        s.label_candidate = label_allowed;
        if (!blanks_read) read_blanks(s, &s.writer.blank_text);
        if (label_allowed && colon_follows(s)) {
            place_label(s, column);
            return true;
        }
    } else {
        s.label_candidate = false;
        top_level(s.levels).flags &= ~AFTER_GOTO;
    }
    return false;
}

// The word appended: a word that begins its line places the line
// at the statement's column. `keyword` is the class the word was read as.
inline void append_word(FormatRun& s, KeywordClass keyword)
{
    WriterState& w = s.writer;
    if (s.line_start) {
        s.line_start = false;
        w.line_indent = s.current_indent;
    }
    text_append_short(w.code_text, s.word.text, static_cast<std::size_t>(s.word.length));
    s.keyword_class = keyword;
}

// ---- Braces and brackets ------------------------------------------------------------------
// The steps both formatters take alike; where their levels and marks
// differ, each formatter's own open_brace, close_brace and brackets decide.

// BlocksFromStatement: a brace that follows a case label on the label's
// line (case 1: {) opens a block stepped from that line, not from the
// case's statements.
inline bool brace_after_case_label(const FormatRun& s)
{
    return s.profile->BlocksFromStatement && s.statement_start && !s.line_start && s.case_colon_line == s.reader.line;
}

// A brace placed at once (inside brackets), to learn its column: the brace
// is appended and the line so far written; the reader ends after it.
void place_brace_now(FormatRun& s);

// The column of the brace that opens the body of the keyword below the top
// level: the keyword's column and IndentBlockDelim (IndentSwitchBlockDelim
// for a switch).
std::int32_t body_brace_column(FormatRun& s);

// The block whose brace level is at `brace` closes: the levels above it are
// cut, the closing brace takes the block's column and the brace level is
// popped; `closed` gets its flags. With no brace (-1) the closer is reported
// and nothing changes: returns false.
// (Inline: both formatters call it on every closing brace.)
inline bool close_block(FormatRun& s, std::int32_t brace, std::uint32_t& closed)
{
    LevelStack& L = s.levels;
    if (brace < 0) {
        report_non_matching(s);
        return false;
    }
    cut_levels(L, brace);
    s.current_indent = top_level(L).indent;
    closed = top_level(L).flags;
    pop_level(L);
    return true;
}

// A brace in a plain directive line is reported; elsewhere `step` takes it.
template <class Step>
void brace_unless_directive(FormatRun& s, Step step)
{
    if (in_plain_directive(s))
        report_misplaced_brace(s);
    else
        step();
}

// ---- Lines --------------------------------------------------------------------------------

// The start-of-line handling after the line's column is known: a string
// continued from the line before is read on; else the leading blanks are
// read and what follows them decides: a blank line, a comment going on, a
// comment, a pre-processor line.
void read_line_start(FormatRun& s);

// KeepContinuation, the reader on the line's first non-blank character: a
// line that begins a statement is remembered (record_statement_line, once
// it is placed); a continuation line keeps its offset from its statement's
// first line, moving by as much as that line moved (never left of column 0).
// Inside brackets only a line the author indented further than the first
// line keeps it; the others are placed as without the choice. Outside them
// an offset of 0 or less is kept too: such a line is mostly the next
// statement after a macro call without its semicolon (DEFINE_MUTEX(m)).
// (Inline: every line asks; keep_offset_of_line does the work.)
void keep_offset_of_line(FormatRun& s);
inline void keep_continuation_offset(FormatRun& s)
{
    s.line_input_column = s.reader.column;
    s.statement_line_depth = -1;
    s.kept_indent = -1;
    if (s.profile->KeepContinuation) keep_offset_of_line(s);
}

// The `k` blanks at the cursor that begin a line (blank_run's count, `tabs`
// whether a tab is among them; the reader on the first of them) passed in
// one step onto the byte after them, which is in the current block and no
// blank or line end.
inline void pass_leading_blanks(ReaderState& r, std::size_t k, bool tabs)
{
    const int step = r.tab_step;
    if constexpr (byte_scan_detail::LITTLE_ENDIAN_WORDS) {
        if (r.current == '\t' && k < 8 && span_room(r) >= 8 && step > 0 && (step & (step - 1)) == 0 && r.column >= 0) {
            // Indentation by tabs alone, as tab-indented code has it: the
            // column without walking them (advance_past_span's steps).
            const std::uint64_t blanks = byte_scan_detail::load8(r.next) ^ (byte_scan_detail::ONES * '\t');
            if ((blanks & ((std::uint64_t{1} << (8 * k)) - 1)) == 0) {
                r.previous = '\t';
                r.current = r.next[k];
                r.column = (r.column | (step - 1)) + 1 + static_cast<std::int32_t>(k) * step;
                r.next += k + 1;
                return;
            }
        }
    }
    advance_past_span(r, k, tabs || r.current == '\t');
}

// At the line end of a pre-processor line (not continued): back to the
// nesting state of the surrounding code; after an unknown directive the
// statement state is as before the line.
// (Inline: it runs at every line end and mostly finds no directive.)
void finish_directive_line_done(FormatRun& s);
inline void finish_directive_line(FormatRun& s)
{
    if ((s.directive_flags & IN_DIRECTIVE) || s.unknown_directive) finish_directive_line_done(s);
}

// A line whose first non-blank character is "#".
void process_directive(FormatRun& s);

// One pass of the line loop: a token (or a comment, or blanks) taken.
// Returns false where the line's code ends. Every pass consumes a character
// or returns false. A formatter whose steps have take_run(s, c) is offered
// each character first, so that it can take whole a run of tokens it knows
// to leave what the token steps would (Java's plain runs): true, the reader
// past the run, skips the token steps. Steps without it compile no test.
template <class Steps>
[[gnu::always_inline]] inline bool line_pass(FormatRun& s, Steps steps)
{
    WriterState& w = s.writer;
    // (A NEWLINE is also the end of the input: the reader delivers one there.)
    if (s.reader.current == NEWLINE) {
        Steps::end_of_code_line(s);
        return false;
    }
    const unsigned char c = s.reader.current;
    if constexpr (requires { steps.take_run(s, c); }) {
        if (steps.take_run(s, c)) return true;
    }
    if (Steps::is_word_start(s, c)) {
        Steps::handle_word(s);
        return true;
    }
    if (c == ' ' || c == '\t') {
        read_blanks(s, &s.writer.blank_text);
        return true;
    }
    if (c == '/') {
        w.comment_input_column = s.reader.column;
        if (read_comment(s)) {
            const bool written = flush_line(s);
            text_clear(w.blank_text);
            return written;
        }
    }
    Steps::handle_character(s, c);
    return true;
}

// One input line: one output line (a string that keeps its line ends writes
// its inner lines itself). Steps is the formatter's: start_of_line(),
// is_word_start(c), handle_word(), handle_character(c), end_of_code_line(),
// and, optionally, take_run(c), a member of the value `steps` (which may
// hold what the runs need), and pass_line_end(), the advance past the line
// end, which may pass blanks of the next line that its start_of_line would
// pass unread. The passes before the line's first token run
// start_of_line each; once line_start is off it stays off for the line, and
// the statement line (KeepContinuation) is recorded once, at the first pass
// after it: nothing past the line start sets statement_line_depth, so the
// later passes test neither.
template <class Steps>
void process_line(FormatRun& s, Steps steps = Steps{})
{
    WriterState& w = s.writer;
    w.line_indent = -1;
    w.comment_column = -1;
    s.line_start = true;
    w.output_column = 0;
    s.comment_seen = false;
    s.continued_line = false;
    text_clear(w.blank_text);
    bool starting = true;  // (in a register: the later passes test only it)
    for (;;) {
        if (starting) {
            if (s.line_start) {
                Steps::start_of_line(s);
                if (s.statement_line_depth >= 0 && !s.line_start) record_statement_line(s);
            } else {
                if (s.statement_line_depth >= 0) record_statement_line(s);
                starting = false;
            }
        }
        if (!line_pass(s, steps)) break;
    }
    flush_line(s);
    if (s.reader.current == NEWLINE && !s.reader.at_end) {
        put_char(s, NEWLINE);
        if constexpr (requires { Steps::pass_line_end(s); })
            Steps::pass_line_end(s);
        else
            advance(s.reader);
    }
    // (Stored either way: no branch on what the line held.)
    const std::int32_t trailing = w.trailing_column;
    const std::int32_t backslash = s.backslash_column;
    w.trailing_column = s.comment_seen ? trailing : -1;
    s.backslash_column = s.continued_line ? backslash : -1;
}

// The entry for a formatter with the steps `steps` and the table `rules`:
// begin_file, one pass of process_line a line to the end of the input, then
// end_file. Returns the error count of the file.
template <class Steps>
int format_file(FormatRun& s, const LanguageRules& rules, Steps steps = Steps{})
{
    begin_file(s, rules);
    while (!s.reader.at_end) process_line(s, steps);
    return end_file(s);
}

}  // namespace verno::engine
