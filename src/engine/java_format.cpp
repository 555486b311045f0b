// Java formatter.
//
// Design notes: the invariants of the C formatter hold here too.
//   1. One output line per input line; only a text block writes its inner
//      lines itself, each with its own line end.   [process_line, read_quote_run]
//   2. Every pass of the line loop consumes at least one character or leaves
//      the loop, so no input hangs the formatter.   [process_line, handle_word]
//   3. A fault is reported and repaired, never fatal.   [end_statement,
//      close_brace, close_bracket, statements.cpp]
//   4. Every #if branch starts from the nesting state at the #if.
//                                                   [process_directive]
//   5. Java runs the shared line loop; a plain run its steps take whole
//      leaves the state, the text and the reader its tokens taken one by
//      one would have left.                          [JavaSteps, take_plain_run]
//
// Where Java differs from the C formatter (everything else is the C scheme,
// on the shared steps of statements.h and scan.h; the differences in a
// value only are in java_rules):
//   - keywords: its own table with "with" handled as while; no __asm, no
//     type declarations; "@" is never a word start nor a verbatim string.
//                                                           [java_keywords, handle_word]
//   - levels: the file level is entry 0, no sentinel; a bracket is a single
//     level, so the lines inside brackets belong to the bracket level.
//                                                           [open_bracket]
//   - "=" and "]" set no INITIALIZER and no character clears it; "," starts a
//     statement only on a level that carries INITIALIZER. [handle_character]
//   - continuation lines: also on bracket levels, where the amount is added
//     only without alignment; elsewhere always.          [add_continuation_indent]
//   - brackets carry no keyword marks but FOR, and no clause counter; every
//     ";" inside a for header belongs to it.   [open_bracket, close_bracket, end_statement]
//   - braces: a brace that does not begin a statement opens a list whose
//     commas start statements; a brace after a keyword's body column is
//     placed like the body's brace.                        [open_brace]
//   - backslash continuation keeps the blanks before the backslash.
//                                                           [line_continuation]
//   - directives: the text of other directives and of #region is formatted as code in the directive
//     line's own level; an unmatched #else / #endif / #endregion is read like
//     an other directive.                                  [process_directive]
//
// Mends of valid Java that the scheme read literally would misformat, each
// the smallest change that leaves other code alone:
//   - a completed braceless if is settled at the next statement (restricted
//     flags exactly IF and IF_DONE), and the statement's column is taken after
//     it, as in the C formatter.                           [settle_if, handle_word]
//   - default is a case label only before ":" or "->" (interface default
//     methods, annotation element defaults); inside a case label it is the
//     label's value (case null, default ->).              [handle_word]
//   - a keyword right after "." is a member name (date.with(...)).  [handle_word]
//   - with is a keyword only before "(" (int with = 3;).    [handle_word]
//   - the bracket after try holds resources like a for header holds clauses:
//     its ";" end no statement.                            [handle_word, open_bracket]
//   - a case label also ends at "->" (switch rules).        [handle_arrow]
//   - a text block (""" ending its line) is copied through to its closing
//     """, its inner lines not indented.                   [quote]
//   - a list, anonymous class or block closed inside a braceless body does
//     not end the body's statement, which goes on after it (its ";", or the
//     else after if (a) try { } catch (E e) { }); a keyword that then begins
//     its line stands at the column of the bodies it closed.
//                                                   [close_brace, handle_word]
//   - a switch expression inside brackets (f(switch (k) { ... })) ends no
//     statement; its body opens when its condition closes.
//                                                   [handle_word, close_bracket]
#include "engine/java_format.h"

#include <bit>
#include <cstring>
#include <iterator>

#include "engine/byte_scan.h"
#include "engine/statements.h"

