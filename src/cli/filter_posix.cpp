// The filter's streams and temporary files on POSIX: an open file outlives
// its name, so a temporary file is unnamed at once and nothing is left behind
// by any end of the process.
#include "cli/filter.h"

#include <fcntl.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/sendfile.h>
#endif

#include <cerrno>
#include <cstdlib>

namespace verno::cli {

namespace {

// A closed standard stream is no stream: -1, and its number is taken by
// /dev/null so that no file opened later (a temporary file) takes its place.
support::FsHandle stream_or_none(int fd, int access)
{
    if (fcntl(fd, F_GETFD) != -1) return fd;
    const int null = open("/dev/null", access | O_CLOEXEC);
    if (null >= 0 && null != fd) close(null);
    return -1;
}

}  // namespace

support::FsHandle standard_input_handle() { return stream_or_none(STDIN_FILENO, O_RDONLY); }
support::FsHandle standard_output_handle() { return stream_or_none(STDOUT_FILENO, O_WRONLY); }

std::string temp_directory()
{
    const char* dir = std::getenv("TMPDIR");
    std::string path = dir && *dir ? dir : "/tmp";
    if (path.back() != '/') path.push_back('/');
    return path;
}

bool drop_temp_name(const char* path) { return unlink(path) == 0; }

#if defined(__linux__)
bool send_rest(support::FsHandle from, support::FsHandle to, std::uint64_t& sent)
{
    constexpr std::size_t MOST = std::size_t{1} << 30;  // below the system's limit for one call
    for (;;) {
        const ssize_t n = sendfile(static_cast<int>(to), static_cast<int>(from), nullptr, MOST);
        if (n > 0) {
            sent += static_cast<std::uint64_t>(n);
            continue;
        }
        if (n == 0) return true;
        if (errno != EINTR) return false;
    }
}
#else
bool send_rest(support::FsHandle, support::FsHandle, std::uint64_t&) { return false; }
#endif

}  // namespace verno::cli
