#pragma once
// Install log and uninstall.
//
// Every registry key the context-menu registration creates is one line of the
// install log, "<log folder><base name>.log":
//     NewRegKey:HKEY_CURRENT_USER,Software\Classes\cppfile\shell\Beautify with VERNO\command
// The uninstall deletes the keys the log names, in its order, then the log.
// Keys that existed before were never logged and so are never deleted.
//
// No state record: the log is opened by each call that needs it.
// Operations:
//   install_log_path        the log's full path
//   open_install_log        open the log for appending
//   append_created_key      write one "NewRegKey:" line
//   run_uninstall           delete the logged keys and the log

#include <cstdio>
#include <string>

#include "support/registry.h"

namespace verno::shell {

// Tag of every line of the log.
inline constexpr const char* LOG_TAG = "NewRegKey:";
// Longest piece of a log line read at once; a longer line is read in pieces.
inline constexpr int LOG_LINE_MAX = 511;
// Longest root name kept; a longer one cannot name a root.
inline constexpr int LOG_ROOT_MAX = 79;

// The log folder followed by the base name and ".log".
std::string install_log_path();

// Opens the log for appending (text mode); null if it cannot be opened.
std::FILE* open_install_log();

// Writes "NewRegKey:<root name>,<key path>" and a line end.
void append_created_key(std::FILE* log, support::RegRoot root, const char* key_path);

// Call after find_settings_folders, which names the log folder.
// Deletes every key the log names (SHDeleteKeyA, then RegDeleteKeyA) and the
// log itself. Returns 0 if the log was found, -1 if not (nothing deleted).
int run_uninstall();

}  // namespace verno::shell
