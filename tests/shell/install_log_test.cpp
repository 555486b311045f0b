// Install log and uninstall, on every platform: the log's form, and that the
// uninstall removes the log once and survives any line.
#include "shell/install_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/shell_fixture.h"

namespace verno::shell {
namespace {

using testing::read_text;
using testing::write_text;

class InstallLog : public testing::ShellTest {
protected:
    // The name is passed through ShellTest to the ScratchFolder that serves as the log folder.
    InstallLog() : ShellTest("install-log") {}
};

TEST_F(InstallLog, PathIsTheLogFolderAndATwelveCharacterName)
{
    const std::string path = install_log_path();
    const std::string folder = settings::settings_location.log_folder;
    // Stop here on a mismatch: substr below throws if the path is shorter than the folder.
    ASSERT_EQ(path.compare(0, folder.size(), folder), 0) << path;
    const std::string name = path.substr(folder.size());
    // Twelve characters and the four of ".log" make 16, so substr(12) below is exactly the
    // extension.
    EXPECT_EQ(name.size(), 12u + 4u) << name;
    EXPECT_EQ(name.substr(12), ".log");
}

TEST_F(InstallLog, LinesAreTagRootCommaPath)
{
    // No root has a key added in this test: append_created_key is only checked for the text it
    // puts in the log.
    std::FILE* log = open_install_log();
    ASSERT_NE(log, nullptr);
    append_created_key(log, support::RegRoot::current_user,
                       "Software\\Classes\\cppfile\\shell\\Beautify with VERNO\\command");
    append_created_key(log, support::RegRoot::local_machine, "Software\\Classes\\cppfile\\shell\\Beautify with VERNO");
    // The lines may still sit in the stdio buffer, so the log must be closed before it is read
    // back.
    std::fclose(log);
    std::string text = read_text(install_log_path());
    std::erase(text, '\r');  // the platform's text line end
    EXPECT_EQ(text,
              "NewRegKey:HKEY_CURRENT_USER,Software\\Classes\\cppfile\\shell\\Beautify with VERNO\\command\n"
              "NewRegKey:HKEY_LOCAL_MACHINE,Software\\Classes\\cppfile\\shell\\Beautify with VERNO\n");
}

TEST_F(InstallLog, UninstallDeletesTheLogOnceWhateverItHolds)
{
    EXPECT_EQ(run_uninstall(), -1);  // no log: nothing happens

    // The two long lines strain different parts of the parsing: 2000 characters with no tag or
    // comma at all, and a well-formed line whose root name alone has 200 characters.
    const std::string long_line(2000, 'x');
    const std::string long_root = "NewRegKey:" + std::string(200, 'R') + ",Software\\VernoNone";
    write_text(install_log_path(),
               "\n"
               "garbage\n"
               "NewRegKey:\n"
               "NewRegKey:,path\n"
               "NewRegKey:HKEY_CURRENT_USER,\n"
               "NewRegKey:HKEY_USERS,Software\\VernoNone\n"
               "NewRegKey:HKEY_CURRENT_USER\n" +
                   long_line + "\n" + long_root + "\n" +
                   "NewRegKey:HKEY_CURRENT_USER,Software\\VernoNone\\Missing  \t\n");
    // Bad lines, unknown roots and a key that does not exist are no failure: 0 says a log was
    // found and worked through, -1 that there was none. The last line also has blanks and a tab
    // after its path.
    EXPECT_EQ(run_uninstall(), 0);
    EXPECT_FALSE(std::filesystem::exists(install_log_path()));
    EXPECT_EQ(run_uninstall(), -1);  // the second run finds no log
}

}  // namespace
}  // namespace verno::shell
