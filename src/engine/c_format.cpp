// C formatter.
//
// Design notes: invariants this file keeps.
//   1. One output line per input line: process_line writes the line's code and
//      comment with flush_line and its line end with put_char, once; only a
//      string that keeps its line ends writes its inner lines itself, each
//      with its own line end.                               [process_line]
//   2. Every pass of the line loop consumes at least one character or leaves
//      the loop, so no input hangs the formatter.           [process_line]
//   3. A fault is reported and repaired, never fatal: levels left open are
//      reported where they must have closed and removed; closers without an
//      opener are reported and change nothing.              [end_statement,
//      close_brace, close_bracket, end_directive_line, format_c_file]
//   4. Every #if branch starts from the nesting state at the #if; the code
//      after #endif goes on from the end of the last branch. [process_directive,
//      end_directive_line]
//
// Where valid code of today's C++ and C# would be misreported or have its
// string contents changed, the smallest change that leaves other code alone
// is made; each such place says which construct it serves.
#include "engine/c_format.h"

#include "engine/byte_scan.h"
#include "engine/statements.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace verno::engine {

namespace {

// ---- Small helpers --------------------------------------------------------------------

const IndentProfile& profile(const FormatRun& S) { return *S.profile; }
Level& top(FormatRun& S) { return top_level(S.levels); }
// (parent_level without its test for depth 0: the C stack never goes below
// its file level at 1, so the level below the top, the sentinel at worst,
// always exists.)
Level& parent(FormatRun& S) { return S.levels.top[-1]; }

// The walks of the stack stop above the file level.
std::int32_t lowest_walk_level(FormatRun& S) { return S.levels.file_level + 1; }

constexpr bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

void end_statement(FormatRun& S);
void add_continuation_indent(FormatRun& S);

// ---- Bodies and statements ----------------------------------------------------------------

// A plain statement level right inside a block (or at file level), the
// most common end of a statement: no for or if header goes on, no bracket
// is cut and no body ends. (Inline: the semicolon asks it first.)
bool ends_plain_statement(FormatRun& S)
{
    const std::uint32_t t = top(S).flags;
    const std::uint32_t p = parent(S).flags;
    return !(p & PAREN) && !(t & (BRACKET_LEVELS | BRACE | BODY)) &&
           (S.levels.depth < lowest_walk_level(S) || (p & BRACE));
}

void end_plain_statement(FormatRun& S)
{
    top(S).flags &= STATEMENTS | BODY;  // (as end_bodies leaves a level that is no body)
    S.statement_start = true;
    S.conditional_seen = false;
    S.namespace_head = NamespaceHead::none;
}

void end_statement(FormatRun& S)
{
    LevelStack& L = S.levels;
    // The two semicolons of a for header end no statement.
    if (L.depth > 0) {
        Level& p = parent(S);
        if ((p.flags & PAREN) && (p.flags & FOR) && p.for_clause < 3) {
            ++p.for_clause;
            S.statement_start = true;
            return;
        }
        // Nor does the semicolon after the init-statement of a C++17
        // `if (init; condition)` or `switch (init; value)`.
        if ((p.flags & PAREN) && (p.flags & (IF | SWITCH))) {
            S.statement_start = true;
            return;
        }
    }
    if (ends_plain_statement(S)) {
        end_plain_statement(S);
        return;
    }
    // Brackets still open are reported and cut. The walk stops at the
    // nearest brace block: a statement inside a block inside brackets (a
    // lambda body passed as an argument, a statement expression) leaves the
    // brackets around the block alone.
    std::int32_t lowest = -1;
    for (std::int32_t d = L.depth; d >= lowest_walk_level(S); --d) {
        const Level& level = L.levels[d];
        if (level.flags & BRACE) break;
        if (level.flags & BRACKET_LEVELS) {
            report_not_closed(S, level);
            lowest = d;
        }
    }
    if (lowest >= 0) cut_levels(L, lowest - 1);
    // Bodies that end with this statement.
    end_bodies(S);
    S.conditional_seen = false;
    S.namespace_head = NamespaceHead::none;
}

// ---- Braces ---------------------------------------------------------------------------------

// Words that no keyword table holds but that a block follows directly:
// C# unsafe / checked / unchecked blocks and try / catch / finally written
// without brackets, and their C++ and structured-exception forms.
bool opens_plain_block(const char* word)
{
    static constexpr const char* words[] = {"unsafe", "checked", "unchecked", "try",     "catch",
                                            "finally", "__try",  "__finally", "__except"};
    for (const char* w : words)
        if (std::strcmp(word, w) == 0) return true;
    return false;
}

// A brace after a word (T{...}, return {...}, new Token { ... }, a lambda's
// mutable { ... }) or glued to a template's ">" (std::vector<int>{...}) that
// does not begin a statement opens a braced initialiser, not a block.
bool is_brace_initializer(FormatRun& S)
{
    if (S.after_word) return !opens_plain_block(S.word.text);
    return S.reader.previous == '>';
}

// A brace that opens an initialiser list: right after "=" or after the "]"
// of an index (new T[] {...}, int a[] = {...}), or any brace inside such a
// list. A lambda's capture list ([] {...}), an indexer's "]" (this[int i]
// {...}) and the other braces after a word (T{...}, but also class C {...})
// open none.
bool opens_initializer_list(FormatRun& S)
{
    if ((top(S).flags & INITIALIZER) && S.list_may_open) return true;
    return (parent(S).flags & INIT_LIST) != 0;
}

// The word just read, as part of a namespace or linkage head: inline
// namespace a::b, extern "C". `at_start`: the word began a statement.
// The word last read is `text`; the length is compared first, since this
// runs on every word at a statement start and most words are not it.
template <std::size_t N>
bool last_word_is(const FormatRun& S, const char (&text)[N])
{
    return S.word.length == static_cast<std::int32_t>(N - 1) && std::memcmp(S.word.text, text, N - 1) == 0;
}

void note_namespace_word(FormatRun& S, bool at_start)
{
    NamespaceHead& head = S.namespace_head;
    if (at_start && last_word_is(S, "inline"))
        head = NamespaceHead::inline_word;
    else if ((at_start || head == NamespaceHead::inline_word) && last_word_is(S, "namespace"))
        head = NamespaceHead::name;
    else if (at_start && last_word_is(S, "extern"))
        head = NamespaceHead::extern_word;
    else if (head != NamespaceHead::name)
        head = NamespaceHead::none;
}

// note_namespace_word for a word that begins a statement: the length picks
// the one text it may be. (It runs on every such word.)
void note_namespace_word_at_start(FormatRun& S)
{
    NamespaceHead& head = S.namespace_head;
    if (S.word.length == 6) {
        if (last_word_is(S, "inline")) {
            head = NamespaceHead::inline_word;
            return;
        }
        if (last_word_is(S, "extern")) {
            head = NamespaceHead::extern_word;
            return;
        }
    } else if (S.word.length == 9 && last_word_is(S, "namespace")) {
        head = NamespaceHead::name;
        return;
    }
    if (head != NamespaceHead::name) head = NamespaceHead::none;
}

// The character `c` (no word) after a namespace or linkage head: the parts
// of a qualified name keep a namespace head, a string after extern makes a
// linkage head (set by the caller after the string), anything else ends it.
void note_namespace_character(FormatRun& S, unsigned char c)
{
    NamespaceHead& head = S.namespace_head;
    if (head == NamespaceHead::none || c == '{' || c == '\\' || c == '\f') return;
    if (head == NamespaceHead::name && (c == ':' || c == '.')) return;
    if (head == NamespaceHead::extern_word && c == '"') return;
    head = NamespaceHead::none;
}

// FlatNamespaces: the body of a namespace or extern "C" keeps the column of
// its head, so namespace a { namespace b { is one level, not two.
bool opens_flat_body(const FormatRun& S)
{
    const NamespaceHead head = S.namespace_head;
    return profile(S).FlatNamespaces && (head == NamespaceHead::name || head == NamespaceHead::linkage);
}

void open_brace(FormatRun& S)
{
    WriterState& w = S.writer;
    const IndentProfile& p = profile(S);
    const bool flat = opens_flat_body(S);
    S.namespace_head = NamespaceHead::none;
    // Initialiser and declaration marks go on to the new block.
    std::uint32_t marks = top(S).flags & (INITIALIZER | TYPE_DECLARATION);
    if (parent(S).flags & BRACE) marks |= parent(S).flags & (INITIALIZER | TYPE_DECLARATION);
    const bool after_asm = (top(S).flags & ASM) != 0;
    // Columns.
    std::int32_t inner;
    if (S.statement_start && (top(S).flags & BODY)) {
        // The brace opens a keyword's body.
        inner = top(S).indent;
        S.current_indent = body_brace_column(S);
    } else if (parent(S).flags & BRACKET_LEVELS) {
        // A brace inside brackets is placed at once, to learn its column.
        place_brace_now(S);
        if (p.BlocksFromStatement)
            S.current_indent = w.line_indent;  // the column of the line that opens it
        else
            S.current_indent = aligns_at_brackets(p.IndentStatementCont) ? w.output_column - 1 : top(S).indent;
        inner = S.current_indent + p.IndentBlock;
    } else {
        if (is_brace_initializer(S)) marks |= BRACE_INIT;
        if (opens_initializer_list(S)) marks |= INIT_LIST;
        if (brace_after_case_label(S))
            S.current_indent = w.line_indent;
        else if ((marks & INIT_LIST) && keeps_line_column(S))
            S.current_indent = S.kept_indent;  // a list element that is itself a list
        else
            S.current_indent = top(S).indent;
        inner = S.current_indent + (flat ? 0 : p.IndentBlock);
    }
    open_level(S, BRACE | STATEMENTS | marks, S.current_indent);
    open_level(S, STATEMENTS | (after_asm ? ASM_LINE : 0), inner);
    S.statement_start = true;
    S.conditional_seen = false;
}

void close_brace(FormatRun& S)
{
    LevelStack& L = S.levels;
    const std::int32_t brace = find_level(L, BRACE, lowest_walk_level(S));
    // Brackets open inside the block are reported and removed.
    if (brace >= 0) {
        for (std::int32_t d = L.depth; d > brace; --d) {
            if ((L.levels[d].flags & BRACKET_LEVELS) && !in_define(S)) report_not_closed(S, L.levels[d]);
        }
    }
    // The closing brace stands at the column of its block.
    std::uint32_t closed = 0;
    if (!close_block(S, brace, closed)) return;
    if (top(S).flags & BODY) {
        // An initialiser list in a braceless body (if (a) x = new T[] { y };
        // else ..., if (a) return T{}; else ...) is part of the body's
        // statement, which ends at its ";".
        if (!(closed & (INITIALIZER | BRACE_INIT))) end_statement(S);
    } else {
        S.statement_start = true;
    }
    top(S).flags &= ~(ASM | ASM_LINE);
}

// ---- Labels --------------------------------------------------------------------------------

// ---- Brackets ----------------------------------------------------------------------------

// The column after the pending code where place_c_bracket's one test cannot
// count it (code over 64 bytes, a tab or line end in it, a comment pending):
// counted on, or the line written when only writing tells.
[[gnu::noinline]] std::int32_t bracket_column_generally(FormatRun& S)
{
    std::int32_t column = column_after_code(S);
    if (column < 0) {
        flush_line(S);
        column = S.writer.output_column;
    }
    return column;
}

// An opening bracket placed and appended, the reader after it; returns the
// output column after it when continuation lines align at brackets (else
// 0). The line is written only when its column cannot be counted, so a line
// with many brackets is written once, at its end.
std::int32_t place_c_bracket(FormatRun& S, unsigned char c, bool aligned)
{
    place_token(S);
    text_push(S.writer.code_text, static_cast<char>(c));
    std::int32_t column = 0;
    if (aligned) {
        // column_after_code's common case, its loop kept out of this path:
        // the code (the bracket at least) has no stop in its 64 bytes.
        const WriterState& w = S.writer;
#if VERNO_BYTE_SCAN_SSE2
        const std::size_t n = w.code_text.length;
        const unsigned char* const p = reinterpret_cast<const unsigned char*>(w.code_text.text);
        if (text_empty(w.comment_text) && n <= 64 && (tab_newline_stops64<false>(p, nullptr) << (64 - n)) == 0)
            column = (w.output_column < w.line_indent ? w.line_indent : w.output_column) + static_cast<std::int32_t>(n);
        else
#endif
            column = bracket_column_generally(S);
    }
    advance_from_character(S.reader);
    return column;
}

// (Out of the line loop: inlined there it costs the loop more than the call.)
[[gnu::noinline]] void open_bracket(FormatRun& S, unsigned char c)
{
    const IndentProfile& p = profile(S);
    const bool aligned = aligns_at_brackets(p.IndentStatementCont);
    const std::int32_t after = place_c_bracket(S, c, aligned);
    Level& t = top(S);
    // The bracket (at the indent of the level it opens in, or just before the
    // column after it) and its inside.
    const std::int32_t bracket_indent = aligned ? after - 1 : t.indent;
    const std::int32_t inside_indent = aligned ? after : t.indent + p.IndentBlock;
    // The keyword's condition.
    std::uint32_t marks = 0;
    if (t.flags & EXPECT_CONDITION) {
        t.flags = (t.flags & ~EXPECT_CONDITION) | IN_CONDITION;
        marks = t.flags & KEYWORD_MARKS;
    }
    push_bracket_levels(S.levels, S.reader.line, S.reader.column, bracket_indent,
                        (c == '(' ? PAREN : BRACKET) | marks, (marks & FOR) ? 1 : 0, inside_indent, STATEMENTS);
    S.statement_start = true;
}

// close_bracket where other levels are open above the bracket, or none is
// open: they are reported and cut.
[[gnu::noinline]] void close_bracket_search(FormatRun& S, unsigned char c)
{
    LevelStack& L = S.levels;
    const bool quiet = in_define(S);
    const std::int32_t found = find_level(L, c == ')' ? PAREN : BRACKET, lowest_walk_level(S));
    if (found < 0) {
        if (!quiet) report_non_matching(S);
        return;
    }
    for (std::int32_t d = L.depth; d > found; --d) {
        if ((L.levels[d].flags & NESTING_LEVELS) && !quiet) report_not_closed(S, L.levels[d]);
    }
    cut_levels(L, found);
    if (!keeps_line_column(S)) S.current_indent = top(S).indent;
    pop_level(L);
    if (c == ')' && (top(S).flags & IN_CONDITION)) open_body(S);
}

// (Inline in both its cases: `c` is known there.)
[[gnu::always_inline]] inline void close_bracket(FormatRun& S, unsigned char c)
{
    LevelStack& L = S.levels;
    // Mostly the bracket's own inner level is on top: nothing to find, cut
    // or report, and both levels are above the file level.
    if ((top(S).flags & NESTING_LEVELS) || !(parent(S).flags & (c == ')' ? PAREN : BRACKET)) ||
        L.depth - 1 < lowest_walk_level(S)) {
        close_bracket_search(S, c);
        return;
    }
    if (!keeps_line_column(S)) S.current_indent = parent(S).indent;
    pop_bracket_levels(L);
    if (c == ')' && (top(S).flags & IN_CONDITION)) open_body(S);
}

// ---- Conditionals ---------------------------------------------------------------------------

// A "?" or ":" of a conditional that begins a line after a line ending in a
// bracket (return (a() && b()) / ? c() / : d();): the bracket left a
// statement start, but the line goes on with the statement and is placed
// as its continuation.
void continue_conditional_line(FormatRun& S)
{
    if (!S.line_start || !S.statement_start || !(top(S).flags & (STATEMENTS | BODY))) return;
    S.current_indent = top(S).indent;
    add_continuation_indent(S);
    continue_statement_line(S);
}

// A line that begins with an operator no statement begins with (<<, ||, &&,
// ==, ->, |, ^, %, <, >, /) after a line ending in a bracket (f(x, "s") /
// << y;): the bracket left a statement start, but the line goes on with the
// statement. Not inside brackets and lists, whose elements begin
// statements, nor in a pre-processor line.
bool only_binary_operator(FormatRun& S, unsigned char c)
{
    switch (c) {
    case '<':
    case '>':
    case '|':
    case '^':
    case '%':
    case '/':
    case '=':
        return true;
    case '&':
        return peek_next(S) == '&';
    case '-':
        return peek_next(S) == '>';
    default:
        return false;
    }
}

void continue_operator_line(FormatRun& S, unsigned char c)
{
    if (!S.line_start || !S.statement_start || (S.directive_flags & IN_DIRECTIVE)) return;
    if (parent(S).flags & (BRACKET_LEVELS | INITIALIZER | TYPE_DECLARATION | INIT_LIST)) return;
    if (only_binary_operator(S, c)) continue_conditional_line(S);
}

// ---- Line continuation and assembler ----------------------------------------------------------

// On a backslash: when a line end follows, the backslash goes to the column
// of the group of continued lines. The caller appends it.
void line_continuation(FormatRun& S)
{
    WriterState& w = S.writer;
    if (peek_next(S) != NEWLINE) return;
    S.continued_line = true;
    // MacroBodies: the body of a #define that has not begun on this line
    // begins a statement on the next.
    if (in_define(S) && profile(S).MacroBodies && !S.macro_body_started) S.statement_start = true;
    if (S.backslash_column == -1) {
        if (S.line_start) {
            S.line_start = false;
            w.line_indent = S.reader.column;
        }
        flush_line(S);
        S.backslash_column = advance_over_blanks(w.output_column, w.blank_text, S.tabs.step);
        text_clear(w.blank_text);
        w.line_indent = S.backslash_column;
    } else {
        S.line_start = false;
        flush_line(S);
        w.line_indent = S.backslash_column > w.output_column ? S.backslash_column
                                                              : advance_over_blanks(w.output_column, w.blank_text, S.tabs.step);
    }
    text_clear(w.blank_text);
}

// The line end ends an assembler statement, or one line of an assembler block.
void asm_line_end(FormatRun& S)
{
    Level& t = top(S);
    if (t.flags & BODY) {
        t.flags &= ~(ASM | ASM_LINE);
        end_statement(S);
    } else {
        S.statement_start = true;
    }
}

// ---- Declaration headers ----------------------------------------------------------------------
// DeclarationHeaders: a line that holds only a C# attribute list ([...]), a
// C++ template header (template <...>) or, in C and C++, only a return type
// (static int) ends the head of a declaration, so the next line begins it.

// Words that begin a statement, not a type, on a line of their own.
bool is_statement_word(const char* word)
{
    static constexpr const char* words[] = {"return", "throw", "co_return", "co_yield", "co_await", "delete",
                                            "new",    "sizeof", "operator", "using",    "namespace", "await",
                                            "yield",  "break",  "continue", "extern",   "template"};
    for (const char* w : words)
        if (std::strcmp(word, w) == 0) return true;
    return false;
}

// At the start of a line: a header may begin only at a statement start
// outside brackets; an attribute or template argument list goes on.
void header_line_start(FormatRun& S)
{
    HeaderLine& h = S.header_line;
    if (h == HeaderLine::attribute || h == HeaderLine::template_args) return;
    const bool may_begin = S.statement_start && !(S.directive_flags & IN_DIRECTIVE) &&
                           !(parent(S).flags & BRACKET_LEVELS);
    h = may_begin ? HeaderLine::start : HeaderLine::none;
}

void header_word(FormatRun& S, KeywordClass keyword)
{
    HeaderLine& h = S.header_line;
    switch (h) {
    case HeaderLine::start:
        if (word_equals(S.word, "template"))
            h = HeaderLine::template_word;
        else if (keyword == KeywordClass::NONE && !S.csharp && !is_statement_word(S.word.text))
            h = HeaderLine::return_type;
        else
            h = HeaderLine::none;
        break;
    case HeaderLine::return_type:
        if (keyword != KeywordClass::NONE || is_statement_word(S.word.text)) h = HeaderLine::none;
        break;
    case HeaderLine::attribute:
    case HeaderLine::template_args:
        break;
    default:
        h = HeaderLine::none;
        break;
    }
}

// After the character `c` was handled. (A "[" has opened its two levels:
// the depth before it is two less.)
void header_character(FormatRun& S, unsigned char c)
{
    HeaderLine& h = S.header_line;
    if (c == '\\' || c == '\f') return;
    switch (h) {
    case HeaderLine::start:
    case HeaderLine::attribute_done:
        if (c == '[') {
            h = HeaderLine::attribute;
            S.header_depth = S.levels.depth - 2;
        } else {
            h = HeaderLine::none;
        }
        break;
    case HeaderLine::attribute:
        if (c == ']' && S.levels.depth == S.header_depth) h = HeaderLine::attribute_done;
        break;
    case HeaderLine::template_word:
        if (c == '<') {
            h = HeaderLine::template_args;
            S.header_angles = 1;
        } else {
            h = HeaderLine::none;
        }
        break;
    case HeaderLine::template_args:
        if (c == '<') ++S.header_angles;
        if (c == '>' && --S.header_angles == 0) h = HeaderLine::template_done;
        if (c == ';' || c == '{' || c == '}') h = HeaderLine::none;
        break;
    case HeaderLine::return_type:
        if (c != '*' && c != '&' && c != ':') h = HeaderLine::none;
        break;
    default:
        h = HeaderLine::none;
        break;
    }
}

// At the end of a code line: a complete attribute list or template header
// ends its statement's head; a return type waits for the name on the next line.
void header_line_end(FormatRun& S)
{
    const HeaderLine h = S.header_line;
    if (h == HeaderLine::attribute_done || h == HeaderLine::template_done) {
        S.statement_start = true;
        top(S).flags &= ~INITIALIZER;
        S.header_line = HeaderLine::start;
    } else if (h == HeaderLine::return_type) {
        S.return_type_line = true;
    }
}

// The first word of a line after a return type line: when a bracket follows
// it (f(void)), it is the function's name and begins the declaration's line
// at the statement's column.
void place_function_name(FormatRun& S, bool& blanks_read)
{
    WriterState& w = S.writer;
    if (!blanks_read) read_blanks(S, &w.blank_text);
    blanks_read = true;
    if (S.reader.current == '(' && !S.reader.at_end) S.current_indent = top(S).indent;
}

// ---- Keywords ---------------------------------------------------------------------------------

// The shared keywords, and __asm: in a define line it does nothing.
void c_keyword_action(FormatRun& S, KeywordClass keyword, std::int32_t line, std::int32_t column)
{
    if (keyword == KeywordClass::ASM) {
        if (!in_define(S)) {
            top(S).flags |= ASM;
            S.statement_start = true;
        }
        return;
    }
    if (keyword == KeywordClass::CONDITION_BODY) {
        // A C# foreach, lock, using or fixed: its bracket and body as a while's.
        top(S).flags |= WHILE | EXPECT_CONDITION;
        S.statement_start = false;
        return;
    }
    engine::keyword_action(S, keyword, line, column);
}

// `default` inside a round bracket without a keyword (C11 _Generic).
bool in_plain_round_bracket(FormatRun& S)
{
    const Level& p = parent(S);
    return (p.flags & PAREN) && !(p.flags & KEYWORD_MARKS);
}

// Where a word that is no keyword takes only the common steps: no
// directive line, no keyword waiting for its condition, no assembler, no C#
// words, no declaration headers (WORD_INNER: no statement start and no
// namespace head either; WORD_STARTS: it begins a statement).
enum WordPath : std::uint8_t { WORD_GENERAL, WORD_INNER, WORD_STARTS };

WordPath word_path(FormatRun& S)
{
    if (S.directive_flags != 0 || (top(S).flags & (EXPECT_CONDITION | ASM | ASM_LINE)) || !S.common_words)
        return WORD_GENERAL;
    if (S.statement_start) return WORD_STARTS;
    return S.namespace_head == NamespaceHead::none ? WORD_INNER : WORD_GENERAL;
}

// The steps the general path takes on a word inside a statement: its
// blanks, its text.
void finish_inner_word(FormatRun& S)
{
    join_blanks(S);
    S.after_comma = false;
    S.label_candidate = false;
    top(S).flags &= ~AFTER_GOTO;
    append_word(S, KeywordClass::NONE);
    S.after_word = true;
}

// A statement in an assembler block is one assembler line.
void begin_asm_line(FormatRun& S)
{
    if (top(S).flags & ASM) top(S).flags = (top(S).flags & ~ASM) | ASM_LINE;
}

// The steps the general path takes on a word that begins a statement: a
// namespace head, the statement's column, its blanks, a goto label, its text.
void finish_starting_word(FormatRun& S, std::int32_t column)
{
    note_namespace_word_at_start(S);
    take_statement_column(S, KeywordClass::NONE);
    join_blanks(S);
    const bool label_allowed = !S.after_comma;
    S.after_comma = false;
    if (plain_word(S, false, column, label_allowed, [&] { begin_asm_line(S); })) return;  // a goto label
    append_word(S, KeywordClass::NONE);
    S.after_word = true;
}

// A word that neither finish_inner_word nor finish_starting_word takes: the general path.
// `line`, `column`, `before` and `at_start` are as before the word was read.
[[gnu::noinline]] void take_word(FormatRun& S, KeywordClass keyword, std::int32_t line, std::int32_t column,
                                 unsigned char before, bool at_start)
{
    WriterState& w = S.writer;
    note_namespace_word(S, at_start);

    // A keyword that wants a condition met a word. `if constexpr` still
    // waits for its condition.
    if (top(S).flags & EXPECT_CONDITION) {
        const bool constexpr_after_if = keyword == KeywordClass::NONE && S.keyword_class == KeywordClass::IF && (top(S).flags & IF) &&
                                        word_equals(S.word, "constexpr");
        if (!constexpr_after_if) missing_condition(S, line, column);
    }
    if (top(S).flags & (ASM | ASM_LINE)) keyword = KeywordClass::NONE;
    if (keyword != KeywordClass::NONE && before == '.') keyword = KeywordClass::NONE;  // a member: date.default, list.do
    if (keyword == KeywordClass::TYPE_DECLARATION) {
        top(S).flags |= TYPE_DECLARATION;
        keyword = KeywordClass::NONE;
    }
    take_statement_column(S, keyword);
    join_blanks(S);
    // `default` is a case label only before a colon (not = default;,
    // default(T), default:: or inside _Generic's brackets).
    bool blanks_read = false;
    if (keyword == KeywordClass::CASE && S.word.text[0] == 'd') {
        if (in_plain_round_bracket(S)) {
            keyword = KeywordClass::NONE;
        } else {
            read_blanks(S, &w.blank_text);
            blanks_read = true;
            if (!colon_follows(S)) keyword = KeywordClass::NONE;
        }
    }
    // A switch after other code on its line and not followed by "(" is a C#
    // switch expression (x switch { ... }): an ordinary word, whose arms,
    // like the elements of an initialiser list, each begin a statement.
    if (keyword == KeywordClass::SWITCH && !S.line_start) {
        read_blanks(S, &w.blank_text);
        blanks_read = true;
        if (S.reader.current != '(') {
            keyword = KeywordClass::NONE;
            top(S).flags |= INITIALIZER;
            S.list_may_open = true;
        }
    }
    // C#: foreach, lock, using and fixed followed by "(" take a condition
    // and a body; using System; and using var x = ...; stay words.
    if (keyword == KeywordClass::NONE && S.csharp && before != '.' && !(top(S).flags & (ASM | ASM_LINE)) &&
        lookup_word(csharp_keywords, S.word.text, static_cast<std::size_t>(S.word.length)) == KeywordClass::CONDITION_BODY) {
        read_blanks(S, &w.blank_text);
        blanks_read = true;
        if (S.reader.current == '(' && !S.reader.at_end) keyword = KeywordClass::CONDITION_BODY;
    }
    // A declarator after a comma of a declaration list (unsigned a:1,
    // nohdr:1;) is a bit-field before a colon, never a goto label.
    const bool label_allowed = !S.after_comma;
    S.after_comma = false;
    if (S.declaration_headers) {
        const bool after_return_type = S.return_type_line;
        S.return_type_line = false;
        header_word(S, keyword);
        if (after_return_type && S.line_start && keyword == KeywordClass::NONE) place_function_name(S, blanks_read);
    }
    if (keyword != KeywordClass::NONE) {
        const auto end_before = [&] {
            if (!S.statement_start) end_statement(S);
        };
        take_keyword(S, keyword, line, column, end_before, [&] { c_keyword_action(S, keyword, line, column); });
    } else {
        if (plain_word(S, blanks_read, column, label_allowed, [&] { begin_asm_line(S); })) return;  // a goto label
    }
    append_word(S, keyword);
    S.after_word = true;
}

// A word read_c_word does not scan where it stands: read_word's.
[[gnu::noinline]] KeywordClass read_word_stepwise(FormatRun& S)
{
    return read_word(S.reader, S.word, S.word_chars, *S.keywords);
}

// The reader past the rest of a word, `k` characters after the current one,
// onto the tab or line end after it (a call: read_c_word's own step is the
// one without either).
[[gnu::noinline]] void pass_word_to_tab_or_line_end(ReaderState& r, std::size_t k) { advance_past_span(r, k, false); }

// The identifier characters at p, at most `limit` of them (four a step:
// most words are longer than that).
std::size_t word_run(const unsigned char* is_word, const unsigned char* p, std::size_t limit)
{
    std::size_t k = 0;
    while (k + 4 <= limit && is_word[p[k]] && is_word[p[k + 1]] && is_word[p[k + 2]] && is_word[p[k + 3]]) k += 4;
    while (k < limit && is_word[p[k]]) ++k;
    return k;
}

// The rest of the word at p (at most `limit` bytes) into `to`, for a table
// that holds every letter, digit and underscore; returns its length. Where
// the block has 16 bytes they are classed by their ranges and stored at
// once (the word buffer has room for them), the table asked only about the
// byte after the run; any other word is word_run's and copy_bytes'.
static_assert(WORD_MAX >= 16, "copy_letter_word stores 16 bytes after the word's first");

std::size_t copy_letter_word(const unsigned char* is_word, const unsigned char* p, std::size_t limit, char* to)
{
#if defined(__SSE2__)
    if (limit >= 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const std::size_t k = letter_run16(b);
        if (k < 16 && !is_word[p[k]]) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), b);
            return k;
        }
    }
