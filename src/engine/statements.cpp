// Statement steps both formatters share.
#include "engine/statements.h"

#include "engine/byte_scan.h"

#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace verno::engine {

namespace {

const IndentProfile& profile(const FormatRun& s) { return *s.profile; }

// A fault found at the reader's line alone (the directive faults).
void report_at_line(FormatRun& s, ReportKind kind) { report_fault(s, Report{kind, s.reader.line, 0, 0, 0, nullptr}); }

bool above_file_level(const FormatRun& s) { return s.levels.depth > s.levels.file_level; }

}  // namespace

// ---- Helpers -----------------------------------------------------------------------------

unsigned char peek_next(FormatRun& s)
{
    if (const int c = peek_fresh(s.reader); c >= 0) return static_cast<unsigned char>(c);
    advance(s.reader);
    const unsigned char c = s.reader.at_end ? static_cast<unsigned char>(NEWLINE) : s.reader.current;
    push_back(s.reader);
    return c;
}


void report_misplaced_keyword(FormatRun& s, std::int32_t line, std::int32_t column)
{
    report_fault(s, Report{ReportKind::misplaced_keyword, line, column + 1, 0, 0, s.word.text});
}

void report_misplaced_brace(FormatRun& s)
{
    report_fault(s, Report{ReportKind::misplaced_bracket, s.reader.line, s.reader.column + 1, 0, 0, nullptr});
}

// ---- Entry -----------------------------------------------------------------------------------

namespace {

// Whether the identifier characters hold every ASCII letter, digit and
// underscore (a scan may then pass those by their ranges and ask the table
// only about the byte after them). Eight entries a step, the steps inside
// the ranges (overlapping at their ends): it runs for every file.
bool letters_are_words(const WordChars& chars)
{
    constexpr std::uint64_t ONES = 0x0101010101010101u;
    constexpr std::uint64_t HIGHS = 0x8080808080808080u;
    constexpr unsigned char starts[] = {'0', '9' - 7, 'A', 'I', 'Q', 'Z' - 7, 'a', 'i', 'q', 'z' - 7};
    std::uint64_t zero_bytes = chars.is_word['_'] ? 0 : 1;
    for (const unsigned char at : starts) {
        std::uint64_t v;
        std::memcpy(&v, chars.is_word + at, 8);
        zero_bytes |= (v - ONES) & ~v & HIGHS;
    }
    return zero_bytes == 0;
}

}  // namespace

void begin_file(FormatRun& s, const LanguageRules& rules)
{
    WriterState& w = s.writer;
    init_levels(s.levels, rules.file_level);
    init_directives(s);
    reset_reader(s);
    s.rules = &rules;
    s.report_count = 0;
    s.keywords = rules.keywords;
    s.directive_names = rules.directives;
    s.keyword_class = KeywordClass::NONE;
    s.statement_start = true;
    s.label_candidate = false;
    s.pending_char = false;
    for (std::int32_t i = 0; i <= rules.file_level; ++i) s.levels.levels[i] = Level{0, STATEMENTS, 0, 0, 0, 0};
    s.current_indent = 0;
    s.directive_flags = 0;
    w.trailing_column = -1;
    s.backslash_column = -1;
    s.word_end_line = s.number_end_line = s.interpolated_line = -1;
    s.word_end_column = s.number_end_column = s.interpolated_column = -1;
    s.unknown_directive = false;
    s.after_word = false;
    s.body_block_closed = false;
    s.conditional_seen = false;
    s.conditional_depth = -1;
    s.case_colon_line = -1;
    s.list_may_open = false;
    s.after_comma = false;
    s.namespace_head = NamespaceHead::none;
    s.header_line = HeaderLine::start;
    s.header_depth = s.header_angles = 0;
    s.return_type_line = false;
    s.macro_body_started = false;
    s.line_input_column = 0;
    s.statement_line_depth = -1;
    s.kept_indent = -1;
    s.writer.comment_start_column = -1;
    s.word.text[0] = 0;
    s.word.length = 0;
    s.words_in_spans = !(s.word_chars.is_word[CR] | s.word_chars.is_word[LF] | s.word_chars.is_word['\t']);
    s.letters_are_words = letters_are_words(s.word_chars);
    s.declaration_headers = profile(s).DeclarationHeaders != 0;
    s.common_words = !s.csharp && !s.declaration_headers;
    s.short_words = s.words_in_spans && s.letters_are_words && s.common_words;
    for (TextBuffer* t : {&w.code_text, &w.blank_text, &w.comment_text}) {
        if (!t->text) text_reserve(*t, TEXT_FIRST_CAPACITY - 1);
        text_clear(*t);
    }
    advance(s.reader);
    s.levels.levels[rules.file_level].open_line = s.reader.line;
    s.levels.levels[rules.file_level].open_column = s.reader.column;
}

