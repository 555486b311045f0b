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

#include "engine/statements.h"

#include <cstring>

#include "batch/messages.h"

namespace verno::engine {

FormatterState c_state;

namespace {

FormatterState& S = c_state;

// ---- Small helpers --------------------------------------------------------------------

const IndentProfile& profile() { return active_profile(); }
Level& top() { return top_level(S.levels); }
Level& parent() { return parent_level(S.levels); }

// The walks of the stack stop above the file level.
std::int32_t lowest_walk_level() { return S.levels.file_level + 1; }

constexpr bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

void end_statement();

// ---- Bodies and statements ----------------------------------------------------------------

void end_statement()
{
    LevelStack& L = S.levels;
    // 1. The two semicolons of a for header end no statement.
    if (L.depth > 0) {
        Level& p = parent();
        if ((p.flags & PAREN) && (p.flags & FOR) && (p.flags & FOR_CLAUSE_MASK) < 3) {
            p.flags += 1;
            S.statement_start = true;
            return;
        }
    }
    // 2. Brackets still open are reported and cut. The walk stops at the
    // nearest brace block: a statement inside a block inside brackets (a
    // lambda body passed as an argument, a statement expression) leaves the
    // brackets around the block alone.
    std::int32_t lowest = -1;
    for (std::int32_t d = L.depth; d >= lowest_walk_level(); --d) {
        const Level& level = L.levels[d];
        if (level.flags & BRACE) break;
        if (level.flags & BRACKET_LEVELS) {
            report_not_closed(level);
            lowest = d;
        }
    }
    if (lowest >= 0) cut_levels(L, lowest - 1);
    // 3.-4. Bodies that end with this statement.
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
bool is_brace_initializer()
{
    if (S.after_word) return !opens_plain_block(S.word.text);
    return reader.previous == '>';
}

// The word just read, as part of a namespace or linkage head: inline
// namespace a::b, extern "C". `at_start`: the word began a statement.
void note_namespace_word(bool at_start)
{
    const char* t = S.word.text;
    NamespaceHead& head = S.namespace_head;
    if (at_start && std::strcmp(t, "inline") == 0)
        head = NamespaceHead::inline_word;
    else if ((at_start || head == NamespaceHead::inline_word) && std::strcmp(t, "namespace") == 0)
        head = NamespaceHead::name;
    else if (at_start && std::strcmp(t, "extern") == 0)
        head = NamespaceHead::extern_word;
    else if (head != NamespaceHead::name)
        head = NamespaceHead::none;
}

// The character `c` (no word) after a namespace or linkage head: the parts
// of a qualified name keep a namespace head, a string after extern makes a
// linkage head (set by the caller after the string), anything else ends it.
void note_namespace_character(unsigned char c)
{
    NamespaceHead& head = S.namespace_head;
    if (head == NamespaceHead::none || c == '{' || c == '\\' || c == '\f') return;
    if (head == NamespaceHead::name && (c == ':' || c == '.')) return;
    if (head == NamespaceHead::extern_word && c == '"') return;
    head = NamespaceHead::none;
}

// FlatNamespaces: the body of a namespace or extern "C" keeps the column of
// its head, so namespace a { namespace b { is one level, not two.
bool opens_flat_body()
{
    const NamespaceHead head = S.namespace_head;
    return profile().FlatNamespaces && (head == NamespaceHead::name || head == NamespaceHead::linkage);
}

void open_brace()
{
    WriterState& w = writer;
    const IndentProfile& p = profile();
    const bool flat = opens_flat_body();
    S.namespace_head = NamespaceHead::none;
    // 1. Initialiser and declaration marks go on to the new block.
    std::uint32_t marks = top().flags & (INITIALIZER | TYPE_DECLARATION);
    if (parent().flags & BRACE) marks |= parent().flags & (INITIALIZER | TYPE_DECLARATION);
    const bool after_asm = (top().flags & ASM) != 0;
    // 2. Columns.
    std::int32_t inner;
    if (S.statement_start && (top().flags & BODY)) {
        // The brace opens a keyword's body.
        inner = top().indent;
        S.current_indent = body_brace_column(S);
    } else if (parent().flags & BRACKET_LEVELS) {
        // A brace inside brackets is placed at once, to learn its column.
        place_brace_now(S);
        if (p.BlocksFromStatement)
            S.current_indent = w.line_indent;  // the column of the line that opens it
        else
            S.current_indent = aligns_at_brackets(p.IndentStatementCont) ? w.output_column - 1 : top().indent;
        inner = S.current_indent + p.IndentBlock;
    } else {
        S.current_indent = top().indent;
        inner = S.current_indent + (flat ? 0 : p.IndentBlock);
        if (is_brace_initializer()) marks |= BRACE_INIT;
    }
    // 3.
    open_level(S, BRACE | STATEMENTS | marks, S.current_indent);
    open_level(S, STATEMENTS | (after_asm ? ASM_LINE : 0), inner);
    S.statement_start = true;
    S.conditional_seen = false;
}

void close_brace()
{
    LevelStack& L = S.levels;
    const std::int32_t brace = find_level(L, BRACE, lowest_walk_level());
    // 1. Brackets open inside the block are reported and removed.
    if (brace >= 0) {
        for (std::int32_t d = L.depth; d > brace; --d) {
            if ((L.levels[d].flags & BRACKET_LEVELS) && !in_define(S)) report_not_closed(L.levels[d]);
        }
    }
    // 2.-3. The closing brace stands at the column of its block.
    std::uint32_t closed = 0;
    if (!close_block(S, brace, closed)) return;
    if (top().flags & BODY) {
        // An initialiser list in a braceless body (if (a) x = new T[] { y };
        // else ..., if (a) return T{}; else ...) is part of the body's
        // statement, which ends at its ";".
        if (!(closed & (INITIALIZER | BRACE_INIT))) end_statement();
    } else {
        S.statement_start = true;
    }
    top().flags &= ~(ASM | ASM_LINE);
}

// ---- Labels --------------------------------------------------------------------------------

// ---- Brackets ----------------------------------------------------------------------------

void open_bracket(unsigned char c)
{
    WriterState& w = writer;
    const IndentProfile& p = profile();
    // 1.
    place_open_bracket(S, c);
    // 2. The keyword's condition.
    std::uint32_t marks = 0;
    Level& t = top();
    if (t.flags & EXPECT_CONDITION) {
        t.flags = (t.flags & ~EXPECT_CONDITION) | IN_CONDITION;
        marks = t.flags & KEYWORD_MARKS;
        if (marks & FOR) marks |= 1;  // the clause counter
    }
    // 3.
    Level& bracket = open_level(S, (c == '(' ? PAREN : BRACKET) | marks, t.indent);
    // 4.
    std::int32_t inner;
    if (aligns_at_brackets(p.IndentStatementCont)) {
        inner = w.output_column;
        bracket.indent = w.output_column - 1;
    } else {
        inner = bracket.indent + p.IndentBlock;
    }
    // 5.
    open_level(S, STATEMENTS, inner);
    S.statement_start = true;
}

void close_bracket(unsigned char c)
{
    LevelStack& L = S.levels;
    const bool quiet = in_define(S);
    // 1.
    const std::int32_t found = find_level(L, c == ')' ? PAREN : BRACKET, lowest_walk_level());
    // 2.
    if (found < 0) {
        if (!quiet) report_non_matching();
        return;
    }
    // 3.
    for (std::int32_t d = L.depth; d > found; --d) {
        if ((L.levels[d].flags & NESTING_LEVELS) && !quiet) report_not_closed(L.levels[d]);
    }
    cut_levels(L, found);
    if (!keeps_line_column(S)) S.current_indent = top().indent;
    pop_level(L);
    // 4.
    if (c == ')' && (top().flags & IN_CONDITION)) open_body(S);
}

// ---- Line continuation and assembler ----------------------------------------------------------

// On a backslash: when a line end follows, the backslash goes to the column
// of the group of continued lines. The caller appends it.
void line_continuation()
{
    WriterState& w = writer;
    if (peek_next() != NEWLINE) return;
    S.continued_line = true;
    // MacroBodies: the body of a #define that has not begun on this line
    // begins a statement on the next.
    if (in_define(S) && profile().MacroBodies && !S.macro_body_started) S.statement_start = true;
    if (S.backslash_column == -1) {
        if (S.line_start) {
            S.line_start = false;
            w.line_indent = reader.column;
        }
        flush_line();
        S.backslash_column = advance_over_blanks(w.output_column, w.blank_text);
        text_clear(w.blank_text);
        w.line_indent = S.backslash_column;
    } else {
        S.line_start = false;
        flush_line();
        w.line_indent = S.backslash_column > w.output_column ? S.backslash_column
                                                              : advance_over_blanks(w.output_column, w.blank_text);
    }
    text_clear(w.blank_text);
}

// The line end ends an assembler statement, or one line of an assembler block.
void asm_line_end()
{
    Level& t = top();
    if (t.flags & BODY) {
        t.flags &= ~(ASM | ASM_LINE);
        end_statement();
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
void header_line_start()
{
    HeaderLine& h = S.header_line;
    if (h == HeaderLine::attribute || h == HeaderLine::template_args) return;
    const bool may_begin = S.statement_start && !in_define(S) && !(S.directive_flags & IN_DIRECTIVE) &&
                           !(parent().flags & BRACKET_LEVELS);
    h = may_begin ? HeaderLine::start : HeaderLine::none;
}

void header_word(int keyword)
{
    HeaderLine& h = S.header_line;
    switch (h) {
    case HeaderLine::start:
        if (std::strcmp(S.word.text, "template") == 0)
            h = HeaderLine::template_word;
        else if (keyword == KW_NONE && !S.csharp && !is_statement_word(S.word.text))
            h = HeaderLine::return_type;
        else
            h = HeaderLine::none;
        break;
    case HeaderLine::return_type:
        if (keyword != KW_NONE || is_statement_word(S.word.text)) h = HeaderLine::none;
        break;
    case HeaderLine::attribute:
    case HeaderLine::template_args:
        break;
    default:
        h = HeaderLine::none;
        break;
    }
}

// After the character `c` was handled; `depth_before` the level depth before it.
void header_character(unsigned char c, std::int32_t depth_before)
{
    HeaderLine& h = S.header_line;
    if (c == '\\' || c == '\f') return;
    switch (h) {
    case HeaderLine::start:
    case HeaderLine::attribute_done:
        if (c == '[') {
            h = HeaderLine::attribute;
            S.header_depth = depth_before;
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
void header_line_end()
{
    const HeaderLine h = S.header_line;
    if (h == HeaderLine::attribute_done || h == HeaderLine::template_done) {
        S.statement_start = true;
        top().flags &= ~INITIALIZER;
        S.header_line = HeaderLine::start;
    } else if (h == HeaderLine::return_type) {
        S.return_type_line = true;
    }
}

// The first word of a line after a return type line: when a bracket follows
// it (f(void)), it is the function's name and begins the declaration's line
// at the statement's column.
void place_function_name(bool& blanks_read)
{
    WriterState& w = writer;
    if (!blanks_read) read_blanks(&w.blank_text);
    blanks_read = true;
    if (reader.current == '(' && !reader.at_end) S.current_indent = top().indent;
}

// ---- Keywords ---------------------------------------------------------------------------------

// The shared keywords, and __asm: in a define line it does nothing.
void keyword_action(int keyword, std::int32_t line, std::int32_t column)
{
    if (keyword == KW_ASM) {
        if (!in_define(S)) {
            top().flags |= ASM;
            S.statement_start = true;
        }
        return;
    }
    if (keyword == KW_CONDITION_BODY) {
        // A C# foreach, lock, using or fixed: its bracket and body as a while's.
        top().flags |= WHILE | EXPECT_CONDITION;
        S.statement_start = false;
        return;
    }
    engine::keyword_action(S, keyword, line, column);
}

// `default` inside a round bracket without a keyword (C11 _Generic).
bool in_plain_round_bracket()
{
    const Level& p = parent();
    return (p.flags & PAREN) && !(p.flags & KEYWORD_MARKS);
}

// The reader on a word start.
void handle_word()
{
    WriterState& w = writer;
    const std::int32_t line = reader.line;
    const std::int32_t column = reader.column;
    const unsigned char before = reader.previous;
    const bool continues_number = line == S.number_end_line && column == S.number_end_column;
    const bool at_start = S.statement_start;
    // (Words inside the parameter list are no part of the body.)
    if (in_define(S) && (S.directive_flags & MACRO_NAME_SEEN) && S.levels.depth == S.levels.file_level)
        S.macro_body_started = true;
    int keyword = read_word(S.word, S.word_chars, *S.keywords);
    S.word_end_line = reader.line;
    S.word_end_column = reader.column;
    note_namespace_word(at_start);
    if (is_digit(static_cast<unsigned char>(S.word.text[0])) || continues_number) {
        S.number_end_line = reader.line;
        S.number_end_column = reader.column;
    }

    // 2. A keyword that wants a condition met a word. `if constexpr` still
    // waits for its condition.
    if (top().flags & EXPECT_CONDITION) {
        const bool constexpr_after_if = keyword == KW_NONE && S.keyword_class == KW_IF && (top().flags & IF) &&
                                        std::strcmp(S.word.text, "constexpr") == 0;
        if (!constexpr_after_if) missing_condition(S, line, column);
    }
    // 3.
    if (top().flags & (ASM | ASM_LINE)) keyword = KW_NONE;
    if (keyword != KW_NONE && before == '.') keyword = KW_NONE;  // a member: date.default, list.do
    if (keyword == KW_TYPE_DECLARATION) {
        top().flags |= TYPE_DECLARATION;
        keyword = KW_NONE;
    }
    // 4.-5.
    take_statement_column(S, keyword);
    join_blanks(S);
    // `default` is a case label only before a colon (not = default;,
    // default(T), default:: or inside _Generic's brackets).
    bool blanks_read = false;
    if (keyword == KW_CASE && S.word.text[0] == 'd') {
        if (in_plain_round_bracket()) {
            keyword = KW_NONE;
        } else {
            read_blanks(&w.blank_text);
            blanks_read = true;
            if (!colon_follows()) keyword = KW_NONE;
        }
    }
    // A switch after other code on its line and not followed by "(" is a C#
    // switch expression (x switch { ... }): an ordinary word, whose arms,
    // like the elements of an initialiser list, each begin a statement.
    if (keyword == KW_SWITCH && !S.line_start) {
        read_blanks(&w.blank_text);
        blanks_read = true;
        if (reader.current != '(') {
            keyword = KW_NONE;
            top().flags |= INITIALIZER;
        }
    }
    // C#: foreach, lock, using and fixed followed by "(" take a condition
    // and a body; using System; and using var x = ...; stay words.
    if (keyword == KW_NONE && S.csharp && before != '.' && !(top().flags & (ASM | ASM_LINE)) &&
        lookup_word(csharp_keywords, S.word.text) == KW_CONDITION_BODY) {
        read_blanks(&w.blank_text);
        blanks_read = true;
        if (reader.current == '(' && !reader.at_end) keyword = KW_CONDITION_BODY;
    }
    // A declarator after a comma of a declaration list (unsigned a:1,
    // nohdr:1;) is a bit-field before a colon, never a goto label.
    const bool label_allowed = !S.after_comma;
    S.after_comma = false;
    if (profile().DeclarationHeaders) {
        const bool after_return_type = S.return_type_line;
        S.return_type_line = false;
        header_word(keyword);
        if (after_return_type && S.line_start && keyword == KW_NONE) place_function_name(blanks_read);
    }
    if (keyword != KW_NONE) {
        // 6.
        const auto end_before = [] {
            if (!S.statement_start) end_statement();
        };
        take_keyword(S, keyword, line, column, end_before, [&] { keyword_action(keyword, line, column); });
    } else {
        // 7. A statement in an assembler block is one assembler line.
        const auto begin_statement = [] {
            if (top().flags & ASM) top().flags = (top().flags & ~ASM) | ASM_LINE;
        };
        if (plain_word(S, blanks_read, column, label_allowed, begin_statement)) return;  // a goto label
    }
    // 8.
    append_word(S, keyword);
    S.after_word = true;
}

// ---- Strings ----------------------------------------------------------------------------------

// A C++ raw string prefix (R, u8R, uR, UR, LR) ends right before the quote.
bool raw_prefix_before_quote()
{
    if (reader.line != S.word_end_line || reader.column != S.word_end_column) return false;
    const char* t = S.word.text;
    return std::strcmp(t, "R") == 0 || std::strcmp(t, "u8R") == 0 || std::strcmp(t, "uR") == 0 ||
           std::strcmp(t, "UR") == 0 || std::strcmp(t, "LR") == 0;
}

constexpr bool is_raw_delimiter_char(unsigned char c)
{
    return c > ' ' && c != 127 && c != '(' && c != ')' && c != '\\' && c != '"';
}

// On the quote of R"delim( ... )delim". A quote not followed by a valid
// delimiter and "(" opens an ordinary string, as it always did.
void raw_string()
{
    WriterState& w = writer;
    place_token(S);
    text_push(w.code_text, '"');
    advance();
    const std::int32_t open_line = reader.line;
    const std::int32_t open_column = reader.column;
    char delim[18];
    std::int32_t n = 0;
    while (n < 17 && !at_line_end() && is_raw_delimiter_char(reader.current)) {
        delim[n++] = static_cast<char>(reader.current);
        text_push(w.code_text, static_cast<char>(reader.current));
        advance();
    }
    delim[n] = 0;
    const bool raw = n <= 16 && reader.current == '(' && !reader.at_end;
    Level& level = open_level(S, IN_STRING, top().indent);
    level.open_line = open_line;
    level.open_column = open_column;
    if (raw) {
        text_push(w.code_text, '(');
        advance();
        read_raw_on(S, delim, n);
    } else {
        read_string_on(S);
    }
}

// On a double quote. A run of three or more quotes that ends its line opens a
// C# raw string, copied through to a run at least as long. Any other run
// reads as the ordinary strings it always was: pairs are empty strings, an odd
// last quote opens a string.
void quote()
{
    if (raw_prefix_before_quote()) {
        raw_string();
        return;
    }
    if (reader.line == S.interpolated_line && reader.column == S.interpolated_column && reader.previous == '$') {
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
bool macro_parameters_open(unsigned char c)
{
    if (S.levels.depth > S.levels.file_level) return !S.macro_body_started;
    return c == '(' && reader.line == S.word_end_line && reader.column == S.word_end_column;
}

// Step 2.6 of the line loop: every character that is no word start, blank
// or comment.
void handle_character(unsigned char c)
{
    if ((top().flags & EXPECT_CONDITION) && c != '(' && c != '\\' && c != '\f')
        missing_condition(S, reader.line, reader.column);
    if (c != '\\' && c != '\f') S.after_comma = false;
    note_namespace_character(c);
    const std::int32_t depth_before = S.levels.depth;
    if (in_define(S) && (S.directive_flags & MACRO_NAME_SEEN) && c != '\\' && !macro_parameters_open(c))
        S.macro_body_started = true;
    bool clears_label = true;
    if (c == '{') {
        S.pending_char = true;
        brace_unless_directive(S, [] { open_brace(); });
        top().flags &= ~INITIALIZER;
    } else if (c == '\f') {
        // A form feed (a page break between functions) is copied and changes
        // nothing, so the line after it is not taken for a continuation.
        S.pending_char = true;
        clears_label = false;
    } else {
        top().flags &= ~INITIALIZER;
        switch (c) {
        case '"':
            quote();
            if (S.namespace_head == NamespaceHead::extern_word) S.namespace_head = NamespaceHead::linkage;
            break;
        case '\'':
            if (reader.line == S.number_end_line && reader.column == S.number_end_column) {
                // A digit separator (1'000'000): the number goes on after it.
                S.pending_char = true;
                ++S.number_end_column;
            } else {
                read_char_literal(S);
            }
            break;
        case '(':
        case '[':
            open_bracket(c);
            break;
        case ')':
        case ']':
            close_bracket(c);
            S.pending_char = true;
            if (c == ']') top().flags |= INITIALIZER;
            break;
        case ',': {
            const Level& p = parent();
            if (p.flags & (INITIALIZER | TYPE_DECLARATION)) {
                S.statement_start = true;
                S.after_comma = true;
            } else if ((p.flags & BRACKET_LEVELS) && !(p.flags & FOR)) {
                S.statement_start = true;
            }
            S.pending_char = true;
            break;
        }
        case ':':
            // The ":" of a conditional right after a bracket (c ? f() :)
            // goes on with the statement, as it does after a word.
            if (S.conditional_seen && !(top().flags & CASE_LABEL) && !S.label_candidate)
                S.statement_start = false;
            handle_colon(S);
            S.pending_char = true;
            break;
        case '?': {
            // C# ?. and ?? are no conditional.
            const unsigned char next = peek_next();
            if (next != '.' && next != '?' && reader.previous != '?') S.conditional_seen = true;
            S.pending_char = true;
            S.statement_start = false;
            break;
        }
        case ';':
            end_statement();
            top().flags &= ~(INITIALIZER | TYPE_DECLARATION);
            S.pending_char = true;
            break;
        case '=':
            top().flags |= INITIALIZER;
            S.pending_char = true;
            break;
        case '@':
            if (peek_next() == '"') {
                const bool interpolated = reader.previous == '$';  // $@"..."
                start_string(S, 2);
                read_verbatim_on(S, interpolated);
            } else {
                S.pending_char = true;
            }
            break;
        case '\\':
            line_continuation();
            S.pending_char = true;
            clears_label = false;
            break;
        case '}':
            S.pending_char = true;
            brace_unless_directive(S, [] { close_brace(); });
            break;
        case '$':
            // @$"...": the quote right after this is an interpolated verbatim string.
            if (reader.previous == '@') {
                S.interpolated_line = reader.line;
                S.interpolated_column = reader.column + 1;
            }
            S.pending_char = true;
            S.statement_start = false;
            break;
        default:
            S.pending_char = true;
            S.statement_start = false;
            break;
        }
    }
    if (clears_label) S.label_candidate = false;
    if (c != '\f') S.after_word = false;
    if (profile().DeclarationHeaders) {
        S.return_type_line = false;
        header_character(c, depth_before);
    }
    if (S.pending_char) append_pending(S);
}

// ---- Lines ------------------------------------------------------------------------------------

// Continuation lines get the continuation amount, except inside round
// brackets, where the bracket's inner column alone decides (but in the first
// and third clause of a for header).
void add_continuation_indent()
{
    const std::uint8_t cont = profile().IndentStatementCont;
    if (!aligns_at_brackets(cont)) return;
    const Level& p = parent();
    if (p.flags & PAREN) {
        if (!(p.flags & FOR)) return;
        if ((p.flags & FOR_CLAUSE_MASK) == 2) return;
    }
    S.current_indent += continuation_indent(cont);
}

// The start-of-line handling: the line's column, and what its first
// non-blank character begins.
void start_of_line()
{
    S.current_indent = top().indent;
    if (!S.statement_start && (top().flags & (STATEMENTS | BODY))) add_continuation_indent();
    if (profile().DeclarationHeaders) header_line_start();
    read_line_start(S);
}

// Step 2.7: what the line end ends.
void end_of_code_line()
{
    const Level& t = top();
    if (profile().DeclarationHeaders && reader.previous != '\\') header_line_end();
    if (reader.previous == '\\' || is_block_comment_level(t.flags) || (t.flags & ASM)) return;
    // (An assembler line is never a directive line.)
    if (t.flags & ASM_LINE) asm_line_end();
    finish_directive_line(S);
}

// The C formatter's steps of the line loop: a word starts at an identifier
// character, or at an at sign directly followed by one (@if).
struct CSteps {
    static void start_of_line() { engine::start_of_line(); }
    static bool is_word_start(unsigned char c)
    {
        return S.word_chars.is_word[c] || (c == '@' && S.word_chars.is_word[peek_next()]);
    }
    static void handle_word() { engine::handle_word(); }
    static void handle_character(unsigned char c) { engine::handle_character(c); }
    static void end_of_code_line() { engine::end_of_code_line(); }
};

const LanguageRules c_rules = {&c_keywords, &c_directives, 1, true, [] { end_statement(); }};

}  // namespace

// ---- Entry ----------------------------------------------------------------------------------------

int format_c_file() { return format_file<CSteps>(S, c_rules); }

}  // namespace verno::engine