namespace verno::engine {

namespace {

constexpr WordEntry<KeywordClass> java_keyword_entries[] = {
    {"if", KeywordClass::IF},         {"else", KeywordClass::ELSE},       {"do", KeywordClass::DO},       {"for", KeywordClass::FOR},
    {"while", KeywordClass::WHILE},   {"with", KeywordClass::WHILE},      {"switch", KeywordClass::SWITCH}, {"case", KeywordClass::CASE},
    {"default", KeywordClass::CASE},  {"goto", KeywordClass::GOTO},
};

constexpr WordEntry<DirectiveKind> java_directive_entries[] = {
    {"if", DirectiveKind::IF},         {"ifdef", DirectiveKind::IF},       {"ifndef", DirectiveKind::IF},     {"else", DirectiveKind::ELSE},
    {"elif", DirectiveKind::ELSE},     {"endif", DirectiveKind::ENDIF},    {"define", DirectiveKind::DEFINE}, {"undef", DirectiveKind::OTHER},
    {"warning", DirectiveKind::OTHER}, {"error", DirectiveKind::OTHER},    {"line", DirectiveKind::OTHER},    {"region", DirectiveKind::REGION},
    {"endregion", DirectiveKind::ENDREGION},
};

}  // namespace

constexpr KeywordTable java_keywords = make_word_table(java_keyword_entries);
constexpr DirectiveTable java_directives = make_word_table(java_directive_entries);

namespace {

// ---- Small helpers --------------------------------------------------------------------

const IndentProfile& profile(const FormatRun& S) { return *S.profile; }
Level& top(FormatRun& S) { return top_level(S.levels); }

// On the "-" of a "->".
bool arrow_follows(FormatRun& S)
{
    if (S.reader.current != '-' || S.reader.at_end) return false;
    return peek_next(S) == '>';
}

template <std::size_t N>
bool word_is(const FormatRun& S, const char (&text)[N])
{
    return word_equals(S.word, text);
}

bool is_for_header(const Level& level) { return (level.flags & PAREN) && (level.flags & FOR); }

bool above_file_level(FormatRun& S) { return S.levels.depth > S.levels.file_level; }

// ---- Statements ---------------------------------------------------------------------------

void end_statement(FormatRun& S)
{
    LevelStack& L = S.levels;
    // Brackets still open end here, but a for header's own: its ";" are
    // part of it.
    while ((top(S).flags & BRACKET_LEVELS) && !is_for_header(top(S)) && above_file_level(S)) {
        report_not_closed(S, top(S));
        pop_level(L);
    }
    if (is_for_header(top(S))) return;
    end_bodies(S);
}

// ---- Braces ---------------------------------------------------------------------------------

void open_brace(FormatRun& S)
{
    WriterState& w = S.writer;
    const IndentProfile& p = profile(S);
    // A brace that does not begin a statement opens a list (an array
    // initialiser, a class or method body) whose commas start statements.
    std::uint32_t marks = INITIALIZER;
    if (!in_define(S) && S.statement_start) marks = top(S).flags & INITIALIZER;
    // Columns.
    std::int32_t brace_indent;
    std::int32_t inner;
    if (top(S).flags & PAREN) {
        // A brace inside round brackets is placed at once, to learn its column.
        place_brace_now(S);
        if (p.BlocksFromStatement)
            brace_indent = w.line_indent;  // the column of the line that opens it
        else
            brace_indent = aligns_at_brackets(p.IndentStatementCont) ? w.output_column - 1 : S.current_indent;
        inner = brace_indent + p.IndentBlock;
    } else if ((top(S).flags & BODY) && above_file_level(S)) {
        // The body of a keyword: its column holds the block's statements.
        inner = top(S).indent;
        S.current_indent = body_brace_column(S);
        brace_indent = S.current_indent;
    } else {
        S.current_indent = brace_after_case_label(S) ? w.line_indent : top(S).indent;
        brace_indent = S.current_indent;
        inner = S.current_indent + p.IndentBlock;
    }
    open_level(S, BRACE | STATEMENTS | marks, brace_indent);
    open_level(S, STATEMENTS | marks, inner);
    S.statement_start = true;
}

void close_brace(FormatRun& S)
{
    LevelStack& L = S.levels;
    // Brackets open on top of the block are reported and removed.
    while ((top(S).flags & BRACKET_LEVELS) && above_file_level(S)) {
        report_not_closed(S, top(S));
        pop_level(L);
    }
    // The closing brace stands at the column of its block.
    std::uint32_t closed = 0;
    if (!close_block(S, find_level(L, BRACE, L.file_level), closed)) return;
    if (top(S).flags & BODY) {
        // A list closed inside a braceless body (if (a) x = new int[] { y };
        // else ..., if (a) new Thread() { ... }.start(); else ...) is part of
        // the body's statement, which goes on after it to its own ";".
        if (closed & INITIALIZER) {
            S.statement_start = false;
            S.body_block_closed = true;
        } else {
            end_statement(S);
        }
    } else {
        S.statement_start = true;
    }
}

// The first token after a block closed on a braceless body: catch, finally,
// else, or a character that goes on with an expression (".", ";", ",", ")",
// "]") continue the body's statement (try { } catch ..., new T() { }.run(););
// anything else begins a new statement, so the body ends before it
// (if (a) synchronized (l) { } y();). A token that begins its line then
// stands at the column of the bodies it closed.
void settle_body_block(FormatRun& S, bool goes_on)
{
    S.body_block_closed = false;
    if (goes_on) return;
    const std::int32_t depth = S.levels.depth;
    end_statement(S);
    if (S.line_start && S.levels.depth < depth) S.current_indent = top(S).indent;
}

// ---- Labels --------------------------------------------------------------------------------

// On "-": the "->" of a switch rule (case A, B -> ..., default -> ...) ends
// its case label as a colon does; both characters are taken here, so the
// statement after the arrow begins a statement. Returns false for any other "-".
bool handle_arrow(FormatRun& S)
{
    if (!(top(S).flags & CASE_LABEL) || !arrow_follows(S)) return false;
    append_pending(S);
    text_push(S.writer.code_text, '>');
    advance(S.reader);
    pop_level(S.levels);
    S.statement_start = true;
    return true;
}

// ---- Brackets ----------------------------------------------------------------------------

// An opening bracket placed and appended, the reader after it; the result is
// the output column after it when `column_wanted`. The line so far is
// written only when its column is wanted and cannot be told from its text.
std::int32_t append_open_bracket(FormatRun& S, unsigned char c, bool column_wanted)
{
    place_token(S);
    text_push(S.writer.code_text, static_cast<char>(c));
    advance(S.reader);
    if (!column_wanted) return -1;
    const std::int32_t column = column_after_code(S);
    if (column >= 0) return column;
    flush_line(S);
    return S.writer.output_column;
}

// A bracket is one level; `resources` marks the bracket after try, which
// holds its resources like a for header its clauses.
void open_bracket(FormatRun& S, unsigned char c, bool resources)
{
    const bool aligns = aligns_at_brackets(profile(S).IndentStatementCont);
    const std::int32_t column = append_open_bracket(S, c, aligns);
    std::uint32_t marks = resources ? FOR : 0;
    Level& t = top(S);
    if (t.flags & EXPECT_CONDITION) {
        t.flags = (t.flags & ~EXPECT_CONDITION) | IN_CONDITION;
        marks |= t.flags & FOR;
    }
    Level& bracket = open_level(S, (c == '(' ? PAREN : BRACKET) | marks, t.indent);
    if (aligns) bracket.indent = column;
}

void close_bracket(FormatRun& S, unsigned char c)
{
    LevelStack& L = S.levels;
    const bool quiet = in_define(S);
    const std::uint32_t kind = c == ')' ? PAREN : BRACKET;
    const std::uint32_t other = BRACKET_LEVELS & ~kind;
    // Brackets of the other kind left open inside this one.
    while ((top(S).flags & other) && above_file_level(S)) {
        if (!quiet) report_not_closed(S, top(S));
        pop_level(L);
    }
    if (!(top(S).flags & kind) || !above_file_level(S)) {
        if (!quiet) report_non_matching(S);
        return;
    }
    // A line that begins with the closing bracket stands under the opening
    // one when aligning, else at the enclosing column.
    if (!keeps_line_column(S))
        S.current_indent = top(S).indent - (aligns_at_brackets(profile(S).IndentStatementCont) ? 1 : 0);
    pop_level(L);
    // (A bracket level holds a condition only for a switch expression inside
    // brackets, whose body opens as a switch statement's does.)
    if ((top(S).flags & IN_CONDITION) && (!(top(S).flags & BRACKET_LEVELS) || (top(S).flags & SWITCH))) open_body(S);
}

// ---- Line continuation ------------------------------------------------------------------------

// On a backslash: before a line end it continues the line, and the
// backslashes of a group of continued lines line up with the first one. The
// blanks before a backslash are kept as they were, not turned into padding.
void line_continuation(FormatRun& S)
{
    WriterState& w = S.writer;
    advance(S.reader);
    const bool line_end = S.reader.current == NEWLINE;
    push_back(S.reader);
    if (!line_end) return;
    S.continued_line = true;
    if (S.backslash_column == -1) {
        if (S.line_start) {
            S.line_start = false;
            w.line_indent = S.reader.column;
        } else {
            text_append(w.code_text, w.blank_text);
        }
        flush_line(S);
        S.backslash_column = w.output_column;
    } else {
        S.line_start = false;
        flush_line(S);
        if (w.output_column < S.backslash_column)
            w.line_indent = S.backslash_column;
        else
            text_append(w.code_text, w.blank_text);
    }
    text_clear(w.blank_text);
}

// ---- Declaration headers ----------------------------------------------------------------------
// DeclarationHeaders: a line that holds only annotations (@Name,
// @a.b.Name, @Name(...)) ends the head of a declaration, so the next line
// begins it instead of continuing it. @interface declares, it annotates nothing.

// At the start of a line: an annotation line may begin only at a statement
// start outside brackets; an annotation's argument list goes on.
void header_line_start(FormatRun& S)
{
    HeaderLine& h = S.header_line;
    if (h == HeaderLine::annotation_args) return;
    const bool may_begin = S.statement_start && !(S.directive_flags & IN_DIRECTIVE) &&
                           !(top(S).flags & BRACKET_LEVELS);
    h = may_begin ? HeaderLine::start : HeaderLine::none;
}

void header_word(FormatRun& S)
{
    HeaderLine& h = S.header_line;
    if (h == HeaderLine::annotation_args) return;
    h = h == HeaderLine::annotation_at && !word_is(S, "interface") ? HeaderLine::annotation : HeaderLine::none;
}

// After the character `c` was handled; `depth_before` the level depth before it.
void header_character(FormatRun& S, unsigned char c, std::int32_t depth_before)
{
    HeaderLine& h = S.header_line;
    if (c == '\\') return;
    switch (h) {
    case HeaderLine::start:
        h = c == '@' ? HeaderLine::annotation_at : HeaderLine::none;
        break;
    case HeaderLine::annotation:
        if (c == '@' || c == '.') {
            h = HeaderLine::annotation_at;
        } else if (c == '(') {
            h = HeaderLine::annotation_args;
            S.header_depth = depth_before;
        } else {
            h = HeaderLine::none;
        }
        break;
    case HeaderLine::annotation_args:
        if (c == ')' && S.levels.depth == S.header_depth) h = HeaderLine::annotation;
        if (c == ';' || c == '{' || c == '}') h = HeaderLine::none;
        break;
    default:
        h = HeaderLine::none;
        break;
    }
}

// At the end of a code line: a line of complete annotations ends its
// statement's head.
void header_line_end(FormatRun& S)
{
    if (S.header_line != HeaderLine::annotation) return;
    S.statement_start = true;
    S.header_line = HeaderLine::start;
}

// ---- Words -----------------------------------------------------------------------------------

void handle_word(FormatRun& S)
{
    WriterState& w = S.writer;
    const std::int32_t line = S.reader.line;
    const std::int32_t column = S.reader.column;
    const unsigned char before = S.reader.previous;
    if (top(S).flags & EXPECT_CONDITION) missing_condition(S, line, column);
    // A keyword right after "." is a member name (date.with(...)).
    KeywordClass keyword = read_word(S.reader, S.word, S.word_chars, *S.keywords);
    if (keyword == KeywordClass::NONE && !S.statement_start && !S.body_block_closed &&
        !(S.directive_flags & DEFINE) && !profile(S).DeclarationHeaders && !word_is(S, "try")) {
        // The common word: inside a statement, no keyword and nothing open
        // that it decides (the steps below, for that case).
        join_blanks(S);
        S.label_candidate = false;
        top(S).flags &= ~AFTER_GOTO;
        append_word(S, keyword);
        return;
    }
    if (keyword != KeywordClass::NONE && before == '.') keyword = KeywordClass::NONE;
    if (S.body_block_closed)
        settle_body_block(S, keyword == KeywordClass::ELSE || word_is(S, "catch") || word_is(S, "finally"));
    if (profile(S).DeclarationHeaders) header_word(S);
    // The statement's column is taken after settle_if, which may have
    // closed the braceless bodies that ended with a completed if.
    take_statement_column(S, keyword);
    join_blanks(S);
    // Words whose meaning depends on what follows them, past the blanks.
    bool blanks_read = false;
    bool resources = false;
    if (keyword == KeywordClass::CASE && word_is(S, "default")) {
        // A case label only before ":" or "->", and not as the value of a
        // label (case null, default ->); else a method modifier or an
        // annotation element's default.
        if (top(S).flags & CASE_LABEL) {
            keyword = KeywordClass::NONE;
        } else {
            read_blanks(S, &w.blank_text);
            blanks_read = true;
            if (!colon_follows(S) && !arrow_follows(S)) keyword = KeywordClass::NONE;
        }
    } else if (keyword == KeywordClass::WHILE && word_is(S, "with")) {
        // with is a keyword only before its condition (int with = 3;).
        read_blanks(S, &w.blank_text);
        blanks_read = true;
        if (S.reader.current != '(' || S.reader.at_end) keyword = KeywordClass::NONE;
    } else if (keyword == KeywordClass::NONE && before != '.' && word_is(S, "try")) {
        read_blanks(S, &w.blank_text);
        blanks_read = true;
        resources = S.reader.current == '(' && !S.reader.at_end;
    }
    if (keyword != KeywordClass::NONE) {
        // A keyword begins a statement; but a switch inside brackets is a
        // switch expression (f(switch (k) { ... })), which ends nothing.
        const auto end_before = [&S, keyword] {
            if (S.statement_start || (keyword == KeywordClass::SWITCH && (top(S).flags & BRACKET_LEVELS))) return;
            // When that closes bodies (else after a braceless body that ended
            // with a block: if (a) try { } catch (E e) { } else), a keyword
            // that begins its line stands at the column left.
            const std::int32_t depth = S.levels.depth;
            end_statement(S);
            if (S.line_start && S.levels.depth < depth) S.current_indent = top(S).indent;
        };
        take_keyword(S, keyword, line, column, end_before, [&] { keyword_action(S, keyword, line, column); });
    } else if (plain_word(S, blanks_read, column, true, [&] {})) {
        // A label (outer: for ...), placed with its colon.
        return;
    }
    append_word(S, keyword);
    if (resources) {
        // try (resources): the bracket is taken here, where the word knows it.
        open_bracket(S, '(', true);
        S.label_candidate = false;
    }
}

// ---- Strings ----------------------------------------------------------------------------------

// On a double quote. Three quotes that end their line open a text block,
// copied through to its closing """ with its inner lines as they are. Any
// other run reads as the ordinary strings it always was: pairs are empty
// strings, an odd last quote opens a string.
void quote(FormatRun& S)
{
    // A text block: closed by the next three quotes; a backslash escapes.
    read_quote_run(S, 3, true);
}

// ---- Characters -------------------------------------------------------------------------------

// The line loop's step for every character that is no word start, blank
// or comment. No character sets or clears INITIALIZER here: only the end of
// a statement does.
void handle_character(FormatRun& S, unsigned char c)
{
    S.pending_char = false;  // (its cases set it; append_pending and the brace steps clear it)
    if ((top(S).flags & EXPECT_CONDITION) && c != '(' && c != '\\') missing_condition(S, S.reader.line, S.reader.column);
    if (S.body_block_closed && c != '\\')
        settle_body_block(S, c == '.' || c == ';' || c == ',' || c == ')' || c == ']');
    take_statement_column_at(S, c);
    const std::int32_t depth_before = S.levels.depth;
    bool clears_label = true;
    switch (c) {
    case '{':
        S.pending_char = true;
        brace_unless_directive(S, [&] { open_brace(S); });
        break;
    case '"':
        quote(S);
        break;
    case '\'':
        read_char_literal(S);
        break;
    case '(':
    case '[':
        open_bracket(S, c, false);
        break;
    case ')':
    case ']':
        close_bracket(S, c);
        S.pending_char = true;
        break;
    case ',':
        if (top(S).flags & INITIALIZER) S.statement_start = true;
        S.pending_char = true;
        break;
    case ':':
        handle_colon(S);
        S.pending_char = true;
        break;
    case ';':
        end_statement(S);
        S.pending_char = true;
        break;
    case '=':
        S.pending_char = true;
        break;
    case '-':
        if (!handle_arrow(S)) {
            S.pending_char = true;
            S.statement_start = false;
        }
        break;
    case '\\':
        line_continuation(S);
        S.pending_char = true;
        clears_label = false;
        break;
    case '}':
        S.pending_char = true;
        brace_unless_directive(S, [&] { close_brace(S); });
        break;
    default:
        S.pending_char = true;
        S.statement_start = false;
        break;
    }
    if (clears_label) S.label_candidate = false;
    if (profile(S).DeclarationHeaders) header_character(S, c, depth_before);
    if (S.pending_char) append_pending(S);
}

// ---- Plain runs -------------------------------------------------------------------------------
// Where nothing is open that a token decides (no condition due, no body
// block just closed, no directive, no choice that reads the tokens), most
// code is a plain run: words that are no keyword, operators that only go on
// with the expression, brackets that open and close nothing but themselves,
// strings and character literals closed on their line, and the spaces
// between them; it may begin its line, and a statement with a word (or with
// a string, a list's element, which is then the whole run). Token by token
// such a run changes only the text, the line's column, the bracket levels,
// the statement and label marks and the word last read, so it is taken
// whole: its text appended in one piece and the reader passed over it in one
// step, leaving the state each token would have left.

enum RunClass : unsigned char {
    RUN_STOP,    // anything a token step must decide
    RUN_WORD,    // a word character
    RUN_MARK,    // an operator that goes on with the expression: . + * < > ! & | ? ~ ^ % = @
    RUN_MINUS,   // "-": plain off a case label (where "->" ends it)
    RUN_COMMA,   // ",": plain off a list (where it starts a statement)
    RUN_OPEN,    // "(" and "["
    RUN_CLOSE,   // ")" and "]"
    RUN_COLON,   // ":": plain off a case label and after a word that may be a label
    RUN_QUOTE,   // a double or a single quote
};

// The run class of every byte, for the word characters of a file. Where
// the word characters are the ASCII letters and digits and at most two
// more bytes (`extra`), compares of sixteen bytes at once find them
// (`vector_words`); else the table does.
struct RunClasses {
    unsigned char of[256];
    bool vector_words;
    unsigned char extra[2];
    alignas(16) unsigned char extra_bytes[2][16];  // each extra byte sixteen times
};

#if VERNO_BYTE_SCAN_SSE2
// The word bytes of sixteen as a mask, bit i for byte i: letters (either
// case: the byte with 0x20 set), digits, and the two extra bytes. A range
// is one signed compare after moving its first byte to -128.
inline unsigned vector_word_bits(__m128i v, __m128i extra0, __m128i extra1)
{
    const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const __m128i letter = _mm_cmplt_epi8(_mm_add_epi8(lower, _mm_set1_epi8(static_cast<char>(128 - 'a'))),
                                          _mm_set1_epi8(static_cast<char>(-128 + 26)));
    const __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(128 - '0'))),
                                         _mm_set1_epi8(static_cast<char>(-128 + 10)));
    const __m128i extra = _mm_or_si128(_mm_cmpeq_epi8(v, extra0), _mm_cmpeq_epi8(v, extra1));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), extra)));
}

