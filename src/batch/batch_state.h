#pragma once
// The batch state: what one batch run reads and changes, from the command
// line's arguments through the entries the parse makes to the file search
// that consumes them.
//
// State record: BatchState (one process-wide instance, batch_state, created at
// start-up with create_batch_state and kept for the whole process).
// Operations:
//   create_batch_state / free_batch_state    the record
//   clean_batch_state                        after a run: back to argument 0 alone
//   set_start_directory                      starting drive and directory from a path
#include "batch/search_state.h"
#include "support/memory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace verno::batch {

// ---- Entries ----------------------------------------------------------------

// Entry kinds, in the order of the command line; the file search applies them.
enum class EntryKind : std::uint8_t {
    file_spec = 1,     // text: the specification
    start_dir,         // text: the starting directory path
    no_start_dir,      // clears the starting directory
    levels,            // flags: the subdirectory levels 0..99
    exclusion,         // text: the pattern
    clear_exclusions,  // removes the exclusions before it
};

struct Entry {
    EntryKind kind = EntryKind::file_spec;
    std::uint8_t flags = 0;     // low 8 bits of the split flags; the levels of a levels entry
    bool consumed = false;      // applied by next_file_spec (exclusions stay unconsumed)
    Text text;                  // specification, pattern or path; null for the others
};

// ---- Limits -----------------------------------------------------------------

inline constexpr std::size_t START_DRIVE_SIZE = 3;        // "C:" and its zero
inline constexpr std::size_t START_DIRECTORY_SIZE = PATH_LIMIT - 4;  // at most 255 characters on Windows
inline constexpr std::size_t ENV_TEXT_MAX = 255;          // environment expansion, before and after
inline constexpr std::size_t COMMAND_FILE_MAX = 4000;     // longest command file in bytes
inline constexpr int COMMAND_FILE_DEPTH_MAX = 16;         // command files inside command files
inline constexpr int LEVELS_MAX = 99;
inline constexpr std::size_t ENTRY_GROWTH = 16;           // the entry list's first room; it doubles after

// Attribute bits of the attribute filter (file attributes; normal = none of
// read-only, hidden and system).
inline constexpr std::uint8_t ATTR_READ_ONLY = 1;
inline constexpr std::uint8_t ATTR_HIDDEN = 2;
inline constexpr std::uint8_t ATTR_SYSTEM = 4;
inline constexpr std::uint8_t ATTR_ARCHIVE = 32;
inline constexpr std::uint8_t ATTR_NORMAL = 128;
inline constexpr std::uint8_t ATTR_EXCLUDED_INITIAL = ATTR_HIDDEN | ATTR_SYSTEM;

// ---- The batch state ----------------------------------------------------------

struct BatchState {
    PoolVector<Text> arguments;              // [0] the program path, kept between runs
    Text command_text;                       // what the next tokenize splits; null = empty
    PoolVector<Entry> entries;               // made by the parse, consumed by the search
    std::uint16_t spec_count = 0;            // file specification entries of the last parse
    char start_drive[START_DRIVE_SIZE] = {};         // "C:" or empty
    char start_directory[START_DIRECTORY_SIZE] = {}; // ends with the separator, or empty
    std::int16_t levels = 0;                 // subdirectory levels 0..99 (0: own directory only)
    std::uint8_t attr_required = 0;          // a file must have every bit of this set
    std::uint8_t attr_excluded = ATTR_EXCLUDED_INITIAL;  // ... and none of this one
    std::uint8_t command_charset = 0;        // character-set id the arguments are read in
    bool handover_allowed = true;            // cleared by "mp": a second instance runs itself
    bool uninstall_seen = false;             // "uninst" was read (start-up acts on it)
    SearchState search;                      // the file search in progress
    char path[PATH_BUFFER_SIZE] = {};        // the current file's path when one is yielded
    bool stop = false;                       // no further file is to be yielded
    bool cancelled = false;                  // the user chose Cancel; no "no files found"
};

// The process-wide batch state; null until start-up creates it.
extern BatchState* batch_state;

// A new batch state with the initial values and an empty argument list.
BatchState* create_batch_state();
void free_batch_state(BatchState* state);

// ---- Starting directory and cleaning ---------------------------------------------

// Back to argument 0 alone, no command-line text, no entries, no starting
// directory, empty path buffer, specification count 0.
void clean_batch_state(BatchState& state);

// Starting drive and directory from a directory path (the current directory,
// a "dir:" path, a hand-over): drive "X:" upper-cased where drives exist; the
// directory is the rest with exactly one trailing separator. False (nothing
// changed) when it does not fit.
bool set_start_directory(BatchState& state, const char* path);

}  // namespace verno::batch
