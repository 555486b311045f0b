// The filter's streams and temporary files on Windows: an open file keeps
// its name, so the filter deletes its temporary files when it closes them.
#include "cli/filter.h"

#include <windows.h>

namespace verno::cli {

namespace {

support::FsHandle handle_of(DWORD which)
{
    HANDLE h = GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return -1;
    return reinterpret_cast<support::FsHandle>(h);
}

}  // namespace

support::FsHandle standard_input_handle() { return handle_of(STD_INPUT_HANDLE); }
support::FsHandle standard_output_handle() { return handle_of(STD_OUTPUT_HANDLE); }

std::string temp_directory()
{
    char path[MAX_PATH + 1];
    const DWORD n = GetTempPathA(sizeof path, path);
    if (n == 0 || n >= sizeof path) return ".\\";
    std::string text(path, n);
    if (text.back() != '\\') text.push_back('\\');
    return text;
}

bool drop_temp_name(const char*) { return false; }

bool send_rest(support::FsHandle, support::FsHandle, std::uint64_t&) { return false; }

}  // namespace verno::cli
