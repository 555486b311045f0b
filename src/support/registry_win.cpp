// Registry and shell folder services on the real Win32 API.
#include "support/registry.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstring>

namespace verno::support {

namespace {

HKEY root_handle(RegRoot root)
{
    switch (root) {
    case RegRoot::classes_root: return HKEY_CLASSES_ROOT;
    case RegRoot::local_machine: return HKEY_LOCAL_MACHINE;
    case RegRoot::current_user: return HKEY_CURRENT_USER;
    }
    return HKEY_CURRENT_USER;
}

HKEY as_handle(RegKey key) { return reinterpret_cast<HKEY>(key); }

}  // namespace

int reg_open_key(RegRoot root, const char* path, RegAccess access, RegKey* key)
{
    HKEY opened = nullptr;
    const REGSAM sam = access == RegAccess::read ? KEY_READ : KEY_ALL_ACCESS;
    const LONG result = RegOpenKeyExA(root_handle(root), path, 0, sam, &opened);
    if (result != ERROR_SUCCESS) return 1;
    *key = reinterpret_cast<RegKey>(opened);
    return 0;
}

int reg_query_value(RegKey key, const char* name, char* buffer, int size)
{
    if (size <= 0) return 1;
    // One byte is kept back: a value stored without its terminator still
    // comes back as a zero-terminated text.
    DWORD bytes = static_cast<DWORD>(size - 1);
    const LONG result = RegQueryValueExA(as_handle(key), name, nullptr, nullptr,
                                         reinterpret_cast<BYTE*>(buffer), &bytes);
    if (result != ERROR_SUCCESS) {
        buffer[0] = 0;
        return 1;
    }
    buffer[bytes < static_cast<DWORD>(size) ? bytes : size - 1] = 0;
    return 0;
}

int reg_create_key(RegRoot root, const char* path, RegKey* key)
{
    HKEY created = nullptr;
    const LONG result = RegCreateKeyExA(root_handle(root), path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                        KEY_ALL_ACCESS, nullptr, &created, nullptr);
    if (result != ERROR_SUCCESS) return 1;
    *key = reinterpret_cast<RegKey>(created);
    return 0;
}

int reg_set_default(RegKey key, const char* text)
{
    const LONG result = RegSetValueExA(as_handle(key), nullptr, 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>(text),
                                       static_cast<DWORD>(std::strlen(text)));
    return result == ERROR_SUCCESS ? 0 : 1;
}

void reg_close_key(RegKey key)
{
    if (key != 0) RegCloseKey(as_handle(key));
}

int reg_delete_tree(RegRoot root, const char* path)
{
    return SHDeleteKeyA(root_handle(root), path) == ERROR_SUCCESS ? 0 : 1;
}

int reg_delete_key(RegRoot root, const char* path)
{
    return RegDeleteKeyA(root_handle(root), path) == ERROR_SUCCESS ? 0 : 1;
}

int shell_appdata_folder(char* buffer)
{
    buffer[0] = 0;
    const HRESULT result = SHGetFolderPathA(GetDesktopWindow(), CSIDL_APPDATA, nullptr,
                                            SHGFP_TYPE_DEFAULT, buffer);
    return result < 0 ? -1 : 0;
}

}  // namespace verno::support