#endif
    const std::size_t k = word_run(is_word, p, limit);
    if (k < limit) copy_bytes(to, reinterpret_cast<const char*>(p), k);
    return k;
}

// The word at the reader into S.word, and its class, as read_word reads
// them. A word that ends inside the current block, before WORD_MAX, and
// begins with no at sign is scanned where it stands and passed in one step;
// any other is read_word's. (A call of its own: inlined into the line loop
// it costs the loop more than the call.)
[[gnu::noinline]] KeywordClass read_c_word(FormatRun& S)
{
    ReaderState& r = S.reader;
    const std::size_t room = span_room(r);
    if (!S.words_in_spans || r.current == '@' || room == 0) return read_word_stepwise(S);
    const unsigned char* const p = r.next;
    const std::size_t limit = room < static_cast<std::size_t>(WORD_MAX - 1) ? room : WORD_MAX - 1;
    WordBuffer& word = S.word;
    std::size_t k;
    if (S.letters_are_words) {
        k = copy_letter_word(S.word_chars.is_word, p, limit, word.text + 1);
        if (k == limit) return read_word_stepwise(S);
    } else {
        k = word_run(S.word_chars.is_word, p, limit);
        if (k == limit) return read_word_stepwise(S);
        copy_bytes(word.text + 1, reinterpret_cast<const char*>(p), k);
    }
    word.text[0] = static_cast<char>(r.current);
    const std::size_t n = k + 1;
    word.text[n] = 0;
    word.length = static_cast<std::int32_t>(n);
    // The reader onto the character after the word, which is in the block.
    const unsigned char after = p[k];
    if (after != CR && after != LF && after != '\t')
        advance_span(r, n, false);
    else
        pass_word_to_tab_or_line_end(r, k);
    return lookup_word(*S.keywords, word.text, n);
}

