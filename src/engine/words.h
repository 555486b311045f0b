#pragma once
// Keyword and directive tables, and the word readers.
//
// The formatters know only a handful of words: the statement keywords that
// change the nesting and the pre-processor directive names. Every other word
// is copied through. A table is an ordered list of (text, class) pairs,
// searched in order; class 0 means "not in the table". Each formatter names
// its own tables; the readers take the table they search.
//
// State record: WordBuffer (the word last read; one per formatter state).
// Tables: c_keywords, c_directives, csharp_keywords (the C formatter's).
// Operations:
//   default_word_chars    identifier characters without a file type: letters, digits, underscore
//   read_word             an identifier (or @identifier) and its keyword class
//   read_directive_word   a directive name after "#" and its directive class
//   lookup_word           the class of a text in a table

#include <cstdint>

#include "engine/reader.h"

namespace verno::engine {

// ---- Classes ------------------------------------------------------------------

// Statement keyword classes.
inline constexpr int KW_NONE = 0;
inline constexpr int KW_IF = 1;
inline constexpr int KW_ELSE = 2;
inline constexpr int KW_DO = 3;
inline constexpr int KW_FOR = 4;
inline constexpr int KW_WHILE = 5;
inline constexpr int KW_SWITCH = 6;
inline constexpr int KW_CASE = 7;        // case and default
inline constexpr int KW_GOTO = 8;
inline constexpr int KW_ASM = 9;
inline constexpr int KW_TYPE_DECLARATION = 10;  // typedef, struct, union, enum
inline constexpr int KW_CONDITION_BODY = 11;    // C#: foreach, lock, using, fixed before "(": a condition and a body

// Directive classes.
inline constexpr int DIR_NONE = 0;
inline constexpr int DIR_IF = 1;         // if, ifdef, ifndef
inline constexpr int DIR_ELSE = 2;       // else, elif
inline constexpr int DIR_ENDIF = 3;
inline constexpr int DIR_DEFINE = 4;
inline constexpr int DIR_OTHER = 5;      // the rest of the line is text
inline constexpr int DIR_REGION = 6;
inline constexpr int DIR_ENDREGION = 7;

// ---- Tables ---------------------------------------------------------------------

struct WordClass {
    const char* text;   // the word, case-sensitive
    int word_class;     // its class, never 0
};

struct WordTable {
    const WordClass* entries;
    int count;
};

extern const WordTable c_keywords;     // 14 statement keywords
extern const WordTable c_directives;   // the directive names of C, C++ and C#
extern const WordTable csharp_keywords;  // C# only: the words of KW_CONDITION_BODY

// ---- Word buffer ----------------------------------------------------------------

inline constexpr int WORD_MAX = 128;   // longer identifiers are read as several words

struct WordBuffer {
    char text[WORD_MAX + 1];   // the word last read, zero-terminated
    std::int32_t length;       // its length, 0..WORD_MAX
};

// Identifier characters: 1 for a word character of the file's type. The
// caller of a run fills them from its file types; an input of the run.
struct WordChars {
    unsigned char is_word[256];
};

// ASCII letters, digits and underscore: the words of a run with no file type.
WordChars default_word_chars();

// ---- Readers ----------------------------------------------------------------------

// With the reader on a word start: an at sign (64) is stored and skipped, then
// identifier characters up to WORD_MAX; the word is looked up in `table`.
// Result: its class, or 0.
int read_word(ReaderState& r, WordBuffer& word, const WordChars& chars, const WordTable& table);

// With the reader just after "#" and its blanks: ASCII letters, digits and
// underscores up to WORD_MAX, looked up in `table`. An empty name gives 0.
int read_directive_word(ReaderState& r, WordBuffer& word, const WordTable& table);

// The class of a zero-terminated text in `table`: entries with the same first
// character are compared in full; the first equal one wins. 0 when none.
int lookup_word(const WordTable& table, const char* text);

}  // namespace verno::engine
