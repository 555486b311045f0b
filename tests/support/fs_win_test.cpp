/*
 * Checks the file-system layer against Windows itself: files and folders are set up in a scratch
 * folder, partly through direct Win32 calls, and the results of the fs_ functions are compared
 * with what the platform reports. Failures come back as negated FS_ codes, so a handle is good
 * when it is not negative. The injected faults and the long-name switch are settings of the layer
 * rather than of one handle, so where a test changes them matters to the calls that follow.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "support/fs.h"
#include "support/fs_fixture.h"

using namespace verno::support;
using fs_fixture::ScratchDir;

using FsWin = ScratchDir;

TEST_F(FsWin, ReadOnlyCreateSetsTheAttribute) {
    std::string p = path("ro.c");
    FsHandle h = fs_create(p.c_str(), 0x100);
    ASSERT_GE(h, 0);
    fs_close(h);
    DWORD attributes = GetFileAttributesA(p.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_READONLY, 0u);
    FsStatus st{};
    ASSERT_EQ(fs_status(p.c_str(), &st), 0);
    // Comparing the masked value with the same three bits demands all of them at once; a test
    // against zero would pass with just one set.
    EXPECT_EQ(st.mode & (FS_MODE_FILE | FS_MODE_READ_ONLY | FS_ATTR_READ_ONLY),
              FS_MODE_FILE | FS_MODE_READ_ONLY | FS_ATTR_READ_ONLY);
}

TEST_F(FsWin, DirectoryStatusAndAttributeBits) {
    std::string d = path("sub");
    ASSERT_EQ(fs_make_directory(d.c_str()), 0);
    FsStatus st{};
    ASSERT_EQ(fs_status(d.c_str(), &st), 0);
    EXPECT_NE(st.mode & FS_MODE_DIRECTORY, 0);
    EXPECT_NE(st.mode & FS_ATTR_DIRECTORY, 0);
    EXPECT_EQ(st.mode & FS_MODE_FILE, 0);
    // Equality over the whole masked field demands FS_MODE_WRITABLE and rules out the other bits
    // of 0x1C0.
    EXPECT_EQ(st.mode & 0x1C0, FS_MODE_WRITABLE);

    // Hidden and system bits come through; attributes above the low six do not.
    ASSERT_TRUE(write_file("h.c", "x"));
    // FILE_ATTRIBUTE_TEMPORARY is 0x100 in Windows, above the 0x7F allowed below, so it would show
    // up in the find entry if attributes were passed on unfiltered.
    ASSERT_TRUE(SetFileAttributesA(path("h.c").c_str(),
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                       FILE_ATTRIBUTE_TEMPORARY));
    ASSERT_EQ(fs_status(path("h.c").c_str(), &st), 0);
    EXPECT_EQ(st.mode & (FS_ATTR_HIDDEN | FS_ATTR_SYSTEM), FS_ATTR_HIDDEN | FS_ATTR_SYSTEM);
    FsFind find{};
    ASSERT_EQ(fs_find_first(path("h.c").c_str(), &find), 0);
    EXPECT_EQ(find.entry.attributes & ~0x7Fu, 0u);
    fs_find_close(&find);
    // FILE_ATTRIBUTE_NORMAL on its own clears the special attributes, leaving a plain file to be
    // removed.
    SetFileAttributesA(path("h.c").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FsWin, DeleteOfAMissingFileAndErrorsFromThePlatform) {
    // Deleting what is not there counts as success, even when the parent folder is missing, so a
    // result of 0 does not tell a caller that a file existed.
    EXPECT_EQ(fs_delete(path("missing.c").c_str()), 0);
    EXPECT_EQ(fs_delete(path("missing\\missing.c").c_str()), 0);
    // ERROR_PATH_NOT_FOUND and ERROR_FILE_NOT_FOUND both give -2.
    EXPECT_EQ(fs_open(path("missing\\x.c").c_str(), FS_READ), -FS_ENOENT);
    EXPECT_EQ(fs_open(path("x.c").c_str(), FS_READ), -FS_ENOENT);
    // ERROR_ALREADY_EXISTS gives -17.
    ASSERT_EQ(fs_make_directory(path("d").c_str()), 0);
    EXPECT_EQ(fs_make_directory(path("d").c_str()), -FS_EEXIST);
    // ERROR_DIR_NOT_EMPTY gives -41.
    ASSERT_TRUE(write_file("d\\f", "1"));
    EXPECT_EQ(fs_remove_directory(path("d").c_str()), -FS_ENOTEMPTY);
    // An invalid handle gives -9.
    EXPECT_EQ(fs_close(reinterpret_cast<FsHandle>(INVALID_HANDLE_VALUE) - 100), -FS_EBADF);
}

TEST_F(FsWin, CreateOfAFileHeldOpenFailsInTheDelete) {
    ASSERT_TRUE(write_file("held.c", "original"));
    // The share mode leaves out FILE_SHARE_DELETE, so Windows refuses to delete the file while
    // this handle is open, though others may read and write it.
    HANDLE other = CreateFileA(path("held.c").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    fs_fail_nth(FS_OP_OPEN, 1, FS_EMFILE);   // the open would say so, were it tried
    // Getting -FS_EACCES and not the armed -FS_EMFILE shows that create deletes an existing file
    // first and gives up before it opens anything.
    EXPECT_EQ(fs_create(path("held.c").c_str(), FS_PERM_WRITE), -FS_EACCES);
    // The armed fault was not used up, since no open was reached; left in place it would hit a
    // later one.
    fs_clear_faults();
    CloseHandle(other);
    EXPECT_EQ(read_file("held.c"), "original");
}

TEST_F(FsWin, SharingModesOfOpen) {
    ASSERT_TRUE(write_file("s.c", "s"));
    std::string p = path("s.c");
    FsHandle none = fs_open(p.c_str(), FS_READ | FS_SHARE_NONE);
    ASSERT_GE(none, 0);
    // Windows applies sharing rules between handles of one process too, so a single test can play
    // both sides.
    EXPECT_EQ(fs_open(p.c_str(), FS_READ), -FS_EACCES);   // sharing violation
    fs_close(none);
    FsHandle readers = fs_open(p.c_str(), FS_READ | FS_SHARE_READ);
    ASSERT_GE(readers, 0);
    FsHandle reader = fs_open(p.c_str(), FS_READ);
    EXPECT_GE(reader, 0);
    // The handle in readers lets others read only, so asking for write access fails while it is
    // open.
    EXPECT_EQ(fs_open(p.c_str(), FS_WRITE), -FS_EACCES);
    fs_close(reader);
    fs_close(readers);
}

TEST_F(FsWin, ShortNamesWithLongNamesSwitchedOff) {
    const std::string long_name = "a rather long file name.java";
    ASSERT_TRUE(write_file(long_name, "x"));
    char short_path[MAX_PATH];
    DWORD n = GetShortPathNameA(path(long_name).c_str(), short_path, sizeof short_path);
    ASSERT_GT(n, 0u);
    std::string short_name = short_path;
    // Find entries carry bare names, so the folder part is cut off before comparing.
    short_name = short_name.substr(short_name.find_last_of('\\') + 1);

    FsFind find{};
    ASSERT_EQ(fs_find_first(path("*.java").c_str(), &find), 0);
    EXPECT_EQ(std::string(find.entry.name), long_name);
    EXPECT_NE(find.entry.attributes & FS_ATTR_LONG_NAME, 0u);
    std::string alternate = find.entry.short_name;
    fs_find_close(&find);
    // A volume may be set up without short names; the alternate name is then empty or the short
    // path repeats the long name, and there is nothing to compare.
    if (alternate.empty() || short_name == long_name)
        GTEST_SKIP() << "the file system keeps no short names here";

    fs_set_long_names(false);
    ASSERT_EQ(fs_find_first(path("*.java").c_str(), &find), 0);
    // With long names off, the short name moves into the main name field, and the alternate field
    // and the long-name bit are cleared.
    EXPECT_EQ(std::string(find.entry.name), short_name);
    EXPECT_EQ(std::string(find.entry.name), alternate);
    EXPECT_EQ(find.entry.short_name[0], 0);
    EXPECT_EQ(find.entry.attributes & FS_ATTR_LONG_NAME, 0u);
    fs_find_close(&find);
}

TEST(FsWinVolumes, NameLimitsOfTheDriveRoot) {
    char current[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(sizeof current, current), 0u);
    ASSERT_EQ(current[1], ':');
    // Setting bit 0x20 turns an ASCII capital into its small letter, so drives count from zero:
    // 'C' becomes 'c', and 'c' - 'a' is 2.
    EXPECT_EQ(fs_current_drive(), (current[0] | 0x20) - 'a');
    DWORD longest = 0;
    char root[] = "X:\\";
    root[0] = current[0];
    ASSERT_TRUE(GetVolumeInformationA(root, nullptr, 0, nullptr, &longest, nullptr, nullptr, 0));
    int names = 0, paths = 0;
    std::string on_drive = std::string(1, current[0]) + ":\\some\\file.c";
    EXPECT_EQ(fs_name_limits(on_drive.c_str(), &names, &paths), longest > 200 ? FS_LONG_NAMES : 0);
    EXPECT_EQ(names, static_cast<int>(longest));
    // The path limit is the volume's longest name plus 4: 255 gives 259.
    EXPECT_EQ(paths, static_cast<int>(longest) + 4);
    // A name without a drive is judged by the current drive, hence the same result as above.
    EXPECT_EQ(fs_name_limits("file.c", &names, &paths), longest > 200 ? FS_LONG_NAMES : 0);
    // A drive the machine does not have: the defaults.
    EXPECT_EQ(fs_name_limits("Q:\\x.c", &names, &paths), 0);
    EXPECT_EQ(names, 256);
    EXPECT_EQ(paths, 260);
}
