#pragma once
// File type table and character sets.
//
// The file type table decides from a file's path alone which kind of source
// it is (and so which formatter runs); each type carries its own character
// classes, which tell the formatters which characters make up words. The
// character set table lets command-line text be written in OEM (code page 850)
// or EBCDIC (code page 273) and converted to ANSI (Windows-1252).
//
// State record: FileTypeState (one process-wide instance, file_type_state).
// Operations:
//   build_type_tables          builds both tables once (built-in patterns)
//   set_type_patterns          replaces a type's patterns from a filter text
//   classify_file              type index and character set of a path
//   file_type_name             "C", "BASIC", "JAVA"
//   type_patterns              a type's current patterns, in order
//   select_file_type           makes a type current (out of range: 0)
//   select_charset             makes a character set current (out of range: 0)
//   find_charset               character set id by name, case-insensitive
//   char_class                 class word in the current type's table
//   to_ansi, to_ansi_char      conversion from the current character set
//   base_class, fold_upper, fold_lower   the Windows-1252 base tables
#include "support/charclass.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace verno::batch {

// Class word bits (the base table's; CC_WORD depends on the file type).
using support::CC_DIGIT;
using support::CC_LETTER;
using support::CC_LOWER;
using support::CC_SEVEN_BIT;
using support::CC_UPPER;
using support::CC_WORD;

// Character set ids, in table order.
inline constexpr int CHARSET_ANSI = 0;
inline constexpr int CHARSET_OEM = 1;     // code page 850
inline constexpr int CHARSET_EBCDIC = 2;  // code page 273
inline constexpr int CHARSET_COUNT = 3;
inline constexpr int CHARSET_NONE = 255;  // no set: behaves as ANSI; "not found"

// File type indexes, in table order.
inline constexpr int TYPE_C = 0;
inline constexpr int TYPE_BASIC = 1;
inline constexpr int TYPE_JAVA = 2;
inline constexpr int TYPE_COUNT = 3;
inline constexpr int TYPE_NONE = -1;

// One character set.
struct CharsetRecord {
    const char* name;             // "ANSI", "OEM", "EBCDIC"
    const unsigned char* to_ansi; // 256-entry conversion table; null for ANSI
};

// One file type.
struct FileTypeRecord {
    // The name list: [0] the type's name, [1] its character set's name, then the
    // patterns in order. Never holds an empty string (an empty part ends it).
    std::vector<std::string> names;
    int charset = CHARSET_ANSI;                  // character set id of the type's files
    std::uint16_t classes[256] = {};             // base table plus the type's word characters
};

struct FileTypeState {
    bool built = false;                          // build_type_tables ran
    FileTypeRecord types[TYPE_COUNT];            // C, BASIC, JAVA
    int current_type = TYPE_NONE;                // selected type; none: the base table
    int current_charset = CHARSET_NONE;          // selected set; none behaves as ANSI
};

extern FileTypeState file_type_state;
extern const CharsetRecord charsets[CHARSET_COUNT];

// Result of classify_file.
struct FileClass {
    int type;     // type index, or TYPE_NONE
    int charset;  // the type's character set id, or CHARSET_NONE
};

// Builds the base-derived class tables and the built-in patterns ("*.c",
// "*.cpp", "*.h"; "*.bas"; "*.java") once; a second call does nothing.
void build_type_tables();

// Replaces the patterns of `type` from a filter text "description(p;p;...)".
// Returns 1 if replaced, 0 when there is no "(" with a later ")" or the type
// is out of range (patterns unchanged). Blanks stay part of a pattern; an empty
// part ends the list.
int set_type_patterns(int type, const char* filter);

// Type of the file at `path` by the patterns of the types in table order; a
// pattern beginning with "!" excludes the files it matches from that type.
FileClass classify_file(const char* path);

// Name of a valid type; null for an index out of range.
const char* file_type_name(int type);

// The current patterns of a valid type (empty for an index out of range).
std::vector<std::string> type_patterns(int type);

// Make a type / character set current; return true when the argument was out
// of range and 0 was selected instead.
bool select_file_type(int type);
bool select_charset(int id);

// Id of the character set named `name` (any case); CHARSET_NONE if none.
int find_charset(const char* name);

// Class word of c in the current type's table, after converting c to ANSI
// from the current character set. The formatters read only CC_WORD.
std::uint16_t char_class(unsigned char c);

// Converts from the current character set to ANSI: one character, or a text
// in place (unchanged for ANSI and for no set).
unsigned char to_ansi_char(unsigned char c);
void to_ansi(char* text, std::size_t length);

// The Windows-1252 base tables, for file names and command-line words.
constexpr std::uint16_t base_class(unsigned char c) { return support::char_base_class(c); }
constexpr unsigned char fold_upper(unsigned char c) { return support::char_fold_upper(c); }
constexpr unsigned char fold_lower(unsigned char c) { return support::char_fold_lower(c); }

}  // namespace verno::batch
