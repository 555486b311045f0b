// -diff: the hunks of unified_diff, the labels of diff_label, and the
// console's -diff run (only diffs on standard output, every file untouched).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/diff.h"
#include "console_fixture.h"

namespace verno::cli {
namespace {

using testing::ConsoleTest;
using testing::MESSY;
using testing::TIDY;
using testing::ToolRun;

// Lines "1\n" .. "n\n", with line `changed` (1-based, 0: none) indented.
std::string numbered(int n, std::vector<int> changed = {})
{
    std::string text;
    for (int i = 1; i <= n; ++i) {
        // The whole list is scanned for each line, so `changed` need not be sorted, and numbers
        // outside 1..n match nothing. numbered(5, {1}) gives "  1\n2\n3\n4\n5\n".
        for (int c : changed)
            if (c == i) text += "  ";
        text += std::to_string(i) + "\n";
    }
    return text;
}

TEST(UnifiedDiff, Hunks)
{
    const std::string head = "--- a/x.c\n+++ b/x.c\n";
    struct Case {
        const char* what;
        std::string old_text, new_text, diff;  // diff without the two name lines
    } cases[] = {
        {"equal texts give no diff", numbered(5), numbered(5), ""},
        {"three lines of context each side", numbered(12), numbered(12, {6}),
         "@@ -3,7 +3,7 @@\n 3\n 4\n 5\n-6\n+  6\n 7\n 8\n 9\n"},
        {"a change at the first line has no context before it", numbered(5), numbered(5, {1}),
         "@@ -1,4 +1,4 @@\n-1\n+  1\n 2\n 3\n 4\n"},
        {"changes six lines apart share a hunk", numbered(9), numbered(9, {1, 8}),
         "@@ -1,9 +1,9 @@\n-1\n+  1\n 2\n 3\n 4\n 5\n 6\n 7\n-8\n+  8\n 9\n"},
        {"changes seven lines apart get two hunks", numbered(16), numbered(16, {1, 9}),
         "@@ -1,4 +1,4 @@\n-1\n+  1\n 2\n 3\n 4\n@@ -6,7 +6,7 @@\n 6\n 7\n 8\n-9\n+  9\n 10\n 11\n 12\n"},
        {"neighbouring lines form one block", numbered(4), numbered(4, {2, 3}),
         "@@ -1,4 +1,4 @@\n 1\n-2\n-3\n+  2\n+  3\n 4\n"},
        {"a one-line file names its line without a count", "a\n", " a\n", "@@ -1 +1 @@\n-a\n+ a\n"},
        {"CR LF lines keep their ends", "a\r\n  b\r\nc\r\n", "a\r\nb\r\nc\r\n",
         "@@ -1,3 +1,3 @@\n a\r\n-  b\r\n+b\r\n c\r\n"},
        {"a changed last line without an end is marked on both sides", "a\n  b", "a\nb",
         "@@ -1,2 +1,2 @@\n a\n-  b\n\\ No newline at end of file\n+b\n\\ No newline at end of file\n"},
        {"a last line without an end as context is marked", "  a\nb", "a\nb",
         "@@ -1,2 +1,2 @@\n-  a\n+a\n b\n\\ No newline at end of file\n"},
        {"only the line end of the last line changes", "a\nb", "a\nb\n",
         "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n"},
        {"line counts that differ: the middle is one block", "a\nb\nc\n", "a\nx\ny\nc\n",
         "@@ -1,3 +1,4 @@\n a\n-b\n+x\n+y\n c\n"},
        {"an emptied file names the line before it", "a\n", "", "@@ -1 +0,0 @@\n-a\n"},
    };
    for (const Case& c : cases) {
        const std::string diff = unified_diff("x.c", c.old_text, c.new_text);
        // Equal texts must give an empty string, without even the two name lines, so the head goes
        // only before a non-empty expectation.
        EXPECT_EQ(diff, c.diff.empty() ? "" : head + c.diff) << c.what;
    }
}

TEST(UnifiedDiff, Labels)
{
    // Separator and case rule are arguments, so Windows paths are tested on any platform. The
    // directory may come with or without its final separator. A path on another drive or share has
    // nothing in common with the directory, so its label is the whole path with "/" in it.
    struct Case {
        const char* path;
        const char* directory;
        char separator;
        // Folding touches the comparison only: "C:\\Work" matches "c:\\work", yet the label keeps
        // the capitals of "Src/A.c". Without folding, /w/P and /w/p are two folders and the label
        // climbs with "../".
        bool fold_case;
        const char* label;
    } cases[] = {
        {"/w/p/a.c", "/w/p/", '/', false, "a.c"},
        {"/w/p/s/t/a.c", "/w/p", '/', false, "s/t/a.c"},
        {"/w/q/a.c", "/w/p/", '/', false, "../q/a.c"},
        {"/w/P/a.c", "/w/p/", '/', false, "../P/a.c"},
        {"/a.c", "/", '/', false, "a.c"},
        {"C:\\Work\\Src\\A.c", "c:\\work\\", '\\', true, "Src/A.c"},
        {"C:\\other\\a.c", "C:\\work\\", '\\', true, "../other/a.c"},
        {"D:\\x\\a.c", "C:\\work\\", '\\', true, "D:/x/a.c"},
        {"\\\\srv\\share\\a.c", "C:\\work\\", '\\', true, "//srv/share/a.c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(diff_label(c.path, c.directory, c.separator, c.fold_case), c.label) << c.path << " from " << c.directory;
}

// The run itself: standard output holds the diffs alone, byte for byte as
// unified_diff writes them (no line end translated, "/" in the names), the
// log goes to standard error, and no file changes.
TEST_F(ConsoleTest, DiffWritesOnlyDiffsAndChangesNothing)
{
    const std::string crlf = "int a;\r\n  int b;\r\n";
    tree.file("messy.c", MESSY);
    tree.file("tidy.c", TIDY);
    tree.file("sub/crlf.c", crlf);
    ToolRun r = verno_bytes({"-diff", "-s", "*.c"});
    EXPECT_EQ(r.status, 1) << r.err;
    // tidy.c adds nothing here, not even name lines, and the diff of messy.c must come before that
    // of the file in the subfolder.
    EXPECT_EQ(r.out, unified_diff("messy.c", MESSY, TIDY) + unified_diff("sub/crlf.c", crlf, "int a;\r\nint b;\r\n"));
    // The log names the file by its full path, unlike the diff labels; plain() drops any CR so
    // that the "\n" in the searched text matches on Windows too.
    EXPECT_NE(testing::plain(r.err).find(tree.path("messy.c") + "\n\twould be re-indented\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(tree.read("messy.c"), MESSY);
    EXPECT_EQ(tree.read("sub/crlf.c"), crlf);
    // A backup or output file left beside the sources would show up as an extra name.
    EXPECT_EQ(tree.names(), (std::vector<std::string>{"messy.c", "sub", "tidy.c"}));
    EXPECT_TRUE(tree.temp_files().empty());

    // With a tidy file alone the status is 0, so the 1 above comes from the files that would
    // change.
    r = verno_bytes({"-diff", "tidy.c"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");

    r = verno({"-diff", "-filter:x.c"});
    EXPECT_EQ(r.status, 2) << "-diff and -filter do not go together";
}

}  // namespace
}  // namespace verno::cli