int end_file(FormatRun& s)
{
    // Levels still open at the end of the file.
    while (above_file_level(s)) {
        if (top_level(s.levels).flags & NESTING_LEVELS) report_not_closed(s, top_level(s.levels));
        pop_level(s.levels);
    }
    check_directives_at_end(s);
    release_levels(s.levels);
    release_directives(s);
    finish_output(s);
    return s.report_count;
}

// ---- Bodies, statements, keywords, labels ----------------------------------------------------

void open_body(FormatRun& s)
{
    Level& t = top_level(s.levels);
    t.flags &= ~IN_CONDITION;
    if (t.flags & DO_WHILE) {
        t.flags &= STATEMENTS | BODY;
        return;
    }
    const std::int32_t indent = t.indent + ((t.flags & SWITCH) ? profile(s).IndentSwitch : profile(s).IndentBlock);
    open_level(s, BODY, indent);
    s.statement_start = true;
}

void missing_condition(FormatRun& s, std::int32_t line, std::int32_t column)
{
    report_fault(s, Report{ReportKind::round_bracket_missing, line, column + 1, 0, 0, nullptr});
    Level& t = top_level(s.levels);
    t.flags = (t.flags & ~EXPECT_CONDITION) | IN_CONDITION;
    open_body(s);
}

void settle_if_done(FormatRun& s)
{
    for (;;) {
        Level& t = top_level(s.levels);
        if ((t.flags & SETTLE_MASK) != (IF | IF_DONE)) return;
        if (!(t.flags & BODY)) {
            t.flags &= ~(IF | IF_DONE);
            return;
        }
        const std::int32_t depth = s.levels.depth;
        s.rules->end_statement(s);
        if (s.levels.depth >= depth) return;  // nothing could close: stop rather than loop
    }
}

