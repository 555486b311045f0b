#pragma once
// The registry keys of the Explorer command: their shape is written by the
// registration and checked by the uninstall, so it is kept here, below both.
//
// No state record. The command key of a class is
//     <CLASSES_PREFIX><class>\shell\<MENU_VERB>\command
// below HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER, and without the prefix below
// HKEY_CLASSES_ROOT.

namespace verno::shell {

// Name of the verb and of its key below the class's "shell" key.
inline constexpr const char* MENU_VERB = "Beautify with VERNO";
// Prefix of the extension and class keys below HKEY_LOCAL_MACHINE or
// HKEY_CURRENT_USER.
inline constexpr const char* CLASSES_PREFIX = "Software\\Classes\\";

}  // namespace verno::shell
