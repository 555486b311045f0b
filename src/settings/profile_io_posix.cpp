// Profile functions over our own INI reader and writer.
//
// Invariants of a write:
//   1. At every instant the settings file on disk is complete: the new text
//      goes to a temporary file beside it, which then replaces it by rename.
//   2. A symbolic link is resolved: its target is replaced and the link stays.
//   3. The replaced file keeps its permission bits (and owner when root).
//   4. Removing a key of a missing file creates nothing.
#include "settings/profile_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "settings/ini.h"
#include "support/fs.h"

namespace verno::settings {

namespace {

// The whole file, or nothing when it cannot be opened. Only a regular file
// is read: a FIFO would block the start, a device never end.
bool read_whole(const char* path, std::string* text)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        text->append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

bool write_all(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes `text` to a temporary file beside `path`, which then takes the
// file's place with fs_replace (invariants 1 to 3).
bool replace_file(const char* path, const std::string& text)
{
    std::string temp = std::string(path) + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    // A new settings file gets the usual mode; fs_replace gives a replaced
    // file's mode back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    bool ok = write_all(fd, text) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = support::fs_replace(temp.c_str(), path) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace

int read_profile_string(const char* section, const char* key, char* buffer, int size,
                        const char* file)
{
    if (size <= 0) return 0;
    buffer[0] = 0;
    std::string text;
    if (!read_whole(file, &text)) return 0;
    const auto value = ini_read(text, section, key);
    if (!value) return 0;
    const std::size_t n = value->size() < static_cast<std::size_t>(size - 1)
                              ? value->size()
                              : static_cast<std::size_t>(size - 1);
    std::memcpy(buffer, value->data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

int write_profile_string(const char* section, const char* key, const char* text,
                         const char* file)
{
    std::string content;
    const bool existed = read_whole(file, &content);
    if (!existed && text == nullptr) return 0;  // invariant 4
    if (!existed && errno != ENOENT) return 1;  // never replace a file we could not read
    if (!ini_write(content, section, key, text) && existed) return 0;
    return replace_file(file, content) ? 0 : 1;
}

}  // namespace verno::settings