// Whether the compares find exactly the word bytes of the table.
bool vector_words_match(const RunClasses& t)
{
    alignas(16) unsigned char bytes[256];
    for (int c = 0; c < 256; ++c) bytes[c] = static_cast<unsigned char>(c);
    const __m128i extra0 = _mm_set1_epi8(static_cast<char>(t.extra[0]));
    const __m128i extra1 = _mm_set1_epi8(static_cast<char>(t.extra[1]));
    for (int c = 0; c < 256; c += 16) {
        const unsigned bits = vector_word_bits(byte_scan_detail::load16(bytes + c), extra0, extra1);
        for (int k = 0; k < 16; ++k)
            if (((bits >> k) & 1u) != (t.of[c + k] == RUN_WORD ? 1u : 0u)) return false;
    }
    return true;
}
#endif

// The extra bytes of the word set beside the ASCII letters and digits, and
// whether the compares find the set.
void choose_vector_words(RunClasses& t)
{
    t.vector_words = false;
    t.extra[0] = t.extra[1] = 'a';  // (a letter: an unused extra adds nothing)
#if VERNO_BYTE_SCAN_SSE2
    int extras = 0;
    for (int c = 0; c < 256; ++c) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (t.of[c] != RUN_WORD || alnum) continue;
        if (extras == 2) return;
        t.extra[extras++] = static_cast<unsigned char>(c);
    }
    std::memset(t.extra_bytes[0], t.extra[0], 16);
    std::memset(t.extra_bytes[1], t.extra[1], 16);
    t.vector_words = vector_words_match(t);
