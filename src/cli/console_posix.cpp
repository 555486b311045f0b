/*
 * Supplies the POSIX side of the console's platform pieces; the program path comes from
 * /proc/self/exe, else from argv0 resolved, else from argv0 unchanged.
 */
#include "cli/console.h"

#include <climits>
#include <cstdlib>

namespace verno::cli {

void set_binary_stdio() {}  // POSIX streams never translate

std::string native_argument(const char* argument) { return argument; }

std::string program_path(const char* argv0)
{
    char* real = realpath("/proc/self/exe", nullptr);
    if (!real) real = realpath(argv0, nullptr);
    if (!real) return argv0;
    std::string path = real;
    std::free(real);
    return path;
}

}  // namespace verno::cli
