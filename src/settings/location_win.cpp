// Program path and rich-edit library on Win32.
#include <windows.h>

#include "settings/location_platform.h"
#include "support/memory.h"

namespace verno::settings {

namespace {

constexpr DWORD FIRST_PATH_BUFFER_SIZE = 256;  // doubled until the path fits

}  // namespace

char* program_file_path()
{
    // The buffer grows until the whole path fits: a cut path would name a
    // wrong folder.
    DWORD size = FIRST_PATH_BUFFER_SIZE;
    for (;;) {
        char* buffer = static_cast<char*>(support::mem_alloc(size));
        const DWORD n = GetModuleFileNameA(nullptr, buffer, size);
        if (n == 0) {
            buffer = support::mem_release(buffer);
            return support::mem_dup_string("");
        }
        if (n < size) {  // n == size: cut
            char* path = support::mem_dup(buffer, n);
            buffer = support::mem_release(buffer);
            return path;
        }
        buffer = support::mem_release(buffer);
        if (size >= 32768) return support::mem_dup_string("");
        size *= 2;
    }
}

std::uintptr_t load_rich_edit_library()
{
    HMODULE library = LoadLibraryA("riched20.dll");
    if (library == nullptr) library = LoadLibraryA("riched32.dll");
    return reinterpret_cast<std::uintptr_t>(library);
}

void unload_rich_edit_library(std::uintptr_t library)
{
    FreeLibrary(reinterpret_cast<HMODULE>(library));
}

}  // namespace verno::settings
