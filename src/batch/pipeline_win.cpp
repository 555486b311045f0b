// Replacing a source file on Windows: ReplaceFileA puts the new file in place
// keeping the old file's attributes, and moves the old file to the backup
// name in the same call.
#include "batch/pipeline_platform.h"

#include <windows.h>

namespace verno::batch::detail {

namespace {

int error_of(DWORD code) { return -support::fs_map_error(code); }

// ReplaceFileA left both files as they were.
bool nothing_moved(DWORD code)
{
    return code == ERROR_UNABLE_TO_REMOVE_REPLACED || code == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
}

// The replaced file's attributes on its successor (not every ReplaceFileA
// carries them over).
void keep_attributes(const char* path, DWORD attributes)
{
    if (attributes != INVALID_FILE_ATTRIBUTES && GetFileAttributesA(path) != attributes)
        SetFileAttributesA(path, attributes);
}

}  // namespace

support::FsHandle create_new_file(const char* path)
{
    if (int fault = support::detail::fs_fault(support::FS_OP_OPEN, path)) return fault;
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return error_of(GetLastError());
    return reinterpret_cast<support::FsHandle>(h);
}

int replace_file(const char* temp, const char* source)
{
    if (int fault = support::detail::fs_fault(support::FS_OP_REPLACE, source)) return fault;
    const DWORD attributes = GetFileAttributesA(source);
    if (ReplaceFileA(source, temp, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        keep_attributes(source, attributes);
        return 0;
    }
    const DWORD code = GetLastError();
    if (nothing_moved(code)) return error_of(code);
    // A volume without ReplaceFileA: the one-step move, then the attributes.
    if (!MoveFileExA(temp, source, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return error_of(GetLastError());
    keep_attributes(source, attributes);
    return 0;
}

int replace_file_with_backup(const char* temp, const char* source, const char* backup)
{
    if (int fault = support::detail::fs_fault(support::FS_OP_RENAME, source)) return fault;
    if (int fault = support::detail::fs_fault(support::FS_OP_REPLACE, source)) return fault;
    const DWORD attributes = GetFileAttributesA(source);
    if (ReplaceFileA(source, temp, backup, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        keep_attributes(source, attributes);
        return 0;
    }
    const DWORD code = GetLastError();
    if (nothing_moved(code)) return error_of(code);
    if (code == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        // The old file went to the backup name, the new one did not move in.
        MoveFileA(backup, source);
        return error_of(code);
    }
    // A volume without ReplaceFileA: the two renames, undone on failure.
    if (!MoveFileA(source, backup)) return error_of(GetLastError());
    if (!MoveFileA(temp, source)) {
        const DWORD failed = GetLastError();
        MoveFileA(backup, source);
        return error_of(failed);
    }
    keep_attributes(source, attributes);
    return 0;
}

}  // namespace verno::batch::detail
