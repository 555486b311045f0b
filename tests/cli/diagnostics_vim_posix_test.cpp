// -diag:gcc read by a real consumer: vim's quickfix list (vim -q), with its
// default error format, takes every line as an entry with file, line and
// column.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "console_fixture.h"

namespace verno::cli {
namespace {

using testing::ConsoleTest;
using testing::FAULTY;
using testing::ToolRun;

// Writes the quickfix list, one entry a line: valid|file|line|column|text.
const char* const LIST_QUICKFIX =
    "let s:lines = []\n"
    "for s:e in getqflist()\n"
    "  call add(s:lines, printf('%d|%s|%d|%d|%s', s:e.valid, bufname(s:e.bufnr), s:e.lnum, s:e.col, s:e.text))\n"
    "endfor\n"
    "call writefile(s:lines, 'quickfix.txt')\n"
    "qall!\n";

TEST_F(ConsoleTest, VimQuickfixReadsTheDiagnostics)
{
    if (std::system("vim --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "vim is not installed (scripts/bootstrap installs it)";
    tree.file("src/faulty.c", FAULTY);
    tree.file("src/two.c", "void g()\n{\nif (a) {\n}\n#else\n");
    const ToolRun r = verno({"-check", "-diag:gcc", "-s", "*.c"});
    ASSERT_EQ(r.status, 1) << r.err;
    tree.file("errors.txt", r.err);
    tree.file("list.vim", LIST_QUICKFIX);

    const std::string command = "cd '" + tree.root() +
                                "' && vim -u NONE -N -i NONE -es -q errors.txt -S list.vim </dev/null >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string expected =
        "1|src/faulty.c|5|1| error: non matching bracket/brace at line 5 column 1\n"
        "1|src/two.c|5|1| error: #else / #endif without #if at line 5\n"
        "1|src/two.c|2|1| error: opening bracket / brace at line 2 column 1 was not closed before line 6 column 1\n";
    EXPECT_EQ(tree.read("quickfix.txt"), expected) << "verno wrote:\n" << r.err;
}

}  // namespace
}  // namespace verno::cli
