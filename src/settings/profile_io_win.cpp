// Profile functions on the real Win32 API.
#include "settings/profile_io.h"

#include <windows.h>

namespace verno::settings {

// Hands profile reads and writes straight to Win32: a read returns the characters copied without
// the terminator, and a missing key gives an empty text and 0.
int read_profile_string(const char* section, const char* key, char* buffer, int size,
                        const char* file)
{
    if (size <= 0) return 0;
    return static_cast<int>(GetPrivateProfileStringA(section, key, "", buffer,
                                                     static_cast<DWORD>(size), file));
}

// Turns Win32's nonzero success into 0 and failure into 1; a null text removes the key.
int write_profile_string(const char* section, const char* key, const char* text,
                         const char* file)
{
    return WritePrivateProfileStringA(section, key, text, file) ? 0 : 1;
}

}  // namespace verno::settings
