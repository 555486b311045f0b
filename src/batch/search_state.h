#pragma once
// The file search's state: the directories being walked and the
// specification being searched, kept inside the batch state between the
// files it yields.
//
// State record: SearchState (BatchState::search).
// Operations:
//   clear_search_state   no specification being searched, its memory released
#include "batch/wildcard.h"
#include "support/memory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace verno::batch {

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

// The identity the listing gave a file, where it gave one: the batch lets
// the file in by it without looking again.
struct ListedId {
    bool known = false;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};

// One directory being walked.
struct SearchLevel {
    Text directory;               // path with trailing separator
    int depth = 0;                // 0 = the start directory, parent + 1 below, or DEPTH_PATTERN
    SearchPhase phase = SearchPhase::fresh;
    PoolVector<Text> names;       // sorted names of the current phase
    PoolVector<ListedId> ids;     // the files phase: the identity of each name
    std::size_t next = 0;         // position in names
    PoolVector<Text> subdirs;     // the subdirectories the files' listing met, unsorted
    bool subdirs_listed = false;  // subdirs is the whole list: no second listing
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
    ListedId found;                       // of the file next_file yielded last
};

// Back to "no specification being searched": stack, exclusions and the
// specification's texts released.
void clear_search_state(SearchState& s);

}  // namespace verno::batch
