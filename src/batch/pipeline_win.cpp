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

bool is_temp_name(const char* name)
{
    if (lstrlenA(name) != 12 || CompareStringA(LOCALE_INVARIANT, 0, name, 3, "~ve", 3) != CSTR_EQUAL) return false;
    for (int i = 3; i < 8; ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'z'))) return false;
    return name[8] == '.' && name[9] == 't' && name[10] == 'm' && name[11] == 'p' && name[12] == 0;
}

void remove_stale_temp_files(const char* directory)
{
    // A live run's file is shared with nobody: its delete fails.
    char pattern[MAX_PATH];
    if (lstrlenA(directory) + 13 >= MAX_PATH) return;
    wsprintfA(pattern, "%s~ve?????.tmp", directory);
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern, &data);
    if (find == INVALID_HANDLE_VALUE) return;
    FILETIME now_time;
    GetSystemTimeAsFileTime(&now_time);
    const ULONGLONG now = (static_cast<ULONGLONG>(now_time.dwHighDateTime) << 32) | now_time.dwLowDateTime;
    do {
        const ULONGLONG written =
            (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
        if (!is_temp_name(data.cFileName)) continue;
        if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        if (now < written + static_cast<ULONGLONG>(TEMP_STALE_SECONDS) * 10000000ull) continue;
        char path[MAX_PATH];
        wsprintfA(path, "%s%s", directory, data.cFileName);
        DeleteFileA(path);
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

namespace {

void (*termination_cleanup)() = nullptr;

BOOL WINAPI on_console_event(DWORD event)
{
    if (termination_cleanup) termination_cleanup();
    (void)event;
    return FALSE;  // the default handler ends the process
}

}  // namespace

void install_termination_cleanup(void (*cleanup)())
{
    termination_cleanup = cleanup;
    SetConsoleCtrlHandler(&on_console_event, TRUE);
}

void leave_termination_signals() {}

void on_fork_child(void (*)()) {}

int examine_source(const char* path, SourceNow* now)
{
    support::FsStatus st{};
    if (support::fs_status(path, &st) < 0) return -support::FS_ENOENT;
    now->writable = !(st.mode & support::FS_MODE_DIRECTORY) && !(st.mode & support::FS_ATTR_READ_ONLY);
    now->link = false;
    return support::fs_file_id(path, &now->id);
}

int carry_attributes(support::FsHandle, const char*, const support::FsFileId&) { return 0; }

int replace_file(const char* temp, const char* source, const SourceNow&)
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

int replace_file_with_backup(const char* temp, const char* source, const char* backup, const SourceNow&)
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