#endif
}

RunClasses run_classes(const WordChars& chars)
{
    RunClasses t{};
    for (int c = 0; c < 256; ++c)
        if (chars.is_word[c]) t.of[c] = RUN_WORD;
    const auto mark = [&](unsigned char c, RunClass k) {
        if (!chars.is_word[c]) t.of[c] = k;
    };
    for (const char* m = ".+*<>!&|?~^%=@"; *m; ++m) mark(static_cast<unsigned char>(*m), RUN_MARK);
    mark('-', RUN_MINUS);
    mark(',', RUN_COMMA);
    mark('(', RUN_OPEN);
    mark('[', RUN_OPEN);
    mark(')', RUN_CLOSE);
    mark(']', RUN_CLOSE);
    mark(':', RUN_COLON);
    mark('"', RUN_QUOTE);
    mark('\'', RUN_QUOTE);
    choose_vector_words(t);
    return t;
}

// Which of 64 bytes of a run's room, from `base`, are word bytes and which
// spaces: the ends of words and of the spaces before a token are found in
// the masks, with no branch per byte. Bytes past the room are neither.
struct RunWindow {
    std::size_t base;
    std::uint64_t word;
    std::uint64_t space;
};

constexpr std::size_t WINDOW = 64;

void fill_window(RunWindow& w, const RunClasses& classes, const unsigned char* p, std::size_t at, std::size_t room)
{
    w.base = at;
    const std::size_t n = room - at;
#if VERNO_BYTE_SCAN_SSE2
    if (classes.vector_words && n >= WINDOW) {
        const __m128i extra0 = _mm_load_si128(reinterpret_cast<const __m128i*>(classes.extra_bytes[0]));
        const __m128i extra1 = _mm_load_si128(reinterpret_cast<const __m128i*>(classes.extra_bytes[1]));
        const __m128i space = _mm_set1_epi8(' ');
        std::uint64_t word = 0;
        std::uint64_t spaces = 0;
        for (std::size_t k = 0; k < WINDOW; k += 16) {
            const __m128i v = byte_scan_detail::load16(p + at + k);
            word |= static_cast<std::uint64_t>(vector_word_bits(v, extra0, extra1)) << k;
            spaces |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, space)))) << k;
        }
        w.word = word;
        w.space = spaces;
        return;
    }
