#pragma once
// File system operations with one result convention.
//
// A result of 0 or more is success (a count, a position or a handle); a
// negative result is the negated error number of the small table below, the
// same numbers on every platform (Windows error codes through fs_map_error,
// POSIX errno mapped onto the same numbers). Callers test the sign and, in a
// few places, compare with FS_ENOENT or FS_EACCES. Nothing here reports to the
// user and nothing retries.
//
// State record: FsState (fs.cpp): the long-file-names switch and the fault
// seam. Handles and searches belong to their callers.
// Operations:
//   fs_map_error                                        error numbers
//   fs_open, fs_create, fs_close, fs_seek, fs_read, fs_write     files
//   fs_delete, fs_make_directory, fs_remove_directory,
//   fs_rename, fs_replace                               names
//   fs_status, fs_find_first, fs_find_next, fs_find_close        listings
//   fs_name_limits, fs_set_long_names, fs_long_names, fs_current_drive
//   fs_full_path, fs_current_directory, fs_real_path    paths
//   fs_file_id, fs_handle_id, fs_open_read, fs_same_file identity
//   fs_set_fault_hook, fs_fail_nth, fs_clear_faults     the test seam
//
// Not on Windows: no drives, "/" separates; read-only means not writable by
// the user (a read-only file is neither opened for writing nor deleted, as on
// Windows); hidden means the name begins with "."; no system or archive bits.

#include <cstddef>
#include <cstdint>

