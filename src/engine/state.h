#pragma once
// Formatter state: the record of the formatter's part of a run.
//
// Each formatter keeps its own FormatterState, the base of its FormatRun: the
// level stack, the statement flags, the backslash column, the directive stack
// with its saved level copies, the word last read and the positions that tie
// a character to the token before it. The steps that work on it are in
// scan.h and statements.h; this header holds the record alone, below the
// run, so that the run's header needs none of the steps.
//
// State record: FormatterState (with DirectiveStack, DirectiveEntry).
// Operations: init_directives, release_directives, top_directive,
// in_plain_directive, in_define.

#include <cstdint>

#include "engine/levels.h"
#include "engine/output.h"
#include "engine/words.h"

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
    std::int32_t saved_trailing_input_column;  // and the input column of the comment that set it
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
    // (after_word and after_comma next to label_candidate: the end of a
    // character token clears the three in one store.)
    bool after_word;                // the last token was a word (a brace after it is no block)
    bool after_comma;               // statement_start came from a comma of a declarator or element list
    bool pending_char;              // the current character is appended after its handling
    KeywordClass keyword_class;     // class of the last word
    bool comment_seen;              // a comment was read on this line
    bool continued_line;            // this line ends with a backslash continuation
    std::int32_t backslash_column;  // column of the backslashes of continued lines; -1: none

    std::uint32_t directive_flags;  // directive flags of the line being processed
    DirectiveStack directives{};    // open conditionals and regions
    std::int32_t directive_indent;  // indent of a directive line's own level (name length + 2)
    std::int32_t directive_line;    // position of the directive line's name
    std::int32_t directive_column;

    WordBuffer word;                // the word last read
    bool words_in_spans;            // no line end and no tab is a word character (set by begin_file)
    bool letters_are_words;         // every ASCII letter, digit and underscore is a word character (set by begin_file)
    bool declaration_headers;       // the profile's DeclarationHeaders (set by begin_file)
    bool common_words;              // neither C# words nor DeclarationHeaders (set by begin_file)
    bool short_words;               // words_in_spans, letters_are_words and common_words (set by begin_file)
    const KeywordTable* keywords;   // statement keywords of the language
    const DirectiveTable* directive_names;  // directive names of the language

    // Positions (line, column) that tie a character to the token right before
    // it, with nothing in between: the end of the last word, the end of the
    // last number (digit separators), the quote after "@$" or "$@".
    std::int32_t word_end_line, word_end_column;
    std::int32_t number_end_line, number_end_column;
    std::int32_t interpolated_line, interpolated_column;

    bool body_block_closed;         // Java: a block closed on a braceless body; the next token decides
                                    // whether the body's statement goes on (catch, finally, else, ".", ";")
    bool unknown_directive;         // a line with an unknown directive name is being processed
    bool unknown_statement_start;   // statement_start before that line

    TextBuffer kept_blanks{};       // scratch: the blanks before a backslash inside a comment

    bool conditional_seen;          // a "?" of a conditional expression was read in this statement
    std::int32_t conditional_depth; // level depth of the last such "?"
    std::int32_t case_colon_line;   // input line of the last colon that ended a case label; -1: none
    bool list_may_open;             // the last "=" or "]" lets a brace open an initialiser list (not a lambda's "]")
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


// Room for 8 entries, none open / every copy given back.
void init_directives(FormatterState& s);
void release_directives(FormatterState& s);

inline DirectiveEntry* top_directive(FormatterState& s)
{
    return s.directives.count > 0 ? &s.directives.entries[s.directives.count - 1] : nullptr;
}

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
