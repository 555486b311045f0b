// The context-menu registration's parts that hold on every platform.
#include "shell/context_menu.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "shell/install_log.h"
#include "shell/shell_fixture.h"

namespace verno::shell {
namespace {

class ContextMenu : public testing::ShellTest {
protected:
    ContextMenu() : ShellTest("context-menu") {}
};

TEST_F(ContextMenu, CommandQuotesTheProgramPath)
{
    // The quotes keep a path with blanks together as one word of the command line; %1 is where the
    // shell puts the chosen file.
    EXPECT_EQ(menu_command_text("C:\\Program Files\\VERNO\\VERNO.exe"),
              "\"C:\\Program Files\\VERNO\\VERNO.exe\" \"%1\"");
}

TEST_F(ContextMenu, ResultTellsWhetherTheFilterHasPatterns)
{
    // The result depends on an opening bracket with a closing one after it. What lies between
    // doesn't count, so "()" gives 1.
    const struct {
        const char* filter;
        int result;
    } cases[] = {
        {"C/C++/C# Source Files(*.c;*.h;*.cpp;*.hpp;*.cs;*.hs)", 1},
        {"All(*.*)", 1},
        {"()", 1},
        {"No patterns", 0},
        {"Only open(*.c", 0},
        {"Wrong order)*.c(", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(register_context_menu(c.filter), c.result);
    }
    // A null filter is allowed and counts as one without patterns.
    EXPECT_EQ(register_context_menu(nullptr), 0);
}

}  // namespace
}  // namespace verno::shell
