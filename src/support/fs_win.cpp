// File system operations on the Windows A functions.
#include <windows.h>

#include <cstring>

#include "support/fs.h"

namespace verno::support {

namespace {

// Negated so that a failure stays below zero, apart from the handles, counts and positions the
// functions return on success. It has to run before another Windows call, since that call may
// overwrite the thread's error code.
int last_error() { return -fs_map_error(GetLastError()); }

HANDLE to_handle(FsHandle h) { return reinterpret_cast<HANDLE>(h); }

// FS_SHARE_NONE gives 0, which makes other opens of the file fail while the handle is open. A mask
// value not listed falls to the default and shares both reading and writing.
DWORD share_of(unsigned mode) {
    switch (mode & FS_SHARE_MASK) {
    case FS_SHARE_NONE: return 0;
    case FS_SHARE_READ: return FILE_SHARE_READ;
    case FS_SHARE_WRITE: return FILE_SHARE_WRITE;
    default: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    }
}

// Joins the halves into one count of 100-ns units since 1601. The high half is widened before the
// shift, as a 32-bit value can't be shifted by 32; high 1 and low 5 give 4294967301.
std::uint64_t time_of(const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

void copy_entry(const WIN32_FIND_DATAA& data, FsFind* find) {
    FsFindEntry& e = find->entry;
    e.attributes = data.dwFileAttributes;
    // Every reparse point counts as a link, so a junction or a mount point is reported like a
    // symbolic link.
    e.link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    e.special = false;
    e.has_id = false;  // a listing gives no file index: fs_file_id opens the file for it
    e.volume = e.index = 0;
    e.creation_time = time_of(data.ftCreationTime);
    e.access_time = time_of(data.ftLastAccessTime);
    e.write_time = time_of(data.ftLastWriteTime);
    e.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // The copies below take both arrays whole, terminators included, which is right only while the
    // sizes agree with those of the Windows structure.
    static_assert(sizeof e.name == sizeof data.cFileName);
    static_assert(sizeof e.short_name == sizeof data.cAlternateFileName);
    std::memcpy(e.name, data.cFileName, sizeof e.name);
    std::memcpy(e.short_name, data.cAlternateFileName, sizeof e.short_name);
    detail::fs_finish_entry(find);
}

// Windows refuses to write a read-only file; asking first keeps that result
// where the platform layer underneath does not enforce it (an emulator run as
// the superuser).
bool is_read_only_file(const char* path) {
    // A path whose attributes can't be read, such as a missing file, is not read-only: the caller
    // goes on, and its own open or move reports the error. Directories are left out because the
    // attribute does not write-protect them.
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
           !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The root a volume query needs: "\\server\share\" for a network path,
// else "X:\" of the path's drive or the current one.
bool volume_root(const char* path, char* root, std::size_t capacity) {
    const char* source = path;
    char current[MAX_PATH];
    // A path with neither a network prefix nor a drive letter, such as "dir\file" or "\dir", lies
    // on the volume of the current directory, so the root is taken from there.
    if (!(is_separator(path[0]) && is_separator(path[1])) && path[1] != ':') {
        DWORD n = GetCurrentDirectoryA(sizeof current, current);
        if (n == 0 || n >= sizeof current) return false;
        source = current;
    }
    // For "\\srv\share\dir" the loop stops after the second separator with i at 12, just past
    // "\\srv\share\". For "\\srv\share" it reaches the end with one separator counted, and the
    // missing one is appended. The capacity check leaves room for that separator and the
    // terminator.
    if (is_separator(source[0]) && is_separator(source[1])) {
        // Up to and including the separator after the share name.
        std::size_t i = 2;
        int parts = 0;
        while (source[i] != 0 && parts < 2) {
            if (is_separator(source[i])) ++parts;
            ++i;
        }
        if (i + 2 > capacity) return false;
        std::memcpy(root, source, i);
        if (parts < 2) root[i++] = '\\';
        root[i] = 0;
        return true;
    }
    if (source[1] != ':' || capacity < 4) return false;
    root[0] = source[0];
    // The three bytes are the colon, the backslash and the terminator, hence the minimum capacity
    // of 4.
    std::memcpy(root + 1, ":\\", 3);
    return true;
}

}  // namespace

FsHandle fs_open(const char* path, unsigned mode) {
    static constexpr DWORD access_of[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
    unsigned access = mode & FS_ACCESS_MASK;
    // The access value indexes a table of three, so 3 has to be refused before the lookup.
    if (access == 3) return -1;
    if (int fault = detail::fs_fault(FS_OP_OPEN, path)) return fault;
    DWORD desired = access_of[access];
    DWORD disposition = OPEN_EXISTING;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS;
    // Creation overrides the requested access: the file is opened for reading and writing even if
    // the mode says FS_READ, and CREATE_ALWAYS empties an existing one. With FS_CREATE_READ_ONLY
    // this handle can still write; later opens for writing are refused.
    if (mode & FS_CREATE) {
        desired = GENERIC_READ | GENERIC_WRITE;
        disposition = CREATE_ALWAYS;
        if (mode & FS_CREATE_READ_ONLY) attributes = FILE_ATTRIBUTE_READONLY | FILE_FLAG_RANDOM_ACCESS;
    }
    // Tested after the creation branch has set the access, so that creating over a read-only file
    // is refused as well.
    if ((desired & GENERIC_WRITE) && is_read_only_file(path)) return -FS_EACCES;
    HANDLE h = CreateFileA(path, desired, share_of(mode), nullptr, disposition, attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE) return last_error();
    if (GetFileType(h) != FILE_TYPE_DISK) {  // a device or a pipe is no file to format
        CloseHandle(h);
        return -FS_EACCES;
    }
    return reinterpret_cast<FsHandle>(h);
}

int fs_close(FsHandle handle) {
    // An injected fault does not skip the close, so the handle is released either way; a real
    // failure takes precedence over the injected one.
    int fault = detail::fs_fault(FS_OP_CLOSE, nullptr);
    if (!CloseHandle(to_handle(handle))) return last_error();
    return fault;
}

std::int64_t fs_seek(FsHandle handle, std::int64_t offset, int origin) {
    if (int fault = detail::fs_fault(FS_OP_SEEK, nullptr)) return fault;
    static constexpr DWORD method_of[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    if (origin < 0 || origin > 2) return -FS_EINVAL;
    LONG high = static_cast<LONG>(offset >> 32);
    // The low half of a valid position can equal INVALID_SET_FILE_POINTER, as at 0x1FFFFFFFF. Only
    // the error code tells this from a failure, so it is cleared first.
    SetLastError(NO_ERROR);
    DWORD low = SetFilePointer(to_handle(handle), static_cast<LONG>(offset & 0xFFFFFFFF), &high,
                               method_of[origin]);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return last_error();
    // The call has replaced the high half of the offset with that of the new position.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<DWORD>(high)) << 32) | low);
}

int fs_read(FsHandle handle, void* buffer, std::uint32_t count) {
    if (int fault = detail::fs_fault(FS_OP_READ, nullptr)) return fault;
    // The count is returned as an int, so a larger request is cut to the largest positive one and
    // yields a short read. A result of 0 means the end of the file.
    if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
    DWORD got = 0;
    if (!ReadFile(to_handle(handle), buffer, count, &got, nullptr)) return last_error();
    return static_cast<int>(got);
}

int fs_write(FsHandle handle, const void* buffer, std::uint32_t count) {
    if (int fault = detail::fs_fault(FS_OP_WRITE, nullptr)) return fault;
    if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
    DWORD written = 0;
    if (!WriteFile(to_handle(handle), buffer, count, &written, nullptr)) return last_error();
    return static_cast<int>(written);
}

int fs_delete(const char* path) {
    int result = detail::fs_fault(FS_OP_DELETE, path);
    if (result == 0 && !DeleteFileA(path)) result = last_error();
    // A file that is already missing counts as deleted, also when the injected fault reports it
    // so.
    return result == -FS_ENOENT ? 0 : result;
}

int fs_make_directory(const char* path) {
    if (int fault = detail::fs_fault(FS_OP_MAKE_DIRECTORY, path)) return fault;
    return CreateDirectoryA(path, nullptr) ? 0 : last_error();
}

int fs_remove_directory(const char* path) {
    if (int fault = detail::fs_fault(FS_OP_REMOVE_DIRECTORY, path)) return fault;
    return RemoveDirectoryA(path) ? 0 : last_error();
}

int fs_rename(const char* from, const char* to) {
    if (int fault = detail::fs_fault(FS_OP_RENAME, from)) return fault;
    // MoveFileA fails if the new name exists, so a rename does not overwrite; fs_replace is the
    // call that does.
    return MoveFileA(from, to) ? 0 : last_error();
}

int fs_replace(const char* replacement, const char* target) {
    if (int fault = detail::fs_fault(FS_OP_REPLACE, target)) return fault;
    if (is_read_only_file(target)) return -FS_EACCES;
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails, so the replacement has to be
    // on the target's volume.
    return MoveFileExA(replacement, target, MOVEFILE_REPLACE_EXISTING) ? 0 : last_error();
}

int fs_find_first(const char* pattern, FsFind* find) {
    // Cleared before anything can fail, so that fs_find_next and fs_find_close can be called after
    // a failed search.
    find->search = nullptr;
    if (detail::fs_fault(FS_OP_FIND, pattern)) return -1;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern, &data);
    if (h == INVALID_HANDLE_VALUE) return -1;
    find->search = h;
    copy_entry(data, find);
    return 0;
}

int fs_find_next(FsFind* find) {
    if (!find->search) return -1;
    if (detail::fs_fault(FS_OP_FIND, nullptr)) return -1;
    WIN32_FIND_DATAA data;
    // The end of the listing and a failure both give -1 and leave the last entry in place. The
    // search stays open until fs_find_close.
    if (!FindNextFileA(static_cast<HANDLE>(find->search), &data)) return -1;
    copy_entry(data, find);
    return 0;
}

int fs_find_close(FsFind* find) {
    if (find->search) FindClose(static_cast<HANDLE>(find->search));
    find->search = nullptr;
    return 0;
}

int fs_name_limits(const char* path, int* name_limit, int* path_limit) {
    // These values, with result 0, stand when long names are off or the volume can't be queried.
    int names = 256, paths = 260, result = 0;
    char root[MAX_PATH];
    DWORD longest = 0;
    if (fs_long_names() && volume_root(path, root, sizeof root) &&
        GetVolumeInformationA(root, nullptr, 0, nullptr, &longest, nullptr, nullptr, 0)) {
        // A volume reporting 255 gives limits of 255 and 259 with FS_LONG_NAMES; one reporting 12
        // gives 8 and 64 with result 0.
        if (longest > 200) {
            result = FS_LONG_NAMES;
            names = static_cast<int>(longest);
            paths = static_cast<int>(longest) + 4;
        } else {
            names = 8;
            paths = 64;
        }
    }
    if (name_limit) *name_limit = names;
    if (path_limit) *path_limit = paths;
    return result;
}

int fs_current_drive() {
    char current[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(sizeof current, current);
    // A network directory has no drive letter and gives 0, the same number as drive A; drive C
    // gives 2.
    if (n == 0 || n >= sizeof current || current[1] != ':') return 0;
    char letter = current[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    return letter - 'A';
}

int fs_full_path(const char* path, char* buffer, std::size_t capacity) {
    if (capacity == 0) return -FS_EINVAL;
    DWORD n = GetFullPathNameA(path, static_cast<DWORD>(capacity), buffer, nullptr);
    if (n == 0) return last_error();
    // On success n leaves out the terminator, but for a short buffer it is the size needed with
    // it. "C:\a" returns 4 with a capacity of 5, and 5 with a capacity of 4, so one comparison is
    // enough.
    if (n >= capacity) return -FS_EINVAL;
    return static_cast<int>(n);
}

namespace {

// Opens a file or directory for its attributes only, links followed.
HANDLE open_for_query(const char* path) {
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileA open a directory. The caller closes the
    // handle.
    return CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

int fs_real_path(const char* path, char* buffer, std::size_t capacity) {
    if (capacity == 0) return -FS_EINVAL;
    HANDLE h = open_for_query(path);
    if (h == INVALID_HANDLE_VALUE) return last_error();
    char final_path[1024];
    DWORD n = GetFinalPathNameByHandleA(h, final_path, sizeof final_path, FILE_NAME_NORMALIZED);
    // The error is read before CloseHandle can change it.
    int result = n == 0 ? last_error() : 0;
    CloseHandle(h);
    if (result < 0) return result;
    if (n >= sizeof final_path) return -FS_EINVAL;
    const char* p = final_path;
    // The longer prefix is tested first, because it also begins with "\\?\" and would otherwise
    // leave "UNC\server". The pointer moves to the "C", which is then overwritten to make the
    // second leading backslash.
    if (std::strncmp(p, "\\\\?\\UNC\\", 8) == 0) {
        p += 6;  // "\\?\UNC\server" -> "\\server"
        final_path[6] = '\\';
    } else if (std::strncmp(p, "\\\\?\\", 4) == 0) {
        p += 4;
    }
    std::size_t length = std::strlen(p);
    if (length >= capacity) return -FS_EINVAL;
    std::memcpy(buffer, p, length + 1);
    return static_cast<int>(length);
}

int fs_handle_id(FsHandle handle, FsFileId* id) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(to_handle(handle), &info)) return last_error();
    // Directories are refused before the id is touched, so a failed call leaves it as it was.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -FS_EACCES;
    id->volume = info.dwVolumeSerialNumber;
    id->index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id->size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    id->write_time = time_of(info.ftLastWriteTime);
    id->permissions = id->owner = id->group = 0;  // ReplaceFileA keeps the attributes itself
    return 0;
}

FsHandle fs_open_read(const char* path, unsigned mode, FsFileId* id) {
    if ((mode & FS_ACCESS_MASK) != FS_READ || (mode & FS_CREATE)) return -FS_EINVAL;
    const FsHandle h = fs_open(path, mode);
    // A negative value is an error rather than a handle, so it is returned before the query.
    if (h < 0 || !id) return h;
    // The identity comes from the open handle, not from the path, so it describes the file
    // actually opened even if the name now leads elsewhere.
    const int rc = fs_handle_id(h, id);
    if (rc < 0) {
        // Closed directly, since fs_close would consult the fault hook for a close the caller
        // never asked for.
        CloseHandle(to_handle(h));
        return rc;
    }
    return h;
}

int fs_file_id(const char* path, FsFileId* id) {
    HANDLE h = open_for_query(path);
    if (h == INVALID_HANDLE_VALUE) return last_error();
    // The id is filled through the temporary handle, and the result is complete before that handle
    // is closed.
    int result = GetFileType(h) == FILE_TYPE_DISK ? fs_handle_id(reinterpret_cast<FsHandle>(h), id) : -FS_EACCES;
    CloseHandle(h);
    return result;
}

int fs_current_directory(char* buffer, std::size_t capacity) {
    if (capacity == 0) return -FS_EINVAL;
    DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(capacity), buffer);
    if (n == 0) return last_error();
    // As in fs_full_path, a short buffer makes n the size needed, terminator included.
    if (n >= capacity) return -FS_EINVAL;
    return static_cast<int>(n);
}

}  // namespace verno::support
