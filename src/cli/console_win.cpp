/*
 * Switches the standard streams to binary, turns slashes in file arguments into backslashes and
 * asks the system for the executable's path.
 */
#include "cli/console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace verno::cli {

void set_binary_stdio()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

std::string native_argument(const char* argument)
{
    std::string text = argument;
    for (char& c : text)
        if (c == '/') c = '\\';
    return text;
}

std::string program_path(const char* argv0)
{
    char buffer[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    // A result that fills the buffer means a truncated path.
    if (n == 0 || n >= sizeof buffer) return argv0;
    return std::string(buffer, n);
}

}  // namespace verno::cli
