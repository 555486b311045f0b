#pragma once
// Registry and shell folder services.
//
// The few registry and shell-folder calls that the settings location, the
// Explorer context menu and the uninstall rely on, behind one seam so that no
// caller includes a Windows header. On Windows they are the real ADVAPI32,
// SHLWAPI and SHFOLDER functions; elsewhere every registry lookup fails, and
// the application-data folder is the XDG configuration folder.
//
// Every failure is silent: callers test the result and fall back.
//
// No state record: a key is an opaque handle owned by whoever opened it.
// Operations:
//   reg_open_key        open an existing key (read access, or all access to write)
//   reg_query_value     read a value's text (the type is not looked at)
//   reg_create_key      create a key with its missing parents, all access
//   reg_set_default     set the default value as REG_SZ
//   reg_close_key       release an open key
//   reg_delete_tree     delete a key with all its subkeys (SHDeleteKeyA)
//   reg_delete_key      delete a key without subkeys (RegDeleteKeyA)
//   reg_root_name / reg_find_root   root names as the install log writes them
//   shell_appdata_folder the user's application-data folder

#include <cstdint>

namespace verno::support {

// The registry roots the system names.
enum class RegRoot : std::uint8_t { classes_root, local_machine, current_user };

// Access asked for when opening: lookups read only; write only where a key is
// written.
enum class RegAccess : std::uint8_t { read, all };

// An open key; 0 is no key.
using RegKey = std::uintptr_t;

// Size of the buffers that receive a value or a folder: 260 bytes.
inline constexpr int REG_VALUE_SIZE = 260;

// Opens `path` below `root`; 0 and *key set on success, else non-zero.
int reg_open_key(RegRoot root, const char* path, RegAccess access, RegKey* key);

// Reads the value `name` (null: the default value) into `buffer` of `size`
// bytes, always zero-terminated; 0 on success. The value type is not looked at.
int reg_query_value(RegKey key, const char* name, char* buffer, int size);

// Creates `path` below `root` (parents as needed) with all access, or opens it
// if it exists; 0 and *key set on success.
int reg_create_key(RegRoot root, const char* path, RegKey* key);

// Sets the default value of `key` to `text` as REG_SZ; 0 on success.
int reg_set_default(RegKey key, const char* text);

// Releases an open key; 0 is allowed.
void reg_close_key(RegKey key);

// Deletes `path` with all its subkeys; 0 when it was deleted.
int reg_delete_tree(RegRoot root, const char* path);

// Deletes `path` when it has no subkeys; 0 when it was deleted.
int reg_delete_key(RegRoot root, const char* path);

// "HKEY_CLASSES_ROOT", "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER".
const char* reg_root_name(RegRoot root);

// The root of that exact name; false for any other name.
bool reg_find_root(const char* name, RegRoot* root);

// The user's application-data folder without a trailing separator, into
// `buffer` of REG_VALUE_SIZE bytes; 0 or more on success, negative on failure.
// Windows: SHGetFolderPathA(CSIDL_APPDATA, SHGFP_TYPE_DEFAULT). Elsewhere:
// $XDG_CONFIG_HOME, else $HOME/.config (absolute paths only).
int shell_appdata_folder(char* buffer);

}  // namespace verno::support
