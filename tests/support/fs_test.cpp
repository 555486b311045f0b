/*
 * Checks the file layer's contract that callers build on: results, error numbers, listings, path
 * handling, injected faults and file identity. Successful calls return 0, a handle, a count or a
 * position; failures return a negated FS_E number, while fs_status and the find calls give a plain
 * -1. The ScratchDir cases create their files through the same layer, so creating, writing and
 * closing must work before the others mean anything. Creating a file first deletes an old one,
 * which explains several results for read-only files and faults. Faults and the long-name switch
 * are global, and the fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "support/fs.h"
#include "support/fs_fixture.h"

using namespace verno::support;
using fs_fixture::ScratchDir;

TEST(FsMapError, FollowsTheTableAndItsRanges) {
    struct Case {
        unsigned long code;
        int number;
    };
    // A code in no row and no range becomes 22, and so does 0, which is not treated as success.
    // The range rows test both edges: 19 to 36 give 13 while 18 and 37 do not, and 188 to 202 give
    // 8 while 187 and 203 do not.
    const Case cases[] = {
        {2, 2},     {3, 2},     {15, 2},    {18, 2},    {53, 2},    {67, 2},    {161, 2},
        {206, 2},   {10, 7},    {11, 8},    {6, 9},     {114, 9},   {130, 9},   {128, 10},
        {129, 10},  {89, 11},   {164, 11},  {215, 11},  {7, 12},    {8, 12},    {9, 12},
        {1816, 12}, {5, 13},    {16, 13},   {33, 13},   {65, 13},   {82, 13},   {83, 13},
        {108, 13},  {132, 13},  {158, 13},  {167, 13},  {80, 17},   {183, 17},  {17, 18},
        {1, 22},    {12, 22},   {13, 22},   {87, 22},   {131, 22},  {4, 24},    {112, 28},
        {109, 32},  {145, 41},
        // The ranges and what lies beside them.
        {19, 13},   {30, 13},   {32, 13},   {36, 13},   {37, 22},   {18, 2},    {187, 22},
        {188, 8},   {190, 8},   {202, 8},   {203, 22},  {1000, 22}, {0, 22},    {14, 22},
        {0xFFFFFFFFul, 22},
    };
    for (const Case& c : cases) EXPECT_EQ(fs_map_error(c.code), c.number) << c.code;
}

using FsFiles = ScratchDir;

TEST_F(FsFiles, CreateWriteSeekReadRoundTrip) {
    std::string p = path("data.bin");
    FsHandle h = fs_create(p.c_str(), FS_PERM_WRITE);
    ASSERT_GE(h, 0);
    EXPECT_EQ(fs_write(h, "0123456789", 10), 10);
    // The last argument is the origin: 0 the start, 1 the current position, 2 the end. The result
    // is the new position from the start, so moving by 0 from the current position just asks where
    // it is.
    EXPECT_EQ(fs_seek(h, 0, 1), 10);
    EXPECT_EQ(fs_seek(h, 2, 0), 2);
    char buf[16] = {};
    EXPECT_EQ(fs_read(h, buf, 3), 3);
    // Only three bytes were read into a zeroed buffer, so the fourth ends the string. Reading from
    // position 2 gives "234".
    EXPECT_STREQ(buf, "234");
    // One before the end of 10 bytes is 9, so the next read gets a single byte although 16 were
    // asked for.
    EXPECT_EQ(fs_seek(h, -1, 2), 9);
    EXPECT_EQ(fs_read(h, buf, 16), 1);
    EXPECT_EQ(fs_read(h, buf, 16), 0);   // the end
    // The 64-bit offset is passed whole.
    const std::int64_t far = (std::int64_t{5} << 30) + 7;
    // The offset is 5368709127, which needs more than 32 bits; cut to 32 it would come back as
    // 1073741831.
    EXPECT_EQ(fs_seek(h, far, 0), far);
    EXPECT_EQ(fs_seek(h, -3, 0), -FS_EINVAL);
    EXPECT_EQ(fs_close(h), 0);

    FsStatus st{};
    ASSERT_EQ(fs_status(p.c_str(), &st), 0);
    // Moving far past the end without writing there does not make the file longer.
    EXPECT_EQ(st.size, 10u);
    // The archive bit is masked out because a new file has it on Windows and not elsewhere.
    EXPECT_EQ(st.mode & ~FS_ATTR_ARCHIVE, FS_MODE_FILE | FS_MODE_WRITABLE);
}

TEST_F(FsFiles, OpenModes) {
    ASSERT_TRUE(write_file("a.txt", "abc"));
    std::string p = path("a.txt");
    EXPECT_EQ(fs_open(p.c_str(), 3), -1);                  // invalid access
    // The file is missing, yet the result is -1 and not -FS_ENOENT, which shows that the access
    // value is checked first.
    EXPECT_EQ(fs_open(path("nothing").c_str(), 3), -1);    // before the platform is asked
    EXPECT_EQ(fs_open(path("nothing").c_str(), FS_READ), -FS_ENOENT);
    EXPECT_EQ(fs_open(path("no-dir/nothing").c_str(), FS_READ), -FS_ENOENT);
    // The layer has one answer for this on every platform, although a POSIX open for reading
    // accepts a directory.
    EXPECT_EQ(fs_open(root_.c_str(), FS_READ), -FS_EACCES);   // a directory is no file

    FsHandle w = fs_open(p.c_str(), FS_WRITE | FS_SHARE_ALL);
    ASSERT_GE(w, 0);
    EXPECT_EQ(fs_write(w, "X", 1), 1);                     // no truncation on open
    EXPECT_EQ(fs_close(w), 0);
    EXPECT_EQ(read_file("a.txt"), "Xbc");

    FsHandle r = fs_open(p.c_str(), FS_READ | FS_SHARE_READ);
    ASSERT_GE(r, 0);
    EXPECT_LT(fs_write(r, "Y", 1), 0);                      // opened for reading only
    EXPECT_EQ(fs_close(r), 0);

    FsHandle c = fs_open(p.c_str(), FS_CREATE | FS_READ);   // create: anew, read and write
    ASSERT_GE(c, 0);
    // The end is at 0, so the old "Xbc" is gone before anything is written.
    EXPECT_EQ(fs_seek(c, 0, 2), 0);
    // Only reading was asked for together with FS_CREATE, yet the write works.
    EXPECT_EQ(fs_write(c, "new", 3), 3);
    EXPECT_EQ(fs_close(c), 0);
    EXPECT_EQ(read_file("a.txt"), "new");
}

TEST_F(FsFiles, ReadOnlyCreate) {
    std::string p = path("ro.txt");
    FsHandle h = fs_create(p.c_str(), 0x100);   // no write permission bit
    ASSERT_GE(h, 0);
    // The permission applies to later opens. A caller can thus fill a read-only file in one go,
    // but cannot reopen it to add more.
    EXPECT_EQ(fs_write(h, "kept", 4), 4);      // the creating handle may still write
    EXPECT_EQ(fs_close(h), 0);
    FsStatus st{};
    ASSERT_EQ(fs_status(p.c_str(), &st), 0);
    EXPECT_EQ(st.mode & ~FS_ATTR_ARCHIVE, FS_MODE_FILE | FS_MODE_READ_ONLY | FS_ATTR_READ_ONLY);
    EXPECT_EQ(st.size, 4u);
    // The refusal must hold for root too, whom the system lets past the permission bits.
    EXPECT_EQ(fs_open(p.c_str(), FS_WRITE), -FS_EACCES);
    EXPECT_EQ(fs_open(p.c_str(), FS_READ_WRITE), -FS_EACCES);
    EXPECT_EQ(fs_delete(p.c_str()), -FS_EACCES);
    // Creating over a read-only file must not empty it: the old file has to be deleted first, that
    // is refused, and the content survives.
    EXPECT_EQ(fs_create(p.c_str(), FS_PERM_WRITE), -FS_EACCES);   // the delete fails first
    EXPECT_EQ(read_file("ro.txt"), "kept");
}

TEST_F(FsFiles, DeleteOfMissingFilesSucceeds) {
    // The caller wants the file gone, so a file that is not there counts as done, even when its
    // folder is missing as well.
    EXPECT_EQ(fs_delete(path("missing.txt").c_str()), 0);
    EXPECT_EQ(fs_delete(path("missing-dir/missing.txt").c_str()), 0);
    ASSERT_TRUE(write_file("here.txt", "x"));
    EXPECT_EQ(fs_delete(path("here.txt").c_str()), 0);
    FsStatus st{};
    EXPECT_EQ(fs_status(path("here.txt").c_str(), &st), -1);
    ASSERT_EQ(fs_make_directory(path("sub").c_str()), 0);
    EXPECT_EQ(fs_delete(path("sub").c_str()), -FS_EACCES);   // not a file
}

TEST_F(FsFiles, Directories) {
    std::string d = path("sub");
    ASSERT_EQ(fs_make_directory(d.c_str()), 0);
    EXPECT_EQ(fs_make_directory(d.c_str()), -FS_EEXIST);
    // Missing parents are not made along the way.
    EXPECT_EQ(fs_make_directory(path("x/y").c_str()), -FS_ENOENT);
    FsStatus st{};
    ASSERT_EQ(fs_status(d.c_str(), &st), 0);
    EXPECT_EQ(st.mode, FS_MODE_DIRECTORY | FS_MODE_WRITABLE | FS_ATTR_DIRECTORY);
    ASSERT_TRUE(write_file("sub/f", "1"));
    EXPECT_EQ(fs_remove_directory(d.c_str()), -FS_ENOTEMPTY);
    EXPECT_EQ(fs_delete(path("sub/f").c_str()), 0);
    EXPECT_EQ(fs_remove_directory(d.c_str()), 0);
    // Unlike fs_delete, removing a directory that is not there is an error.
    EXPECT_EQ(fs_remove_directory(d.c_str()), -FS_ENOENT);
}

TEST_F(FsFiles, StatusRules) {
    ASSERT_TRUE(write_file("m1.c", "12345"));
    FsStatus st{};
    // The pattern would match m1.c in a listing. A status call asks about one named file, so a
    // wildcard fails instead of picking some match.
    EXPECT_EQ(fs_status(path("m?.c").c_str(), &st), -1);   // wildcards never
    EXPECT_EQ(fs_status(path("*").c_str(), &st), -1);
    EXPECT_EQ(fs_status(path("none").c_str(), &st), -1);
    // The directory exists, but with the separator at the end there is no last name to look up.
    EXPECT_EQ(fs_status((root_ + fs_fixture::separator).c_str(), &st), -1);  // no entry name
    ASSERT_EQ(fs_status(path("m1.c").c_str(), &st), 0);
    EXPECT_EQ(st.size, 5u);
}

TEST_F(FsFiles, RenameAndReplace) {
    ASSERT_TRUE(write_file("a", "A"));
    ASSERT_TRUE(write_file("b", "B"));
    // A POSIX rename replaces an existing file without asking, so the layer has to refuse this
    // itself. fs_replace is the call that overwrites.
    EXPECT_EQ(fs_rename(path("a").c_str(), path("b").c_str()), -FS_EEXIST);
    EXPECT_EQ(fs_rename(path("none").c_str(), path("c").c_str()), -FS_ENOENT);
    EXPECT_EQ(fs_rename(path("a").c_str(), path("c").c_str()), 0);
    EXPECT_EQ(read_file("c"), "A");
    // rfind with position 0 tests the start of the text: read_file must have returned its error
    // text, as the old name is gone.
    EXPECT_EQ(read_file("a").rfind("<error", 0), 0u);

    EXPECT_EQ(fs_replace(path("c").c_str(), path("b").c_str()), 0);   // over an existing file
    EXPECT_EQ(read_file("b"), "A");
    FsStatus st{};
    EXPECT_EQ(fs_status(path("c").c_str(), &st), -1);
    ASSERT_TRUE(write_file("d", "D"));
    EXPECT_EQ(fs_replace(path("d").c_str(), path("new").c_str()), 0);  // target missing
    EXPECT_EQ(read_file("new"), "D");
    // The missing source must be noticed before the target is touched, so b keeps its content.
    EXPECT_EQ(fs_replace(path("none").c_str(), path("b").c_str()), -FS_ENOENT);
    EXPECT_EQ(read_file("b"), "A");

    // A read-only target stays as it is.
    FsHandle h = fs_create(path("ro").c_str(), 0);
    ASSERT_GE(h, 0);
    fs_close(h);
    // On POSIX a rename asks only for write access to the directory, so the target's own read-only
    // state needs a check. The replacement is not used up when this fails.
    EXPECT_EQ(fs_replace(path("b").c_str(), path("ro").c_str()), -FS_EACCES);
    EXPECT_EQ(read_file("b"), "A");
}

namespace {

// Runs a whole search and returns the names, checking what holds for every entry on the way.
// attributes_of_all receives the bits that all entries have in common; for an empty listing that
// is every bit, so it says something only when names were found.
std::set<std::string> list(const std::string& pattern, std::uint32_t* attributes_of_all = nullptr) {
    std::set<std::string> names;
    FsFind find{};
    std::uint32_t all = ~0u;
    for (int r = fs_find_first(pattern.c_str(), &find); r == 0; r = fs_find_next(&find)) {
        EXPECT_EQ(find.name_capacity, FS_NAME_CAPACITY);
        // No entry may carry a bit above the low seven.
        EXPECT_EQ(find.entry.attributes & ~0x7Fu, 0u);
        names.insert(find.entry.name);
        std::string name = find.entry.name;
        // The two dot entries are left out, since they would clear bits that the real entries
        // share.
        if (name != "." && name != "..") all &= find.entry.attributes;
    }
    // Closing is right even if the first call found nothing, and it must leave the search pointer
    // null.
    EXPECT_EQ(fs_find_close(&find), 0);
    EXPECT_EQ(find.search, nullptr);
    if (attributes_of_all) *attributes_of_all = all;
    return names;
}

}  // namespace

TEST_F(FsFiles, ListingsMatchNamesWithoutRegardToCase) {
    ASSERT_TRUE(write_file("alpha.c", "1"));
    ASSERT_TRUE(write_file("Beta.C", "22"));
    ASSERT_TRUE(write_file("gamma.h", "333"));
    ASSERT_EQ(fs_make_directory(path("dir.c").c_str()), 0);

    std::uint32_t attributes = 0;
    std::set<std::string> all = list(path("*"), &attributes);
    // Looks for each name instead of comparing whole sets, because "*" may also list "." and "..".
    for (const char* n : {"alpha.c", "Beta.C", "gamma.h", "dir.c"}) EXPECT_EQ(all.count(n), 1u) << n;
    EXPECT_NE(attributes & FS_ATTR_LONG_NAME, 0u);   // long names on
    // Beta.C matches in spite of its capital letter and is listed with its own spelling. A
    // directory matches like a file.
    EXPECT_EQ(list(path("*.c")), (std::set<std::string>{"alpha.c", "Beta.C", "dir.c"}));
    EXPECT_EQ(list(path("B*")), (std::set<std::string>{"Beta.C"}));
    EXPECT_EQ(list(path("?amma.H")), (std::set<std::string>{"gamma.h"}));
    EXPECT_EQ(list(path("x*")), (std::set<std::string>{}));
    // A missing folder gives an empty listing, just as a pattern without a match does.
    EXPECT_EQ(list(path("missing-dir") + fs_fixture::separator + "*"), (std::set<std::string>{}));
    EXPECT_EQ(list(path("gamma.h")), (std::set<std::string>{"gamma.h"}));   // an exact name

    FsFind find{};
    ASSERT_EQ(fs_find_first(path("gamma.h").c_str(), &find), 0);
    EXPECT_EQ(find.entry.size, 3u);
    EXPECT_EQ(find.entry.attributes & FS_ATTR_DIRECTORY, 0u);
    // Times count in steps of 100 nanoseconds from 1601 on every platform. A count that started in
    // 1970 would stay far below this bound.
    EXPECT_GT(find.entry.write_time, 116444736000000000ull);   // after 1970
    fs_find_close(&find);
    ASSERT_EQ(fs_find_first(path("dir.c").c_str(), &find), 0);
    EXPECT_NE(find.entry.attributes & FS_ATTR_DIRECTORY, 0u);
    fs_find_close(&find);
}

TEST_F(FsFiles, FindRecordsWithoutASearchAreSafe) {
    FsFind find{};
    // A zeroed record holds no search, and both calls must cope with that.
    EXPECT_EQ(fs_find_next(&find), -1);
    EXPECT_EQ(fs_find_close(&find), 0);
    EXPECT_EQ(fs_find_first(path("none*").c_str(), &find), -1);
    // A failed first call leaves nothing open, so callers may close on every path, and may do so
    // twice.
    EXPECT_EQ(find.search, nullptr);
    EXPECT_EQ(fs_find_next(&find), -1);
    EXPECT_EQ(fs_find_close(&find), 0);
    EXPECT_EQ(fs_find_close(&find), 0);
}

TEST_F(FsFiles, NameLimitsWithLongNamesOnAndOff) {
    int names = 0, paths = 0;
    EXPECT_EQ(fs_name_limits(path("x.c").c_str(), &names, &paths), FS_LONG_NAMES);
    EXPECT_EQ(names, 255);
    // The path figure is the name figure plus 4: 255 and 259.
    EXPECT_EQ(paths, 259);
    // A caller who needs only one figure may pass null for the names. A relative path is judged by
    // the current directory.
    EXPECT_EQ(fs_name_limits("relative.c", nullptr, &paths), FS_LONG_NAMES);
    EXPECT_EQ(paths, 259);
    fs_set_long_names(false);
    EXPECT_FALSE(fs_long_names());
    EXPECT_EQ(fs_name_limits(path("x.c").c_str(), &names, &paths), 0);
    // With long names off the answer is the fixed pair 256 and 260, not the file system's own
    // limit, and the long-name flag is missing from the result.
    EXPECT_EQ(names, 256);
    EXPECT_EQ(paths, 260);
    fs_set_long_names(true);
}

TEST_F(FsFiles, LongNamesOffKeepsNamesThatHaveNoShortForm) {
    ASSERT_TRUE(write_file("a.c", "1"));
    fs_set_long_names(false);
    FsFind find{};
    ASSERT_EQ(fs_find_first(path("a.c").c_str(), &find), 0);
    EXPECT_STREQ(find.entry.name, "a.c");   // already 8.3: no short form to put in
    EXPECT_EQ(find.entry.attributes & FS_ATTR_LONG_NAME, 0u);
    // An empty short name tells the caller that the entry's name is all there is.
    EXPECT_EQ(find.entry.short_name[0], 0);
    fs_find_close(&find);
}

TEST(FsPaths, FullPathResolvesDotsAgainstTheCurrentDirectory) {
    char current[1024];
    int n = fs_current_directory(current, sizeof current);
    ASSERT_GT(n, 0);
    // The result is the length without the closing zero.
    EXPECT_EQ(n, static_cast<int>(std::strlen(current)));
    std::string sep(1, fs_fixture::separator);
    std::string base = current;
    // Only a root directory already ends in a separator; adding a second one would spoil the
    // comparisons.
    if (base.back() != fs_fixture::separator) base += sep;

    char out[1024];
    ASSERT_GT(fs_full_path("x.c", out, sizeof out), 0);
    EXPECT_EQ(std::string(out), base + "x.c");
    // With a slash as separator this is "a/./b/../c.h", which must become "a/c.h" below the
    // current directory. The parts need not exist: the dots are resolved in the text.
    std::string dotted = "a" + sep + "." + sep + "b" + sep + ".." + sep + "c.h";
    ASSERT_GT(fs_full_path(dotted.c_str(), out, sizeof out), 0);
    EXPECT_EQ(std::string(out), base + "a" + sep + "c.h");
    EXPECT_EQ(fs_full_path("x.c", out, 3), -FS_EINVAL);   // does not fit
    // An empty path is an error and does not stand for the current directory.
    EXPECT_LT(fs_full_path("", out, sizeof out), 0);
    EXPECT_EQ(fs_current_directory(current, 2), -FS_EINVAL);
}

using FsFaults = ScratchDir;

TEST_F(FsFaults, NthOperationFailsOnceWithTheGivenError) {
    std::string p = path("f");
    FsHandle h = fs_create(p.c_str(), FS_PERM_WRITE);
    ASSERT_GE(h, 0);
    // Counting starts with this call: "a" is write 1 and goes through, "b" is write 2 and fails
    // without reaching the file, "c" is write 3 and works again. The file therefore ends up as
    // "ac".
    fs_fail_nth(FS_OP_WRITE, 2, FS_ENOSPC);
    EXPECT_EQ(fs_write(h, "a", 1), 1);
    EXPECT_EQ(fs_seek(h, 0, 1), 1);                 // other operations do not count
    EXPECT_EQ(fs_write(h, "b", 1), -FS_ENOSPC);
    EXPECT_EQ(fs_write(h, "c", 1), 1);
    fs_fail_nth(FS_OP_CLOSE, 1, FS_ENOSPC);
    // The caller must not close again after this error.
    EXPECT_EQ(fs_close(h), -FS_ENOSPC);             // a lost flush; the handle is closed
    EXPECT_EQ(read_file("f"), "ac");

    // The injected error replaces the real delete, so the call reports success while the file is
    // still there.
    fs_fail_nth(FS_OP_DELETE, 1, FS_ENOENT);        // as for a real delete: missing is fine
    EXPECT_EQ(fs_delete(p.c_str()), 0);
    EXPECT_EQ(read_file("f"), "ac");
    fs_fail_nth(FS_OP_DELETE, 1, FS_EACCES);
    // Creating starts with a delete, so a failed delete ends it and the old content stays.
    EXPECT_EQ(fs_create(p.c_str(), FS_PERM_WRITE), -FS_EACCES);   // the open is not tried
    EXPECT_EQ(read_file("f"), "ac");

    fs_fail_nth(FS_OP_FIND, 1, FS_EACCES);
    FsStatus st{};
    // Status is answered by a find operation, and whatever error that gives, the caller sees only
    // -1. The fault is used up after one hit, so the same call then works.
    EXPECT_EQ(fs_status(p.c_str(), &st), -1);
    EXPECT_EQ(fs_status(p.c_str(), &st), 0);

    // Kinds joined in one mask share one count: the open is number 1 and passes, the rename is
    // number 2 and fails.
    fs_fail_nth(FS_OP_OPEN | FS_OP_RENAME, 2, FS_EMFILE);
    FsHandle r = fs_open(p.c_str(), FS_READ);
    ASSERT_GE(r, 0);
    fs_close(r);
    EXPECT_EQ(fs_rename(p.c_str(), path("g").c_str()), -FS_EMFILE);
    fs_clear_faults();
    EXPECT_EQ(fs_rename(p.c_str(), path("g").c_str()), 0);
}

TEST_F(FsFaults, HookSeesOperationAndPath) {
    struct Seen {
        unsigned ops = 0;
        std::string last_path;
    } seen;
    // The hook runs before the operation. A negative result is returned in place of doing it, and
    // 0 lets it go ahead.
    fs_set_fault_hook(
        [](unsigned op, const char* p, void* context) {
            auto* s = static_cast<Seen*>(context);
            s->ops |= op;
            // The path can be null, in which case the last one seen is kept.
            if (p) s->last_path = p;
            return op == FS_OP_MAKE_DIRECTORY ? -FS_ENOSPC : 0;
        },
        &seen);
    EXPECT_EQ(fs_make_directory(path("d").c_str()), -FS_ENOSPC);
    EXPECT_EQ(seen.last_path, path("d"));
    FsHandle h = fs_create(path("e").c_str(), FS_PERM_WRITE);
    ASSERT_GE(h, 0);
    fs_close(h);
    // An exact comparison: creating and closing one file takes a delete, an open and a close, and
    // nothing else may be reported.
    EXPECT_EQ(seen.ops, FS_OP_MAKE_DIRECTORY | FS_OP_DELETE | FS_OP_OPEN | FS_OP_CLOSE);
    // The hook points at the local seen, so it has to go before this function ends; TearDown would
    // be too late.
    fs_clear_faults();
    FsStatus st{};
    EXPECT_EQ(fs_status(path("d").c_str(), &st), -1);   // nothing was made
}

namespace {

using FsIdentity = ScratchDir;

// The identity names one file whatever the path: a second name of it is the
// same file; a write changes its version; a rename keeps it.
TEST_F(FsIdentity, FileIdsNameOneFileAndTellItsVersion) {
    ASSERT_TRUE(write_file("a.c", "one"));
    ASSERT_TRUE(write_file("b.c", "two"));
    FsFileId a{}, a_again{}, b{}, handle{};
    ASSERT_EQ(fs_file_id(path("a.c").c_str(), &a), 0);
    // Spells the same file as "./a.c" below the root, a path with different text.
    ASSERT_EQ(fs_file_id((path("") + "." + fs_fixture::separator + "a.c").c_str(), &a_again), 0);
    ASSERT_EQ(fs_file_id(path("b.c").c_str(), &b), 0);
    EXPECT_TRUE(fs_same_version(a, a_again));
    EXPECT_FALSE(fs_same_file(a, b));
    EXPECT_EQ(a.size, 3u);

    FsHandle h = fs_open(path("a.c").c_str(), FS_READ);
    ASSERT_GE(h, 0);
    ASSERT_EQ(fs_handle_id(h, &handle), 0);
    fs_close(h);
    // An id taken from an open handle equals one taken from the path, so a caller can tell whether
    // the file it opened is still the one at that path.
    EXPECT_TRUE(fs_same_version(a, handle));

    ASSERT_EQ(fs_rename(path("a.c").c_str(), path("c.c").c_str()), 0);
    FsFileId moved{};
    ASSERT_EQ(fs_file_id(path("c.c").c_str(), &moved), 0);
    // Only the file is compared after the rename, not its version.
    EXPECT_TRUE(fs_same_file(a, moved));
    h = fs_open(path("c.c").c_str(), FS_WRITE);
    ASSERT_GE(h, 0);
    // Writing at the end grows the file from 3 to 4 bytes. The size thus differs as well as the
    // time, which may not move on in so short a test.
    ASSERT_EQ(fs_seek(h, 0, 2), 3);
    ASSERT_EQ(fs_write(h, "!", 1), 1);
    fs_close(h);
    FsFileId written{};
    ASSERT_EQ(fs_file_id(path("c.c").c_str(), &written), 0);
    EXPECT_TRUE(fs_same_file(a, written));
    EXPECT_FALSE(fs_same_version(a, written));

    // The empty name gives the scratch directory itself.
    EXPECT_LT(fs_file_id(path("").c_str(), &a), 0) << "a directory has no file id";
    EXPECT_LT(fs_file_id(path("none.c").c_str(), &a), 0);
}

TEST_F(FsIdentity, RealPathIsAbsoluteAndExisting) {
    ASSERT_TRUE(write_file("r.c", "x"));
    char real[1024];
    const std::string dotted = path("") + "." + fs_fixture::separator + "r.c";
    ASSERT_GT(fs_real_path(dotted.c_str(), real, sizeof real), 0);
    FsFileId a{}, b{};
    // The result must be usable as a path: its id has to match that of the dotted spelling.
    ASSERT_EQ(fs_file_id(real, &a), 0);
    ASSERT_EQ(fs_file_id(dotted.c_str(), &b), 0);
    EXPECT_TRUE(fs_same_file(a, b));
    EXPECT_EQ(std::string(real).find(std::string(1, fs_fixture::separator) + "." + fs_fixture::separator), std::string::npos) << real;
    // Unlike fs_full_path, which works on the text, this needs the file to exist.
    EXPECT_LT(fs_real_path(path("none.c").c_str(), real, sizeof real), 0);
    EXPECT_LT(fs_real_path(dotted.c_str(), real, 4), 0) << "too small a buffer";
}

}  // namespace
