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
// formatter's steps, and a shared step that runs formatter code takes it as
// a template argument, so the per-character path makes no indirect call.
//
// State record: the formatter's FormatterState (c_scan.h), its rules.
// Table: LanguageRules (one per formatter: c_rules, java_rules).
// Operations:
//   begin_file, end_file             the entry's set-up and its end (R6, R8, R22)
//   process_line<Steps>              one input line
//   read_line_start                  the start-of-line handling after the line's column
//   open_body, missing_condition     a keyword's body (R17)
//   settle_if, end_bodies            the end of a statement's bodies
//   keyword_action                   if, else, do, for, while, switch, case, goto (R12)
//   case_label, handle_colon, place_label   labels
//   take_statement_column, join_blanks, take_keyword<F, G>, plain_word<F>,
//   append_word                      a word's steps
//   place_open_bracket, place_brace_now, body_brace_column, close_block,
//   brace_unless_directive<F>        braces and brackets
//   format_file<Steps>               the entry: begin_file, the lines, end_file
//   process_directive, finish_directive_line   pre-processor lines (R7, R21)
// Helpers: open_level, peek_next, colon_follows, report_misplaced_keyword,
// report_misplaced_brace.

#include <cstdint>

#include "engine/c_keywords.h"
#include "engine/c_levels.h"
#include "engine/c_scan.h"
#include "engine/reader.h"
#include "engine/writer.h"