#endif
    std::uint64_t word = 0;
    std::uint64_t spaces = 0;
    const std::size_t count = n < WINDOW ? n : WINDOW;
    for (std::size_t k = 0; k < count; ++k) {
        word |= static_cast<std::uint64_t>(classes.of[p[at + k]] == RUN_WORD) << k;
        spaces |= static_cast<std::uint64_t>(p[at + k] == ' ') << k;
    }
    w.word = word;
    w.space = spaces;
}

// The first index from `i` whose byte is no word byte (Words) or no space,
// at most `room`; the window moves on where the bytes reach its end.
template <bool Words>
inline std::size_t window_end(RunWindow& w, const RunClasses& classes, const unsigned char* p, std::size_t i,
                              std::size_t room)
{
    for (;;) {
        if (i - w.base >= WINDOW) fill_window(w, classes, p, i, room);
        const std::uint64_t bits = (Words ? w.word : w.space) >> (i - w.base);
        i += static_cast<std::size_t>(std::countr_one(bits));
        if (i - w.base < WINDOW) return i;
    }
}

// The state in which a plain run changes no more than it says. (A run may
// begin its line, and a statement with a word; take_plain_run decides.)
// (The tests joined without a branch each: one decides.)
bool in_plain_state(FormatRun& S)
{
    return !(S.body_block_closed | (S.directive_flags != 0) | (S.statement_line_depth >= 0) |
             ((top(S).flags & EXPECT_CONDITION) != 0) | profile(S).DeclarationHeaders | (S.kept_indent >= 0));
}

