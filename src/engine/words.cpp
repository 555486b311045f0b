// Keyword and directive tables, word readers.
#include "engine/words.h"

namespace verno::engine {

namespace {

constexpr WordEntry<KeywordClass> c_keyword_entries[] = {
    {"if", KeywordClass::IF},          {"else", KeywordClass::ELSE},       {"do", KeywordClass::DO},
    {"for", KeywordClass::FOR},        {"while", KeywordClass::WHILE},     {"switch", KeywordClass::SWITCH},
    {"case", KeywordClass::CASE},      {"default", KeywordClass::CASE},    {"goto", KeywordClass::GOTO},
    {"__asm", KeywordClass::ASM},      {"typedef", KeywordClass::TYPE_DECLARATION},
    {"struct", KeywordClass::TYPE_DECLARATION}, {"union", KeywordClass::TYPE_DECLARATION},
    {"enum", KeywordClass::TYPE_DECLARATION},
};

// "elifdef" and "elifndef" (C23, C++23) are further branches of a conditional:
// read as unknown directives, a branch after them would start from the state
// at the end of the branch before it instead of the state at the #if.
constexpr WordEntry<DirectiveKind> c_directive_entries[] = {
    {"if", DirectiveKind::IF},          {"ifdef", DirectiveKind::IF},       {"ifndef", DirectiveKind::IF},
    {"else", DirectiveKind::ELSE},      {"elif", DirectiveKind::ELSE},      {"endif", DirectiveKind::ENDIF},
    {"define", DirectiveKind::DEFINE},  {"undef", DirectiveKind::OTHER},    {"warning", DirectiveKind::OTHER},
    {"error", DirectiveKind::OTHER},    {"import", DirectiveKind::OTHER},   {"include", DirectiveKind::OTHER},
    {"line", DirectiveKind::OTHER},     {"pragma", DirectiveKind::OTHER},   {"using", DirectiveKind::OTHER},
    {"region", DirectiveKind::REGION},  {"endregion", DirectiveKind::ENDREGION},
    {"elifdef", DirectiveKind::ELSE},   {"elifndef", DirectiveKind::ELSE},
};

// In a C# file these take a bracket and a body as while does; without a
// bracket after them (using System;, using var x = ...;) they are words.
constexpr WordEntry<KeywordClass> csharp_keyword_entries[] = {
    {"foreach", KeywordClass::CONDITION_BODY}, {"lock", KeywordClass::CONDITION_BODY},
    {"using", KeywordClass::CONDITION_BODY},   {"fixed", KeywordClass::CONDITION_BODY},
};

constexpr bool is_directive_char(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Appends to `word` the identifier characters from the current one on, up
// to WORD_MAX, and leaves the reader on the first character after them.
// With `spans` (no line end and no tab is a word character), a run inside
// the current block is copied and passed in one step; the rest (a block
// boundary, the end of the input) one advance at a time.
template <bool spans, class IsWordChar>
void read_word_chars(ReaderState& r, WordBuffer& word, std::int32_t n, IsWordChar is_word_char)
{
    if (spans && n < WORD_MAX && is_word_char(r.current) && !r.at_end) {
        word.text[n++] = static_cast<char>(r.current);
        const std::size_t room = span_room(r);
        const std::size_t limit = static_cast<std::size_t>(WORD_MAX - n) < room ? WORD_MAX - n : room;
        const unsigned char* p = r.next;
        char* to = word.text + n;
        std::size_t k = 0;
        // (Copied as scanned: words are short, a call to copy them costs more.)
        while (k < limit && is_word_char(p[k])) {
            to[k] = static_cast<char>(p[k]);
            ++k;
        }
        n += static_cast<std::int32_t>(k);
        advance_past_span(r, k, false);
    }
    while (n < WORD_MAX && is_word_char(r.current) && !r.at_end) {
        word.text[n++] = static_cast<char>(r.current);
        advance(r);
    }
    word.text[n] = 0;
    word.length = n;
}

}  // namespace

constexpr KeywordTable c_keywords = make_word_table(c_keyword_entries);
constexpr DirectiveTable c_directives = make_word_table(c_directive_entries);
constexpr KeywordTable csharp_keywords = make_word_table(csharp_keyword_entries);

WordChars default_word_chars()
{
    WordChars chars{};
    for (int c = 0; c < 256; ++c) chars.is_word[c] = is_directive_char(static_cast<unsigned char>(c));
    return chars;
}

KeywordClass read_word(ReaderState& r, WordBuffer& word, const WordChars& chars, const KeywordTable& table)
{
    std::int32_t n = 0;
    if (r.current == '@') {
        // A C# verbatim identifier keeps its at sign, so @if is never a keyword.
        word.text[n++] = '@';
        advance(r);
    }
    // A span holds no line end, and no tab, whose column advance_span would
    // have to walk: a file type that counts one as a word character reads
    // one advance at a time.
    const auto is_word_char = [&chars](unsigned char c) { return chars.is_word[c] != 0; };
    if (chars.is_word[CR] | chars.is_word[LF] | chars.is_word['\t'])
        read_word_chars<false>(r, word, n, is_word_char);
    else
        read_word_chars<true>(r, word, n, is_word_char);
    return lookup_word(table, word.text, static_cast<std::size_t>(word.length));
}

DirectiveKind read_directive_word(ReaderState& r, WordBuffer& word, const DirectiveTable& table)
{
    read_word_chars<true>(r, word, 0, is_directive_char);
    return lookup_word(table, word.text, static_cast<std::size_t>(word.length));
}

}  // namespace verno::engine
