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

const char* report(int number) { return batch::message_text(batch::REPORT_TABLE, number); }

constexpr bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// The character after the current one (the reader comes back).
unsigned char peek_next()
{
    advance();
    const unsigned char c = reader.at_end ? static_cast<unsigned char>(NEWLINE) : reader.current;
    push_back();
    return c;
}

// On a ":" that is not the first of a "::".
bool colon_follows()
{
    if (reader.current != ':' || reader.at_end) return false;
    return peek_next() != ':';
}

Level& push(std::uint32_t flags, std::int32_t indent)
{
    Level& level = push_level(S.levels, reader.line, reader.column);
    level.flags = flags;
    level.indent = indent;
    return level;
}

void report_misplaced_keyword(std::int32_t line, std::int32_t column)
{
    batch::log_error(report(batch::R_MISPLACED_KEYWORD), S.word.text, line, column + 1);
}

void report_misplaced_brace()
{
    batch::log_error(report(batch::R_MISPLACED_BRACKET), reader.line, reader.column + 1);
}

void end_statement();
void process_directive();
void end_directive_line();

// ---- Bodies and statements ----------------------------------------------------------------

// The condition of if, for, while or switch is complete (or missing): the
// body follows, unless this was the while of a do.
void open_body()
{
    Level& t = top();
    t.flags &= ~IN_CONDITION;
    if (t.flags & DO_WHILE) {
        t.flags &= STATEMENTS | BODY;
        return;
    }
    const std::int32_t indent = t.indent + ((t.flags & SWITCH) ? profile().IndentSwitch : profile().IndentBlock);
    push(BODY, indent);
    S.statement_start = true;
}

// R17: a keyword that wants a condition met something else; the body opens
// as if the condition had been there.
void missing_condition(std::int32_t line, std::int32_t column)
{
    batch::log_error(report(batch::R_ROUND_BRACKET_MISSING), line, column + 1);
    Level& t = top();
    t.flags = (t.flags & ~EXPECT_CONDITION) | IN_CONDITION;
    open_body();
}

// An if whose statement is complete and that is not followed by else is
// finished at the next statement.
void settle_if()
{
    for (;;) {
        Level& t = top();
        if ((t.flags & SETTLE_MASK) != (IF | IF_DONE)) return;
        if (!(t.flags & BODY)) {
            t.flags &= ~(IF | IF_DONE);
            return;
        }
        const std::int32_t depth = S.levels.depth;
        end_statement();
        if (S.levels.depth >= depth) return;  // nothing could close: stop rather than loop
    }
}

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
    // 3. Bodies that end with this statement.
    for (;;) {
        Level& t = top();
        if (!(t.flags & BODY)) {
            t.flags &= STATEMENTS | BODY;
            break;
        }
        const std::int32_t depth = L.depth;
        pop_level(L);
        if (L.depth == depth) break;
        Level& k = top();
        const std::uint32_t keyword = k.flags & BODY_END_MASK;
        if (keyword == IF) {
            k.flags |= IF_DONE;
            break;
        }
        if (keyword == DO) {
            k.flags |= DO_BODY_DONE;
            break;
        }
        if (!(k.flags & BODY)) {
            k.flags &= ~(IF | ELSE | DO | WHILE | FOR | SWITCH);
            break;
        }
    }
    // 4.
    S.statement_start = true;
}

// ---- Braces ---------------------------------------------------------------------------------

// A brace after a word (T{...}, return {...}, new Token { ... }, a lambda's
// mutable { ... }) or glued to a template's ">" (std::vector<int>{...}) that
// does not begin a statement opens a braced initialiser, not a block.
bool is_brace_initializer()
{
    return S.after_word || reader.previous == '>';
}

