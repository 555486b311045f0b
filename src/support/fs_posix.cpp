// File system operations on POSIX, with the results and error numbers of the
// Windows layer.
//
// Invariants:
//  1. A file whose write bit is clear for the user's class is read-only: it
//     is neither opened for writing, truncated, replaced nor deleted, even by
//     root, as a read-only file on Windows. (is_read_only)
//  2. Directories are not opened as files and not deleted as files (FS_EACCES).
//  3. fs_replace never leaves the target half-written: the new content
//     arrives by one rename onto the resolved target. (fs_replace)
//  4. Only regular files are opened, and the check never blocks: a FIFO is
//     opened without waiting for a writer and closed again. (fs_open)
//  5. A listing pattern's name part is matched without regard to case, as on
//     Windows; an exact name is looked up as it stands. (fs_find_first)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/charclass.h"
#include "support/fs.h"
#include "support/memory.h"

namespace verno::support {

namespace {

int last_error() { return -detail::fs_map_errno(errno); }

// Whether the write bit of the class the effective user falls in is clear.
// Root counts as the owner, so that read-only behaves as on Windows.
bool is_read_only(const struct stat& st) {
    static const uid_t user = geteuid();  // the process never changes its user
    if (user == 0 || user == st.st_uid) return !(st.st_mode & S_IWUSR);
    if (getegid() == st.st_gid) return !(st.st_mode & S_IWGRP);
    gid_t groups[64];
    int n = getgroups(64, groups);
    for (int i = 0; i < n; ++i) {
        if (groups[i] == st.st_gid) return !(st.st_mode & S_IWGRP);
    }
    return !(st.st_mode & S_IWOTH);
}

bool effective_root() {
    static const bool root = geteuid() == 0;
    return root;
}

// Seconds since 1970 -> 100-ns units since 1601.
std::uint64_t file_time(time_t t) {
    return (static_cast<std::uint64_t>(t) + 11644473600ull) * 10000000ull;
}

const char* last_component(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool is_dot_name(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Status of a path; a dangling symbolic link reports itself. `link` tells
// whether the path itself is a symbolic link.
bool status_of(const char* path, struct stat* st, bool* link = nullptr) {
    struct stat own;
    if (lstat(path, &own) != 0) return false;
    if (link) *link = S_ISLNK(own.st_mode);
    if (!S_ISLNK(own.st_mode) || stat(path, st) != 0) *st = own;
    return true;
}

// The same for an entry of an open directory, looked up by its name alone
// (one step of the path walk instead of the whole path).
bool status_at(int directory, const char* name, struct stat* st, bool* link) {
    struct stat own;
    if (fstatat(directory, name, &own, AT_SYMLINK_NOFOLLOW) != 0) return false;
    *link = S_ISLNK(own.st_mode);
    if (!S_ISLNK(own.st_mode) || fstatat(directory, name, st, 0) != 0) *st = own;
    return true;
}

void fill_entry(const struct stat& st, bool link, const char* name, FsFind* find) {
    FsFindEntry& e = find->entry;
    e = FsFindEntry{};
    e.link = link;
    e.special = !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode);
    bool directory = S_ISDIR(st.st_mode);
    if (directory) e.attributes |= FS_ATTR_DIRECTORY;
    if (is_read_only(st)) e.attributes |= FS_ATTR_READ_ONLY;
    if (name[0] == '.' && !is_dot_name(name)) e.attributes |= FS_ATTR_HIDDEN;
    e.creation_time = file_time(st.st_ctime);
    e.access_time = file_time(st.st_atime);
    e.write_time = file_time(st.st_mtime);
    e.size = directory ? 0 : static_cast<std::uint64_t>(st.st_size);
    // The status is the target's behind a link that leads somewhere: the
    // identity fs_file_id would give, which the listing has for free.
    e.has_id = S_ISREG(st.st_mode);
    e.volume = static_cast<std::uint64_t>(st.st_dev);
    e.index = static_cast<std::uint64_t>(st.st_ino);
    const std::size_t length = strnlen(name, sizeof e.name - 1);  // cut as the buffer cuts it
    std::memcpy(e.name, name, length);
    e.name[length] = 0;
    detail::fs_finish_entry(find);
}

// Windows-style wildcard match without regard to case: "*" any run, "?" one
// character; "*.*" matches every name. Iterative, backtracking to the last star.
bool name_matches(const char* name, const char* pattern) {
    if (std::strcmp(pattern, "*.*") == 0) return true;
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        auto n = static_cast<unsigned char>(*name);
        auto p = static_cast<unsigned char>(*pattern);
        if (p == '*') {
            star = ++pattern;
            resume = name;
        } else if (p == '?' || (p != 0 && char_fold_upper(p) == char_fold_upper(n))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == 0;
}

// An open listing: the directory stream and what its names are matched with.
struct Listing {
    DIR* dir;
    char* directory;   // owned text: the directory with a trailing "/"
    char* pattern;     // owned text: the name pattern
};

void close_listing(Listing* listing) {
    if (listing->dir) closedir(listing->dir);
    listing->directory = mem_release(listing->directory);
    listing->pattern = mem_release(listing->pattern);
    mem_release(listing);
}

// The next entry of the listing that matches; false at the end.
bool next_match(Listing* listing, FsFind* find) {
    while (dirent* d = readdir(listing->dir)) {
        if (!name_matches(d->d_name, listing->pattern)) continue;
        struct stat st;
        bool link = false;
        if (!status_at(dirfd(listing->dir), d->d_name, &st, &link)) continue;  // gone since it was listed
        fill_entry(st, link, d->d_name, find);
        return true;
    }
    return false;
}

// Copies `from` onto a fresh file beside `target` and renames it into place.
int replace_across(const char* from, const char* target, const struct stat* kept) {
    std::size_t dir_length = static_cast<std::size_t>(last_component(target) - target);
    char* temp = static_cast<char*>(mem_alloc(dir_length + 16));
    std::memcpy(temp, target, dir_length);
    std::memcpy(temp + dir_length, ".~vernoXXXXXX", 14);
    int result = 0;
    int in = open(from, O_RDONLY | O_CLOEXEC);
    int out = in < 0 ? -1 : mkstemp(temp);
    if (in < 0 || out < 0) {
        result = last_error();
    } else {
        char block[65536];
        for (;;) {
            ssize_t n = read(in, block, sizeof block);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n < 0) result = last_error();
                break;
            }
            for (ssize_t done = 0; done < n && result == 0;) {
                ssize_t w = write(out, block + done, static_cast<std::size_t>(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) result = last_error();
                else done += w;
            }
            if (result) break;
        }
        if (result == 0 && kept) {
            if (fchmod(out, kept->st_mode & 07777) != 0) result = last_error();
            if (result == 0 && effective_root() && fchown(out, kept->st_uid, kept->st_gid) != 0)
                result = last_error();
        }
        if (result == 0 && fsync(out) != 0) result = last_error();
    }
    if (in >= 0) close(in);
    if (out >= 0 && close(out) != 0 && result == 0) result = last_error();
    if (result == 0 && rename(temp, target) != 0) result = last_error();
    if (result != 0 && out >= 0) unlink(temp);
    if (result == 0) unlink(from);
    mem_release(temp);
    return result;
}

}  // namespace

namespace detail {

int fs_map_errno(int error) {
    switch (error) {
    case ENOENT: case ENOTDIR: case ENAMETOOLONG: case ELOOP: return FS_ENOENT;
    case E2BIG: return FS_E2BIG;
    case ENOEXEC: return FS_ENOEXEC;
    case EBADF: return FS_EBADF;
    case ECHILD: return FS_ECHILD;
    case EAGAIN: return FS_EAGAIN;
    case ENOMEM: return FS_ENOMEM;
    case EACCES: case EPERM: case EROFS: case EBUSY: case ETXTBSY: case EISDIR: case EIO:
        return FS_EACCES;
    case EEXIST: return FS_EEXIST;
    case EXDEV: return FS_EXDEV;
    case EMFILE: case ENFILE: return FS_EMFILE;
    case ENOSPC: case EDQUOT: case EFBIG: return FS_ENOSPC;
    case EPIPE: return FS_EPIPE;
    case ENOTEMPTY: return FS_ENOTEMPTY;
    default: return FS_EINVAL;
    }
}

}  // namespace detail

namespace {

int id_of(const struct stat& st, FsFileId* id);

// Opens without waiting (a FIFO never blocks the open) and keeps the handle
// only for a regular file; O_NONBLOCK means nothing for those, so it stays.
FsHandle open_for_reading(const char* path, FsFileId* id) {
    int fd;
    do {
        fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return last_error();
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -FS_EACCES;
    }
    if (id) id_of(st, id);
    return fd;
}

}  // namespace

FsHandle fs_open_read(const char* path, unsigned mode, FsFileId* id) {
    if ((mode & FS_ACCESS_MASK) != FS_READ || (mode & FS_CREATE)) return -FS_EINVAL;
    if (int fault = detail::fs_fault(FS_OP_OPEN, path)) return fault;
    return open_for_reading(path, id);
}

FsHandle fs_open(const char* path, unsigned mode) {
    static constexpr int access_of[] = {O_RDONLY, O_WRONLY, O_RDWR};
    unsigned access = mode & FS_ACCESS_MASK;
    if (access == 3) return -1;
    if (int fault = detail::fs_fault(FS_OP_OPEN, path)) return fault;
    bool writes = (mode & FS_CREATE) || access != FS_READ;
    if (!writes) return open_for_reading(path, nullptr);
    // Sharing modes have no mandatory form here; every opener may read and write.
    // A writer looks first: a read-only file is never truncated, even by root.
    struct stat st;
    bool exists = stat(path, &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return -FS_EACCES;
    if (exists && is_read_only(st)) return -FS_EACCES;
    int flags = O_CLOEXEC;
    mode_t permission = 0666;
    if (mode & FS_CREATE) {
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        if (mode & FS_CREATE_READ_ONLY) permission = 0444;
    } else {
        flags |= access_of[access];
    }
    if (exists && !S_ISREG(st.st_mode)) return -FS_EACCES;
    int fd;
    // Without waiting: a FIFO that took the name since the status is refused below.
    do {
        fd = open(path, flags | O_NONBLOCK, permission);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return last_error();
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -FS_EACCES;
    }
    return fd;  // O_NONBLOCK has no effect on a regular file
}

int fs_close(FsHandle handle) {
    int fault = detail::fs_fault(FS_OP_CLOSE, nullptr);
    if (close(static_cast<int>(handle)) != 0 && errno != EINTR) return last_error();
    return fault;
}

std::int64_t fs_seek(FsHandle handle, std::int64_t offset, int origin) {
    if (int fault = detail::fs_fault(FS_OP_SEEK, nullptr)) return fault;
    static constexpr int whence_of[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) return -FS_EINVAL;
    off_t position = lseek(static_cast<int>(handle), static_cast<off_t>(offset), whence_of[origin]);
    if (position < 0) return last_error();
    return position;
}

int fs_read(FsHandle handle, void* buffer, std::uint32_t count) {
    if (int fault = detail::fs_fault(FS_OP_READ, nullptr)) return fault;
    if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
    ssize_t n;
    do {
        n = read(static_cast<int>(handle), buffer, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return last_error();
    return static_cast<int>(n);
}

int fs_write(FsHandle handle, const void* buffer, std::uint32_t count) {
    if (int fault = detail::fs_fault(FS_OP_WRITE, nullptr)) return fault;
    if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::uint32_t done = 0;
    // All of it, as WriteFile does; a failure after some bytes reports those.
    while (done < count) {
        ssize_t n = write(static_cast<int>(handle), bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (done > 0) break;
            return n < 0 ? last_error() : -FS_ENOSPC;
        }
        done += static_cast<std::uint32_t>(n);
    }
    return static_cast<int>(done);
}

int fs_delete(const char* path) {
    int result = detail::fs_fault(FS_OP_DELETE, path);
    if (result == 0) {
        struct stat st;
        if (lstat(path, &st) != 0) {
            result = last_error();
        } else if (S_ISDIR(st.st_mode)) {
            result = -FS_EACCES;
        } else if (!S_ISLNK(st.st_mode) && is_read_only(st)) {
            result = -FS_EACCES;
        } else if (unlink(path) != 0) {
            result = last_error();
        }
    }
    return result == -FS_ENOENT ? 0 : result;
}

int fs_make_directory(const char* path) {
    if (int fault = detail::fs_fault(FS_OP_MAKE_DIRECTORY, path)) return fault;
    return mkdir(path, 0777) == 0 ? 0 : last_error();
}

int fs_remove_directory(const char* path) {
    if (int fault = detail::fs_fault(FS_OP_REMOVE_DIRECTORY, path)) return fault;
    if (rmdir(path) == 0) return 0;
    return errno == EEXIST ? -FS_ENOTEMPTY : last_error();
}

int fs_rename(const char* from, const char* to) {
    if (int fault = detail::fs_fault(FS_OP_RENAME, from)) return fault;
    struct stat st;
    if (lstat(from, &st) != 0) return last_error();
    if (lstat(to, &st) == 0) return -FS_EEXIST;
    return rename(from, to) == 0 ? 0 : last_error();
}

int fs_replace(const char* replacement, const char* target) {
    if (int fault = detail::fs_fault(FS_OP_REPLACE, target)) return fault;
    struct stat st;
    if (lstat(replacement, &st) != 0) return last_error();

    // A symbolic link stays; its final target gets the new content.
    char* resolved = nullptr;
    if (lstat(target, &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = realpath(target, nullptr);
        if (!real) return last_error();  // a dangling link is not replaced
        resolved = mem_dup_string(real);
        std::free(real);
    } else {
        resolved = mem_dup_string(target);
    }

    int result = 0;
    bool exists = stat(resolved, &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        result = -FS_EACCES;
    } else if (exists && is_read_only(st)) {
        result = -FS_EACCES;
    } else if (exists && chmod(replacement, st.st_mode & 07777) != 0) {
        result = last_error();
    } else if (exists && effective_root() && chown(replacement, st.st_uid, st.st_gid) != 0) {
        result = last_error();
    } else if (rename(replacement, resolved) != 0) {
        result = errno == EXDEV ? replace_across(replacement, resolved, exists ? &st : nullptr)
                                : last_error();
    }
    mem_release(resolved);
    return result;
}

int fs_find_first(const char* pattern, FsFind* find) {
    find->search = nullptr;
    if (detail::fs_fault(FS_OP_FIND, pattern)) return -1;
    const char* name = last_component(pattern);
    if (*name == 0) return -1;  // a trailing separator names no entry
    if (!std::strpbrk(name, "*?")) {
        struct stat st;
        bool link = false;
        if (!status_of(pattern, &st, &link)) return -1;
        fill_entry(st, link, name, find);
        return 0;
    }
    std::size_t dir_length = static_cast<std::size_t>(name - pattern);
    char* directory = dir_length ? mem_dup(pattern, dir_length) : mem_dup_string("./");
    DIR* dir = opendir(directory);
    if (!dir) {
        mem_release(directory);
        return -1;
    }
    auto* listing = static_cast<Listing*>(mem_alloc(sizeof(Listing)));
    *listing = Listing{dir, directory, mem_dup_string(name)};
    if (!next_match(listing, find)) {
        close_listing(listing);
        return -1;
    }
    find->search = listing;
    return 0;
}

int fs_find_next(FsFind* find) {
    if (!find->search) return -1;
    if (detail::fs_fault(FS_OP_FIND, nullptr)) return -1;
    return next_match(static_cast<Listing*>(find->search), find) ? 0 : -1;
}

int fs_find_close(FsFind* find) {
    if (find->search) close_listing(static_cast<Listing*>(find->search));
    find->search = nullptr;
    return 0;
}

int fs_name_limits(const char* path, int* name_limit, int* path_limit) {
    int names = 256, paths = 260, result = 0;
    if (fs_long_names()) {
        // Ask the nearest existing directory on the path.
        std::size_t length = std::strlen(path);
        char* probe = static_cast<char*>(mem_alloc(length + 2));
        std::memcpy(probe, path, length);
        struct stat st;
        while (length > 0 && stat(probe, &st) != 0) {
            while (length > 0 && probe[length - 1] != '/') --length;  // drop the last component
            while (length > 1 && probe[length - 1] == '/') --length;
            probe[length] = 0;
        }
        if (length == 0) std::memcpy(probe, path[0] == '/' ? "/" : ".", 2);
        errno = 0;
        long longest = pathconf(probe, _PC_NAME_MAX);
        if (longest < 0 && errno == 0) longest = 255;  // no limit of its own
        mem_release(probe);
        if (longest > 200) {
            result = FS_LONG_NAMES;
            names = static_cast<int>(longest);
            paths = static_cast<int>(longest) + 4;
        } else if (longest >= 0) {
            names = 8;
            paths = 64;
        }
    }
    if (name_limit) *name_limit = names;
    if (path_limit) *path_limit = paths;
    return result;
}

int fs_current_drive() { return 0; }

int fs_current_directory(char* buffer, std::size_t capacity) {
    if (capacity == 0) return -FS_EINVAL;
    if (!getcwd(buffer, capacity)) return errno == ERANGE ? -FS_EINVAL : last_error();
    return static_cast<int>(std::strlen(buffer));
}

int fs_real_path(const char* path, char* buffer, std::size_t capacity) {
    char* real = realpath(path, nullptr);
    if (!real) return last_error();
    std::size_t length = std::strlen(real);
    int result = static_cast<int>(length);
    if (length >= capacity) result = -FS_EINVAL;
    else std::memcpy(buffer, real, length + 1);
    std::free(real);
    return result;
}

namespace {

int id_of(const struct stat& st, FsFileId* id) {
    if (!S_ISREG(st.st_mode)) return -FS_EACCES;
    id->volume = static_cast<std::uint64_t>(st.st_dev);
    id->index = static_cast<std::uint64_t>(st.st_ino);
    id->size = static_cast<std::uint64_t>(st.st_size);
    id->write_time = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000ull +
                     static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
    id->permissions = static_cast<std::uint32_t>(st.st_mode & 07777);
    id->owner = static_cast<std::uint32_t>(st.st_uid);
    id->group = static_cast<std::uint32_t>(st.st_gid);
    return 0;
}

}  // namespace

int fs_file_id(const char* path, FsFileId* id) {
    struct stat st;
    if (stat(path, &st) != 0) return last_error();
    return id_of(st, id);
}

int fs_handle_id(FsHandle handle, FsFileId* id) {
    struct stat st;
    if (fstat(static_cast<int>(handle), &st) != 0) return last_error();
    return id_of(st, id);
}

namespace {

// An absolute path that is its own full form: no empty, "." or ".." name.
bool is_plain_absolute(const char* path, std::size_t length) {
    if (path[0] != '/') return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (path[i] != '/') continue;
        const char* n = path + i + 1;
        if (*n == '/') return false;
        if (n[0] == '.' && (n[1] == '/' || n[1] == 0)) return false;
        if (n[0] == '.' && n[1] == '.' && (n[2] == '/' || n[2] == 0)) return false;
    }
    return true;
}

}  // namespace

int fs_full_path(const char* path, char* buffer, std::size_t capacity) {
    if (capacity == 0 || path[0] == 0) return -FS_EINVAL;
    // Every file the batch handles is named so already: copied as it stands.
    const std::size_t length = std::strlen(path);
    if (length + 1 < capacity && is_plain_absolute(path, length)) {
        if (buffer != path) std::memmove(buffer, path, length + 1);
        return static_cast<int>(length);
    }
    // Start from the current directory for a relative path, then resolve "."
    // and ".." by the names alone, as the Windows call does.
    char* work;
    if (path[0] == '/') {
        work = mem_dup_string(path);
    } else {
        char current[PATH_MAX];
        if (!getcwd(current, sizeof current)) return last_error();
        std::size_t a = std::strlen(current), b = std::strlen(path);
        work = static_cast<char*>(mem_alloc(a + b + 1));
        std::memcpy(work, current, a);
        work[a] = '/';
        std::memcpy(work + a + 1, path, b);
    }
    bool trailing = work[std::strlen(work) - 1] == '/';
    std::size_t out = 0;   // bytes of the result so far (starts with "/")
    auto fits = [&](std::size_t extra) { return out + extra < capacity; };
    int result = 0;
    if (!fits(1)) result = -FS_EINVAL;
    else buffer[out++] = '/';
    const char* p = work;
    while (result == 0 && *p) {
        while (*p == '/') ++p;
        const char* end = p;
        while (*end && *end != '/') ++end;
        std::size_t n = static_cast<std::size_t>(end - p);
        if (n == 0 || (n == 1 && p[0] == '.')) {
            // nothing
        } else if (n == 2 && p[0] == '.' && p[1] == '.') {
            if (out > 1) {
                --out;                                   // the separator after the last name
                while (out > 1 && buffer[out - 1] != '/') --out;
            }
        } else if (!fits(n + 1)) {
            result = -FS_EINVAL;
        } else {
            std::memcpy(buffer + out, p, n);
            out += n;
            buffer[out++] = '/';
        }
        p = end;
    }
    mem_release(work);
    if (result != 0) return result;
    if (out > 1 && !trailing) --out;  // no separator after the last name
    buffer[out] = 0;
    return static_cast<int>(out);
}

}  // namespace verno::support
