#pragma once
// Specification split and wildcard matching.
//
// split_spec divides a file specification into drive, directory and name and
// describes it by flags; wildcard_match compares a path or name with a pattern
// of "*" and "?" without regard to case, and tells which side ran out first,
// so that a directory path can be tested as a prefix of a longer pattern.
//
// The separator and the drive and network forms are the platform's
// (path_rules): on Windows "\", "X:" and "\\server\share"; elsewhere "/" and
// neither drives nor network paths.
//
// Operations:
//   split_spec       flags of a specification, and its three parts
//   wildcard_match   WILD_MATCH, WILD_TEXT_LONGER, WILD_TEXT_SHORTER, WILD_MISMATCH
#include "batch/path_limits.h"
#include <cstddef>

namespace verno::batch {

// ---- Platform path rules ---------------------------------------------------

struct PathRules {
    char separator;      // "\" on Windows, "/" elsewhere
    bool drives;         // "X:" drive prefixes exist
    bool network_paths;  // a leading doubled separator names a server and share
    bool exact_names;    // a name is stored as it is spelled: a path is its own long form
};

extern const PathRules path_rules;  // the build platform's rules

// ---- Split -----------------------------------------------------------------

// Split flags (bits; several are tested in combination).
inline constexpr int SPEC_DRIVE = 1;           // second character ":" after an ASCII letter
inline constexpr int SPEC_NETWORK = 2;         // begins with two separators (always with SPEC_ABSOLUTE)
inline constexpr int SPEC_DIRECTORY = 4;       // has a directory part
inline constexpr int SPEC_NAME = 8;            // has a name part
inline constexpr int SPEC_ABSOLUTE = 16;       // the directory begins with a separator
inline constexpr int SPEC_WILD_DIRECTORY = 32; // a directory component holds "*"
inline constexpr int SPEC_WILD_NAME = 64;      // the name holds "*"
inline constexpr int SPEC_TOO_LONG = 32768;    // a part exceeds SPEC_PART_MAX; parts unusable

inline constexpr std::size_t SPEC_PART_MAX = PATH_LIMIT - 5;  // longest directory or name (255 on Windows)
inline constexpr std::size_t SPEC_DRIVE_SIZE = 3;  // "C:" and its zero
inline constexpr std::size_t SPEC_PART_SIZE = SPEC_PART_MAX + 1;

// The three parts of a split, each zero-terminated; an absent part is empty.
struct SpecParts {
    char drive[SPEC_DRIVE_SIZE];      // "X:" with the letter in upper case, or empty
    char directory[SPEC_PART_SIZE];   // up to and including the last separator
    char name[SPEC_PART_SIZE];        // what follows the last separator
};

// Splits `text` into the buffers (SPEC_DRIVE_SIZE, SPEC_PART_SIZE,
// SPEC_PART_SIZE bytes; any may be null when not wanted) and returns the flags.
int split_spec(const char* text, char* drive, char* directory, char* name);
int split_spec(const char* text, SpecParts& parts);

// ---- Match -----------------------------------------------------------------

inline constexpr int WILD_MATCH = 0;          // the text matches the pattern
inline constexpr int WILD_TEXT_LONGER = 1;    // the pattern ended but the text did not
inline constexpr int WILD_TEXT_SHORTER = -1;  // the text ended but the pattern needs more
inline constexpr int WILD_MISMATCH = 2;       // mismatch

// Compares `text` with `pattern` ("*" any run, separators included; "?" any
// one character), case folded by fold_upper. A "*.*" also matches names
// without an extension; a pattern ending in "*." matches only such names.
// Callers test for WILD_MATCH, or for a result <= 0 when a directory path is
// tested as a possible prefix of a match.
int wildcard_match(const char* text, const char* pattern);

}  // namespace verno::batch
