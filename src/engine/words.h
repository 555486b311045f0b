#pragma once
// Keyword and directive tables, and the word readers.
//
// The formatters know only a handful of words: the statement keywords that
// change the nesting and the pre-processor directive names. Every other word
// is copied through. Each formatter lists its own words as (text, kind)
// pairs; make_word_table turns such a list at compile time into a table of
// 64 slots addressed by a hash of the length and the first and last
// characters, free of collisions for every list (a collision is a compile
// error), so a lookup is one slot and one compare; a mask of the lengths
// of the words that begin with each byte rejects most words before that.
// make_padded_words keeps a table's short words zero-padded per slot, for
// a compare in one fixed-size step. The readers take the table they search.
//
// State record: WordBuffer (the word last read; one per formatter state).
// Tables: c_keywords (and its padded words), c_directives, csharp_keywords (the C formatter's).
// Operations:
//   default_word_chars    identifier characters without a file type: letters, digits, underscore
//   read_word             an identifier (or @identifier) and its keyword class
//   read_directive_word   a directive name after "#" and its directive kind
//   lookup_word           the kind of a text in a table
//   word_equals           the word last read is a given text

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/reader.h"

namespace verno::engine {

// ---- Kinds ------------------------------------------------------------------------

// Statement keyword classes.
enum class KeywordClass : std::uint8_t {
    NONE,
    IF,
    ELSE,
    DO,
    FOR,
    WHILE,
    SWITCH,
    CASE,              // case and default
    GOTO,
    ASM,
    TYPE_DECLARATION,  // typedef, struct, union, enum
    CONDITION_BODY,    // C#: foreach, lock, using, fixed before "(": a condition and a body
};

// Directive kinds.
enum class DirectiveKind : std::uint8_t {
    NONE,
    IF,         // if, ifdef, ifndef
    ELSE,       // else, elif
    ENDIF,
    DEFINE,
    OTHER,      // the rest of the line is text
    REGION,
    ENDREGION,
};

// ---- Tables ---------------------------------------------------------------------

template <class Kind>
struct WordEntry {
    const char* text;   // the word, case-sensitive
    Kind kind;          // its kind, never NONE
};

inline constexpr std::size_t WORD_SLOTS = 64;  // a power of two

// The slot of a word of `length` (>= 1) bytes. The constants are chosen so
// that no two words of any table share a slot (make_word_table checks it).
constexpr std::size_t word_slot(const char* text, std::size_t length)
{
    return (length + static_cast<unsigned char>(text[0]) * 5u + static_cast<unsigned char>(text[length - 1]) * 11u) &
           (WORD_SLOTS - 1);
}

template <class Kind>
struct WordSlot {
    const char* text;      // the word; null for an empty slot
    std::uint8_t length;   // its length; 0 for an empty slot
    Kind kind;
};

template <class Kind>
struct WordTable {
    WordSlot<Kind> slots[WORD_SLOTS];
    // Per first byte, bit (length mod 32) for each word of the table that
    // begins with it: most words are rejected by this one bit, before any hash.
    std::uint32_t lengths_by_first[256];
};

// Whether a word of `length` (>= 1) bytes beginning with `first` may be in
// `table`; false means it is not.
template <class Kind>
inline bool may_be_in_table(const WordTable<Kind>& table, unsigned char first, std::size_t length)
{
    return ((table.lengths_by_first[first] >> (length & 31)) & 1u) != 0;
}

using KeywordTable = WordTable<KeywordClass>;
using DirectiveTable = WordTable<DirectiveKind>;

// The table of a list of words. Evaluated at compile time: a word that
// collides with another is an error there ("word_slot collision").
template <class Kind, std::size_t N>
constexpr WordTable<Kind> make_word_table(const WordEntry<Kind> (&entries)[N])
{
    WordTable<Kind> table{};
    for (const WordEntry<Kind>& e : entries) {
        std::size_t length = 0;
        while (e.text[length]) ++length;
        if (length == 0 || length > 255) throw "word_slot: word length out of range";
        WordSlot<Kind>& slot = table.slots[word_slot(e.text, length)];
        if (slot.text) throw "word_slot collision: choose other constants";
        slot = WordSlot<Kind>{e.text, static_cast<std::uint8_t>(length), e.kind};
        table.lengths_by_first[static_cast<unsigned char>(e.text[0])] |= 1u << (length & 31);
    }
    return table;
}

// Per slot of a table, its word of at most BYTES bytes zero-padded to that
// size (any other slot: zeros), so that a short word is compared with its
// slot's in one fixed-size step. Made at compile time from the table.
struct PaddedWords {
    static constexpr std::size_t BYTES = 16;
    char text[WORD_SLOTS][BYTES];
};

template <class Kind>
constexpr PaddedWords make_padded_words(const WordTable<Kind>& table)
{
    PaddedWords padded{};
    for (std::size_t slot = 0; slot < WORD_SLOTS; ++slot) {
        const WordSlot<Kind>& s = table.slots[slot];
        if (s.length > PaddedWords::BYTES) continue;
        for (std::size_t i = 0; i < s.length; ++i) padded.text[slot][i] = s.text[i];
    }
    return padded;
}

// The kind of the `length` bytes at `text` in `table`; NONE when absent.
template <class Kind>
inline Kind lookup_word(const WordTable<Kind>& table, const char* text, std::size_t length)
{
    if (length == 0 || !may_be_in_table(table, static_cast<unsigned char>(text[0]), length)) return Kind::NONE;
    const WordSlot<Kind>& slot = table.slots[word_slot(text, length)];
    return slot.length == length && std::memcmp(slot.text, text, length) == 0 ? slot.kind : Kind::NONE;
}

extern const KeywordTable c_keywords;      // 14 statement keywords
extern const DirectiveTable c_directives;  // the directive names of C, C++ and C#
extern const KeywordTable csharp_keywords;  // C# only: the words of CONDITION_BODY
extern const PaddedWords c_keywords_padded;  // c_keywords' words, padded

// ---- Word buffer ----------------------------------------------------------------

inline constexpr int WORD_MAX = 128;   // longer identifiers are read as several words

struct WordBuffer {
    char text[WORD_MAX + 1];   // the word last read, zero-terminated
    std::int32_t length;       // its length, 0..WORD_MAX
};

// The word is `text` (as std::strcmp would say): a shorter word is not; in
// any other the bytes up to and with text's terminator are the word's own
// (its terminator at the latest), compared as a fixed number, no call.
template <std::size_t N>
inline bool word_equals(const WordBuffer& word, const char (&text)[N])
{
    static_assert(N <= WORD_MAX + 1);
    return word.length >= static_cast<std::int32_t>(N - 1) && std::memcmp(word.text, text, N) == 0;
}

// Identifier characters: 1 for a word character of the file's type. The
// caller of a run fills them from its file types; an input of the run.
struct WordChars {
    unsigned char is_word[256];
};

// ASCII letters, digits and underscore: the words of a run with no file type.
WordChars default_word_chars();

// ---- Readers ----------------------------------------------------------------------

// Appends to `word` the identifier characters from the current one on, up
// to WORD_MAX, and leaves the reader on the first character after them.
// With `spans` (no line end and no tab is a word character), a run inside
// the current block is copied and passed in one step; the rest (a block
// boundary, the end of the input) one advance at a time.
template <bool spans, class IsWordChar>
inline void read_word_chars(ReaderState& r, WordBuffer& word, std::int32_t n, IsWordChar is_word_char)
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
        if (k < limit) {
            // Stopped inside the block: on the byte after the word, which is
            // no word character (nor is a line end it became).
            word.text[n] = 0;
            word.length = n;
            return;
        }
    }
    while (n < WORD_MAX && is_word_char(r.current) && !r.at_end) {
        word.text[n++] = static_cast<char>(r.current);
        advance(r);
    }
    word.text[n] = 0;
    word.length = n;
}

// With the reader on a word start: an at sign (64) is stored and skipped, then
// identifier characters up to WORD_MAX; the word is looked up in `table`.
// Result: its class, or NONE. (Inline: it runs on every word.)
inline KeywordClass read_word(ReaderState& r, WordBuffer& word, const WordChars& chars, const KeywordTable& table)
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

// With the reader just after "#" and its blanks: ASCII letters, digits and
// underscores up to WORD_MAX, looked up in `table`. An empty name gives NONE.
DirectiveKind read_directive_word(ReaderState& r, WordBuffer& word, const DirectiveTable& table);

}  // namespace verno::engine
