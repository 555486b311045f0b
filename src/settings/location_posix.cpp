// Program path where there is no module API; no rich-edit library.
#include <unistd.h>

#include <climits>

#include "settings/location_platform.h"
#include "support/memory.h"

#ifdef __APPLE__
#include <mach-o/dyld.h>
#include <cstdlib>
#endif

namespace verno::settings {

namespace {

#ifdef __APPLE__
// Finds the path of the running program file, by one of two routes picked at compile time, as
// owned text that the caller releases; failure gives an owned "" and never null.
char* executable_path()
{
    char raw[PATH_MAX];
    std::uint32_t size = sizeof raw;
    char resolved[PATH_MAX];
    // A path too long for the buffer also ends as ""; realpath resolves symbolic links and
    // relative parts.
    if (_NSGetExecutablePath(raw, &size) != 0 || ::realpath(raw, resolved) == nullptr)
        return support::mem_dup_string("");
    return support::mem_dup_string(resolved);
}
#else
char* executable_path()
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink cuts without an error, so a completely filled buffer counts as failure.
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buffer)) return support::mem_dup_string("");
    return support::mem_dup(buffer, static_cast<std::size_t>(n));
}
#endif

}  // namespace

char* program_file_path() { return executable_path(); }

std::uintptr_t load_rich_edit_library() { return 0; }

void unload_rich_edit_library(std::uintptr_t) {}

}  // namespace verno::settings