// A word in a #define after its name, at the file level, begins the macro
// body. (Words inside the parameter list are no part of the body.)
inline void note_macro_body_word(FormatRun& S)
{
    if (in_define(S) && (S.directive_flags & MACRO_NAME_SEEN) && S.levels.depth == S.levels.file_level)
        S.macro_body_started = true;
}

// A word read: when it is no keyword and word_path found nothing else open
// (`path`), taken by the common steps at once; any other goes to take_word.
// `line`, `column`, `before` and `at_start` are as before the word was read.
inline void take_read_word(FormatRun& S, KeywordClass keyword, WordPath path, std::int32_t line, std::int32_t column,
                           unsigned char before, bool at_start)
{
    if (keyword != KeywordClass::NONE || path == WORD_GENERAL) {
        // (A directive line takes the general path here.)
        if (path == WORD_GENERAL) note_macro_body_word(S);
        take_word(S, keyword, line, column, before, at_start);
    }
    else if (path == WORD_INNER)
        finish_inner_word(S);
    else
        finish_starting_word(S, column);
}

// The reader on a word start, for a word handle_word does not read itself:
// read_c_word reads it.
[[gnu::noinline]] void handle_word_generally(FormatRun& S)
{
    const std::int32_t line = S.reader.line;
    const std::int32_t column = S.reader.column;
    const unsigned char before = S.reader.previous;
    const bool continues_number = line == S.number_end_line && column == S.number_end_column;
    const bool at_start = S.statement_start;
    const WordPath path = word_path(S);
    const KeywordClass keyword = read_c_word(S);
    S.word_end_line = S.reader.line;
    S.word_end_column = S.reader.column;
    if (is_digit(static_cast<unsigned char>(S.word.text[0])) || continues_number) {
        S.number_end_line = S.reader.line;
        S.number_end_column = S.reader.column;
    }
    take_read_word(S, keyword, path, line, column, before, at_start);
}

