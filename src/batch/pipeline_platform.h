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
// -FS_EEXIST when one does (the caller tries another name).
support::FsHandle create_new_file(const char* path);

// Puts `temp` in the place of `source` in one step; the source keeps its
// attributes (POSIX: permission bits, owner as root; a symbolic link stays
// and its target is replaced). On failure the source holds its old text.
int replace_file(const char* temp, const char* source);

// The same, keeping the old text under `backup` (which does not exist), with
// no instant at which `source` is missing. On failure the source holds its
// old text and no backup is left behind.
int replace_file_with_backup(const char* temp, const char* source, const char* backup);

}  // namespace verno::batch::detail
