#pragma once
// The platform steps of the pipeline that the file-system layer has no call
// for: the exclusive creation of the temporary file and the replacement of a
// source file that keeps its old text under the backup name.
//
// Both consult the file-system fault seam (FS_OP_OPEN for the creation,
// FS_OP_RENAME for keeping the backup, FS_OP_REPLACE for putting the new file
// in place), so that tests make them fail as they make any other step fail.
#include "support/fs.h"

namespace verno::batch::detail {

// Creates `path` for writing only if no file or link of that name exists;
// -FS_EEXIST when one does (the caller tries another name). The file is
// held against the stale-file sweep for as long as it is open (POSIX: a
// lock; Windows: it is shared with nobody).
support::FsHandle create_new_file(const char* path);

// Removes the temporary files ("~vexxxxx.tmp") in `directory` (with its
// separator) that a run killed before it could clean up left behind: only
// names of the pattern, made by this user as this system makes them, that
// no live process holds and that are older than TEMP_STALE_SECONDS.
void remove_stale_temp_files(const char* directory);
inline constexpr int TEMP_STALE_SECONDS = 2;  // far beyond the instant between a creation and its lock

// Whether `name` has the temporary files' pattern "~ve" + five of [0-9a-z] + ".tmp".
bool is_temp_name(const char* name);

// A signal or console event that ends the process runs `cleanup` first
// (POSIX: SIGINT, SIGTERM, SIGHUP; Windows: Ctrl-C, Ctrl-Break, close).
// The cleanup must not allocate.
void install_termination_cleanup(void (*cleanup)());

// The calling thread never runs that cleanup: the signals go to another
// thread (POSIX: they are blocked here; Windows: the console events have a
// thread of their own, nothing to do).
void leave_termination_signals();

// The source path as the replacement step finds it just before it acts,
// from as few looks as the platform allows (POSIX: one lstat, a stat more
// behind a link).
struct SourceNow {
    support::FsFileId id{};   // the file the path names now, links followed
    bool writable = false;    // a regular file that is not read-only
    bool link = false;        // the path is a symbolic link: its target is replaced
};

// 0 and `now` filled, or a negated error number (gone, or no regular file).
int examine_source(const char* path, SourceNow* now);

// The temporary file takes the permission bits (and, as root, the owner)
// that the source had when it was opened, so that the replacement is one
// rename (POSIX): on the open handle, or by `temp_path` when `temp` is -1.
// Bits that would make the temporary file read-only to us are not carried:
// such a source is refused before the replacement, and its temporary file
// must stay deletable. On Windows the replacement keeps the attributes itself.
int carry_attributes(support::FsHandle temp, const char* temp_path, const support::FsFileId& source);

// A child made by fork has none of the parent's threads: `reset` runs in
// it so that the workers are started anew (POSIX; nothing on Windows).
void on_fork_child(void (*reset)());

// Puts `temp` in the place of `source` in one step; the source keeps its
// attributes (POSIX: permission bits, owner as root; a symbolic link stays
// and its target is replaced). `now` is what examine_source found. On
// failure the source holds its old text.
int replace_file(const char* temp, const char* source, const SourceNow& now);

// The same, keeping the old text under `backup` (which does not exist), with
// no instant at which `source` is missing. On failure the source holds its
// old text and no backup is left behind.
int replace_file_with_backup(const char* temp, const char* source, const char* backup, const SourceNow& now);

}  // namespace verno::batch::detail