#if defined(__SSE2__)
// A short word (see handle_word) into S.word and passed, with the positions
// handle_word_generally keeps: `b` holds the 16 bytes after its first, of
// which the first `k` are the rest of the word.
inline void pass_short_word(FormatRun& S, __m128i b, std::size_t k)
{
    ReaderState& r = S.reader;
    const unsigned char* const p = r.next;
    const unsigned char first = r.current;
    const std::size_t n = k + 1;
    WordBuffer& word = S.word;
    word.text[0] = static_cast<char>(first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(word.text + 1), b);
    word.text[n] = 0;
    word.length = static_cast<std::int32_t>(n);
    const std::int32_t line = r.line;
    const std::int32_t column = r.column;
    const std::int32_t end_column = column + static_cast<std::int32_t>(n);
    if (is_digit(first) || (column == S.number_end_column && line == S.number_end_line)) {
        S.number_end_line = line;
        S.number_end_column = end_column;
    }
    // advance_span over the word and onto the byte after it, as advance
    // steps onto it: the current character is a word character, no line end
    // and no tab, so the line stays; the byte after is no CR (a tab there
    // changes no column yet, an LF is the line end in its one-byte form).
    // (The word's last byte, read back from the word buffer: no branch on
    // its length.)
    r.previous = static_cast<unsigned char>(word.text[k]);
    const unsigned char after = p[k];
    enter_fresh_byte(r, after);
    r.column = end_column;
    r.next = p + n;
    S.word_end_line = line;
    S.word_end_column = end_column;
}

