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
// State record: SearchState (search_state.h, inside the batch state of batch_state.h).
// Operations:
//   next_file_spec   consume entries up to the next specification; prepare it
//   next_file        the next file of the current specification, or its end
//   long_path        a path with every existing component spelled as stored
//   reset_search     back to "no specification being searched"
#include "batch/search_state.h"

#include <cstddef>

namespace verno::batch {

struct BatchState;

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