// The words no run takes: the keywords, and try (whose bracket holds
// resources), in one table, so that one slot tells.
struct RunStopList {
    WordEntry<bool> entries[std::size(java_keyword_entries) + 1];
};

constexpr RunStopList run_stop_list()
{
    RunStopList list{};
    for (std::size_t i = 0; i < std::size(java_keyword_entries); ++i) list.entries[i] = {java_keyword_entries[i].text, true};
    list.entries[std::size(java_keyword_entries)] = {"try", true};
    return list;
}

constexpr RunStopList run_stop_entries = run_stop_list();
constexpr WordTable<bool> run_stop_words = make_word_table(run_stop_entries.entries);

// A word of the run: shorter than WORD_MAX (a longer one is read as several
// words) and none of run_stop_words. (Its slot mostly holds a word of
// another length.)
inline bool plain_run_word(const char* text, std::size_t length)
{
    if (length >= static_cast<std::size_t>(WORD_MAX)) return false;
    const WordSlot<bool>& slot = run_stop_words.slots[word_slot(text, length)];
    return !(slot.length == length && std::memcmp(slot.text, text, length) == 0);
}

// The end, an index of `p`, of the string or character literal opened by
// `quote` right before p[from], within the `room` bytes of the block; 0 when
// it is no plain one: not closed on its line in the block, continued by a
// backslash, holding a tab, or a run of three quotes (a text block, or
// strings read one by one).
template <unsigned char Quote>
std::size_t literal_end_of(const unsigned char* p, std::size_t from, std::size_t room)
{
    std::size_t j = from;
    for (;;) {
        j = static_cast<std::size_t>(find_first_of<Quote, '\\', CR, LF, '\t'>(p + j, p + room) - p);
        if (j == room) return 0;
        const unsigned char c = p[j++];
        if (c == Quote) return j;
        if (c != '\\') return 0;  // a line end or a tab
        if (j == room || p[j] == CR || p[j] == LF || p[j] == '\t') return 0;
        ++j;
    }
}

std::size_t literal_end(const unsigned char* p, std::size_t from, std::size_t room, unsigned char quote)
{
    if (quote == '\'') return literal_end_of<'\''>(p, from, room);
    if (from < room && p[from] == '"') {
        // Two quotes: an empty string, unless a third follows.
        return from + 1 < room && p[from + 1] != '"' ? from + 1 : 0;
    }
    return literal_end_of<'"'>(p, from, room);
}

// The output column at which a run that follows the pending code and blanks
// will begin, as flush_line would leave it; -1 when only writing tells. A
// run that begins its line begins it at `line_indent`, its blanks dropped.
std::int32_t run_start_column(const FormatRun& S, std::int32_t line_indent)
{
    const WriterState& w = S.writer;
    const TextBuffer& code = w.code_text;
    const TextBuffer& blanks = w.blank_text;
    constexpr std::size_t LONG_CODE = 256;
    if (!text_empty(w.comment_text)) return -1;
    if (S.line_start) return !text_empty(code) ? -1 : w.output_column < line_indent ? line_indent : w.output_column;
    if (code.length + blanks.length > LONG_CODE) return -1;
    const unsigned char* c = reinterpret_cast<const unsigned char*>(code.text);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(blanks.text);
    if (find_first_of<'\t', NEWLINE>(c, c + code.length) != c + code.length ||
        find_first_of<'\t'>(b, b + blanks.length) != b + blanks.length)
        return -1;
    const std::int32_t at = w.output_column < w.line_indent ? w.line_indent : w.output_column;
    return at + static_cast<std::int32_t>(code.length + blanks.length);
}

// A bracket of a plain run, as open_bracket or close_bracket take it:
// `column` is the output column after it (-1: not known), `input_column`
// its input column. False, with nothing changed, where the step decides
// more: an opening bracket whose column is wanted and not known, a closing
// one that matches no open bracket (reported) or ends a condition.
bool run_bracket(FormatRun& S, unsigned char c, std::int32_t column, std::int32_t input_column, bool aligns)
{
    LevelStack& L = S.levels;
    if (c == '(' || c == '[') {
        if (aligns && column < 0) return false;
        const std::int32_t indent = top(S).indent;
        Level& bracket = push_level(L, S.reader.line, input_column + 1);
        bracket.flags = c == '(' ? PAREN : BRACKET;
        bracket.indent = aligns ? column : indent;
        return true;
    }
    if (!(top(S).flags & (c == ')' ? PAREN : BRACKET)) || !above_file_level(S)) return false;
    if (L.levels[L.depth - 1].flags & (IN_CONDITION | EXPECT_CONDITION)) return false;
    S.current_indent = top(S).indent - (aligns ? 1 : 0);
    pop_level(L);
    return true;
}

// The pieces of a run are copied as groups of a fixed size where both
// sides have the room: their lengths then decide no branch (the bytes
// past a piece land in free room, overwritten or past the terminator).
constexpr std::size_t WORD_GROUP = 32;
constexpr std::size_t TEXT_GROUP = 64;
static_assert(WORD_GROUP + 1 <= sizeof(WordBuffer{}.text), "a word's group fits its buffer after the first byte");

// n bytes of a run's block, which holds `available` bytes from `from`, to
// `to`, which has room for Group bytes.
template <std::size_t Group>
inline void copy_run_piece(char* to, const unsigned char* from, std::size_t n, std::size_t available)
{
    if (n <= Group && available >= Group)
        std::memcpy(to, from, Group);
    else
        copy_bytes(to, reinterpret_cast<const char*>(from), n);
}

