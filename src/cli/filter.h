#pragma once
// The console filter: standard input formatted as a file of a given name to
// standard output, in blocks, as the batch formats a file.
//
// The output is written only once the whole text is formatted and proven:
// the formatted text goes to a temporary file first, and the input is kept
// (standard input itself when it is a regular file, else a temporary copy)
// so that whatever cannot be formatted comes back unchanged. Every failed
// read or write is an error line on standard error and exit status 1; memory
// exhaustion gives the input back before the process ends with status 3.
//
// State record: FilterState (one per run, filter.cpp).
// Operations:
//   run_filter          the whole filter; the exit status
//   Platform pieces (filter_posix.cpp, filter_win.cpp):
//   standard_input_handle, standard_output_handle   the two streams as file handles
//   temp_directory      where the filter's temporary files go, with a separator
//   drop_temp_name      a temporary file's name removed while it is open, where the system allows it
//   send_rest           a file's bytes to standard output inside the system, where it can
#include "support/fs.h"

#include <cstdint>
#include <string>

namespace verno::cli {

// `diag_gcc`: the reports as compiler lines, alone on standard error.
int run_filter(const std::string& name, bool diag_gcc);

support::FsHandle standard_input_handle();
support::FsHandle standard_output_handle();
std::string temp_directory();
// True when the name is gone now (POSIX); false where an open file keeps it (Windows).
bool drop_temp_name(const char* path);
// Copies `from`, from its current position, to `to` without passing the
// bytes through the process: true when it reached the end of `from`. False
// when the system cannot or a transfer failed; `from`'s position is then
// past the `sent` bytes, and a copy through memory goes on from there (and
// meets the failure itself, to report it).
bool send_rest(support::FsHandle from, support::FsHandle to, std::uint64_t& sent);

}  // namespace verno::cli
