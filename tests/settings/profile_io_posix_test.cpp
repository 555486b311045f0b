// Our own profile writer replaces the file as a whole: a link stays a link,
// the permission bits stay, and no temporary file is left behind.
#include "settings/profile_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "settings/scratch.h"

namespace verno::settings {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::ScratchFolder;
using testing::write_text;

TEST(ProfileIoPosix, WritesThroughALinkAndKeepsThePermissions)
{
    ScratchFolder scratch("profile-posix");
    const std::string target = scratch.file("real.ini");
    const std::string link = scratch.file("VERNO.ini");
    write_text(target, "[General]\nAck=1\n");
    ::chmod(target.c_str(), 0600);
    fs::create_symlink(target, link);

    ASSERT_EQ(write_profile_string("General", "Ack", "0", link.c_str()), 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_text(target), "[General]\nAck=0\n");
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(scratch.path())) ++entries;
    EXPECT_EQ(entries, 2);  // no temporary file left
}

TEST(ProfileIoPosix, AMissingFolderFailsWithoutCreatingIt)
{
    ScratchFolder scratch("profile-posix-missing");
    const std::string ini = scratch.file("none/VERNO.ini");
    EXPECT_NE(write_profile_string("General", "Ack", "0", ini.c_str()), 0);
    EXPECT_FALSE(fs::exists(scratch.path() / "none"));
}

}  // namespace
}  // namespace verno::settings
