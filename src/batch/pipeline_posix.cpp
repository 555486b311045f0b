// Replacing a source file on POSIX: rename(2) puts a new file in place in one
// step, and a hard link gives the old file its backup name beforehand, so the
// source path never stops naming a complete file.
#include "batch/pipeline_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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
    flock(fd, LOCK_EX | LOCK_NB);  // released by the close, or by the end of the process
    return fd;
}

bool is_temp_name(const char* name)
{
    if (std::strlen(name) != 12 || std::strncmp(name, "~ve", 3) != 0 || std::strcmp(name + 8, ".tmp") != 0)
        return false;
    for (int i = 3; i < 8; ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'z'))) return false;
    return true;
}

namespace {

// A leftover of ours: a plain file of this user with the private mode the
// creation gives, idle for a while, and no process holding its lock.
bool is_stale(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_uid != geteuid() || (st.st_mode & 07777) != 0600) return false;
    if (std::time(nullptr) - st.st_mtime < TEMP_STALE_SECONDS) return false;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat opened;
    const bool same = fstat(fd, &opened) == 0 && opened.st_ino == st.st_ino && opened.st_dev == st.st_dev;
    const bool free = same && flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

}  // namespace

void remove_stale_temp_files(const char* directory)
{
    DIR* dir = opendir(*directory ? directory : ".");
    if (!dir) return;
    while (dirent* d = readdir(dir)) {
        if (!is_temp_name(d->d_name)) continue;
        const std::string path = std::string(directory) + d->d_name;
        if (is_stale(path)) unlink(path.c_str());
    }
    closedir(dir);
}

namespace {

void (*termination_cleanup)() = nullptr;

void on_termination(int signal_number)
{
    if (termination_cleanup) termination_cleanup();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

}  // namespace

void install_termination_cleanup(void (*cleanup)())
{
    termination_cleanup = cleanup;
    struct sigaction action {};
    action.sa_handler = &on_termination;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;  // nohup stays
        sigaction(s, &action, nullptr);
    }
}

void leave_termination_signals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, s);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void on_fork_child(void (*reset)()) { pthread_atfork(nullptr, nullptr, reset); }

int examine_source(const char* path, SourceNow* now)
{
    struct stat st;
    if (lstat(path, &st) != 0) return error_of_errno();
    now->link = S_ISLNK(st.st_mode);
    if (now->link && stat(path, &st) != 0) return error_of_errno();
    if (!S_ISREG(st.st_mode)) {
        now->writable = false;
        return -support::FS_EACCES;
    }
    now->id.volume = static_cast<std::uint64_t>(st.st_dev);
    now->id.index = static_cast<std::uint64_t>(st.st_ino);
    now->id.size = static_cast<std::uint64_t>(st.st_size);
    now->id.write_time = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000ull +
                         static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
    now->id.permissions = static_cast<std::uint32_t>(st.st_mode & 07777);
    now->id.owner = static_cast<std::uint32_t>(st.st_uid);
    now->id.group = static_cast<std::uint32_t>(st.st_gid);
    // The same rule as the file layer's: no write bit for the user's class
    // is read-only, root counting as the owner.
    static const uid_t user = geteuid();
    if (user == 0 || user == st.st_uid)
        now->writable = (st.st_mode & S_IWUSR) != 0;
    else {
        support::FsStatus group_view{};  // groups decide: the file layer knows them
        now->writable = support::fs_status(path, &group_view) == 0 && !(group_view.mode & support::FS_ATTR_READ_ONLY);
    }
    return 0;
}

int carry_attributes(support::FsHandle temp, const char* temp_path, const support::FsFileId& source)
{
    static const bool root = geteuid() == 0;
    if (!(source.permissions & S_IWUSR)) return 0;
    const auto mode = static_cast<mode_t>(source.permissions);
    const auto owner = static_cast<uid_t>(source.owner);
    const auto group = static_cast<gid_t>(source.group);
    const int fd = static_cast<int>(temp);
    if ((fd >= 0 ? fchmod(fd, mode) : chmod(temp_path, mode)) != 0) return error_of_errno();
    if (root && (fd >= 0 ? fchown(fd, owner, group) : chown(temp_path, owner, group)) != 0) return error_of_errno();
    return 0;
}

int replace_file(const char* temp, const char* source, const SourceNow& now)
{
    // A link, or a rename that cannot stay on one file system: the general
    // replacement resolves the target and copies if it must.
    if (now.link) return support::fs_replace(temp, source);
    if (int fault = support::detail::fs_fault(support::FS_OP_REPLACE, source)) return fault;
    if (rename(temp, source) == 0) return 0;
    if (errno != EXDEV) return error_of_errno();
    return support::fs_replace(temp, source);
}

int replace_file_with_backup(const char* temp, const char* source, const char* backup, const SourceNow& now)
{
    if (int fault = support::detail::fs_fault(support::FS_OP_RENAME, source)) return fault;

    // The old text gets its second name on the file a link points to.
    std::string target = source;
    if (now.link) {
        char* real = realpath(source, nullptr);
        if (!real) return error_of_errno();
        target = real;
        std::free(real);
    }
    if (link(target.c_str(), backup) == 0) {
        const int rc = replace_file(temp, source, now);
        if (rc < 0) unlink(backup);  // the source is unchanged; drop its second name
        return rc;
    }
    // A link keeps its target reachable only through the link: no renames there.
    if (now.link) return error_of_errno();

    // No hard links on this file system: the two renames, undone on failure.
    // The temporary file carries the source's bits already.
    if (rename(source, backup) != 0) return error_of_errno();
    int rc = support::detail::fs_fault(support::FS_OP_REPLACE, source);
    if (rc == 0 && rename(temp, source) != 0) rc = error_of_errno();
    if (rc < 0) rename(backup, source);
    return rc;
}

}  // namespace verno::batch::detail