void end_bodies(FormatRun& s)
{
    LevelStack& L = s.levels;
    for (;;) {
        Level& t = top_level(L);
        if (!(t.flags & BODY)) {
            t.flags &= STATEMENTS | BODY;
            break;
        }
        const std::int32_t depth = L.depth;
        pop_level(L);
        if (L.depth == depth) break;
        Level& k = top_level(L);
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
    s.statement_start = true;
}

bool keyword_action(FormatRun& s, KeywordClass keyword, std::int32_t line, std::int32_t column)
{
    const IndentProfile& p = profile(s);
    switch (keyword) {
    case KeywordClass::IF:
        if (s.statement_start && above_file_level(s) && (parent_level(s.levels).flags & ELSE) && p.IndentElsif) {
            // else if: back to the level of the if the else belongs to.
            pop_level(s.levels);
            top_level(s.levels).flags &= ~ELSE;
            if (s.line_start) s.current_indent = top_level(s.levels).indent;
        }
        top_level(s.levels).flags |= IF | EXPECT_CONDITION;
        s.statement_start = false;
        return true;
    case KeywordClass::ELSE:
        if (top_level(s.levels).flags & IF_DONE) {
            Level& t = top_level(s.levels);
            t.flags = (t.flags & ~(IF | IF_DONE)) | ELSE;
            open_level(s, BODY, t.indent + p.IndentBlock);
            s.statement_start = true;
        } else {
            report_misplaced_keyword(s, line, column);
            s.statement_start = false;
        }
        return true;
    case KeywordClass::DO: {
        Level& t = top_level(s.levels);
        t.flags |= DO;
        open_level(s, BODY, t.indent + p.IndentBlock);
        s.statement_start = true;
        return true;
    }
    case KeywordClass::FOR:
        top_level(s.levels).flags |= FOR | EXPECT_CONDITION;
        s.statement_start = false;
        return true;
    case KeywordClass::WHILE: {
        Level& t = top_level(s.levels);
        if (t.flags & DO)
            t.flags = (t.flags & ~(DO | DO_BODY_DONE | DO_WHILE)) | DO_WHILE;
        else
            t.flags |= WHILE;
        t.flags |= EXPECT_CONDITION;
        s.statement_start = false;
        return true;
    }
    case KeywordClass::SWITCH:
        top_level(s.levels).flags |= SWITCH | EXPECT_CONDITION;
        s.statement_start = false;
        return true;
    case KeywordClass::CASE:
        case_label(s);
        return true;
    case KeywordClass::GOTO:
        top_level(s.levels).flags |= AFTER_GOTO;
        s.statement_start = false;
        return true;
    case KeywordClass::NONE:
    case KeywordClass::ASM:
    case KeywordClass::TYPE_DECLARATION:
    case KeywordClass::CONDITION_BODY:  // (the C formatter's own: a C# foreach, lock, using or fixed)
        return false;
    }
    return false;
}

void case_label(FormatRun& s)
{
    if (!s.statement_start) return;
    const std::int32_t indent = top_level(s.levels).indent + profile(s).IndentCase;
    open_level(s, CASE_LABEL, indent);
    s.current_indent = indent;
    s.statement_start = false;
}

void handle_colon(FormatRun& s)
{
    if (!((top_level(s.levels).flags & CASE_LABEL) || s.label_candidate)) return;
    // The second colon of "::" ends nothing either (case ns::Kind::Value:).
    if (s.reader.previous == ':') return;
    if (peek_next(s) == ':') return;
    if (top_level(s.levels).flags & CASE_LABEL) {
        pop_level(s.levels);
        s.case_colon_line = s.reader.line;
    }
    s.statement_start = true;
}

void place_label(FormatRun& s, std::int32_t column)
{
    WriterState& w = s.writer;
    s.statement_start = true;
    s.label_candidate = false;
    text_append(w.code_text, s.word.text, static_cast<std::size_t>(s.word.length));
    text_append(w.code_text, w.blank_text);
    text_clear(w.blank_text);
    text_push(w.code_text, ':');
    if (s.line_start) {
        // (A label that begins a continuation line kept by KeepContinuation,
        // a named argument in a tuple, keeps that line's column.)
        w.line_indent = keeps_line_column(s) ? s.kept_indent
                                             : label_column(profile(s).IndentLabel, column, s.current_indent);
        s.line_start = false;
    }
    advance(s.reader);
    s.keyword_class = KeywordClass::NONE;
    s.after_word = false;
}

// ---- Braces and brackets -------------------------------------------------------------------------

void place_brace_now(FormatRun& s)
{
    place_token(s);
    text_push(s.writer.code_text, '{');
    advance(s.reader);
    flush_line(s);
    s.pending_char = false;
}

std::int32_t body_brace_column(FormatRun& s)
{
    const IndentProfile& p = profile(s);
    const Level& keyword = parent_level(s.levels);
    return keyword.indent + ((keyword.flags & SWITCH) ? p.IndentSwitchBlockDelim : p.IndentBlockDelim);
}


// ---- Lines ---------------------------------------------------------------------------------------

namespace {

// The column of a comment's continuation line, the reader on its first
// non-blank character: IndentCommentCont from the comment's column, or with
// KeepCommentShape the line's input offset from where the comment began, so
// that the comment moves as a whole (never left of column 0). The text of a
// directive continued on the next line then keeps its input column: its
// level knows where the text began in the input, not where it was written.
std::int32_t comment_line_column(const FormatRun& s, const Level& comment)
{
    if (profile(s).KeepCommentShape && !is_block_comment_level(comment.flags) && (s.directive_flags & IN_DIRECTIVE))
        return s.reader.column;
    return comment_line_column_at(s, comment, s.reader.column);
}

// The level whose statement list the line belongs to, walking down from
// `top` past brackets and their inner levels (`in_brackets` is set when
// there were any); -1 when none.
std::int32_t statement_level_of_line(const FormatRun& s, std::int32_t top, bool& in_brackets)
{
    const LevelStack& L = s.levels;
    for (std::int32_t d = top; d >= L.file_level; --d) {
        const std::uint32_t flags = L.levels[d].flags;
        if (flags & BRACKET_LEVELS) {
            in_brackets = true;
            continue;
        }
        if (d > 0 && (L.levels[d - 1].flags & BRACKET_LEVELS)) continue;  // a bracket's inner level
        if (flags & (STATEMENTS | BODY)) return d;
    }
    return -1;
}

}  // namespace

void keep_offset_of_line(FormatRun& s)
{
    const std::uint32_t top = top_level(s.levels).flags;
    if (at_line_end(s.reader) || is_comment_level(top) || is_string_level(top) || (s.directive_flags & IN_DIRECTIVE) ||
        s.reader.current == '#')
        return;
    bool in_brackets = false;
    std::int32_t depth = statement_level_of_line(s, s.levels.depth, in_brackets);
    // The elements of an initialiser list continue the statement that opened
    // the list (an element line is kept like a line inside brackets).
    while (depth > 1 && (s.levels.levels[depth - 1].flags & INIT_LIST) && s.reader.current != '}') {
        in_brackets = true;
        depth = statement_level_of_line(s, depth - 2, in_brackets);
    }
    if (depth < 0) return;
    if (!in_brackets && s.statement_start) {
        s.statement_line_depth = depth;
        return;
    }
    const Level& statement = s.levels.levels[depth];
    if (in_brackets && s.reader.column <= statement.statement_input_column) return;
    s.kept_indent = s.reader.column + statement.statement_shift;
    if (s.kept_indent < 0) s.kept_indent = 0;
    s.current_indent = s.kept_indent;
}

void continue_statement_line(FormatRun& s)
{
    s.statement_start = false;
    keep_continuation_offset(s);
}

void record_statement_line(FormatRun& s)
{
    const std::int32_t depth = s.statement_line_depth;
    s.statement_line_depth = -1;
    if (depth > s.levels.depth || s.writer.line_indent < 0) return;
    Level& level = s.levels.levels[depth];
    level.statement_input_column = s.line_input_column;
    level.statement_shift = s.writer.line_indent - s.line_input_column;
}

namespace {

// The blanks that begin a line whose code begins with a word, inside the
// current block: passed, not kept (blank_text is left empty), since the
// word's placement drops them. Returns false, having read nothing, for any
// other line.
bool pass_indent_before_word(FormatRun& s)
{
    ReaderState& r = s.reader;
    if ((r.current != ' ' && r.current != '\t') || r.at_end) return false;
    const std::size_t room = span_room(r);
    bool tabs = false;
    const std::size_t k = blank_run(r.next, room, tabs);
    if (k >= room || !s.word_chars.is_word[r.next[k]]) return false;
    text_clear(s.writer.blank_text);
    pass_leading_blanks(r, k, tabs);
    return true;
}

}  // namespace

void read_line_start(FormatRun& s)
{
    WriterState& w = s.writer;
    const Level& t = top_level(s.levels);
    if (is_string_level(t.flags)) {
        // A string continued from the line before: its blanks are content.
        w.line_indent = 0;
        s.line_start = false;
        read_string_on(s);
        return;
    }
    if (is_comment_level(t.flags) && take_comment_line(s)) return;
    if (is_comment_level(t.flags) || !pass_indent_before_word(s)) read_blanks(s, &w.blank_text);
    keep_continuation_offset(s);
    if (at_line_end(s.reader)) {
        text_clear(w.blank_text);
    } else if (is_comment_level(top_level(s.levels).flags)) {
        w.comment_column = comment_line_column(s, top_level(s.levels));
        s.line_start = false;
        read_comment(s);
        flush_line(s);
        text_clear(w.blank_text);
    } else if (s.reader.current == '/') {
        w.comment_input_column = s.reader.column;
        if (read_comment(s)) {
            flush_line(s);
            text_clear(w.blank_text);
            s.line_start = false;
        }
    } else if (s.reader.current == '#' && !(s.directive_flags & IN_DIRECTIVE)) {
        // (A "#" that begins a continued line of a directive is its text,
        // such as the stringizing operator, not a directive of its own.)
        process_directive(s);
    }
}

// ---- Pre-processor ---------------------------------------------------------------------------

namespace {

#if defined(__SSE2__)
template <class T>
T load_bytes(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Whether a[0..n) and b[0..n) are equal, 1 <= n <= 16: two overlapping
// loads of each from both ends, no byte outside them read. (A byte loop
// would end on a trip count that differs from name to name.)
bool same_short_name(const char* a, const char* b, std::size_t n)
{
    if (n >= 8) {
        return ((load_bytes<std::uint64_t>(a) ^ load_bytes<std::uint64_t>(b)) |
                (load_bytes<std::uint64_t>(a + n - 8) ^ load_bytes<std::uint64_t>(b + n - 8))) == 0;
    }
    if (n >= 4) {
        return ((load_bytes<std::uint32_t>(a) ^ load_bytes<std::uint32_t>(b)) |
                (load_bytes<std::uint32_t>(a + n - 4) ^ load_bytes<std::uint32_t>(b + n - 4))) == 0;
    }
    if (n >= 2) {
        return ((load_bytes<std::uint16_t>(a) ^ load_bytes<std::uint16_t>(b)) |
                (load_bytes<std::uint16_t>(a + n - 2) ^ load_bytes<std::uint16_t>(b + n - 2))) == 0;
    }
    return a[0] == b[0];
}
#endif

// read_directive_word's result for the name at the reader. A name of at
// most 15 bytes that ends inside the current block (as #include, #define
// and #if mostly stand, and #endif and #else at their line end) is classed
// 16 bytes at a time, stored and passed in one step and compared with its
// one possible entry in a few loads; any other is read_directive_word's.
static_assert(WORD_MAX >= 17, "read_directive_name stores 16 bytes after the name's first");

DirectiveKind read_directive_name(FormatRun& s)
{
#if defined(__SSE2__)
    ReaderState& r = s.reader;
    const unsigned char first = r.current;
    const bool letter = ((first | 0x20) >= 'a' && (first | 0x20) <= 'z') || first == '_';
    if (letter && span_room(r) > 16 && !r.at_end) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.next));
        const std::size_t k = letter_run16(b);
        if (k < 16) {
            WordBuffer& word = s.word;
            const std::size_t n = k + 1;
            word.text[0] = static_cast<char>(first);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(word.text + 1), b);
            word.text[n] = 0;
            word.length = static_cast<std::int32_t>(n);
            advance_past_span(r, k, false);
            const DirectiveTable& table = *s.directive_names;
            if (!may_be_in_table(table, first, n)) return DirectiveKind::NONE;
            const WordSlot<DirectiveKind>& slot = table.slots[word_slot(word.text, n)];
            if (slot.length != n || !same_short_name(slot.text, word.text, n)) return DirectiveKind::NONE;
            return slot.kind;
        }
    }
