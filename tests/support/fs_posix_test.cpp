/*
 * Tests the file layer where it meets POSIX: permission bits, owners, symbolic links, FIFOs,
 * devices and a second file system. Most cases set up with direct system calls what the layer
 * offers no call for, such as chmod, symlink or mkfifo, then act through the layer and look at the
 * result with lstat or stat. The cases on ScratchDir work in a fresh directory; the errno and full
 * path tables need none.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>

#include "support/fs.h"
#include "support/fs_fixture.h"

using namespace verno::support;
using fs_fixture::ScratchDir;

TEST(FsPosixErrors, ErrnoMapsOntoTheSameNumbers) {
    struct Case {
        int error;
        int number;
    };
    // Several errors share a number: a path through a plain file (ENOTDIR) counts as not found,
    // and EPERM, EROFS, EBUSY and EISDIR all count as access denied. ENOTEMPTY must give 41
    // whatever value the platform has for it, so errno cannot simply be passed on.
    const Case cases[] = {
        {ENOENT, 2},  {ENOTDIR, 2},   {ENAMETOOLONG, 2}, {E2BIG, 7},   {ENOEXEC, 8},
        {EBADF, 9},   {ECHILD, 10},   {EAGAIN, 11},      {ENOMEM, 12}, {EACCES, 13},
        {EPERM, 13},  {EROFS, 13},    {EBUSY, 13},       {EISDIR, 13}, {EEXIST, 17},
        {EXDEV, 18},  {EINVAL, 22},   {EMFILE, 24},      {ENFILE, 24}, {ENOSPC, 28},
        {EDQUOT, 28}, {EPIPE, 32},    {ENOTEMPTY, 41},   {ENOSYS, 22},
    };
    for (const Case& c : cases) EXPECT_EQ(detail::fs_map_errno(c.error), c.number) << c.error;
}

using FsPosix = ScratchDir;

namespace {

// Uses lstat, so a link reports its own mode and not its target's; the link checks below depend on
// that. On failure the zeroed mode is returned.
mode_t mode_of(const std::string& p) {
    struct stat st{};
    EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
    return st.st_mode;
}

}  // namespace

TEST_F(FsPosix, AttributesFromPermissionsAndNames) {
    ASSERT_TRUE(write_file(".hidden", "h"));
    ASSERT_TRUE(write_file("plain", "p"));
    ASSERT_EQ(chmod(path("plain").c_str(), 0644), 0);
    FsStatus st{};
    ASSERT_EQ(fs_status(path(".hidden").c_str(), &st), 0);
    EXPECT_EQ(st.mode, FS_MODE_FILE | FS_MODE_WRITABLE | FS_ATTR_HIDDEN);
    // Without the owner's write bit a file is read-only, for root as well.
    ASSERT_EQ(chmod(path("plain").c_str(), 0466), 0);
    // In 0466 the group and others may write but the owner may not, so this also shows that only
    // the owner's bit decides.
    ASSERT_EQ(fs_status(path("plain").c_str(), &st), 0);
    EXPECT_EQ(st.mode, FS_MODE_FILE | FS_MODE_READ_ONLY | FS_ATTR_READ_ONLY);
    // The dot entries of a listing are not hidden files.
    FsFind find{};
    for (int r = fs_find_first(path("*").c_str(), &find); r == 0; r = fs_find_next(&find)) {
        std::string name = find.entry.name;
        bool dots = name == "." || name == "..";
        // Compares both ways: the bit must be set for .hidden and clear for every other entry, "."
        // and ".." included.
        EXPECT_EQ((find.entry.attributes & FS_ATTR_HIDDEN) != 0, name == ".hidden") << name;
        if (dots) {
            EXPECT_NE(find.entry.attributes & FS_ATTR_DIRECTORY, 0u);
        }
    }
    fs_find_close(&find);
}

TEST_F(FsPosix, CreatedFilesTakeTheirPermissionBits) {
    FsHandle h = fs_create(path("ro").c_str(), 0);
    ASSERT_GE(h, 0);
    fs_close(h);
    // None of the three write bits may be set.
    EXPECT_EQ(mode_of(path("ro")) & 0222, 0u);
    h = fs_create(path("rw").c_str(), FS_PERM_WRITE);
    ASSERT_GE(h, 0);
    fs_close(h);
    // Only the owner's bit is checked, since the umask may take the others away.
    EXPECT_NE(mode_of(path("rw")) & S_IWUSR, 0u);
}

TEST_F(FsPosix, ReplaceKeepsTheTargetsPermissionBitsAndOwner) {
    ASSERT_TRUE(write_file("target", "old"));
    ASSERT_EQ(chmod(path("target").c_str(), 0750), 0);
    // Giving a file to another user takes root, so the owner is only checked when the tests run as
    // root.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path("target").c_str(), 1234, 5678), 0);
    }
    ASSERT_TRUE(write_file("new", "fresh"));
    // A mode unlike the target's 0750, so that the check below can tell which of the two survived.
    ASSERT_EQ(chmod(path("new").c_str(), 0600), 0);
    ASSERT_EQ(fs_replace(path("new").c_str(), path("target").c_str()), 0);
    EXPECT_EQ(read_file("target"), "fresh");
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky.
    EXPECT_EQ(mode_of(path("target")) & 07777, 0750u);
    if (geteuid() == 0) {
        struct stat st{};
        ASSERT_EQ(stat(path("target").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
    }
}

TEST_F(FsPosix, ReplaceThroughASymbolicLinkReplacesItsTarget) {
    ASSERT_EQ(fs_make_directory(path("real").c_str()), 0);
    ASSERT_TRUE(write_file("real/file.c", "old"));
    ASSERT_EQ(chmod(path("real/file.c").c_str(), 0640), 0);
    // A relative link is resolved from the directory that holds it, so this one works whatever the
    // current directory is.
    ASSERT_EQ(symlink("real/file.c", path("link.c").c_str()), 0);
    ASSERT_EQ(symlink("link.c", path("chain.c").c_str()), 0);   // a link to a link
    ASSERT_TRUE(write_file("tmp", "new"));
    ASSERT_EQ(fs_replace(path("tmp").c_str(), path("chain.c").c_str()), 0);
    // A plain rename would put the new file in place of chain.c. Both links must still be links,
    // with the content and the old mode 0640 at the end of the chain.
    EXPECT_TRUE(S_ISLNK(mode_of(path("chain.c"))));
    EXPECT_TRUE(S_ISLNK(mode_of(path("link.c"))));
    EXPECT_EQ(read_file("real/file.c"), "new");
    EXPECT_EQ(mode_of(path("real/file.c")) & 07777, 0640u);

    ASSERT_EQ(symlink("nowhere", path("dangling").c_str()), 0);
    ASSERT_TRUE(write_file("tmp2", "x"));
    // A link to nothing has no target to replace: the call fails, and both the link and the new
    // file stay as they were.
    EXPECT_EQ(fs_replace(path("tmp2").c_str(), path("dangling").c_str()), -FS_ENOENT);
    EXPECT_TRUE(S_ISLNK(mode_of(path("dangling"))));
    EXPECT_EQ(read_file("tmp2"), "x");
}

TEST_F(FsPosix, ReplaceAcrossFileSystemsGoesThroughACopyBesideTheTarget) {
    struct stat here{}, shm{};
    // The two device numbers must differ: within one file system a plain rename would do and the
    // copy would never be needed.
    if (stat(root_.c_str(), &here) != 0 || stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev ||
        access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system";
    std::string far = "/dev/shm/verno-fs-" + std::to_string(getpid());
    FILE* f = std::fopen(far.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("old", f);
    std::fclose(f);
    ASSERT_EQ(chmod(far.c_str(), 0604), 0);
    // The link lies in the scratch directory but its target does not, so the file system that
    // counts is the one the link leads to.
    ASSERT_EQ(symlink(far.c_str(), path("link").c_str()), 0);
    ASSERT_TRUE(write_file("tmp", "content from afar"));
    EXPECT_EQ(fs_replace(path("tmp").c_str(), path("link").c_str()), 0);
    EXPECT_EQ(read_file("link"), "content from afar");
    EXPECT_EQ(mode_of(far) & 07777, 0604u);
    FsStatus st{};
    EXPECT_EQ(fs_status(path("tmp").c_str(), &st), -1);   // the replacement is used up
    FsFind find{};
    EXPECT_EQ(fs_find_first("/dev/shm/.~verno*", &find), -1);   // no copy left behind
    fs_find_close(&find);
    // This file lies outside root_, where TearDown does not reach.
    unlink(far.c_str());
}

TEST_F(FsPosix, DeleteRemovesALinkNotItsTarget) {
    ASSERT_TRUE(write_file("t", "t"));
    ASSERT_EQ(chmod(path("t").c_str(), 0444), 0);
    ASSERT_EQ(symlink("t", path("l").c_str()), 0);
    // The target is read-only, which makes fs_delete refuse a plain file; the link goes all the
    // same because it is not followed.
    EXPECT_EQ(fs_delete(path("l").c_str()), 0);
    EXPECT_EQ(read_file("t"), "t");
}

TEST_F(FsPosix, NameLimitsComeFromTheFileSystem) {
    long longest = pathconf(root_.c_str(), _PC_NAME_MAX);
    // Also catches the -1 that pathconf gives on an error or when there is no limit.
    ASSERT_GT(longest, 200);
    int names = 0, paths = 0;
    // A path below directories that do not exist asks the nearest one that does.
    EXPECT_EQ(fs_name_limits(path("a/b/c.c").c_str(), &names, &paths), FS_LONG_NAMES);
    EXPECT_EQ(names, longest);
    // The path figure is the name figure plus 4, for instance 255 and 259.
    EXPECT_EQ(paths, longest + 4);
}

TEST(FsPosixPaths, FullPathOfAbsolutePaths) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Repeated slashes become one and a closing slash is kept, but "/a/b/.." ends without one. A
    // ".." at the root stays at the root.
    const Case cases[] = {
        {"/", "/"},          {"/a/b", "/a/b"},     {"/a//b/", "/a/b/"},  {"/a/./b/../c", "/a/c"},
        {"/..", "/"},        {"/a/../..", "/"},    {"/a/b/..", "/a"},    {"/a/.", "/a"},
    };
    char out[64];
    for (const Case& c : cases) {
        ASSERT_GT(fs_full_path(c.in, out, sizeof out), 0) << c.in;
        EXPECT_STREQ(out, c.out) << c.in;
    }
    // There are no drive letters here, so the current drive is 0.
    EXPECT_EQ(fs_current_drive(), 0);
}

// A FIFO blocked its opener until a writer came; only regular files open,
// at once. Listings tell links and special files apart.
TEST_F(FsPosix, SpecialFilesAreRefusedWithoutBlockingAndListedAsSuch) {
    ASSERT_EQ(mkfifo(path("pipe.c").c_str(), 0644), 0);
    ASSERT_TRUE(write_file("file.c", "x"));
    ASSERT_EQ(symlink("file.c", path("link.c").c_str()), 0);
    ASSERT_EQ(symlink("pipe.c", path("pipelink.c").c_str()), 0);
    alarm(20);  // a blocked open ends the test program instead of hanging it
    EXPECT_EQ(fs_open(path("pipe.c").c_str(), FS_READ), -FS_EACCES);
    // The refusal goes by what the link leads to, not by the link itself.
    EXPECT_EQ(fs_open(path("pipelink.c").c_str(), FS_READ), -FS_EACCES);
    EXPECT_EQ(fs_open("/dev/zero", FS_READ), -FS_EACCES);
    // Without this the pending alarm would end the program during a later test.
    alarm(0);
    FsHandle h = fs_open(path("link.c").c_str(), FS_READ);
    EXPECT_GE(h, 0);
    fs_close(h);

    struct Seen {
        bool link, special;
    };
    std::map<std::string, Seen> seen;
    FsFind find{};
    for (int r = fs_find_first(path("*.c").c_str(), &find); r == 0; r = fs_find_next(&find))
        seen[find.entry.name] = {find.entry.link, find.entry.special};
    fs_find_close(&find);
    // Also guards the lookups below, since the map's [] would add a missing name with both flags
    // false.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_FALSE(seen["file.c"].link || seen["file.c"].special);
    EXPECT_TRUE(seen["link.c"].link && !seen["link.c"].special);
    EXPECT_TRUE(!seen["pipe.c"].link && seen["pipe.c"].special);
    // The flags are independent: link describes the entry, special what it leads to.
    EXPECT_TRUE(seen["pipelink.c"].link && seen["pipelink.c"].special);
    FsFileId id{};
    EXPECT_EQ(fs_file_id(path("pipe.c").c_str(), &id), -FS_EACCES);
}
