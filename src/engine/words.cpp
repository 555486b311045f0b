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

}  // namespace

constexpr KeywordTable c_keywords = make_word_table(c_keyword_entries);
constexpr DirectiveTable c_directives = make_word_table(c_directive_entries);
constexpr KeywordTable csharp_keywords = make_word_table(csharp_keyword_entries);
constexpr PaddedWords c_keywords_padded = make_padded_words(c_keywords);

WordChars default_word_chars()
{
    WordChars chars{};
    for (int c = 0; c < 256; ++c) chars.is_word[c] = is_directive_char(static_cast<unsigned char>(c));
    return chars;
}

DirectiveKind read_directive_word(ReaderState& r, WordBuffer& word, const DirectiveTable& table)
{
    read_word_chars<true>(r, word, 0, is_directive_char);
    return lookup_word(table, word.text, static_cast<std::size_t>(word.length));
}

}  // namespace verno::engine