// read_blanks after a short word passed by pass_short_word: the history is
// full and a byte of the block follows the current one, so the one space
// before a byte that is no blank and no CR is passed as advance's fast path
// passes it; with no blank (the blank text never null while a file is
// formatted) the text is cleared in two stores.
inline void read_blanks_after_short_word(FormatRun& S)
{
    ReaderState& r = S.reader;
    TextBuffer& blanks = S.writer.blank_text;
    if (r.current == ' ') {
        const unsigned char c = r.next[0];
        if (c != ' ' && c != '\t' && c != CR) {
            // (The capacity is at least TEXT_FIRST_CAPACITY.)
            blanks.text[0] = ' ';
            blanks.text[1] = 0;
            blanks.length = 1;
            r.previous = ' ';
            ++r.column;
            ++r.next;
            enter_fresh_byte(r, c);
            return;
        }
    } else if (r.current != '\t') {
        blanks.length = 0;
        blanks.text[0] = 0;
        return;
    }
    read_blanks(S, &blanks);
}

// join_blanks where the blanks are more than one, or the code has no room
// for one blank and 17 bytes after it: the blanks joined, and that room made.
[[gnu::noinline]] void join_blanks_with_room(FormatRun& S)
{
    join_blanks(S);
    TextBuffer& code = S.writer.code_text;
    if (code.length + 18 >= code.capacity) text_reserve(code, 18);
}

// finish_starting_word for a short word passed by pass_short_word, `b` as
// there: word_path found WORD_STARTS, so no directive line, keyword
// condition or assembler is open.
inline void finish_short_starting_word(FormatRun& S, __m128i b)
{
    note_namespace_word_at_start(S);
    // take_starting_column. Only the bodies settle_if ends can uncover an
    // assembler level (plain_word's begin_asm_line at a statement start).
    if ((top(S).flags & SETTLE_MASK) == (IF | IF_DONE)) {
        settle_if_done(S);
        begin_asm_line(S);
    }
    S.current_indent = keeps_line_column(S) ? S.kept_indent : top(S).indent;
    // join_blanks, the one blank (or none) without a branch on it: a byte
    // stored for none is overwritten by the word. The code keeps room for
    // one blank and 17 bytes from here on.
    WriterState& w = S.writer;
    TextBuffer& code = w.code_text;
    const std::size_t joined = S.line_start ? 0 : w.blank_text.length;
    if (joined > 1 || code.length + 18 >= code.capacity) {
        join_blanks_with_room(S);
    } else {
        code.text[code.length] = w.blank_text.text[0];
        code.length += joined;
    }
    S.label_candidate = !S.after_comma;
    S.after_comma = false;
    S.statement_start = false;
    read_blanks_after_short_word(S);
    if (S.label_candidate && colon_follows(S)) {
        // (The word's column, from its end on the same line.)
        place_label(S, S.word_end_column - S.word.length);
        return;
    }
    // append_word, the word stored from `b`.
    if (S.line_start) {
        S.line_start = false;
        w.line_indent = S.current_indent;
    }
    const std::size_t n = static_cast<std::size_t>(S.word.length);
    char* const to = code.text + code.length;
    to[0] = S.word.text[0];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 1), b);
    to[n] = 0;
    code.length += n;
    S.keyword_class = KeywordClass::NONE;
    S.after_word = true;
}

// lookup_word for a word of at most 16 bytes at `text`, which has 16
// readable bytes: compared with its slot's padded word in one step, the
// bytes past its length left out.
// (`padded` holds the table's padded words.)
static_assert(PaddedWords::BYTES == 16);

inline KeywordClass lookup_short_word(const KeywordTable& table, const PaddedWords& padded, const char* text,
                                      std::size_t length)
{
    if (!may_be_in_table(table, static_cast<unsigned char>(text[0]), length)) return KeywordClass::NONE;
    const std::size_t index = word_slot(text, length);
    const WordSlot<KeywordClass>& slot = table.slots[index];
    if (slot.length != length) return KeywordClass::NONE;
    const __m128i word = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i known = _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded.text[index]));
    const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(word, known)));
    const unsigned wanted = (1u << length) - 1;
    return (same & wanted) == wanted ? slot.kind : KeywordClass::NONE;
}

// Whether take_word's steps for `keyword` (no NONE), on a path word_path
// finds other than WORD_GENERAL, are take_common_keyword's: not a member
// (list.do), no default (a case label only before a colon) and no switch
// after other code on its line (a C# switch expression). A type declaration
// is no keyword there.
inline bool takes_common_keyword_steps(const FormatRun& S, KeywordClass keyword, unsigned char before)
{
    if (before == '.' || keyword == KeywordClass::TYPE_DECLARATION) return false;
    if (keyword == KeywordClass::CASE) return S.word.text[0] != 'd';
    return keyword != KeywordClass::SWITCH || S.line_start;
}

// take_word for a keyword that takes_common_keyword_steps finds common: no
// namespace word, no condition awaited, no assembler, no directive line, no
// C# words and no declaration headers.
void take_common_keyword(FormatRun& S, KeywordClass keyword, std::int32_t line, std::int32_t column)
{
    if (S.namespace_head != NamespaceHead::name) S.namespace_head = NamespaceHead::none;
    take_statement_column(S, keyword);
    join_blanks(S);
    S.after_comma = false;
    const auto end_before = [&] {
        if (!S.statement_start) end_statement(S);
    };
    take_keyword(S, keyword, line, column, end_before, [&] { c_keyword_action(S, keyword, line, column); });
    append_word(S, keyword);
    S.after_word = true;
}

// word_path for a short word, but for a word in a directive line that is no
// #define's macro name (plain_word marks that): take_word's steps for it are
// those of the path it would take outside the line, once the word is noted
// as the start of a macro body.
[[gnu::noinline]] WordPath short_word_path(FormatRun& S)
{
    const std::uint32_t directive = S.directive_flags;
    if (directive == 0 || (directive & (DEFINE | MACRO_NAME_SEEN)) == DEFINE ||
        (top(S).flags & (EXPECT_CONDITION | ASM | ASM_LINE)) || !S.common_words)
        return word_path(S);
    note_macro_body_word(S);
    if (S.statement_start) return WORD_STARTS;
    return S.namespace_head == NamespaceHead::none ? WORD_INNER : WORD_GENERAL;
}

// A short word on `path` (as short_word_path finds it): read by
// pass_short_word, then taken as take_read_word takes it.
[[gnu::always_inline]] inline void take_short_word_on(FormatRun& S, __m128i b, std::size_t k, WordPath path)
{
    const std::int32_t line = S.reader.line;
    const std::int32_t column = S.reader.column;
    const unsigned char before = S.reader.previous;
    const bool at_start = S.statement_start;
    pass_short_word(S, b, k);
    // (The C formatter's table is c_keywords: c_rules names it.)
    KeywordClass keyword = lookup_short_word(*S.keywords, c_keywords_padded, S.word.text, k + 1);
    if (path != WORD_GENERAL) {
        if (keyword == KeywordClass::TYPE_DECLARATION && before != '.') {
            top(S).flags |= TYPE_DECLARATION;
            keyword = KeywordClass::NONE;
        }
        if (keyword == KeywordClass::NONE) {
            if (path == WORD_STARTS)
                finish_short_starting_word(S, b);
            else
                finish_inner_word(S);
            return;
        }
        if (takes_common_keyword_steps(S, keyword, before)) {
            take_common_keyword(S, keyword, line, column);
            return;
        }
    }
    take_read_word(S, keyword, path, line, column, before, at_start);
}

// A short word that handle_word does not take itself.
[[gnu::noinline]] void take_short_word(FormatRun& S, __m128i b, std::size_t k)
{
    take_short_word_on(S, b, k, short_word_path(S));
}

// A short word at a statement start that a keyword table may hold, with no
// directive line, keyword condition or assembler open: word_path's
// WORD_STARTS, known without asking it.
[[gnu::noinline]] void take_short_starting_keyword(FormatRun& S, __m128i b, std::size_t k)
{
    take_short_word_on(S, b, k, WORD_STARTS);
}

// A short word at a statement start that no keyword table may hold, with no
// directive line, keyword condition or assembler open (word_path's
// WORD_STARTS): read by pass_short_word and taken by finish_short_starting_word.
[[gnu::noinline]] void take_short_starting_word(FormatRun& S, __m128i b, std::size_t k)
{
    pass_short_word(S, b, k);
    finish_short_starting_word(S, b);
}

