// The context menu and the uninstall against the real registry (Wine's under
// the test runner). Test extensions and classes of their own are made for
// each test and removed after it, so the machine's file types stay untouched.
#include <windows.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/context_menu.h"
#include "shell/install_log.h"
#include "shell/shell_fixture.h"

namespace verno::shell {
namespace {

using testing::read_text;
using testing::write_text;

const char* const MACHINE_CLASS = "VernoTestMachine.File";  // .vtma under HKLM
const char* const USER_CLASS = "VernoTestUser.File";        // .vtus under HKCU only
// Only *.vtma and *.vtus lead to a class, the second despite the blanks around it. The rest must
// register nothing: .vtno has no key, .vtem has an empty class name, and *.*, *.vtm? and noext do
// not name one plain extension.
const char* const FILTER = "Test Files(*.vtma; *.vtus ;*.vtno;*.*;*.vtm?;noext;*.vtem)";

// Sets a key's unnamed value, creating the key and any missing parents. Writing below
// HKEY_LOCAL_MACHINE needs the rights for it; without them the assertion reports the path and
// leaves this function.
void set_default(HKEY root, const std::string& path, const char* value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS)
        << path;
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>(std::strlen(value)));
    RegCloseKey(key);
}

bool key_exists(HKEY root, const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Gives a marker text in place of an error, so that a failed comparison shows whether the key or
// only its value is missing.
std::string default_value(HKEY root, const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
    char value[260] = {};
    // One byte of the zeroed buffer is held back, so the text ends in a null even when the stored
    // value has none.
    DWORD size = sizeof value - 1;
    const LONG result = RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? value : "<no value>";
}

std::string classes(const std::string& rest) { return std::string("Software\\Classes\\") + rest; }
// The menu entry is a key below the class's "shell" key, and its command line is the unnamed value
// of the "command" key below that. The three helpers build on each other in this order.
std::string verb_key(const char* class_name) { return classes(class_name) + "\\shell\\Beautify with VERNO"; }
std::string command_key(const char* class_name) { return verb_key(class_name) + "\\command"; }

std::vector<std::string> log_lines()
{
    std::vector<std::string> lines;
    std::string text = read_text(install_log_path());
    std::erase(text, '\r');
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // Without a newline at the end of the text, end is npos and the length is huge, which
        // substr cuts to what remains. A text that does end in a newline gives no empty last line.
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

class ContextMenuRegistry : public testing::ShellTest {
protected:
    ContextMenuRegistry() : ShellTest("context-menu-registry") {}

    void SetUp() override
    {
        ShellTest::SetUp();
        // Clears what an interrupted run may have left, since keys that already exist would change
        // what is created and logged.
        remove_test_keys();
        set_default(HKEY_LOCAL_MACHINE, classes(".vtma"), MACHINE_CLASS);
        set_default(HKEY_LOCAL_MACHINE, classes(MACHINE_CLASS), "Machine test file");
        set_default(HKEY_CURRENT_USER, classes(".vtus"), USER_CLASS);
        set_default(HKEY_CURRENT_USER, classes(USER_CLASS), "User test file");
        set_default(HKEY_LOCAL_MACHINE, classes(".vtem"), "");  // names no class
    }
    void TearDown() override
    {
        remove_test_keys();
        ShellTest::TearDown();
    }
    static void remove_test_keys()
    {
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            for (const char* name : {".vtma", ".vtus", ".vtem", MACHINE_CLASS, USER_CLASS})
                SHDeleteKeyA(root, classes(name).c_str());
            // This is the key that an empty class name would lead to, so it is cleared as well in
            // case a registration made it.
            SHDeleteKeyA(root, classes("shell\\Beautify with VERNO").c_str());
        }
    }

    std::string command() const { return menu_command_text(program_path()); }
};

TEST_F(ContextMenuRegistry, AddsTheCommandForExtensionsWithAClassAndLogsEachKey)
{
    EXPECT_EQ(register_context_menu(FILTER), 1);

    EXPECT_EQ(default_value(HKEY_LOCAL_MACHINE, command_key(MACHINE_CLASS)), command());
    EXPECT_EQ(default_value(HKEY_CURRENT_USER, command_key(USER_CLASS)), command());
    // Each class gets its entry under the root where it is defined, and not under the other one.
    EXPECT_FALSE(key_exists(HKEY_CURRENT_USER, verb_key(MACHINE_CLASS)));
    EXPECT_FALSE(key_exists(HKEY_LOCAL_MACHINE, verb_key(USER_CLASS)));
    EXPECT_FALSE(key_exists(HKEY_LOCAL_MACHINE, classes("shell\\Beautify with VERNO")));  // empty class
    EXPECT_FALSE(key_exists(HKEY_LOCAL_MACHINE, classes(".vtno")));  // never registers an extension
    EXPECT_FALSE(key_exists(HKEY_CURRENT_USER, classes(".vtno")));

    // The command key is logged before the verb key that contains it, so working through the log
    // from the top removes a subkey before its parent.
    const std::vector<std::string> expected = {
        "NewRegKey:HKEY_LOCAL_MACHINE," + command_key(MACHINE_CLASS),
        "NewRegKey:HKEY_LOCAL_MACHINE," + verb_key(MACHINE_CLASS),
        "NewRegKey:HKEY_CURRENT_USER," + command_key(USER_CLASS),
        "NewRegKey:HKEY_CURRENT_USER," + verb_key(USER_CLASS),
    };
    EXPECT_EQ(log_lines(), expected);
}

TEST_F(ContextMenuRegistry, SecondRunCreatesAndLogsNothing)
{
    register_context_menu(FILTER);
    // The whole log is compared as text, so even a repeated line would show.
    const std::string first = read_text(install_log_path());
    register_context_menu(FILTER);
    EXPECT_EQ(read_text(install_log_path()), first);
}

TEST_F(ContextMenuRegistry, ValueDifferingInCaseStaysButTheUnquotedFormIsUpdated)
{
    std::string upper = command();
    // toupper needs a value in the range of unsigned char, hence the inner cast; a negative char
    // would be undefined behaviour.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    set_default(HKEY_LOCAL_MACHINE, command_key(MACHINE_CLASS), upper.c_str());
    // This differs from the current command only in the missing quotes around the program path,
    // and that is enough for it to be rewritten.
    const std::string unquoted = std::string(program_path()) + " \"%1\"";
    set_default(HKEY_CURRENT_USER, command_key(USER_CLASS), unquoted.c_str());

    register_context_menu(FILTER);
    EXPECT_EQ(default_value(HKEY_LOCAL_MACHINE, command_key(MACHINE_CLASS)), upper);
    EXPECT_EQ(default_value(HKEY_CURRENT_USER, command_key(USER_CLASS)), command());
    // Both keys existed before: nothing was created, so nothing was logged.
    EXPECT_FALSE(std::filesystem::exists(install_log_path()));
}

TEST_F(ContextMenuRegistry, AllFilesPatternRegistersNothing)
{
    // The result is 1 because the filter has a pattern list; it doesn't say that a key was made.
    EXPECT_EQ(register_context_menu("All(*.*)"), 1);
    EXPECT_FALSE(std::filesystem::exists(install_log_path()));
}

TEST_F(ContextMenuRegistry, UninstallRemovesExactlyTheLoggedKeys)
{
    // A key that existed before the registration is not in the log and stays.
    set_default(HKEY_CURRENT_USER, command_key(USER_CLASS), "other");
    // This rewrites the "other" value of the existing user key but doesn't log it, and creates and
    // logs the machine class's keys.
    register_context_menu(FILTER);
    ASSERT_TRUE(key_exists(HKEY_LOCAL_MACHINE, command_key(MACHINE_CLASS)));

    // Lines that do not fit are passed over without stopping the uninstall.
    std::FILE* log = std::fopen(install_log_path().c_str(), "a");
    ASSERT_NE(log, nullptr);
    // In turn: text of no known form, a root that is not accepted, an empty line, and a root
    // without a key path.
    std::fputs("garbage\nNewRegKey:HKEY_USERS,Software\\Vtx\n\nNewRegKey:HKEY_CURRENT_USER\n", log);
    std::fclose(log);

    EXPECT_EQ(run_uninstall(), 0);
    EXPECT_FALSE(key_exists(HKEY_LOCAL_MACHINE, verb_key(MACHINE_CLASS)));
    // The "shell" key came into being along with the entry but has no log line of its own, so it
    // stays.
    EXPECT_TRUE(key_exists(HKEY_LOCAL_MACHINE, classes(MACHINE_CLASS) + "\\shell"));
    EXPECT_TRUE(key_exists(HKEY_LOCAL_MACHINE, classes(".vtma")));
    EXPECT_EQ(default_value(HKEY_CURRENT_USER, command_key(USER_CLASS)), command());  // updated, not deleted
    EXPECT_FALSE(std::filesystem::exists(install_log_path()));
    // The first run removed the log, and without one the uninstall returns -1.
    EXPECT_EQ(run_uninstall(), -1);
}

TEST_F(ContextMenuRegistry, UninstallReadsTheExampleLogWithTrailingBlanks)
{
    set_default(HKEY_CURRENT_USER, command_key(USER_CLASS), "x");
    set_default(HKEY_LOCAL_MACHINE, command_key(MACHINE_CLASS), "x");
    write_text(install_log_path(), "NewRegKey:HKEY_CURRENT_USER," + command_key(USER_CLASS) + " \t\r\n" +
                                       "NewRegKey:HKEY_CURRENT_USER," + verb_key(USER_CLASS) + "\t  \r\n" +
                                       // the classes root is accepted when reading
                                       "NewRegKey:HKEY_CLASSES_ROOT," + std::string(MACHINE_CLASS) +
                                       "\\shell\\Beautify with VERNO\r\n");
    EXPECT_EQ(run_uninstall(), 0);
    EXPECT_FALSE(key_exists(HKEY_CURRENT_USER, verb_key(USER_CLASS)));
    EXPECT_TRUE(key_exists(HKEY_CURRENT_USER, classes(USER_CLASS) + "\\shell"));
    // HKEY_CLASSES_ROOT is a merged view of both roots' classes, so the deletion reaches the key
    // under HKEY_LOCAL_MACHINE. The log names only the verb key, and its command subkey goes with
    // it.
    EXPECT_FALSE(key_exists(HKEY_LOCAL_MACHINE, verb_key(MACHINE_CLASS)));
}

TEST_F(ContextMenuRegistry, UninstallDeletesOnlyKeysOfTheMenuForms)
{
    // A log line naming any other key is passed over: a tampered log must not
    // turn the uninstall into a deletion of the user's or the machine's keys.
    set_default(HKEY_CURRENT_USER, command_key(USER_CLASS), "x");
    set_default(HKEY_CURRENT_USER, classes(USER_CLASS) + "\\shell\\open\\command", "y");
    // The four lines come close to the accepted forms: the class key itself, another verb, a
    // subkey other than "command", and the menu verb with an empty class name.
    write_text(install_log_path(),
               "NewRegKey:HKEY_CURRENT_USER," + classes(USER_CLASS) + "\n" +
               "NewRegKey:HKEY_CURRENT_USER," + classes(USER_CLASS) + "\\shell\\open\n" +
               "NewRegKey:HKEY_CURRENT_USER," + verb_key(USER_CLASS) + "\\other\n" +
               "NewRegKey:HKEY_CURRENT_USER,Software\\Classes\\\\shell\\Beautify with VERNO\n");
    // Lines that are passed over don't count as a failure, so the result is 0 even though nothing
    // was deleted.
    EXPECT_EQ(run_uninstall(), 0);
    EXPECT_TRUE(key_exists(HKEY_CURRENT_USER, command_key(USER_CLASS)));
    EXPECT_TRUE(key_exists(HKEY_CURRENT_USER, classes(USER_CLASS) + "\\shell\\open\\command"));

    // The same forms in another case are the same keys to the registry.
    write_text(install_log_path(), "NewRegKey:HKEY_CURRENT_USER," + std::string("software\\classes\\") +
                                       USER_CLASS + "\\SHELL\\beautify with verno\\COMMAND\n");
    EXPECT_EQ(run_uninstall(), 0);
    EXPECT_FALSE(key_exists(HKEY_CURRENT_USER, command_key(USER_CLASS)));
}

}  // namespace
}  // namespace verno::shell
