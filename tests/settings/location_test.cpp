// Settings location on every platform: the folder chain and the program path.
#include "settings/location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/scratch.h"
#include "support/fs.h"
#include "support/memory.h"

namespace verno::settings {
namespace {

using testing::ScratchFolder;

// Runs make_folder_chain on real scratch folders, then under a fault hook that refuses every file
// operation, so that the first creation attempt shows where the walk starts. The path text is
// passed in as an allocated block, and the caller keeps only the pointer that comes back. The last
// test fills settings_location through prepare_environment and checks that the program's folder is
// an exact prefix of its path. That location is shared by the process, so it is reset before and
// after.
std::string sep() { return std::string(1, FOLDER_SEPARATOR); }

TEST(MakeFolderChain, CreatesEveryMissingLevel)
{
    ScratchFolder scratch("folder-chain");
    const std::string wanted = scratch.folder() + "a" + sep() + "b" + sep() + "c" + sep();
    // The block is handed over with the call: on success the returned pointer is the one to
    // release, and on nullptr the test has nothing left to free.
    char* path = make_folder_chain(support::mem_dup_string(wanted.c_str()));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), wanted);
    EXPECT_TRUE(std::filesystem::is_directory(scratch.path() / "a" / "b" / "c"));
    // Everything exists now: the same path comes back again.
    path = make_folder_chain(path);
    ASSERT_NE(path, nullptr);
    path = support::mem_release(path);
}

TEST(MakeFolderChain, FailsWhereAFileStandsInTheWay)
{
    ScratchFolder scratch("folder-chain-file");
    testing::write_text(scratch.file("a"), "not a folder");
    // The file stands once in the middle of the chain and once as its last level, so a level that
    // exists but is no directory must fail in both places.
    for (const std::string& wanted : {scratch.folder() + "a" + sep() + "b" + sep(), scratch.folder() + "a" + sep()}) {
        SCOPED_TRACE(wanted);
        EXPECT_EQ(make_folder_chain(support::mem_dup_string(wanted.c_str())), nullptr);
    }
}

// The first directory make_folder_chain tries to create, with every status
// and creation failing (so nothing is made).
std::string first_made;

int record_first_mkdir(unsigned op, const char* path, void*)
{
    // Only the first attempt is kept, so first_made has to be emptied before each case.
    if (op == support::FS_OP_MAKE_DIRECTORY && first_made.empty()) first_made = path;
    return -support::FS_EACCES;
}

TEST(MakeFolderChain, PassesOverTheRootAndANetworkShare)
{
    const struct {
        const char* path;
        const char* first;
    } cases[] = {
#ifdef _WIN32
        {"C:\\Users\\u\\AppData\\", "C:\\Users"},
        {"\\\\server\\share\\team\\VERNO\\", "\\\\server\\share\\team"},
        {"\\\\server\\share\\", ""},
#else
        {"/home/u/.config/", "/home"},
        {"/", ""},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        first_made.clear();
        // The hook is installed just around the call, and cleared before the checks and the next
        // case.
        support::fs_set_fault_hook(record_first_mkdir, nullptr);
        char* result = make_folder_chain(support::mem_dup_string(c.path));
        support::fs_clear_faults();
        EXPECT_EQ(first_made, c.first);
        // An empty first means the path is all root or share: the call succeeds although every
        // operation fails, since it has nothing to make.
        if (c.first[0] == 0) {
            ASSERT_NE(result, nullptr);  // nothing to create
            support::mem_release(result);
        } else {
            EXPECT_EQ(result, nullptr);
        }
    }
}

TEST(PrepareEnvironment, ProgramPathIsWholeAndItsFolderEndsWithTheSeparator)
{
    reset_settings_location();
    prepare_environment(nullptr);
    const std::string program = settings_location.program_path;
    const std::string folder = settings_location.program_folder;
    ASSERT_FALSE(program.empty());
    EXPECT_TRUE(std::filesystem::exists(program)) << program;
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(program.compare(0, folder.size(), folder), 0);
    // The search starts behind the folder, so the folder must end at the last separator: for
    // /opt/t/prog it is /opt/t/, and prog holds no separator.
    EXPECT_EQ(program.find_first_of("\\/", folder.size()), std::string::npos);
    EXPECT_TRUE(folder.back() == '\\' || folder.back() == '/') << folder;
    EXPECT_EQ(support::mem_length(settings_location.program_path), program.size());
    reset_settings_location();
}

}  // namespace
}  // namespace verno::settings
