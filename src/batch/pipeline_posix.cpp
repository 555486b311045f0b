// Replacing a source file on POSIX: rename(2) puts a new file in place in one
// step, and a hard link gives the old file its backup name beforehand, so the
// source path never stops naming a complete file.
#include "batch/pipeline_platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace verno::batch::detail {

namespace {

int error_of_errno() { return -support::detail::fs_map_errno(errno); }

}  // namespace

support::FsHandle create_new_file(const char* path)
{
    if (int fault = support::detail::fs_fault(support::FS_OP_OPEN, path)) return fault;
    int fd;
    // Private until it replaces the source, which then passes on its own bits.
    do {
        fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return error_of_errno();
    return fd;
}

int replace_file(const char* temp, const char* source) { return support::fs_replace(temp, source); }

int replace_file_with_backup(const char* temp, const char* source, const char* backup)
{
    if (int fault = support::detail::fs_fault(support::FS_OP_RENAME, source)) return fault;
    struct stat link_status;
    if (lstat(source, &link_status) != 0) return error_of_errno();

    // The old text gets its second name on the file a link points to.
    std::string target = source;
    if (S_ISLNK(link_status.st_mode)) {
        char* real = realpath(source, nullptr);
        if (!real) return error_of_errno();
        target = real;
        std::free(real);
    }
    if (link(target.c_str(), backup) == 0) {
        const int rc = support::fs_replace(temp, source);
        if (rc < 0) unlink(backup);  // the source is unchanged; drop its second name
        return rc;
    }
    // A link keeps its target reachable only through the link: no renames there.
    if (S_ISLNK(link_status.st_mode)) return error_of_errno();

    // No hard links on this file system: the two renames, undone on failure.
    struct stat st;
    if (stat(source, &st) != 0) return error_of_errno();
    if (rename(source, backup) != 0) return error_of_errno();
    if (chmod(temp, st.st_mode & 07777) != 0 || (geteuid() == 0 && chown(temp, st.st_uid, st.st_gid) != 0)) {
        const int rc = error_of_errno();
        rename(backup, source);
        return rc;
    }
    int rc = support::detail::fs_fault(support::FS_OP_REPLACE, source);
    if (rc == 0 && rename(temp, source) != 0) rc = error_of_errno();
    if (rc < 0) rename(backup, source);
    return rc;
}

}  // namespace verno::batch::detail
