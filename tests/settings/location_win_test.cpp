// Settings location on the real registry and shell folders (Wine's under the
// test runner): the application-data folder, and the log folder redirected
// by the registry key of the installation.
#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/location.h"
#include "settings/scratch.h"

namespace verno::settings {
namespace {

using testing::ScratchFolder;

// Drives find_settings_folders through the current user's registry. Each test begins with the key
// deleted and the location reset, writes the values it needs with set_value, and only then calls
// find_settings_folders, which has to see them. The expected settings folder is built from what
// the shell reports as application data, while the redirected log folders lie in a scratch folder.
std::string appdata()
{
    char folder[MAX_PATH] = {};
    EXPECT_GE(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_DEFAULT, folder), 0);
    return folder;
}

void set_value(const char* name, const std::string& text)
{
    HKEY key = nullptr;
    // Opens the key if it is already there, so a second call adds its value beside the first. A
    // failed ASSERT leaves only this function, not the test that called it.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, SETTINGS_REGISTRY_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // The size of a REG_SZ value counts the terminating zero, hence the one added to the length.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
}

class LocationWin : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Deleting before the test as well as after it clears values left by a run that was cut
        // short.
        SHDeleteKeyA(HKEY_CURRENT_USER, SETTINGS_REGISTRY_KEY);
        reset_settings_location();
        prepare_environment(GetModuleHandleA(nullptr));
    }
    void TearDown() override
    {
        SHDeleteKeyA(HKEY_CURRENT_USER, SETTINGS_REGISTRY_KEY);
        reset_settings_location();
    }
    std::string settings_folder() const { return settings_location.settings_folder; }
    std::string log_folder() const { return settings_location.log_folder; }

    ScratchFolder scratch_{"location-win"};
};

TEST_F(LocationWin, WithoutTheKeyBothGoToTheApplicationDataFolder)
{
    find_settings_folders();
    const std::string expected = appdata() + "\\Marrowfieldtech\\VERNO\\";
    EXPECT_EQ(settings_folder(), expected);
    EXPECT_EQ(log_folder(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
}

TEST_F(LocationWin, AppDataValueRedirectsOnlyTheLogAndIsCreatedLevelByLevel)
{
    // None of logs, x and y exists yet, so three levels have to be created.
    const std::string logs = scratch_.folder() + "logs\\x\\y\\";
    set_value(APPDATA_VALUE, logs);
    // Both values are set here, which shows that APPDATA_VALUE is preferred to
    // ALL_USERS_APPDATA_VALUE.
    set_value(ALL_USERS_APPDATA_VALUE, scratch_.folder() + "all\\");
    find_settings_folders();
    EXPECT_EQ(log_folder(), logs);
    EXPECT_TRUE(std::filesystem::is_directory(logs));
    EXPECT_EQ(settings_folder(), appdata() + "\\Marrowfieldtech\\VERNO\\");
}

TEST_F(LocationWin, AllUsersAppDataWhenAppDataIsMissing)
{
    set_value(ALL_USERS_APPDATA_VALUE, scratch_.folder() + "all\\");
    find_settings_folders();
    EXPECT_EQ(log_folder(), scratch_.folder() + "all\\");
}

TEST_F(LocationWin, AFolderWithoutItsBackslashGetsOne)
{
    set_value(APPDATA_VALUE, scratch_.folder() + "plain");
    find_settings_folders();
    EXPECT_EQ(log_folder(), scratch_.folder() + "plain\\");
}

TEST_F(LocationWin, AnUncreatableLogFolderFallsBackToTheSettingsFolder)
{
    testing::write_text(scratch_.file("file"), "x");
    set_value(APPDATA_VALUE, scratch_.folder() + "file\\sub\\");
    find_settings_folders();
    EXPECT_EQ(log_folder(), settings_folder());
}

TEST_F(LocationWin, ProgramFolderIsTheTestProgramsFolder)
{
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    EXPECT_STREQ(settings_location.program_path, module);
    const std::string folder = settings_location.program_folder;
    // The folder must be a prefix of the module path, and the next check makes it end with the
    // backslash.
    EXPECT_EQ(std::string(module).substr(0, folder.size()), folder);
    EXPECT_EQ(folder.back(), '\\');
}

}  // namespace
}  // namespace verno::settings
