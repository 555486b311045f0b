#pragma once
// File specifications and directory search.
//
// Turns the entry list of the batch state into a stream of files: the
// specifications one after the other, each with the options that stand before
// it (starting directory, subdirectory levels, exclusions) and the attribute
// filter of the run. Each directory yields its own files first, in
// case-insensitive order, then its subdirectories, each completely, in the
// same order. Directory components with "*" are walked as "pattern" levels
// that must still match the specification's directory.
//
// Links: the search never descends into a directory link (so a loop or an
// alias cannot yield a file twice), and a file link that a wildcard or the
// subdirectory search found is yielded only when its target lies below the
// starting directory; a file named exactly is followed. Special files
// (FIFO, device, socket) are never yielded. Each skip is a log line.
//
// State record: SearchState (inside the batch state, cmdline.h).
// Operations:
//   next_file_spec   consume entries up to the next specification; prepare it
//   next_file        the next file of the current specification, or its end
//   long_path        a path with every existing component spelled as stored
//   reset_search     back to "no specification being searched"
#include "batch/wildcard.h"
#include "support/memory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace verno::batch {

struct BatchState;

using Text = support::MemRef<char>;
template <class T>
using PoolVector = std::vector<T, support::PoolAllocator<T>>;

inline constexpr std::size_t PATH_BUFFER_SIZE = PATH_LIMIT;  // at most PATH_LIMIT - 1 characters (259 on Windows)

// Depth of a level that still has to match wildcard directory components.
inline constexpr int DEPTH_PATTERN = -1;

inline constexpr std::size_t SEARCH_STACK_INITIAL = 5;  // room of a new stack
inline constexpr std::size_t SEARCH_STACK_GROWTH = 4;

enum class SearchPhase : std::uint8_t {
    fresh,       // not listed yet
    files,       // yielding the sorted file names
    list_dirs,   // about to list the subdirectories
    descend,     // walking the sorted subdirectory names
};

// One directory being walked.
struct SearchLevel {
    Text directory;               // path with trailing separator
    int depth = 0;                // 0 = the start directory, parent + 1 below, or DEPTH_PATTERN
    SearchPhase phase = SearchPhase::fresh;
    PoolVector<Text> names;       // sorted names of the current phase
    std::size_t next = 0;         // position in names
    bool long_reported = false;   // a path in this directory was too long and the directory named
};

// An exclusion in force for the current specification.
struct Exclusion {
    int flags = 0;                // split flags of the pattern
    char drive[SPEC_DRIVE_SIZE] = {};
    Text directory;               // empty text when none
    Text name;                    // empty text when none
};

struct SearchState {
    bool active = false;                  // a specification is being searched
    PoolVector<SearchLevel> stack;        // top = back()
    PoolVector<Exclusion> exclusions;     // collected for the current specification
    int spec_flags = 0;                   // split flags of the expanded specification
    char spec_drive[SPEC_DRIVE_SIZE] = {};
    Text spec_directory;                  // directory part (may hold wildcards)
    Text spec_name;                       // name pattern
    Text expanded;                        // drive + directory + name as searched
    Text root;                            // the starting directory, links resolved, with a separator
    bool name_wildcard = false;           // the specification's name holds a wildcard
    std::uint32_t skipped_long = 0;       // paths skipped for not fitting the path buffer
};

// Consumes the entry list up to and including the next file specification,
// applying the option entries on the way, and prepares its search. False when
// no specification is left (the entry list is then released).
bool next_file_spec(BatchState& state);

// The next file of the current specification: true with its path in
// state.path, or false at the end (stack and exclusions released).
bool next_file(BatchState& state);

// Writes `path` into `out` (capacity bytes) with every existing component
// spelled as the file system stores it. Returns false if it does not fit
// (out then holds the path unchanged, or is empty when even that does not fit).
bool long_path(const char* path, char* out, std::size_t capacity);

// Releases the search and any specification in progress.
void reset_search(BatchState& state);

}  // namespace verno::batch