// The run's text, its first character and the n bytes from `p` (the block
// holds `room` from there), appended to the code.
inline void append_run_text(TextBuffer& code, unsigned char first, const unsigned char* p, std::size_t n,
                            std::size_t room)
{
    if (n <= TEXT_GROUP && room >= TEXT_GROUP) {
        if (code.length + TEXT_GROUP + 1 >= code.capacity) text_reserve(code, TEXT_GROUP + 1);
        char* const to = code.text + code.length;
        to[0] = static_cast<char>(first);
        std::memcpy(to + 1, p, TEXT_GROUP);
        code.length += n + 1;
        code.text[code.length] = 0;
        return;
    }
    text_push(code, static_cast<char>(first));
    text_append(code, reinterpret_cast<const char*>(p), n);
}

// The plain run that begins at the reader, in_plain_state: taken with the
// blanks before it (dropped when it begins its line), the reader left on the
// byte after it. Spaces inside it are taken only before a token of it; a
// tab, a line end, a comment or the end of the block ends it. At a statement
// start only a word that is no label begins one, taking the statement's
// column as handle_word does. False, with nothing taken, when the token at
// the reader begins none.
bool take_plain_run(FormatRun& S, const RunClasses& classes)
{
    ReaderState& r = S.reader;
    const std::size_t room = r.at_end ? 0 : span_room(r);
    if (room == 0) return false;
    const unsigned char* const of = classes.of;
    const unsigned char* const p = r.next;
    const bool aligns = aligns_at_brackets(profile(S).IndentStatementCont);
    const bool statement = S.statement_start;
    if (statement && of[r.current] != RUN_WORD && of[r.current] != RUN_QUOTE) return false;
    // The column a run that begins its line places it at: the token's
    // column, after a closing bracket first on it moved it.
    std::int32_t line_indent = S.current_indent;
    // The output column before the run, looked up at its first opening bracket.
    std::int32_t start = -2;
    // A token of one byte at `v` (0: the current character, 1 + j: p[j]).
    const auto take_mark = [&](unsigned char c, std::size_t v) {
        switch (of[c]) {
        case RUN_MARK:
            return true;
        case RUN_MINUS:
            return !(top(S).flags & CASE_LABEL);
        case RUN_COMMA:
            return !(top(S).flags & INITIALIZER);
        case RUN_OPEN:
            if (aligns && start == -2) start = run_start_column(S, line_indent);
            return run_bracket(S, c, start < 0 ? -1 : start + static_cast<std::int32_t>(v) + 1,
                               r.column + static_cast<std::int32_t>(v), aligns);
        case RUN_CLOSE:
            return run_bracket(S, c, -1, r.column + static_cast<std::int32_t>(v), aligns);
        case RUN_COLON:
            return !(top(S).flags & CASE_LABEL) && !(v == 0 && S.label_candidate);
        default:
            return false;
        }
    };
    // The first token, at the current character; p[0..end) is what the run
    // has taken after it. Its word is copied to be looked up, as the word last read.
    WordBuffer& word = S.word;
    const unsigned char first = r.current;
    std::size_t end = 0;
    bool words = false;
    // (Empty: the first look fills it, so a run that ends at its first
    // mark reads no masks.)
    RunWindow window{room + WINDOW, 0, 0};
    if (of[first] == RUN_WORD) {
        end = window_end<true>(window, classes, p, 0, room);
        if (end == room || end + 1 >= static_cast<std::size_t>(WORD_MAX)) return false;
        word.text[0] = static_cast<char>(first);
        copy_run_piece<WORD_GROUP>(word.text + 1, p, end, room);
        if (!plain_run_word(word.text, end + 1)) return false;
        word.text[end + 1] = 0;
        word.length = static_cast<std::int32_t>(end + 1);
        words = true;
        if (statement) {
            // A word that begins a statement: not before a colon (a label;
            // tabs may stand before it, as any blanks), nor where a completed
            // if is to be settled first; it takes the statement's column.
            std::size_t i = end;
            while (i < room && (p[i] == ' ' || p[i] == '\t')) ++i;
            if (i == room || p[i] == ':') return false;
            if ((top(S).flags & SETTLE_MASK) == (IF | IF_DONE)) return false;
            S.current_indent = line_indent = top(S).indent;
        } else {
            top(S).flags &= ~AFTER_GOTO;
        }
    } else if (of[first] == RUN_QUOTE) {
        end = literal_end(p, 0, room, first);
        if (end == 0) return false;
        if (statement) {
            // A string that begins a statement (a list's element) takes its
            // column and leaves the statement begun: the run ends with it.
            if ((top(S).flags & SETTLE_MASK) == (IF | IF_DONE)) return false;
            S.current_indent = line_indent = top(S).indent;
        }
    } else if (!take_mark(first, 0)) {
        return false;
    }
    line_indent = S.current_indent;
    // The tokens after it, each with the spaces before it.
    const unsigned char* last_word = nullptr;
    std::size_t last_length = 0;
    const std::size_t first_end = end;
    while (!(statement && !words)) {
        const std::size_t i = window_end<false>(window, classes, p, end, room);
        if (i == room) break;
        if (of[p[i]] == RUN_WORD) {
            const std::size_t e = window_end<true>(window, classes, p, i, room);
            if (e == room || !plain_run_word(reinterpret_cast<const char*>(p + i), e - i)) break;
            last_word = p + i;
            last_length = e - i;
            end = e;
            // (A word ends a goto on its own level.)
            top(S).flags &= ~AFTER_GOTO;
        } else if (of[p[i]] == RUN_QUOTE) {
            const std::size_t e = literal_end(p, i + 1, room, p[i]);
            if (e == 0) break;
            end = e;
        } else if (take_mark(p[i], i + 1)) {
            end = i + 1;
        } else {
            break;
        }
    }
    // The run's text after the blanks before it, as each token's place_token
    // or join_blanks would have put it.
    WriterState& w = S.writer;
    if (S.line_start) {
        S.line_start = false;
        w.line_indent = line_indent;
    } else if (!text_empty(w.blank_text)) {
        text_append(w.code_text, w.blank_text);
    }
    text_clear(w.blank_text);
    append_run_text(w.code_text, first, p, end, room);
    if (last_word) {
        copy_run_piece<WORD_GROUP>(word.text, last_word, last_length, room - static_cast<std::size_t>(last_word - p));
        word.text[last_length] = 0;
        word.length = static_cast<std::int32_t>(last_length);
        words = true;
    }
    advance_past_span(r, end, false);
    // (A word that begins a statement may be a label until the next token.)
    S.label_candidate = statement & words & (end == first_end);
    S.statement_start = statement & !words;
    if (words) S.keyword_class = KeywordClass::NONE;
    return true;
}