// A word whose first 17 bytes are letters, digits or underscores (`b` the
// 16 after the first): one of at most 32 is read as a short word is, its
// second 16 bytes classed and stored at once as well, and taken by the
// common steps; any other is handle_word_generally's.
static_assert(WORD_MAX >= 33, "take_long_word stores 32 bytes after the word's first");

[[gnu::noinline]] void take_long_word(FormatRun& S, __m128i b)
{
    ReaderState& r = S.reader;
    if (r.end - r.next > 32) {
        const __m128i rest = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.next + 16));
        const std::size_t k = 16 + letter_run16(rest);
        const unsigned char after = r.next[k];
        if (k < 32 && after != CR && !S.word_chars.is_word[after]) {
            const std::int32_t line = r.line;
            const std::int32_t column = r.column;
            const unsigned char before = r.previous;
            const bool at_start = S.statement_start;
            const WordPath path = word_path(S);
            // (pass_short_word stores the first 16 and the terminator after these.)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(S.word.text + 17), rest);
            pass_short_word(S, b, k);
            take_read_word(S, lookup_word(*S.keywords, S.word.text, k + 1), path, line, column, before, at_start);
            return;
        }
    }
    handle_word_generally(S);
}
#endif

// The line loop's step on a word start. A short word is read in one step:
// at most 16 letters, digits and underscores, in a file whose identifier
// characters hold them all, ending inside the current block before any
// byte but a CR, with the reader where advance_span may pass it. Its 16
// bytes after the first are classed and stored at once, into the word
// buffer and, for a word inside a statement that no keyword table holds
// and word_path sends to WORD_INNER (the most common), after the code with
// its blanks. A longer word goes to take_long_word, any other to
// handle_word_generally.
[[gnu::noinline]] void handle_word(FormatRun& S)
{
#if defined(__SSE2__)
    ReaderState& r = S.reader;
    if (!S.short_words || span_room(r) <= 16 || r.current == '@') {
        handle_word_generally(S);
        return;
    }
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.next));
    const std::size_t k = letter_run16(b);
    const unsigned char after = r.next[k];  // (in the block: more than 16 bytes are)
    if (k == 16) {
        take_long_word(S, b);
        return;
    }
    if (after == CR || S.word_chars.is_word[after]) {
        handle_word_generally(S);
        return;
    }
    const unsigned char first = r.current;
    const std::size_t n = k + 1;
    const bool may_be_keyword = may_be_in_table(*S.keywords, first, n);
    const bool common = S.directive_flags == 0 && !(top(S).flags & (EXPECT_CONDITION | ASM | ASM_LINE));
    if (S.statement_start) {
        if (!common)
            take_short_word(S, b, k);
        else if (may_be_keyword)
            take_short_starting_keyword(S, b, k);
        else
            take_short_starting_word(S, b, k);
        return;
    }
    if (may_be_keyword || !common || S.namespace_head != NamespaceHead::none) {
        take_short_word(S, b, k);
        return;
    }
    // finish_inner_word, the word stored from `b`, when its blanks are none
    // or one and the code has room. (Every other way out is a call in the
    // tail.)
    WriterState& w = S.writer;
    TextBuffer& code = w.code_text;
    TextBuffer& blanks = w.blank_text;
    const std::size_t joined = S.line_start ? 0 : blanks.length;
    const std::size_t length = code.length;
    if (joined > 1 || length + 18 >= code.capacity) {
        take_short_word(S, b, k);
        return;
    }
    pass_short_word(S, b, k);
    char* to = code.text + length;
    // The one blank, if joined, without a branch on it: the blank text is
    // never null while a file is formatted, and a byte stored for none is
    // overwritten by the word.
    to[0] = blanks.text[0];
    to += joined;
    if (S.line_start) {
        S.line_start = false;
        w.line_indent = S.current_indent;
    }
    blanks.length = 0;
    blanks.text[0] = 0;
    to[0] = static_cast<char>(first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 1), b);
    to[n] = 0;
    code.length = static_cast<std::size_t>(to + n - code.text);
    S.after_comma = false;
    S.label_candidate = false;
    top(S).flags &= ~AFTER_GOTO;
    S.keyword_class = KeywordClass::NONE;
    S.after_word = true;
#else
    handle_word_generally(S);
#endif
}

// ---- Strings ----------------------------------------------------------------------------------

// A C++ raw string prefix (R, u8R, uR, UR, LR) ends right before the quote.
bool raw_prefix_before_quote(FormatRun& S)
{
    if (S.reader.line != S.word_end_line || S.reader.column != S.word_end_column) return false;
    return word_equals(S.word, "R") || word_equals(S.word, "u8R") || word_equals(S.word, "uR") ||
           word_equals(S.word, "UR") || word_equals(S.word, "LR");
}

// The longest delimiter of a raw string the language allows.
constexpr std::int32_t RAW_DELIMITER_MAX = 16;

constexpr bool is_raw_delimiter_char(unsigned char c)
{
    return c > ' ' && c != 127 && c != '(' && c != ')' && c != '\\' && c != '"';
}

// On the quote of R"delim( ... )delim". A quote not followed by a valid
// delimiter and "(" opens an ordinary string, as it always did.
void raw_string(FormatRun& S)
{
    WriterState& w = S.writer;
    place_token(S);
    text_push(w.code_text, '"');
    advance(S.reader);
    const std::int32_t open_line = S.reader.line;
    const std::int32_t open_column = S.reader.column;
    char delim[RAW_DELIMITER_MAX + 2];  // one more than a valid delimiter, to see it is too long
    std::int32_t n = 0;
    while (n < RAW_DELIMITER_MAX + 1 && !at_line_end(S.reader) && is_raw_delimiter_char(S.reader.current)) {
        delim[n++] = static_cast<char>(S.reader.current);
        text_push(w.code_text, static_cast<char>(S.reader.current));
        advance(S.reader);
    }
    delim[n] = 0;
    const bool raw = n <= RAW_DELIMITER_MAX && S.reader.current == '(' && !S.reader.at_end;
    Level& level = open_level(S, IN_STRING, top(S).indent);
    level.open_line = open_line;
    level.open_column = open_column;
    if (raw) {
        text_push(w.code_text, '(');
        advance(S.reader);
        read_raw_on(S, delim, n);
    } else {
        read_string_on(S);
    }
}

// On a double quote. A run of three or more quotes that ends its line opens a
// C# raw string, copied through to a run at least as long. Any other run
// reads as the ordinary strings it always was: pairs are empty strings, an odd
// last quote opens a string.
void quote(FormatRun& S)
{
    if (raw_prefix_before_quote(S)) {
        raw_string(S);
        return;
    }
    if (S.reader.line == S.interpolated_line && S.reader.column == S.interpolated_column && S.reader.previous == '$') {
        // @$"...": an interpolated verbatim string.
        start_string(S, 1);
        read_verbatim_on(S, true);
        return;
    }
    // A C# raw string: closed by a run at least as long as the opening one.
    read_quote_run(S, 0, false);
}

// ---- Characters -------------------------------------------------------------------------------

// In a #define after its name: `c` opens the parameter list glued to the
// name, or stands inside it.
bool macro_parameters_open(FormatRun& S, unsigned char c)
{
    if (S.levels.depth > S.levels.file_level) return !S.macro_body_started;
    return c == '(' && S.reader.line == S.word_end_line && S.reader.column == S.word_end_column;
}

// The checks before a character that only a statement start, a keyword
// waiting for its condition, a namespace head or a directive line need.
// (Out of the line loop: the character steps call it only when one of the
// rare states below is open; at a statement start alone they take the
// statement column themselves.)
[[gnu::noinline]] void note_character_start(FormatRun& S, unsigned char c)
{
    if ((top(S).flags & EXPECT_CONDITION) && c != '(' && c != '\\' && c != '\f')
        missing_condition(S, S.reader.line, S.reader.column);
    take_statement_column_at(S, c);
    note_namespace_character(S, c);
    if (in_define(S) && (S.directive_flags & MACRO_NAME_SEEN) && c != '\\' && !macro_parameters_open(S, c))
        S.macro_body_started = true;
}

// The states besides a statement start that note_character_start looks at
// (a directive line, a namespace head, a keyword waiting for its
// condition): mostly none is open, so one well-predicted test stands for
// them. A statement start is tested apart, only by the characters it
// changes anything for: most characters after one close or separate.
bool rare_character_state(FormatRun& S)
{
    return (S.directive_flags | static_cast<std::uint32_t>(S.namespace_head) | (top(S).flags & EXPECT_CONDITION)) != 0;
}

// Before a character that begins no statement (a closer, a separator, "=",
// a line continuation, a form feed).
[[gnu::always_inline]] inline void note_closing_character(FormatRun& S, unsigned char c)
{
    if (rare_character_state(S)) note_character_start(S, c);
}