#endif
    return read_directive_word(s.reader, s.word, *s.directive_names);
}

// The text after the name of #include, #pragma, #region ...: placed like a
// trailing comment.
void read_directive_text(FormatRun& s)
{
    WriterState& w = s.writer;
    open_level(s, LINE_COMMENT | COMMENT_GOES_ON, top_level(s.levels).indent);
    read_blanks(s, &w.blank_text);
    top_level(s.levels).indent = s.reader.column - 1;
    if (!at_line_end(s.reader)) {
        w.comment_input_column = s.reader.column;
        read_comment(s);
        flush_line(s);
    }
    text_clear(w.blank_text);
}

// The directive line's own stack in place of the code's, which waits
// untouched in line_levels for the line's end: the entries below the file
// level as the code's, and `own` as its file level.
void enter_line_levels(FormatRun& s, const Level& own)
{
    LevelStack& code = s.line_levels;
    if (!code.levels) init_levels(code, s.levels.file_level);
    std::swap(s.levels, code);
    s.levels.file_level = code.file_level;
    for (std::int32_t i = 0; i < code.file_level; ++i) s.levels.levels[i] = code.levels[i];
    reset_to_single_level(s.levels, own);
}

// The line end of a pre-processor line: back to the nesting state of the
// surrounding code (or, after #else, of the conditional's start; after
// #endif, of the last branch, which is the code's stack as it stands).
void end_directive_line(FormatRun& s)
{
    LevelStack& L = s.levels;
    if (!(s.directive_flags & DEFINE)) {
        while (above_file_level(s)) {
            if (top_level(L).flags & NESTING_LEVELS) report_not_closed(s, top_level(L));
            pop_level(L);
        }
    }
    const std::uint32_t flags = s.directive_flags;
    std::swap(s.levels, s.line_levels);
    if (flags & OPEN_ELSE) {
        restore_directive(s);
    } else {
        s.writer.trailing_column = s.directive_trailing_column;
        s.writer.trailing_input_column = s.directive_trailing_input_column;
        s.current_indent = top_level(s.levels).indent;
        s.statement_start = (flags & AT_STATEMENT_START) != 0;
    }
    s.directive_flags = 0;
}