// ---- Lines ------------------------------------------------------------------------------------

// Continuation lines get the continuation amount; inside brackets only when
// they are not aligned at the bracket.
void add_continuation_indent(FormatRun& S)
{
    const std::uint8_t cont = profile(S).IndentStatementCont;
    if ((top(S).flags & BRACKET_LEVELS) && aligns_at_brackets(cont)) return;
    S.current_indent += continuation_indent(cont);
}

// The blanks that begin a line, read as read_blanks reads them into
// blank_text. Only a comment that begins the line (its gap) and a backslash
// (a continued line keeps the blanks before it) read them after: before any
// other token they are passed over unread, when the block holds them and the
// character after them.
void read_leading_blanks(FormatRun& S)
{
    ReaderState& r = S.reader;
    TextBuffer& blanks = S.writer.blank_text;
    if (r.current != ' ' && r.current != '\t') {
        text_clear(blanks);
        return;
    }
    if (const std::size_t room = r.at_end ? 0 : span_room(r)) {
        bool tabs = false;
        const std::size_t k = blank_run(r.next, room, tabs);
        const unsigned char after = k < room ? r.next[k] : static_cast<unsigned char>('/');
        if (after != '/' && after != '\\' && after != CR && after != LF) {
            text_clear(blanks);
            advance_span(r, k + 1, tabs || r.current == '\t');
            return;
        }
    }
    read_blanks(S, &blanks);
}

// read_line_start (statements.h) for a line of code: the same steps, the
// leading blanks read by read_leading_blanks. A line inside a string or a
// comment, and every line with KeepContinuation, goes the shared way.
void read_code_line_start(FormatRun& S)
{
    WriterState& w = S.writer;
    ReaderState& r = S.reader;
    const std::uint32_t flags = top(S).flags;
    if (is_string_level(flags) || is_comment_level(flags) || profile(S).KeepContinuation) {
        read_line_start(S);
        return;
    }
    read_leading_blanks(S);
    // (What keeps a continuation line's offset, without KeepContinuation.)
    S.line_input_column = r.column;
    S.statement_line_depth = -1;
    S.kept_indent = -1;
    if (at_line_end(r)) {
        text_clear(w.blank_text);
    } else if (r.current == '/') {
        w.comment_input_column = r.column;
        if (read_comment(S)) {
            flush_line(S);
            text_clear(w.blank_text);
            S.line_start = false;
        }
    } else if (r.current == '#' && !(S.directive_flags & IN_DIRECTIVE)) {
        process_directive(S);
    }
}

// The start-of-line handling: the line's column, and what its first
// non-blank character begins.
void start_of_line(FormatRun& S)
{
    S.current_indent = top(S).indent;
    if (!S.statement_start & ((top(S).flags & (STATEMENTS | BODY | BRACKET_LEVELS)) != 0)) add_continuation_indent(S);
    if (profile(S).DeclarationHeaders) header_line_start(S);
    read_code_line_start(S);
}

// At the line end of code: only a pre-processor line ends with its line.
void end_of_code_line(FormatRun& S)
{
    if (profile(S).DeclarationHeaders && S.reader.previous != '\\') header_line_end(S);
    if ((S.reader.previous == '\\') | is_block_comment_level(top(S).flags)) return;
    if ((S.directive_flags & IN_DIRECTIVE) || S.unknown_directive) finish_directive_line(S);
}

// The Java steps of the shared line loop (process_line, statements.h): a
// word starts only at an identifier character ("@" is an other character),
// and in the plain state a plain run is taken whole before the token steps.
// `classes` is null where the word characters allow no run.
struct JavaSteps {
    const RunClasses* classes;
    static void start_of_line(FormatRun& S) { engine::start_of_line(S); }
    static bool is_word_start(FormatRun& S, unsigned char c) { return S.word_chars.is_word[c]; }
    static void handle_word(FormatRun& S) { engine::handle_word(S); }
    static void handle_character(FormatRun& S, unsigned char c) { engine::handle_character(S, c); }
    static void end_of_code_line(FormatRun& S) { engine::end_of_code_line(S); }
    bool take_run(FormatRun& S, unsigned char c) const
    {
        return classes && classes->of[c] != RUN_STOP && in_plain_state(S) && take_plain_run(S, *classes);
    }
};

// What differs only in a value (LANGUAGE-RULES): the file level at entry 0,
// and the rest of a directive line is code.
const LanguageRules java_rules = {&java_keywords, &java_directives, 0, false, [](FormatRun& S) { end_statement(S); }};

}  // namespace

// ---- Entry ----------------------------------------------------------------------------------------

int format_java_file(FormatRun& run)
{
    // (Plain runs are read from the block: no line end, tab or "@" may be a word character.)
    const WordChars& chars = run.word_chars;
    const bool plain = !(chars.is_word[CR] | chars.is_word[LF] | chars.is_word['\t'] | chars.is_word['@'] |
                         chars.is_word[' ']);
    const RunClasses classes = run_classes(chars);
    return format_file(run, java_rules, JavaSteps{plain ? &classes : nullptr});
}

}  // namespace verno::engine
