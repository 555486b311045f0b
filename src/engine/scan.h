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
// State record: FormatterState.
// Operations:
//   at_line_end                      the reader is on a line end or past the input
//   place_token, append_pending      a token's line start or its pending blanks
//   read_comment                     comment text up to its end or the line end
//   start_string, read_string_on     ordinary strings, continued by backslash
//   read_verbatim_on, read_raw_on, read_quote_run_on   strings copied through
//   read_quote_run                   a run of quotes: ordinary or copied-through strings
//   read_char_literal                character literals
//   report_unterminated, report_not_closed, report_non_matching   faults to the run's sink
//   push_directive, refresh_directive, restore_directive, pop_directive,
//   check_directives_at_end          the directive stack

#include <cstdint>

#include "engine/words.h"
#include "engine/levels.h"
#include "engine/reader.h"
#include "engine/writer.h"

namespace verno::engine {

// ---- Directive flags (fixed values) ----------------------------------------------

inline constexpr std::uint32_t IN_DIRECTIVE = 0x1;          // a pre-processor line is being processed
inline constexpr std::uint32_t OPEN_IF = 0x2;               // #if whose branches are still open
inline constexpr std::uint32_t OPEN_ELSE = 0x4;             // #else / #elif of an open conditional
inline constexpr std::uint32_t ENDIF = 0x8;                 // the line is an #endif
inline constexpr std::uint32_t DEFINE = 0x10;               // the line is a #define
inline constexpr std::uint32_t MACRO_NAME_SEEN = 0x20;      // the #define's macro name has been read
inline constexpr std::uint32_t OPEN_REGION = 0x40;          // #region whose #endregion is due
inline constexpr std::uint32_t ENDREGION = 0x80;            // the line is an #endregion
inline constexpr std::uint32_t AT_STATEMENT_START = 0x400000;  // statement_start when the state was saved

inline constexpr std::uint32_t OPEN_DIRECTIVES = OPEN_IF | OPEN_ELSE | OPEN_REGION;

// One open directive: the nesting state to go back to.
struct DirectiveEntry {
    Level* saved_levels;                 // owned copy of levels[0..saved_depth]
    std::int32_t saved_capacity;         // levels the copy's block holds (kept for reuse)
    std::int32_t saved_depth;            // depth at the time of the copy
    std::uint32_t flags;                 // directive flags
    std::int32_t saved_trailing_column;  // trailing_column at the time of the copy
    std::int32_t directive_line;         // input line of the directive that made the entry
};

inline constexpr std::int32_t DIRECTIVE_STACK_STEP = 8;

struct DirectiveStack {
    DirectiveEntry* entries;   // memory block; entries beyond count keep their copies' blocks
    std::int32_t count;        // open entries; the top one is entries[count - 1]
    std::int32_t capacity;     // entries the block holds; doubles, from DIRECTIVE_STACK_STEP
};

// ---- Formatter state ---------------------------------------------------------------

// The tokens of a statement so far, read as the head of a block whose body
// FlatNamespaces leaves unindented: namespace a::b, inline namespace v1,
// extern "C".
enum class NamespaceHead : std::uint8_t { none, inline_word, name, extern_word, linkage };

// The current line, read as a declaration header that DeclarationHeaders
// ends: annotations (@Name, @Name(...)), attribute lists ([...]), a template
// header (template <...>), a return type alone (static int).
enum class HeaderLine : std::uint8_t {
    none,             // not a header (or not at a statement start)
    start,            // at a statement start, nothing read yet
    annotation_at,    // "@" read
    annotation,       // @Name complete, or @Name(...) closed
    annotation_args,  // inside the bracket of @Name(
    attribute,        // inside [ ... ]
    attribute_done,   // [ ... ] closed
    template_word,    // "template" read
    template_args,    // inside template < ... >
    template_done,    // template <...> closed
    return_type,      // words, "*", "&" and "::" only
};

struct LanguageRules;  // what differs between the formatters (statements.h)
struct FormatRun;      // the run whose formatter state this is (run.h)

struct FormatterState {
    const LanguageRules* rules;     // the formatter's language; set by begin_file
    LevelStack levels{};            // the nesting; levels.file_level tells the formatter's layout
    std::int32_t current_indent;    // column of the current line's code
    bool line_start;                // nothing placed on the current line yet
    bool statement_start;           // the next token begins a new statement
    bool label_candidate;           // the last word began a statement and may precede a colon
    bool pending_char;              // the current character is appended after its handling
    int keyword_class;              // class of the last word
    bool comment_seen;              // a comment was read on this line
    bool continued_line;            // this line ends with a backslash continuation
    std::int32_t backslash_column;  // column of the backslashes of continued lines; -1: none

