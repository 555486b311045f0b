// Settings location without a registry: the XDG configuration folder holds
// the settings file and the install log.
#include "settings/location.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "settings/scratch.h"

namespace verno::settings {
namespace {

using testing::ScratchFolder;

// Sets an environment variable for a scope and puts the old value back.
class ScopedEnv {
public:
    // Only the pointer to the name is kept, so the name must outlive the object; the tests pass
    // string literals.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        // The old text is copied before setenv runs, because the pointer from getenv may no longer
        // be valid once the environment changes.
        if (had_) old_ = old;
        if (value != nullptr) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (had_) ::setenv(name_, old_.c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    std::string old_;
};

class LocationPosix : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_settings_location();
        // Fills program_folder, which the last test compares against, so it has to come after the
        // reset.
        prepare_environment(nullptr);
    }
    void TearDown() override { reset_settings_location(); }
    ScratchFolder scratch_{"location-posix"};
};

TEST_F(LocationPosix, XdgConfigHomeHoldsBothFolders)
{
    ScopedEnv xdg("XDG_CONFIG_HOME", (scratch_.folder() + "config").c_str());
    find_settings_folders();
    const std::string expected = scratch_.folder() + "config/Marrowfieldtech/VERNO/";
    EXPECT_EQ(std::string(settings_location.settings_folder), expected);
    // These are char pointers, so EXPECT_EQ compares addresses, not characters: both fields must
    // point to the same text.
    EXPECT_EQ(settings_location.log_folder, settings_location.settings_folder);  // one shared text
    EXPECT_TRUE(std::filesystem::is_directory(expected));
}

TEST_F(LocationPosix, HomeConfigWhenXdgIsMissingOrRelative)
{
    ScopedEnv home("HOME", scratch_.path().c_str());
    // A null value makes ScopedEnv unset the variable. Both rounds must end in the .config folder
    // under HOME, and the second runs on top of the first one's result without a reset.
    for (const char* xdg : {static_cast<const char*>(nullptr), "relative/config"}) {
        ScopedEnv unset("XDG_CONFIG_HOME", xdg);
        find_settings_folders();
        EXPECT_EQ(std::string(settings_location.settings_folder), scratch_.folder() + ".config/Marrowfieldtech/VERNO/");
    }
}

TEST_F(LocationPosix, ProgramFolderWhenTheConfigFolderCannotBeMade)
{
    // With a plain file named blocked, no folder can be made below it, so both folders must fall
    // back to program_folder.
    testing::write_text(scratch_.file("blocked"), "a file where a folder should be");
    ScopedEnv xdg("XDG_CONFIG_HOME", scratch_.file("blocked").c_str());
    find_settings_folders();
    EXPECT_STREQ(settings_location.settings_folder, settings_location.program_folder);
    EXPECT_STREQ(settings_location.log_folder, settings_location.program_folder);
}

}  // namespace
}  // namespace verno::settings