// A closer (#endif, #endregion) of the open entry `entry` when its flags
// hold one of `opened`: the line's state is the closer's, and the entry
// closes (the state to go on with is the code's stack as it stands). Without
// such an entry the closer is reported as `unmatched`. Returns whether it
// matched.
bool close_directive(FormatRun& s, DirectiveEntry* entry, std::uint32_t opened, std::uint32_t closer,
                     std::uint32_t at_start, ReportKind unmatched)
{
    if (!entry || !(entry->flags & opened)) {
        report_at_line(s, unmatched);
        return false;
    }
    s.directive_flags = IN_DIRECTIVE | closer | at_start;
    pop_directive(s);
    return true;
}

}  // namespace

void process_directive(FormatRun& s)
{
    WriterState& w = s.writer;
    text_push(w.code_text, '#');
    text_clear(w.blank_text);
    advance(s.reader);
    read_blanks(s, &w.blank_text);
    const DirectiveKind directive = read_directive_name(s);
    if (s.line_start) {
        w.line_indent = directive == DirectiveKind::REGION || directive == DirectiveKind::ENDREGION ? s.current_indent : 0;
        s.line_start = false;
    }
    s.directive_line = s.reader.line;
    s.directive_column = s.reader.column;
    s.directive_indent = s.word.length + 2;
    // An unknown name: the rest of the line is code.
    if (directive == DirectiveKind::NONE) {
        text_append(w.code_text, w.blank_text);
        text_clear(w.blank_text);
        text_append(w.code_text, s.word.text, static_cast<std::size_t>(s.word.length));
        s.unknown_directive = true;
        s.unknown_statement_start = s.statement_start;
        return;
    }
    const std::uint32_t at_start = s.statement_start ? AT_STATEMENT_START : 0;
    DirectiveEntry* entry = top_directive(s);
    bool matched = true;
    switch (directive) {
    case DirectiveKind::ELSE:
        if (entry && (entry->flags & (OPEN_IF | OPEN_ELSE))) {
            s.directive_flags = (entry->flags & ~(OPEN_IF | OPEN_ELSE)) | OPEN_ELSE;
            entry->flags = s.directive_flags;
        } else {
            report_at_line(s, ReportKind::else_without_if);
            matched = false;
        }
        break;
    case DirectiveKind::ENDIF:
        matched = close_directive(s, entry, OPEN_IF | OPEN_ELSE, ENDIF, at_start, ReportKind::else_without_if);
        break;
    case DirectiveKind::ENDREGION:
        matched = close_directive(s, entry, OPEN_REGION, ENDREGION, at_start, ReportKind::endregion_without_region);
        break;
    case DirectiveKind::IF:
    case DirectiveKind::DEFINE:
    case DirectiveKind::REGION:
    case DirectiveKind::OTHER:
    case DirectiveKind::NONE:  // (taken above: the rest of the line is code)
        s.directive_flags = IN_DIRECTIVE | at_start;
        if (directive == DirectiveKind::IF) s.directive_flags |= OPEN_IF;
        if (directive == DirectiveKind::DEFINE) s.directive_flags |= DEFINE;
        if (directive == DirectiveKind::REGION) s.directive_flags |= OPEN_REGION;
        // Only an opener's entry outlives its line: a later #else goes back to its copy.
        if (s.directive_flags & (OPEN_IF | OPEN_REGION)) push_directive(s, s.directive_flags);
        break;
    }
    // An unmatched closer is read like an other directive without its text.
    if (!matched) s.directive_flags = IN_DIRECTIVE | at_start;
    s.directive_trailing_column = w.trailing_column;
    s.directive_trailing_input_column = w.trailing_input_column;
    // The rest of the line has a level of its own.
    s.statement_start = true;
    s.label_candidate = false;
    // With MacroBodies a #define's body lines step in from the directive's
    // own column, and the blocks in them nest from there.
    const bool macro_body = directive == DirectiveKind::DEFINE && profile(s).MacroBodies;
    const std::int32_t own_indent = macro_body ? w.line_indent + profile(s).IndentBlock : s.directive_indent;
    const Level own = {own_indent, STATEMENTS, s.directive_line, s.directive_column, 0, 0};
    enter_line_levels(s, own);
    s.macro_body_started = false;
    text_append(w.code_text, w.blank_text);
    text_clear(w.blank_text);
    text_append(w.code_text, s.word.text, static_cast<std::size_t>(s.word.length));
    // Text after the name (also after a matched #endregion, like #region).
    if (s.rules->directive_text && matched &&
        (directive == DirectiveKind::OTHER || directive == DirectiveKind::REGION || directive == DirectiveKind::ENDREGION))
        read_directive_text(s);
}

void finish_directive_line_done(FormatRun& s)
{
    if (s.directive_flags & IN_DIRECTIVE) end_directive_line(s);
    if (s.unknown_directive) {
        // An unknown directive (#nullable enable, #include_next) leaves the
        // statement state as it was, so the next line is no continuation.
        s.statement_start = s.unknown_statement_start;
        s.unknown_directive = false;
    }
}

}  // namespace verno::engine