namespace verno::engine {

// ---- What differs between the formatters (grep tag: LANGUAGE-RULES) -----------------

struct LanguageRules {
    const WordTable* keywords;       // statement keywords
    const WordTable* directives;     // directive names
    std::int32_t file_level;         // index of the file level: C 1 (a sentinel below it), Java 0
    bool directive_text;             // C: the rest of an other directive, #region or matched #endregion
                                     // is text placed like a trailing comment; Java: it is code
    void (*end_statement)();         // the formatter's end of a statement (settle_if ends bodies with it)
};

// ---- Helpers -------------------------------------------------------------------------

// A new level on top, opened at the reader's position, with `flags` and `indent`.
Level& open_level(FormatterState& s, std::uint32_t flags, std::int32_t indent);

// The character after the current one (the reader comes back); a newline at
// the end of the input.
unsigned char peek_next();

// On a ":" that is not the first of a "::".
bool colon_follows();

// R12 for the word last read, at its position; R13 at the reader's.
void report_misplaced_keyword(const FormatterState& s, std::int32_t line, std::int32_t column);
void report_misplaced_brace();

// ---- Entry -------------------------------------------------------------------------------

// Steps 1-5 of the entry: both stacks, the reader, the statement state, the
// file level (and the levels below it) with flags STATEMENTS, the pending
// texts, and the first character.
void begin_file(FormatterState& s, const LanguageRules& rules);

// Steps 7-9: levels left open (R6), open directives (R8, R22), both stacks
// given back, the output drained. Returns the error count of the file.
int end_file(FormatterState& s);

// ---- Bodies, statements, keywords, labels -----------------------------------------------

// The condition of if, for, while or switch is complete (or missing): the body
// follows, unless this was the while of a do.
void open_body(FormatterState& s);

// R17: a keyword that wants a condition met something else; the body opens
// as if the condition had been there.
void missing_condition(FormatterState& s, std::int32_t line, std::int32_t column);

// A completed if without else is finished at the next statement; when it was
// itself a braceless body, that body ends with it (restricted flags exactly
// IF and IF_DONE: the end of a statement leaves both).
void settle_if(FormatterState& s);

// The bodies that end with a statement: each braceless body is popped and
// its keyword finished, up to an if (else may follow), a do (its while is
// due) or a level that is no body. Sets statement_start.
void end_bodies(FormatterState& s);

// The action of a keyword of classes 1 to 8. Returns false for any other
// class (the formatter's own keywords).
bool keyword_action(FormatterState& s, int keyword, std::int32_t line, std::int32_t column);

void case_label(FormatterState& s);

// At ":": a case label or a goto label ends, unless the colon is part of "::".
void handle_colon(FormatterState& s);

// A goto label read at a statement start, the reader on its colon: the word,
// its blanks and the colon are appended, and a label that begins its line is
// placed by IndentLabel. The reader ends after the colon.
void place_label(FormatterState& s, std::int32_t column);

// ---- Words --------------------------------------------------------------------------------
// The steps of a word both formatters take; what each reads of the word
// before and after them (which keywords count, what follows) stays its own.

// A continuation line keeps its input offset (KeepContinuation): the token
// that begins it leaves its column alone.
inline bool keeps_line_column(const FormatterState& s) { return s.kept_indent >= 0 && s.line_start; }

// KeepContinuation: the line that began a statement, now placed, is the
// reference of its continuation lines.
void record_statement_line(FormatterState& s);

// Step 4: a word at a statement start settles a completed if (not before
// its else) and takes the statement's column, after the bodies that closed.
// (Inline, as the other word steps: they run on every word.)
inline void take_statement_column(FormatterState& s, int keyword)
{
    if (!s.statement_start) return;
    if (keyword != KW_ELSE) settle_if(s);
    s.current_indent = keeps_line_column(s) ? s.kept_indent : top_level(s.levels).indent;
}

// Step 5: the blanks before a word that does not begin its line join the code.
inline void join_blanks(FormatterState& s)
{
    WriterState& w = writer;
    if (!s.line_start && !text_empty(w.blank_text)) text_append(w.code_text, w.blank_text);
    text_clear(w.blank_text);
}

// Step 6, a keyword: right after goto, case is the goto's target (goto
// case), which takes the goto's mark away; any other keyword begins a
// statement: end_before() (the formatter's) ends the one before it, then
// action() takes the keyword, or in a plain directive line it is reported.
template <class EndBefore, class Action>
void take_keyword(FormatterState& s, int keyword, std::int32_t line, std::int32_t column, EndBefore end_before,
                  Action action)
{
    if (keyword == KW_CASE && (top_level(s.levels).flags & AFTER_GOTO)) {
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

// Step 7, a word that is no keyword: the macro name of a #define is marked;
// a word at a statement start begins the statement (begin_statement() runs
// first: the formatter's own mark, inlined) and, before a colon, is a goto
// label when `label_allowed`, placed with its colon (returns true: the word
// is done); any other word is inside a statement. `blanks_read`: the blanks
// after it are read.
template <class BeginStatement>
bool plain_word(FormatterState& s, bool blanks_read, std::int32_t column, bool label_allowed,
                BeginStatement begin_statement)
{
    if ((s.directive_flags & DEFINE) && !(s.directive_flags & MACRO_NAME_SEEN)) {
        s.directive_flags |= MACRO_NAME_SEEN;
    } else if (s.statement_start) {
        begin_statement();
        s.statement_start = false;
        s.label_candidate = label_allowed;
        if (!blanks_read) read_blanks(&writer.blank_text);
        if (label_allowed && colon_follows()) {
            place_label(s, column);
            return true;
        }
    } else {
        s.label_candidate = false;
        top_level(s.levels).flags &= ~AFTER_GOTO;
    }
    return false;
}

// Step 8: the word is appended; a word that begins its line places the line
// at the statement's column. `keyword` is the class the word was read as.
inline void append_word(FormatterState& s, int keyword)
{
    WriterState& w = writer;
    if (s.line_start) {
        s.line_start = false;
        w.line_indent = s.current_indent;
    }
    text_append(w.code_text, s.word.text, static_cast<std::size_t>(s.word.length));
    s.keyword_class = keyword;
}

// ---- Braces and brackets ------------------------------------------------------------------
// The steps both formatters take alike; where their levels and marks
// differ, each formatter's own open_brace, close_brace and brackets decide.

// An opening bracket is placed and appended, and the line so far written to
// learn the column after it; the reader ends after the bracket. (Inline:
// brackets are frequent.)
inline void place_open_bracket(FormatterState& s, unsigned char c)
{
    place_token(s);
    text_push(writer.code_text, static_cast<char>(c));
    flush_line();
    advance();
}

// A brace placed at once (inside brackets), to learn its column: the brace
// is appended and the line so far written; the reader ends after it.
void place_brace_now(FormatterState& s);

// The column of the brace that opens the body of the keyword below the top
// level: the keyword's column and IndentBlockDelim (IndentSwitchBlockDelim
// for a switch).
std::int32_t body_brace_column(FormatterState& s);

// The block whose brace level is at `brace` closes: the levels above it are
// cut, the closing brace takes the block's column and the brace level is
// popped; `closed` gets its flags. With no brace (-1) the closer is reported
// and nothing changes: returns false.
bool close_block(FormatterState& s, std::int32_t brace, std::uint32_t& closed);

// A brace in a plain directive line is reported; elsewhere `step` takes it.
template <class Step>
void brace_unless_directive(const FormatterState& s, Step step)
{
    if (in_plain_directive(s))
        report_misplaced_brace();
    else
        step();
}

// ---- Lines --------------------------------------------------------------------------------

// The start-of-line handling after the line's column is known: a string
// continued from the line before is read on; else the leading blanks are
// read and what follows them decides: a blank line, a comment going on, a
// comment, a pre-processor line.
void read_line_start(FormatterState& s);

// At the line end of a pre-processor line (not continued): back to the
// nesting state of the surrounding code; after an unknown directive the
// statement state is as before the line.
void finish_directive_line(FormatterState& s);

// A line whose first non-blank character is "#".
void process_directive(FormatterState& s);

// One input line: one output line (a string that keeps its line ends writes
// its inner lines itself). Steps is the formatter's: start_of_line(),
// is_word_start(c), handle_word(), handle_character(c), end_of_code_line().
// Every pass consumes a character or leaves the loop.
template <class Steps>
void process_line(FormatterState& s)
{
    WriterState& w = writer;
    // 1.
    w.line_indent = -1;
    w.comment_column = -1;
    s.line_start = true;
    w.output_column = 0;
    s.comment_seen = false;
    s.continued_line = false;
    text_clear(w.blank_text);
    // 2.
    for (;;) {
        s.pending_char = false;
        if (s.line_start) Steps::start_of_line();
        if (s.statement_line_depth >= 0 && !s.line_start) record_statement_line(s);
        if (at_line_end()) {
            Steps::end_of_code_line();
            break;
        }
        const unsigned char c = reader.current;
        if (Steps::is_word_start(c)) {
            Steps::handle_word();
            continue;
        }
        if (c == ' ' || c == '\t') {
            read_blanks(&w.blank_text);
            continue;
        }
        if (c == '/') {
            w.comment_input_column = reader.column;
            if (read_comment(s)) {
                const bool written = flush_line();
                text_clear(w.blank_text);
                if (!written) break;
                continue;
            }
        }
        Steps::handle_character(c);
    }
    // 3.
    flush_line();
    if (reader.current == NEWLINE && !reader.at_end) {
        put_char(NEWLINE);
        advance();
    }
    // 4.
    if (!s.comment_seen) w.trailing_column = -1;
    if (!s.continued_line) s.backslash_column = -1;
}

// The entry for a formatter with the steps Steps and the table `rules`:
// steps 1-5, one pass of process_line a line to the end of the input, then
// steps 7-9. Returns the error count of the file.
template <class Steps>
int format_file(FormatterState& s, const LanguageRules& rules)
{
    begin_file(s, rules);
    while (!reader.at_end) process_line<Steps>(s);
    return end_file(s);
}

}  // namespace verno::engine