namespace verno::support {

// ---- Error numbers (returned negated) --------------------------------------

inline constexpr int FS_ENOENT = 2;      // no such file or directory
inline constexpr int FS_E2BIG = 7;       // argument list too long
inline constexpr int FS_ENOEXEC = 8;     // bad executable format
inline constexpr int FS_EBADF = 9;       // bad handle
inline constexpr int FS_ECHILD = 10;     // no child process
inline constexpr int FS_EAGAIN = 11;     // try again
inline constexpr int FS_ENOMEM = 12;     // not enough memory
inline constexpr int FS_EACCES = 13;     // access denied
inline constexpr int FS_EEXIST = 17;     // file exists
inline constexpr int FS_EXDEV = 18;      // cross-device link
inline constexpr int FS_EINVAL = 22;     // invalid argument
inline constexpr int FS_EMFILE = 24;     // too many open files
inline constexpr int FS_ENOSPC = 28;     // no space left on device
inline constexpr int FS_EPIPE = 32;      // broken pipe
inline constexpr int FS_ENOTEMPTY = 41;  // directory not empty

// Windows error code -> error number (positive), by the fixed table.
int fs_map_error(unsigned long platform_code);

// ---- Files ---------------------------------------------------------------------

// A platform file handle: never negative; negative values are errors.
using FsHandle = std::intptr_t;

// fs_open mode bits.
inline constexpr unsigned FS_READ = 0;           // two lowest bits: access
inline constexpr unsigned FS_WRITE = 1;
inline constexpr unsigned FS_READ_WRITE = 2;
inline constexpr unsigned FS_ACCESS_MASK = 3;    // 3 is invalid: result -1
inline constexpr unsigned FS_CREATE = 4;         // created anew, read and write
inline constexpr unsigned FS_CREATE_READ_ONLY = 0x100;  // with FS_CREATE
inline constexpr unsigned FS_SHARE_MASK = 0x70;  // one value:
inline constexpr unsigned FS_SHARE_NONE = 0x10;
inline constexpr unsigned FS_SHARE_READ = 0x20;  // others may read
inline constexpr unsigned FS_SHARE_WRITE = 0x30; // others may write
inline constexpr unsigned FS_SHARE_ALL = 0x40;   // (any other value, 0 included)

inline constexpr unsigned FS_PERM_WRITE = 0x80;  // fs_create permission bit: writable

// Only a regular file is opened; a FIFO, device or socket gives -FS_EACCES
// without blocking.
FsHandle fs_open(const char* path, unsigned mode);
FsHandle fs_create(const char* path, unsigned permission);  // deletes first; 0x80 absent: read-only
int fs_close(FsHandle handle);
std::int64_t fs_seek(FsHandle handle, std::int64_t offset, int origin);  // 0 start, 1 current, 2 end
int fs_read(FsHandle handle, void* buffer, std::uint32_t count);   // bytes; 0 at the end
int fs_write(FsHandle handle, const void* buffer, std::uint32_t count);

// ---- Names -------------------------------------------------------------------

int fs_delete(const char* path);           // 0 also when the file does not exist
int fs_make_directory(const char* path);
int fs_remove_directory(const char* path); // an empty directory; FS_ENOTEMPTY otherwise
// Gives a file a new name; fails with FS_EEXIST when the new name exists.
int fs_rename(const char* from, const char* to);
// Puts `replacement` in the place of `target` in one step (target may exist).
// Not on Windows: the target's permission bits (and owner, when running as
// root) carry over; a symbolic link is resolved and its final target replaced,
// the link stays; a target on another file system is replaced through a copy
// beside it. On failure the target keeps its old content.
int fs_replace(const char* replacement, const char* target);

// ---- Status and listings ---------------------------------------------------------

// Attribute bits of listing entries and status.
inline constexpr std::uint32_t FS_ATTR_READ_ONLY = 1;
inline constexpr std::uint32_t FS_ATTR_HIDDEN = 2;
inline constexpr std::uint32_t FS_ATTR_SYSTEM = 4;
inline constexpr std::uint32_t FS_ATTR_VOLUME = 8;
inline constexpr std::uint32_t FS_ATTR_DIRECTORY = 16;
inline constexpr std::uint32_t FS_ATTR_ARCHIVE = 32;
inline constexpr std::uint32_t FS_ATTR_LONG_NAME = 64;   // added with long names on

// Status mode bits besides the attributes.
inline constexpr std::uint16_t FS_MODE_READ_ONLY = 0x140;  // permission bits, read-only file
inline constexpr std::uint16_t FS_MODE_WRITABLE = 0x1C0;   // permission bits otherwise
inline constexpr std::uint16_t FS_MODE_DIRECTORY = 0x4000;
inline constexpr std::uint16_t FS_MODE_FILE = 0x8000;

struct FsStatus {
    std::uint16_t mode;   // attribute bits + permission bits + directory/file bit
    std::uint64_t size;   // bytes
};

inline constexpr std::uint16_t FS_NAME_CAPACITY = 260;

// One directory entry, as the platform lists it.
struct FsFindEntry {
    std::uint32_t attributes;       // low six attribute bits, + FS_ATTR_LONG_NAME with long names on
    std::uint64_t creation_time;    // 100-ns units since 1601-01-01 UTC
    std::uint64_t access_time;
    std::uint64_t write_time;
    std::uint64_t size;             // bytes
    char name[FS_NAME_CAPACITY];    // the name; the 8.3 name with long names off
    char short_name[14];            // the 8.3 name where kept; empty with long names off
    bool link;                      // a symbolic link (Windows: a reparse point); the rest describes its target
    bool special;                   // neither a regular file nor a directory (FIFO, device, socket)
    bool has_id;                    // volume and index name the regular file it is (links followed); POSIX only
    std::uint64_t volume;           // with has_id: as fs_file_id gives them
    std::uint64_t index;
};

// A listing in progress. Zero-initialise it; fs_find_close is safe on a
// record whose search never started or failed.
struct FsFind {
    FsFindEntry entry;
    std::uint16_t name_capacity;    // 260 after every successful find
    void* search;                   // the platform's search; null when none is open
};

int fs_status(const char* path, FsStatus* status);   // 0 and filled, or -1 (wildcards: -1)
int fs_find_first(const char* pattern, FsFind* find);  // 0 and the first entry, or -1
int fs_find_next(FsFind* find);                        // 0 and the next entry, or -1
int fs_find_close(FsFind* find);                       // 0

// ---- Volumes and the long-names switch -----------------------------------------

inline constexpr int FS_LONG_NAMES = 0x4000;   // fs_name_limits: the volume keeps long names

// 0x4000 with the volume's limits, or 0 with 256 / 260 (or 8 / 64 for a
// volume of short names). Either out pointer may be null.
int fs_name_limits(const char* path, int* name_limit, int* path_limit);
void fs_set_long_names(bool on);   // process-wide; on at start-up
bool fs_long_names();
int fs_current_drive();            // 0 = A; 0 where there are no drives

// ---- Paths -------------------------------------------------------------------------

// The absolute form of path (no file system access beyond the current
// directory; "." and ".." resolved) into buffer: its length, or a negated
// error number (FS_EINVAL when it does not fit capacity - 1 characters).
int fs_full_path(const char* path, char* buffer, std::size_t capacity);
// The current directory, without a trailing separator except at a root.
int fs_current_directory(char* buffer, std::size_t capacity);

// The path with every link resolved and "." and ".." removed, as the file
// system finds it (the file must exist): its length, or a negated error number.
int fs_real_path(const char* path, char* buffer, std::size_t capacity);

// ---- Identity --------------------------------------------------------------------

// What names one file on its volume, and what changes when it is written.
// POSIX: device and inode; Windows: volume serial number and file index.
struct FsFileId {
    std::uint64_t volume;
    std::uint64_t index;
    std::uint64_t size;         // bytes
    std::uint64_t write_time;   // platform units; equal times mean no write between
    std::uint32_t permissions;  // what a replacement keeps: POSIX permission bits; 0 on Windows
    std::uint32_t owner;        // POSIX user and group ids; 0 on Windows
    std::uint32_t group;
};

// The identity of the file a path names, links followed (0, or a negated
// error number); a path that names no regular file gives -FS_EACCES.
int fs_file_id(const char* path, FsFileId* id);
int fs_handle_id(FsHandle handle, FsFileId* id);
// fs_open for reading that also gives the opened file's identity, from the
// one status the open takes anyway.
FsHandle fs_open_read(const char* path, unsigned mode, FsFileId* id);
// The same file on the same volume (size and time not compared).
inline bool fs_same_file(const FsFileId& a, const FsFileId& b) { return a.volume == b.volume && a.index == b.index; }
// The same file, unchanged since `a` was taken.
inline bool fs_same_version(const FsFileId& a, const FsFileId& b) {
    return fs_same_file(a, b) && a.size == b.size && a.write_time == b.write_time;
}

// ---- The test seam ---------------------------------------------------------------
//
// Every operation asks the fault hook first; a hook that returns a negative
// error number makes the operation fail with it without touching the platform
// (fs_close still closes the handle: the failure stands for a lost flush).
// fs_status and the find operations then give -1, and fs_delete gives 0 for
// -FS_ENOENT, as for a real failure. Tests only.

enum FsOp : unsigned {
    FS_OP_OPEN = 1u << 0,      // fs_open, and fs_create's open
    FS_OP_CLOSE = 1u << 1,
    FS_OP_SEEK = 1u << 2,
    FS_OP_READ = 1u << 3,
    FS_OP_WRITE = 1u << 4,
    FS_OP_DELETE = 1u << 5,    // fs_delete, and fs_create's delete
    FS_OP_MAKE_DIRECTORY = 1u << 6,
    FS_OP_REMOVE_DIRECTORY = 1u << 7,
    FS_OP_RENAME = 1u << 8,
    FS_OP_REPLACE = 1u << 9,
    FS_OP_FIND = 1u << 10,     // fs_find_first, fs_find_next, and fs_status's listing
    FS_OP_ALL = (1u << 11) - 1,
};

// op: one FsOp; path: the path or null (handle operations). Returns 0 to go on.
using FsFaultHook = int (*)(unsigned op, const char* path, void* context);
void fs_set_fault_hook(FsFaultHook hook, void* context);
// Built-in hook: the nth (from 1) operation among `ops` from now fails with
// -error, once.
void fs_fail_nth(unsigned ops, int nth, int error);
void fs_clear_faults();

namespace detail {
// Asked by the platform layer at the start of every operation.
int fs_fault(unsigned op, const char* path);
// POSIX errno -> error number of the table (not on Windows).
int fs_map_errno(int error);
// Common finish of a successful find: attribute cut, long-name bit or 8.3 name.
void fs_finish_entry(FsFind* find);
}  // namespace detail

}  // namespace verno::support
