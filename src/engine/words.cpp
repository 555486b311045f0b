// Keyword and directive tables, word readers.
#include "engine/words.h"

#include <cstring>


namespace verno::engine {

namespace {

constexpr WordClass c_keyword_entries[] = {
    {"if", KW_IF},          {"else", KW_ELSE},       {"do", KW_DO},
    {"for", KW_FOR},        {"while", KW_WHILE},     {"switch", KW_SWITCH},
    {"case", KW_CASE},      {"default", KW_CASE},    {"goto", KW_GOTO},
    {"__asm", KW_ASM},      {"typedef", KW_TYPE_DECLARATION},
    {"struct", KW_TYPE_DECLARATION}, {"union", KW_TYPE_DECLARATION},
    {"enum", KW_TYPE_DECLARATION},
};

// "elifdef" and "elifndef" (C23, C++23) are further branches of a conditional:
// read as unknown directives, a branch after them would start from the state
// at the end of the branch before it instead of the state at the #if.
constexpr WordClass c_directive_entries[] = {
    {"if", DIR_IF},          {"ifdef", DIR_IF},         {"ifndef", DIR_IF},
    {"else", DIR_ELSE},      {"elif", DIR_ELSE},        {"endif", DIR_ENDIF},
    {"define", DIR_DEFINE},  {"undef", DIR_OTHER},      {"warning", DIR_OTHER},
    {"error", DIR_OTHER},    {"import", DIR_OTHER},     {"include", DIR_OTHER},
    {"line", DIR_OTHER},     {"pragma", DIR_OTHER},     {"using", DIR_OTHER},
    {"region", DIR_REGION},  {"endregion", DIR_ENDREGION},
    {"elifdef", DIR_ELSE},   {"elifndef", DIR_ELSE},
};

// In a C# file these take a bracket and a body as while does; without a
// bracket after them (using System;, using var x = ...;) they are words.
constexpr WordClass csharp_keyword_entries[] = {
    {"foreach", KW_CONDITION_BODY}, {"lock", KW_CONDITION_BODY},
    {"using", KW_CONDITION_BODY},   {"fixed", KW_CONDITION_BODY},
};

constexpr bool is_directive_char(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

const WordTable c_keywords = {c_keyword_entries, sizeof c_keyword_entries / sizeof c_keyword_entries[0]};
const WordTable c_directives = {c_directive_entries, sizeof c_directive_entries / sizeof c_directive_entries[0]};
const WordTable csharp_keywords = {csharp_keyword_entries,
                                   sizeof csharp_keyword_entries / sizeof csharp_keyword_entries[0]};

WordChars default_word_chars()
{
    WordChars chars{};
    for (int c = 0; c < 256; ++c) chars.is_word[c] = is_directive_char(static_cast<unsigned char>(c));
    return chars;
}

int lookup_word(const WordTable& table, const char* text)
{
    for (int i = 0; i < table.count; ++i) {
        const WordClass& e = table.entries[i];
        if (e.text[0] == text[0] && std::strcmp(e.text, text) == 0) return e.word_class;
    }
    return 0;
}

int read_word(ReaderState& r, WordBuffer& word, const WordChars& chars, const WordTable& table)
{
    std::int32_t n = 0;
    if (r.current == '@') {
        // A C# verbatim identifier keeps its at sign, so @if is never a keyword.
        word.text[n++] = '@';
        advance(r);
    }
    while (n < WORD_MAX && chars.is_word[r.current] && !r.at_end) {
        word.text[n++] = static_cast<char>(r.current);
        advance(r);
    }
    word.text[n] = 0;
    word.length = n;
    return lookup_word(table, word.text);
}

int read_directive_word(ReaderState& r, WordBuffer& word, const WordTable& table)
{
    std::int32_t n = 0;
    while (n < WORD_MAX && is_directive_char(r.current) && !r.at_end) {
        word.text[n++] = static_cast<char>(r.current);
        advance(r);
    }
    word.text[n] = 0;
    word.length = n;
    return n ? lookup_word(table, word.text) : 0;
}

}  // namespace verno::engine
