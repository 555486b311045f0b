#pragma once
// Command line: one grammar for the program's command line and the text of the
// main window's file list.
//
// The text goes through three stages, each a function on the batch state:
// tokenize splits the command-line text into arguments, expand_command_files
// puts the tokens of "c:" command files in the place of their options, and
// parse_arguments turns the arguments into the entry list (consumed later by
// the file search) and changes the batch options of this run.
//
// State record: BatchState (batch_state.h).
// Operations:
//   tokenize_text                            the token rules on any text
//   tokenize                                 command-line text -> arguments
//   expand_command_files                     "c:" options -> their tokens
//   parse_arguments                          arguments -> entries, options
//   expand_environment                       "%NAME%" stretches in a text
//   add_levels_entry                         the main window's Levels entry
#include "batch/batch_state.h"
#include "support/memory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace verno::batch {

// ---- Stages -----------------------------------------------------------------------

// The token rules on `text` (length bytes; it need not be zero-terminated):
// bytes 0..32 separate; a double quote or a backquote opens a stretch closed by
// the same character, in which separators are ordinary and the quote doubled
// stands for itself. Each token is appended to `tokens`.
void tokenize_text(const char* text, std::size_t length, PoolVector<Text>& tokens);

// Splitting: appends the tokens of the command-line text to the arguments. 0.
int tokenize(BatchState& state);

// Command files: replaces every "c:" option by the tokens of its file. 0.
int expand_command_files(BatchState& state);

// The parse: arguments 1 on -> entries and batch options (batch_options of
// options.h). 1 if an error line was reported, else 0.
int parse_arguments(BatchState& state);

// ---- Helpers ------------------------------------------------------------------------

// Expands every "%NAME%" whose NAME is set in the environment into `out`
// (capacity bytes, ENV_TEXT_MAX + 1 is enough). Returns false, with `out`
// holding the text unexpanded, when the text or its expansion is longer than
// ENV_TEXT_MAX characters or does not fit.
bool expand_environment(const char* text, char* out, std::size_t capacity);

// Appends a subdirectory-levels entry (the main window's Levels box).
void add_levels_entry(BatchState& state, int levels);

}  // namespace verno::batch