// Before a character that may begin a statement. `nul`: the default case's
// character is a NUL byte, which begins none (the general checks know it).
[[gnu::always_inline]] inline void note_opening_character(FormatRun& S, unsigned char c, bool nul = false)
{
    if (rare_character_state(S) || nul)
        note_character_start(S, c);
    else if (S.statement_start)
        take_starting_column(S, KeywordClass::NONE);
}

// Before a round or square opening bracket: a keyword waiting for its
// condition (common before "(") is the bracket's own step, which takes it.
[[gnu::always_inline]] inline void note_bracket_character(FormatRun& S, unsigned char c)
{
    const bool awaited = c == '(' || !(top(S).flags & EXPECT_CONDITION);
    if ((S.directive_flags | static_cast<std::uint32_t>(S.namespace_head)) != 0 || !awaited)
        note_character_start(S, c);
    else if (S.statement_start)
        take_starting_column(S, KeywordClass::NONE);
}

// After a character token (not a line continuation or a form feed, which
// leave these standing): no comma, label or word is right before what
// follows. Only words read after_comma; a character's own step reads the
// other two before it calls this.
void end_character_token(FormatRun& S)
{
    S.after_comma = false;
    S.label_candidate = false;
    S.after_word = false;
}

// The current character appended as a token of its own.
void append_character(FormatRun& S)
{
    place_token(S);
    text_push(S.writer.code_text, static_cast<char>(S.reader.current));
    advance_from_character(S.reader);
}

// The steps of each character, as handle_character takes them. Each case
// first takes the checks before its character (note_closing_character and
// the others: only the states that matter for it are tested) and ends its
// token itself, so one dispatch on the character decides all it does.
// Without a statement start no operator continues a line and "=" and the
// other operators leave statement_start off as they find it: their steps
// for it are not taken.
[[gnu::always_inline]] inline void character_steps(FormatRun& S, unsigned char c)
{
    bool append = true;  // (the character is still to be appended: one copy of that step)
    switch (c) {
    case '{':
        note_opening_character(S, c);
        // (A brace placed at once inside brackets is appended there.)
        S.pending_char = true;
        brace_unless_directive(S, [&] { open_brace(S); });
        top(S).flags &= ~INITIALIZER;
        end_character_token(S);
        append = S.pending_char;
        S.pending_char = false;
        break;
    case '\f':
        note_closing_character(S, c);
        // A form feed (a page break between functions) is copied and changes
        // nothing, so the line after it is not taken for a continuation.
        break;
    case '"':
        note_opening_character(S, c);
        top(S).flags &= ~INITIALIZER;
        quote(S);
        if (S.namespace_head == NamespaceHead::extern_word) S.namespace_head = NamespaceHead::linkage;
        end_character_token(S);
        append = false;
        break;
    case '\'':
        note_opening_character(S, c);
        top(S).flags &= ~INITIALIZER;
        if (S.reader.line == S.number_end_line && S.reader.column == S.number_end_column) {
            // A digit separator (1'000'000): the number goes on after it.
            ++S.number_end_column;
        } else {
            read_char_literal(S);
            append = false;
        }
        end_character_token(S);
        break;
    case '(':
    case '[': {
        note_bracket_character(S, c);
        top(S).flags &= ~INITIALIZER;
        const bool index = c == '[' && ((S.after_word && !word_equals(S.word, "this")) || S.reader.previous == ']');
        open_bracket(S, c);
        if (index) parent(S).flags |= INDEX;
        end_character_token(S);
        append = false;
        break;
    }
    case ')':
        note_closing_character(S, c);
        top(S).flags &= ~INITIALIZER;
        close_bracket(S, ')');
        end_character_token(S);
        break;
    case ']':
        note_closing_character(S, c);
        top(S).flags &= ~INITIALIZER;
        S.list_may_open = (parent(S).flags & (BRACKET | INDEX)) == (BRACKET | INDEX);
        close_bracket(S, ']');
        top(S).flags |= INITIALIZER;
        end_character_token(S);
        break;
    case ',': {
        note_closing_character(S, c);
        top(S).flags &= ~INITIALIZER;
        const Level& p = parent(S);
        end_character_token(S);
        if (p.flags & (INITIALIZER | TYPE_DECLARATION)) {
            S.statement_start = true;
            S.after_comma = true;
        } else if ((p.flags & BRACKET_LEVELS) && !(p.flags & FOR)) {
            S.statement_start = true;
        } else if (S.reader.previous == ')' || S.reader.previous == ']') {
            // Outside a list a comma right after a bracket goes on with
            // its statement, though the bracket left a statement start
            // (std::string a = x.s(), b = y.s(),).
            S.statement_start = false;
        }
        break;
    }
    case ':':
        note_closing_character(S, c);
        top(S).flags &= ~INITIALIZER;
        // The ":" of a conditional right after a bracket (c ? f() :)
        // goes on with the statement, as it does after a word.
        if (S.conditional_seen && !(top(S).flags & CASE_LABEL) && !S.label_candidate) {
            // (Only at the "?"'s own depth: "X(int a = b ? 1 : 2)" / ": m(a)" is an initialiser list.)
            if (peek_next(S) != ':' && S.levels.depth == S.conditional_depth) continue_conditional_line(S);
            S.statement_start = false;
        }
        handle_colon(S);
        end_character_token(S);
        break;
    case '?': {
        note_closing_character(S, c);
        top(S).flags &= ~INITIALIZER;
        // C# ?. and ?? are no conditional.
        const unsigned char next = peek_next(S);
        if (next != '.' && next != '?' && S.reader.previous != '?') {
            continue_conditional_line(S);
            S.conditional_seen = true;
            S.conditional_depth = S.levels.depth;
        }
        S.statement_start = false;
        end_character_token(S);
        break;
    }
    case ';':
        note_closing_character(S, c);
        top(S).flags &= ~INITIALIZER;
        if (ends_plain_statement(S))
            end_plain_statement(S);
        else
            end_statement(S);
        top(S).flags &= ~(INITIALIZER | TYPE_DECLARATION);
        end_character_token(S);
        break;
    case '=':
        // No statement begins with "=": after a bracket that left a
        // statement start (f() ==), the statement goes on.
        note_closing_character(S, c);
        if (S.statement_start) {
            top(S).flags &= ~INITIALIZER;
            continue_operator_line(S, c);
            S.statement_start = false;
        }
        top(S).flags |= INITIALIZER;
        S.list_may_open = true;
        end_character_token(S);
        break;
    case '@':
        note_opening_character(S, c);
        top(S).flags &= ~INITIALIZER;
        end_character_token(S);
        if (peek_next(S) == '"') {
            const bool interpolated = S.reader.previous == '$';  // $@"..."
            start_string(S, 2);
            read_verbatim_on(S, interpolated);
            append = false;
        }
        break;
    case '\\':
        // (A line continuation leaves a comma or a label before it standing.)
        note_closing_character(S, c);
        top(S).flags &= ~INITIALIZER;
        line_continuation(S);
        S.after_word = false;
        break;
    case '}':
        note_closing_character(S, c);
        top(S).flags &= ~INITIALIZER;
        brace_unless_directive(S, [&] { close_brace(S); });
        end_character_token(S);
        break;
    case '$':
        note_opening_character(S, c);
        top(S).flags &= ~INITIALIZER;
        // @$"...": the quote right after this is an interpolated verbatim string.
        if (S.reader.previous == '@') {
            S.interpolated_line = S.reader.line;
            S.interpolated_column = S.reader.column + 1;
        }
        S.statement_start = false;
        end_character_token(S);
        break;
    default:
        note_opening_character(S, c, c == 0);
        top(S).flags &= ~INITIALIZER;
        if (S.statement_start) {
            continue_operator_line(S, c);
            S.statement_start = false;
        }
        end_character_token(S);
        break;
    }
    if (S.declaration_headers) {
        S.return_type_line = false;
        header_character(S, c);
    }
    if (append) append_character(S);
}

// The line loop's step for every character that is no word start, blank
// or comment.
[[gnu::always_inline]] inline void handle_character(FormatRun& S, unsigned char c)
{
    character_steps(S, c);
}

// ---- Lines ------------------------------------------------------------------------------------

// Continuation lines get the continuation amount, except inside round
// brackets, where the bracket's inner column alone decides (but in the first
// and third clause of a for header).
void add_continuation_indent(FormatRun& S)
{
    const std::uint8_t cont = profile(S).IndentStatementCont;
    if (!aligns_at_brackets(cont)) return;
    const Level& p = parent(S);
    if (p.flags & PAREN) {
        if (!(p.flags & FOR)) return;
        if (p.for_clause == 2) return;
    }
    S.current_indent += continuation_indent(cont);
}

