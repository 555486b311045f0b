#pragma once
// Console front end: the hidden batch of the start-up sequence without a
// window, on standard output, standard error and the terminal.
//
// Console-only options, taken before the common parser sees the rest:
//   -filter:NAME   standard input formatted as a file named NAME, to standard output
//   -check         format into memory, change nothing, list what would change
//   -help, -version
//
// Exit status: 0 every file done and no error line; 1 error lines, files not
// updated, none found, or (with -check) a file that would change; 2 invalid
// command line; 3 memory exhausted (memory_error).
//
// Platform pieces (console_posix.cpp, console_win.cpp):
//   set_binary_stdio    standard input and output pass bytes unchanged
//   native_argument     a file argument in the platform's separators
#include <string>

namespace verno::cli {

inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_NOT_DONE = 1;
inline constexpr int EXIT_INVALID = 2;

// Standard input and output in binary mode (the filter's bytes stay as they are).
void set_binary_stdio();

// What a file argument means on this platform: on Windows "/" inside a
// specification is a separator as "\" is; elsewhere unchanged.
std::string native_argument(const char* argument);

// The program's own path, for argument 0 (command files next to it).
std::string program_path(const char* argv0);

}  // namespace verno::cli