void open_brace()
{
    WriterState& w = writer;
    const IndentProfile& p = profile();
    // 1. Initialiser and declaration marks go on to the new block.
    std::uint32_t marks = top().flags & (INITIALIZER | TYPE_DECLARATION);
    if (parent().flags & BRACE) marks |= parent().flags & (INITIALIZER | TYPE_DECLARATION);
    const bool after_asm = (top().flags & ASM) != 0;
    // 2. Columns.
    std::int32_t inner;
    if (S.statement_start && (top().flags & BODY)) {
        // The brace opens a keyword's body.
        inner = top().indent;
        const Level& keyword = parent();
        S.current_indent =
            keyword.indent + ((keyword.flags & SWITCH) ? p.IndentSwitchBlockDelim : p.IndentBlockDelim);
    } else if (parent().flags & BRACKET_LEVELS) {
        // A brace inside brackets is placed at once, to learn its column.
        place_token(S);
        text_push(w.code_text, '{');
        advance();
        flush_line();
        S.pending_char = false;
        S.current_indent = aligns_at_brackets(p.IndentStatementCont) ? w.output_column - 1 : top().indent;
        inner = S.current_indent + p.IndentBlock;
    } else {
        S.current_indent = top().indent;
        inner = S.current_indent + p.IndentBlock;
        if (is_brace_initializer()) marks |= BRACE_INIT;
    }
    // 3.
    push(BRACE | STATEMENTS | marks, S.current_indent);
    push(STATEMENTS | (after_asm ? ASM_LINE : 0), inner);
    S.statement_start = true;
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
    // 2.
    if (brace < 0) {
        report_non_matching();
        return;
    }
    // 3. The closing brace stands at the column of its block.
    cut_levels(L, brace);
    S.current_indent = top().indent;
    const std::uint32_t closed = top().flags;
    pop_level(L);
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

void case_label()
{
    if (!S.statement_start) return;
    const std::int32_t indent = top().indent + profile().IndentCase;
    push(CASE_LABEL, indent);
    S.current_indent = indent;
    S.statement_start = false;
}

void handle_colon()
{
    if (!((top().flags & CASE_LABEL) || S.label_candidate)) return;
    // The second colon of "::" ends nothing either (case ns::Kind::Value:).
    if (reader.previous == ':') return;
    if (peek_next() == ':') return;
    if (top().flags & CASE_LABEL) pop_level(S.levels);
    S.statement_start = true;
}

// ---- Brackets ----------------------------------------------------------------------------

void open_bracket(unsigned char c)
{
    WriterState& w = writer;
    const IndentProfile& p = profile();
    // 1.
    place_token(S);
    text_push(w.code_text, static_cast<char>(c));
    flush_line();
    advance();
    // 2. The keyword's condition.
    std::uint32_t marks = 0;
    Level& t = top();
    if (t.flags & EXPECT_CONDITION) {
        t.flags = (t.flags & ~EXPECT_CONDITION) | IN_CONDITION;
        marks = t.flags & KEYWORD_MARKS;
        if (marks & FOR) marks |= 1;  // the clause counter
    }
    // 3.
    Level& bracket = push((c == '(' ? PAREN : BRACKET) | marks, t.indent);
    // 4.
    std::int32_t inner;
    if (aligns_at_brackets(p.IndentStatementCont)) {
        inner = w.output_column;
        bracket.indent = w.output_column - 1;
    } else {
        inner = bracket.indent + p.IndentBlock;
    }
    // 5.
    push(STATEMENTS, inner);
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
    S.current_indent = top().indent;
    pop_level(L);
    // 4.
    if (c == ')' && (top().flags & IN_CONDITION)) open_body();
}

// ---- Line continuation and assembler ----------------------------------------------------------

// On a backslash: when a line end follows, the backslash goes to the column
// of the group of continued lines. The caller appends it.
void line_continuation()
{
    WriterState& w = writer;
    if (peek_next() != NEWLINE) return;
    S.continued_line = true;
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

// ---- Keywords ---------------------------------------------------------------------------------

void keyword_action(int keyword, std::int32_t line, std::int32_t column)
{
    const IndentProfile& p = profile();
    switch (keyword) {
    case KW_IF:
        if (S.statement_start && (parent().flags & ELSE) && p.IndentElsif) {
            // else if: back to the level of the if the else belongs to.
            pop_level(S.levels);
            top().flags &= ~ELSE;
            if (S.line_start) S.current_indent = top().indent;
        }
        top().flags |= IF | EXPECT_CONDITION;
        S.statement_start = false;
        break;
    case KW_ELSE:
        if (top().flags & IF_DONE) {
            Level& t = top();
            t.flags = (t.flags & ~(IF | IF_DONE)) | ELSE;
            push(BODY, t.indent + p.IndentBlock);
            S.statement_start = true;
        } else {
            report_misplaced_keyword(line, column);
            S.statement_start = false;
        }
        break;
    case KW_DO: {
        Level& t = top();
        t.flags |= DO;
        push(BODY, t.indent + p.IndentBlock);
        S.statement_start = true;
        break;
    }
    case KW_FOR:
        top().flags |= FOR | EXPECT_CONDITION;
        S.statement_start = false;
        break;
    case KW_WHILE: {
        Level& t = top();
        if (t.flags & DO)
            t.flags = (t.flags & ~(DO | DO_BODY_DONE | DO_WHILE)) | DO_WHILE;
        else
            t.flags |= WHILE;
        t.flags |= EXPECT_CONDITION;
        S.statement_start = false;
        break;
    }
    case KW_SWITCH:
        top().flags |= SWITCH | EXPECT_CONDITION;
        S.statement_start = false;
        break;
    case KW_CASE:
        case_label();
        break;
    case KW_GOTO:
        top().flags |= AFTER_GOTO;
        S.statement_start = false;
        break;
    case KW_ASM:
        if (!in_define(S)) {
            top().flags |= ASM;
            S.statement_start = true;
        }
        break;
    default:
        break;
    }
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
    int keyword = read_word(S.word, S.word_chars, *S.keywords);
    S.word_end_line = reader.line;
    S.word_end_column = reader.column;
    if (is_digit(static_cast<unsigned char>(S.word.text[0])) || continues_number) {
        S.number_end_line = reader.line;
        S.number_end_column = reader.column;
    }

    // 2. A keyword that wants a condition met a word. `if constexpr` still
    // waits for its condition.
    if (top().flags & EXPECT_CONDITION) {
        const bool constexpr_after_if = keyword == KW_NONE && S.keyword_class == KW_IF && (top().flags & IF) &&
                                        std::strcmp(S.word.text, "constexpr") == 0;
        if (!constexpr_after_if) missing_condition(line, column);
    }
    // 3.
    if (top().flags & (ASM | ASM_LINE)) keyword = KW_NONE;
    if (keyword != KW_NONE && before == '.') keyword = KW_NONE;  // a member: date.default, list.do
    if (keyword == KW_TYPE_DECLARATION) {
        top().flags |= TYPE_DECLARATION;
        keyword = KW_NONE;
    }
    // 4.
    if (S.statement_start) {
        if (keyword != KW_ELSE) settle_if();
        S.current_indent = top().indent;
    }
    // 5.
    if (!S.line_start && !text_empty(w.blank_text)) text_append(w.code_text, w.blank_text);
    text_clear(w.blank_text);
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
    if (keyword != KW_NONE) {
        // 6.
        if (keyword == KW_CASE && (top().flags & AFTER_GOTO)) {
            top().flags &= ~AFTER_GOTO;
        } else {
            if (!S.statement_start) end_statement();
            if (in_plain_directive(S)) {
                report_misplaced_keyword(line, column);
            } else {
                top().flags &= ~AFTER_GOTO;
                keyword_action(keyword, line, column);
            }
        }
    } else if ((S.directive_flags & DEFINE) && !(S.directive_flags & MACRO_NAME_SEEN)) {
        // 7. The macro name of a #define.
        S.directive_flags |= MACRO_NAME_SEEN;
    } else if (S.statement_start) {
        if (top().flags & ASM) top().flags = (top().flags & ~ASM) | ASM_LINE;
        S.statement_start = false;
        S.label_candidate = true;
        if (!blanks_read) read_blanks(&w.blank_text);
        if (colon_follows()) {
            // A goto label: the word, its blanks and the colon.
            S.statement_start = true;
            S.label_candidate = false;
            text_append(w.code_text, S.word.text, S.word.length);
            text_append(w.code_text, w.blank_text);
            text_clear(w.blank_text);
            text_push(w.code_text, ':');
            if (S.line_start) {
                w.line_indent = label_column(profile().IndentLabel, column, S.current_indent);
                S.line_start = false;
            }
            advance();
            S.keyword_class = KW_NONE;
            S.after_word = false;
            return;
        }
    } else {
        S.label_candidate = false;
        top().flags &= ~AFTER_GOTO;
    }
    // 8.
    if (S.line_start) {
        S.line_start = false;
        w.line_indent = S.current_indent;
    }
    text_append(w.code_text, S.word.text, static_cast<std::size_t>(S.word.length));
    S.keyword_class = keyword;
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
    Level& level = push(IN_STRING, top().indent);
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
    WriterState& w = writer;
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
    place_token(S);
    std::int32_t run = 0;
    while (reader.current == '"' && !reader.at_end) {
        text_push(w.code_text, '"');
        advance();
        ++run;
    }
    const std::int32_t open_line = reader.line;
    const std::int32_t open_column = reader.column;
    auto open = [&]() {
        Level& level = push(IN_STRING, top().indent);
        level.open_line = open_line;
        level.open_column = open_column;
    };
    if (run >= 3) {
        read_blanks(&w.blank_text);
        if (at_line_end() && !reader.at_end) {
            text_clear(w.blank_text);
            open();
            read_quote_run_on(S, run, false);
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
        read_string_on(S);
    }
}

// ---- Characters -------------------------------------------------------------------------------

// Step 2.6 of the line loop: every character that is no word start, blank
// or comment.
void handle_character(unsigned char c)
{
    if ((top().flags & EXPECT_CONDITION) && c != '(' && c != '\\' && c != '\f')
        missing_condition(reader.line, reader.column);
    bool clears_label = true;
    if (c == '{') {
        S.pending_char = true;
        if (in_plain_directive(S))
            report_misplaced_brace();
        else
            open_brace();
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
            if ((p.flags & (INITIALIZER | TYPE_DECLARATION)) || ((p.flags & BRACKET_LEVELS) && !(p.flags & FOR)))
                S.statement_start = true;
            S.pending_char = true;
            break;
        }
        case ':':
            handle_colon();
            S.pending_char = true;
            break;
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
            if (in_plain_directive(S))
                report_misplaced_brace();
            else
                close_brace();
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
    WriterState& w = writer;
    S.current_indent = top().indent;
    if (!S.statement_start && (top().flags & (STATEMENTS | BODY))) add_continuation_indent();
    if (is_string_level(top().flags)) {
        // A string continued from the line before: its blanks are content.
        w.line_indent = 0;
        S.line_start = false;
        read_string_on(S);
        return;
    }
    read_blanks(&w.blank_text);
    if (at_line_end()) {
        text_clear(w.blank_text);
    } else if (is_comment_level(top().flags)) {
        w.comment_column = top().indent + profile().IndentCommentCont;
        S.line_start = false;
        read_comment(S);
        flush_line();
        text_clear(w.blank_text);
    } else if (reader.current == '/') {
        w.comment_input_column = reader.column;
        if (read_comment(S)) {
            flush_line();
            text_clear(w.blank_text);
            S.line_start = false;
        }
    } else if (reader.current == '#' && !(S.directive_flags & IN_DIRECTIVE)) {
        // (A "#" that begins a continued line of a directive is its text,
        // such as the stringizing operator, not a directive of its own.)
        process_directive();
    }
}

// Step 2.7: what the line end ends.
void end_of_code_line()
{
    const Level& t = top();
    if (reader.previous == '\\' || is_block_comment_level(t.flags) || (t.flags & ASM)) return;
    if (t.flags & ASM_LINE) {
        asm_line_end();
    } else if (S.directive_flags & IN_DIRECTIVE) {
        end_directive_line();
    }
    if (S.unknown_directive) {
        // An unknown directive (#nullable enable, #include_next) leaves the
        // statement state as it was, so the next line is no continuation.
        S.statement_start = S.unknown_statement_start;
        S.unknown_directive = false;
    }
}

void process_line()
{
    WriterState& w = writer;
    // 1.
    w.line_indent = -1;
    w.comment_column = -1;
    S.line_start = true;
    w.output_column = 0;
    S.comment_seen = false;
    S.continued_line = false;
    text_clear(w.blank_text);
    // 2.
    for (;;) {
        S.pending_char = false;
        if (S.line_start) start_of_line();
        if (at_line_end()) {
            end_of_code_line();
            break;
        }
        const unsigned char c = reader.current;
        if (S.word_chars.is_word[c] || (c == '@' && S.word_chars.is_word[peek_next()])) {
            handle_word();
            continue;
        }
        if (c == ' ' || c == '\t') {
            read_blanks(&w.blank_text);
            continue;
        }
        if (c == '/') {
            w.comment_input_column = reader.column;
            if (read_comment(S)) {
                const bool written = flush_line();
                text_clear(w.blank_text);
                if (!written) break;
                continue;
            }
        }
        handle_character(c);
    }
    // 3.
    flush_line();
    if (reader.current == NEWLINE && !reader.at_end) {
        put_char(NEWLINE);
        advance();
    }
    // 4.
    if (!S.comment_seen) w.trailing_column = -1;
    if (!S.continued_line) S.backslash_column = -1;
}

// ---- Pre-processor ----------------------------------------------------------------------------

// The text after the name of #include, #pragma, #region ...: placed like a
// trailing comment.
void read_directive_text()
{
    WriterState& w = writer;
    push(LINE_COMMENT | COMMENT_GOES_ON, top().indent);
    read_blanks(&w.blank_text);
    top().indent = reader.column - 1;
    if (!at_line_end()) {
        w.comment_input_column = reader.column;
        read_comment(S);
        flush_line();
    }
    text_clear(w.blank_text);
}

void process_directive()
{
    WriterState& w = writer;
    // 1.
    append_code("#");
    text_clear(w.blank_text);
    advance();
    read_blanks(&w.blank_text);
    const int directive = read_directive_word(S.word, *S.directive_names);
    // 2.
    if (S.line_start) {
        w.line_indent = directive >= DIR_REGION ? S.current_indent : 0;
        S.line_start = false;
    }
    // 3.
    S.directive_line = reader.line;
    S.directive_column = reader.column;
    S.directive_indent = S.word.length + 2;
    // 4. An unknown name: the rest of the line is code.
    if (directive == DIR_NONE) {
        text_append(w.code_text, w.blank_text);
        text_clear(w.blank_text);
        text_append(w.code_text, S.word.text, static_cast<std::size_t>(S.word.length));
        S.unknown_directive = true;
        S.unknown_statement_start = S.statement_start;
        return;
    }
    // 5.
    const std::uint32_t at_start = S.statement_start ? AT_STATEMENT_START : 0;
    DirectiveEntry* entry = top_directive(S);
    bool matched = true;
    switch (directive) {
    case DIR_ELSE:
        if (entry && (entry->flags & (OPEN_IF | OPEN_ELSE))) {
            S.directive_flags = (entry->flags & ~(OPEN_IF | OPEN_ELSE)) | OPEN_ELSE;
            entry->flags = S.directive_flags;
        } else {
            batch::log_error(report(batch::R_ELSE_WITHOUT_IF), reader.line);
            matched = false;
        }
        break;
    case DIR_ENDIF:
        if (entry && (entry->flags & (OPEN_IF | OPEN_ELSE))) {
            S.directive_flags = IN_DIRECTIVE | ENDIF | at_start;
            refresh_directive(S);
            entry->flags = S.directive_flags;
        } else {
            batch::log_error(report(batch::R_ELSE_WITHOUT_IF), reader.line);
            matched = false;
        }
        break;
    case DIR_ENDREGION:
        if (entry && (entry->flags & OPEN_REGION)) {
            S.directive_flags = IN_DIRECTIVE | ENDREGION | at_start;
            refresh_directive(S);
            entry->flags = S.directive_flags;
        } else {
            batch::log_error(report(batch::R_ENDREGION_WITHOUT_REGION), reader.line);
            matched = false;
        }
        break;
    default:
        S.directive_flags = IN_DIRECTIVE | at_start;
        if (directive == DIR_IF) S.directive_flags |= OPEN_IF;
        if (directive == DIR_DEFINE) S.directive_flags |= DEFINE;
        if (directive == DIR_REGION) S.directive_flags |= OPEN_REGION;
        push_directive(S, S.directive_flags);
        break;
    }
    // 6. An unmatched closer is read like an other directive without its
    // text; an entry of its own brings the surrounding state back at its end.
    if (!matched) {
        S.directive_flags = IN_DIRECTIVE | at_start;
        push_directive(S, S.directive_flags);
    }
    // 7. The rest of the line has a level of its own.
    S.statement_start = true;
    S.label_candidate = false;
    const Level own = {S.directive_indent, STATEMENTS, S.directive_line, S.directive_column};
    reset_to_single_level(S.levels, own);
    text_append(w.code_text, w.blank_text);
    text_clear(w.blank_text);
    text_append(w.code_text, S.word.text, static_cast<std::size_t>(S.word.length));
    // 8. Text after the name (also after a matched #endregion, like #region).
    if (matched && (directive == DIR_OTHER || directive == DIR_REGION || directive == DIR_ENDREGION))
        read_directive_text();
}

// The line end of a pre-processor line: back to the nesting state of the
// surrounding code (or, after #endif, of the last branch).
void end_directive_line()
{
    LevelStack& L = S.levels;
    // 1.
    if (!(S.directive_flags & DEFINE)) {
        while (L.depth > L.file_level) {
            if (top().flags & NESTING_LEVELS) report_not_closed(top());
            pop_level(L);
        }
    }
    // 2.
    const std::uint32_t flags = S.directive_flags;
    restore_directive(S);
    // 3.
    if (!(flags & OPEN_DIRECTIVES)) pop_directive(S);
    // 4.
    S.directive_flags = 0;
}

}  // namespace

// ---- Entry ----------------------------------------------------------------------------------------

int format_c_file()
{
    FormatterState& s = c_state;
    WriterState& w = writer;
    // 1.
    init_levels(s.levels, 1);
    init_directives(s);
    // 2.
    reset_reader();
    // 3.
    s.keywords = &c_keywords;
    s.directive_names = &c_directives;
    build_word_chars(s.word_chars);
    s.keyword_class = KW_NONE;
    s.statement_start = true;
    s.label_candidate = false;
    s.pending_char = false;
    s.levels.levels[0] = Level{0, STATEMENTS, 0, 0};
    s.levels.levels[1] = Level{0, STATEMENTS, 0, 0};
    s.current_indent = 0;
    s.directive_flags = 0;
    w.trailing_column = -1;
    s.backslash_column = -1;
    s.word_end_line = s.number_end_line = s.interpolated_line = -1;
    s.word_end_column = s.number_end_column = s.interpolated_column = -1;
    s.unknown_directive = false;
    s.after_word = false;
    s.word.text[0] = 0;
    s.word.length = 0;
    install_writer_hooks(s);
    // 4.
    for (TextBuffer* t : {&w.code_text, &w.blank_text, &w.comment_text}) {
        if (!t->text) text_reserve(*t, TEXT_FIRST_CAPACITY - 1);
        text_clear(*t);
    }
    // 5.
    advance();
    s.levels.levels[1].open_line = reader.line;
    s.levels.levels[1].open_column = reader.column;
    // 6.
    while (!reader.at_end) process_line();
    // 7. Levels still open at the end of the file.
    while (s.levels.depth > 1) {
        if (top().flags & NESTING_LEVELS) report_not_closed(top());
        pop_level(s.levels);
    }
    // 8.
    check_directives_at_end(s);
    // 9.
    release_levels(s.levels);
    release_directives(s);
    finish_output();
    return batch::error_count();
}

}  // namespace verno::engine