// The characters that may begin a line of code whose steps read nothing of
// the blanks before them: the ASCII graphics but a comment or directive
// start, a backslash (a continued line keeps its gap), a quote and the
// string marks of C#.
struct LineStartChars {
    bool plain[256];
    constexpr LineStartChars() : plain{}
    {
        for (int c = 0x21; c < 0x7F; ++c) plain[c] = true;
        for (const unsigned char c : {'/', '#', '\\', '"', '\'', '@', '$', '`'}) plain[c] = false;
    }
};
constexpr LineStartChars line_start_chars{};

// read_line_start for the common line: outside strings and comments, its
// leading blanks in the current block, and after them a plain line-start
// character or the line end. The blanks are passed, not kept: the first
// token's placement drops them, and a line of blanks alone writes none.
// Returns false, having read nothing, for any other line.
bool pass_code_line_start(FormatRun& S)
{
    ReaderState& r = S.reader;
    if (top(S).flags & (IN_STRING | LINE_COMMENT | BLOCK_COMMENT)) return false;
    const unsigned char c = r.current;
    if (c == ' ' || c == '\t') {
        const std::size_t room = span_room(r);
        bool tabs = false;
        const std::size_t k = blank_run(r.next, room, tabs);
        if (k >= room) return false;
        const unsigned char after = r.next[k];
        if (line_start_chars.plain[after]) {
            pass_leading_blanks(r, k, tabs);
        } else if (after == LF) {
            advance_past_span(r, k, tabs || c == '\t');
        } else {
            return false;
        }
    } else if (!line_start_chars.plain[c] && c != NEWLINE) {
        return false;
    }
    text_clear(S.writer.blank_text);
    keep_continuation_offset(S);
    return true;
}

#if VERNO_BYTE_SCAN_SSE2
// The column after `k` blanks from column 0, `tab_bits` bit i set for a tab
// at i (any bit set: a walk).
std::int32_t column_after_indent(const unsigned char* p, std::size_t k, unsigned tab_bits, int step)
{
    if (tab_bits == 0) return static_cast<std::int32_t>(k);
    // Tabs alone, as tab-indented code has it: every tab from a stop.
    if (tab_bits == (1u << k) - 1) return static_cast<std::int32_t>(k) * (step > 0 ? step : 1);
    std::int32_t column = 0;
    for (std::size_t i = 0; i < k; ++i) column = p[i] == '\t' ? next_tab_stop(column, step) : column + 1;
    return column;
}
#endif

// The advance past a line end (the reader on a NEWLINE, not at the end),
// and in the same step the blanks that begin the next line where
// pass_code_line_start would pass them: the next line then starts on the
// character after them, which that step takes as it is. The 16 bytes after
// the line end decide; elsewhere it is one advance.
void pass_line_end(FormatRun& S)
{
    ReaderState& r = S.reader;
#if VERNO_BYTE_SCAN_SSE2
    const unsigned char* const p = r.next;
    if (span_room(r) < 16) {
        advance(r);
        return;
    }
    if (line_start_chars.plain[*p]) {
        // A line that begins at column 0 with a plain character: advance's
        // steps from a NEWLINE onto a fresh byte.
        r.previous = NEWLINE;
        r.current = *p;
        r.column = 0;
        ++r.line;
        r.next = p + 1;
        return;
    }
    if ((*p == ' ' || *p == '\t') && !(top(S).flags & (IN_STRING | LINE_COMMENT | BLOCK_COMMENT))) {
        using namespace byte_scan_detail;
        const __m128i v = load16(p);
        const unsigned tabs = vector_mask<'\t'>(v);
        const unsigned others = ~(vector_mask<' '>(v) | tabs) & 0xFFFFu;
        const std::size_t k = static_cast<std::size_t>(std::countr_zero(others | 0x10000u));
        const unsigned char after = p[k & 15];
        if (k < 16 && (line_start_chars.plain[after] || after == LF)) {
            // The steps of advance and advance_past_span: all in the block,
            // read fresh, no CR; the LF in its one-byte form.
            r.previous = p[k - 1];
            r.column = column_after_indent(p, k, tabs & ((1u << k) - 1), r.tab_step);
            ++r.line;
            r.next = p + k + 1;
            enter_fresh_byte(r, after);
            return;
        }
    }
#endif
    advance(r);
}

// read_line_start for a line of code whose first non-blank character, in
// the current block, begins a directive or a comment ("//", "/*"): its
// blanks passed, not kept, since the directive drops them and a comment
// that begins its line is placed without them (but with the input gap kept,
// which takes the general way). Returns false, having read nothing, for any
// other line.
bool take_directive_or_comment_line(FormatRun& S)
{
    ReaderState& r = S.reader;
    WriterState& w = S.writer;
    if (r.at_end) return false;
    const std::size_t room = span_room(r);
    const bool blanks = r.current == ' ' || r.current == '\t';
    bool tabs = false;
    const std::size_t k = blanks ? blank_run(r.next, room, tabs) : 0;
    if (k + 1 >= room) return false;  // (the first two characters in the block)
    const unsigned char first = blanks ? r.next[k] : r.current;
    const unsigned char second = blanks ? r.next[k + 1] : r.next[0];
    if (first == '#') {
        // (A "#" that begins a continued line of a directive is its text.)
        if (S.directive_flags & IN_DIRECTIVE) return false;
    } else if (first != '/' || (second != '/' && second != '*') || (profile(S).IndentComment & COMMENT_KEEP_GAP)) {
        return false;
    }
    if (blanks) pass_leading_blanks(r, k, tabs);
    text_clear(w.blank_text);
    keep_continuation_offset(S);
    if (first == '#') {
        process_directive(S);
        return true;
    }
    w.comment_input_column = r.column;
    if (read_comment(S)) {
        flush_line(S);
        text_clear(w.blank_text);
        S.line_start = false;
    }
    return true;
}

// The line starts that pass_code_line_start and take_comment_lines_on refuse.
[[gnu::noinline]] void start_line_generally(FormatRun& S)
{
    const std::uint32_t flags = top(S).flags;
    if (!is_string_level(flags) && !is_comment_level(flags) && take_directive_or_comment_line(S)) return;
    read_line_start(S);
}

// The start-of-line handling: the line's column, and what its first
// non-blank character begins.
void start_of_line(FormatRun& S)
{
    S.current_indent = top(S).indent;
    if (!S.statement_start && (top(S).flags & (STATEMENTS | BODY))) add_continuation_indent(S);
    if (S.declaration_headers) header_line_start(S);
    if (pass_code_line_start(S)) return;
    // A line going on a block comment (which pass_code_line_start refuses):
    // the one-step way, past read_line_start's tests, for it and the
    // comment's lines after it.
    if (top(S).flags == (BLOCK_COMMENT | COMMENT_GOES_ON) && take_comment_lines_on(S)) return;
    start_line_generally(S);
}

// At the line end of code: what the line end ends.
void end_of_code_line(FormatRun& S)
{
    // Mostly none of the states below is open: one test of the level's
    // flags, and the directive line's end.
    if (!(top(S).flags & (BLOCK_COMMENT | ASM | ASM_LINE)) && !S.declaration_headers && S.reader.previous != '\\') {
        finish_directive_line(S);
        return;
    }
    const Level& t = top(S);
    if (S.declaration_headers && S.reader.previous != '\\') header_line_end(S);
    if (S.reader.previous == '\\' || is_block_comment_level(t.flags) || (t.flags & ASM)) return;
    // (An assembler line is never a directive line.)
    if (t.flags & ASM_LINE) asm_line_end(S);
    finish_directive_line(S);
}

// The C formatter's steps of the line loop: a word starts at an identifier
// character, or at an at sign directly followed by one (@if).
struct CSteps {
    static void start_of_line(FormatRun& S) { engine::start_of_line(S); }
    static bool is_word_start(FormatRun& S, unsigned char c)
    {
        return S.word_chars.is_word[c] || (c == '@' && S.word_chars.is_word[peek_next(S)]);
    }
    static void handle_word(FormatRun& S) { engine::handle_word(S); }
    [[gnu::always_inline]] static void handle_character(FormatRun& S, unsigned char c) { engine::handle_character(S, c); }
    static void end_of_code_line(FormatRun& S) { engine::end_of_code_line(S); }
    static void pass_line_end(FormatRun& S) { engine::pass_line_end(S); }
};

const LanguageRules c_rules = {&c_keywords, &c_directives, 1, true, [](FormatRun& S) { end_statement(S); }};

}  // namespace

// ---- Entry ----------------------------------------------------------------------------------------

// (On a 64-byte boundary: the line loop inlined here then keeps its
// placement whatever the size of the steps before it, which moved its speed
// by about 1 % from build to build.)
[[gnu::aligned(64)]] int format_c_file(FormatRun& run) { return format_file<CSteps>(run, c_rules); }

}  // namespace verno::engine
