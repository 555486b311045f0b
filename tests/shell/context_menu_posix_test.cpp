// Without a registry the registration does nothing and logs nothing.
#include "shell/context_menu.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "shell/install_log.h"
#include "shell/shell_fixture.h"

namespace verno::shell {
namespace {

class ContextMenuPosix : public testing::ShellTest {
protected:
    ContextMenuPosix() : ShellTest("context-menu-posix") {}
};

TEST_F(ContextMenuPosix, RegistersNothingAndWritesNoLog)
{
    EXPECT_EQ(register_context_menu("C/C++/C# Source Files(*.c;*.h;*.cpp;*.hpp;*.cs;*.hs)"), 1);
    EXPECT_FALSE(std::filesystem::exists(install_log_path()));
}

}  // namespace
}  // namespace verno::shell