    std::uint32_t directive_flags;  // directive flags of the line being processed
    DirectiveStack directives{};    // open conditionals and regions
    std::int32_t directive_indent;  // indent of a directive line's own level (name length + 2)
    std::int32_t directive_line;    // position of the directive line's name
    std::int32_t directive_column;

    WordBuffer word;                // the word last read
    const WordTable* keywords;      // statement keywords of the language
    const WordTable* directive_names;  // directive names of the language

    // Positions (line, column) that tie a character to the token right before
    // it, with nothing in between: the end of the last word, the end of the
    // last number (digit separators), the quote after "@$" or "$@".
    std::int32_t word_end_line, word_end_column;
    std::int32_t number_end_line, number_end_column;
    std::int32_t interpolated_line, interpolated_column;

    bool after_word;                // the last token was a word (a brace after it is no block)
    bool body_block_closed;         // Java: a block closed on a braceless body; the next token decides
                                    // whether the body's statement goes on (catch, finally, else, ".", ";")
    bool unknown_directive;         // a line with an unknown directive name is being processed
    bool unknown_statement_start;   // statement_start before that line

    TextBuffer kept_blanks{};       // scratch: the blanks before a backslash inside a comment

    bool conditional_seen;          // a "?" of a conditional expression was read in this statement
    bool after_comma;               // statement_start came from a comma of a declarator or element list
    NamespaceHead namespace_head;   // how far the tokens so far read as a namespace or linkage head
    HeaderLine header_line;         // how far the current line reads as a declaration header
    std::int32_t header_depth;      // level depth where the header's bracket opened (it closes back to it)
    std::int32_t header_angles;     // open "<" of a template header
    bool return_type_line;          // the line before held only a return type
    bool macro_body_started;        // a #define's body (past its name and parameters) has begun
    std::int32_t line_input_column; // input column of the current line's first non-blank character
    std::int32_t statement_line_depth;  // depth of the level whose statement this line begins; -1: none
    std::int32_t kept_indent;       // column a continuation line keeps from its input; -1: none
};

// ---- Line and token helpers ----------------------------------------------------------

// The reader is on a line end, or past the end of the input.
inline bool at_line_end(const ReaderState& r) { return r.current == NEWLINE || r.at_end; }

// Places a token: the first on its line sets line_indent to current_indent;
// any other gets the blanks before it appended. blank_text is empty after.
void place_token(FormatRun& s);

// place_token, then the current character appended and advanced past.
void append_pending(FormatRun& s);


// ---- Comments --------------------------------------------------------------------------

// On a "/" that may start a comment, or at the start of a line inside one:
// reads the comment into comment_text up to its end or the line end, opening
// and closing its comment level. Result: the length read; 0 when the "/"
// starts no comment (the reader is back on it).
std::int32_t read_comment(FormatRun& s);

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

// Room for 8 entries, none open / every copy given back.
void init_directives(FormatRun& s);
void release_directives(FormatRun& s);

// A new entry with a copy of the current nesting state, `flags` and the
// reader's line. If the stack cannot grow, the program stops as on any memory exhaustion.
void push_directive(FormatRun& s, std::uint32_t flags);

// The top entry's copy replaced by the current nesting state.
void refresh_directive(FormatRun& s);

// The nesting state of the top entry made current: levels, trailing_column,
// current_indent, statement_start.
void restore_directive(FormatRun& s);

// The top entry closed.
void pop_directive(FormatRun& s);

inline DirectiveEntry* top_directive(FormatterState& s)
{
    return s.directives.count > 0 ? &s.directives.entries[s.directives.count - 1] : nullptr;
}

// At the end of the file: each open #if / #else and each open #region
// reported, from the top down; every entry closed.
void check_directives_at_end(FormatRun& s);

// Inside a pre-processor line other than a #define (keywords and braces are
// faults there).
inline bool in_plain_directive(const FormatterState& s)
{
    return (s.directive_flags & IN_DIRECTIVE) && !(s.directive_flags & DEFINE);
}

inline bool in_define(const FormatterState& s)
{
    return (s.directive_flags & IN_DIRECTIVE) && (s.directive_flags & DEFINE);
}

}  // namespace verno::engine
