/*
 * Pins the texts behind dropping files and choosing them in a file dialog, by calling string
 * functions without a window. drop_text and read_selection must write the same form: one path in
 * quotes, or /dir:"folder" before the quoted names. The filter functions work on lists whose
 * entries end in nulls, so those values are written as std::string literals with the s suffix.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/file_list_text.h"

using namespace verno::ui;
using namespace std::string_literals;

TEST(DropText, OneFileIsItsQuotedPath)
{
    EXPECT_EQ(drop_text({"C:\\src\\a.c"}), "\"C:\\src\\a.c\"");
    EXPECT_EQ(drop_text({"C:\\My Files\\b c.cpp"}), "\"C:\\My Files\\b c.cpp\"");
    // A folder dropped alone is quoted the same way; the batch searches it.
    EXPECT_EQ(drop_text({"C:\\src"}), "\"C:\\src\"");
}

TEST(DropText, SeveralFilesGroupedByFolder)
{
    struct Case {
        std::vector<std::string> paths;
        const char* text;
    };
    // /dir: is written whenever the folder differs from that of the path before: in the second
    // case two files of C:\src share one option and D:\x\y starts another.
    const Case cases[] = {
        {{"C:\\src\\a.c", "C:\\src\\b.h"}, "/dir:\"C:\\src\" \"a.c\" \"b.h\""},
        {{"C:\\src\\a.c", "C:\\src\\b.c", "D:\\x\\y\\z.java"},
         "/dir:\"C:\\src\" \"a.c\" \"b.c\" /dir:\"D:\\x\\y\" \"z.java\""},
        // The root keeps its backslash.
        {{"C:\\a.c", "C:\\b.c"}, "/dir:\"C:\\\" \"a.c\" \"b.c\""},
        // Folders compare exactly: another case is another folder.
        {{"C:\\Src\\a.c", "C:\\src\\b.c"}, "/dir:\"C:\\Src\" \"a.c\" /dir:\"C:\\src\" \"b.c\""},
        // Returning to an earlier folder repeats its option.
        {{"C:\\a\\1.c", "C:\\b\\2.c", "C:\\a\\3.c"},
         "/dir:\"C:\\a\" \"1.c\" /dir:\"C:\\b\" \"2.c\" /dir:\"C:\\a\" \"3.c\""},
        // Dropped folders and names without extension.
        {{"C:\\src\\lib", "C:\\src\\Makefile"}, "/dir:\"C:\\src\" \"lib\" \"Makefile\""},
        // A network share has no drive letter.
        {{"\\\\srv\\share\\a.c", "\\\\srv\\share\\b.c"}, "/dir:\"\\\\srv\\share\" \"a.c\" \"b.c\""},
    };
    for (const auto& c : cases) EXPECT_EQ(drop_text(c.paths), c.text);
}

TEST(FilterList, BuiltFromTheLanguagesFilters)
{
    const auto list = build_filter_list("C/C++/C# Source Files(*.c;*.h;*.cpp;*.hpp;*.cs;*.hs)",
                                        "Java Source Files(*.java;*.jsl)");
    // Each filter is its label, a null, its pattern and a null; one more null ends the list. A
    // plain literal would be cut at the first null.
    EXPECT_EQ(list,
              "C/C++/C# Source Files(*.c;*.h;*.cpp;*.hpp;*.cs;*.hs)\0*.c;*.h;*.cpp;*.hpp;*.cs;*.hs\0"
              "Java Source Files(*.java;*.jsl)\0*.java;*.jsl\0\0"s);
    // Positions count from 1. A position past the end and 0 both give an empty pattern.
    EXPECT_EQ(filter_pattern(list, 1), "*.c;*.h;*.cpp;*.hpp;*.cs;*.hs");
    EXPECT_EQ(filter_pattern(list, 2), "*.java;*.jsl");
    EXPECT_EQ(filter_pattern(list, 3), "");
    EXPECT_EQ(filter_pattern(list, 0), "");
}

TEST(FilterList, TextsWithoutBracketsAddNothing)
{
    // The first text has no "(" and the second no ")", so both are skipped. An empty list is still
    // two nulls.
    EXPECT_EQ(build_filter_list("C files", "Java (*.java"), "\0\0"s);
    EXPECT_EQ(build_filter_list("no brackets", "J(*.java) x"), "J(*.java) x\0*.java\0\0"s);
    // The pattern ends at the first ")" after the first "(".
    EXPECT_EQ(build_filter_list("A(*.a)(*.b)", ""), "A(*.a)(*.b)\0*.a\0\0"s);
    EXPECT_EQ(build_filter_list(")x(", ""), "\0\0"s);
}

TEST(CustomFilter, KeptWhenNothingNewWasTyped)
{
    const auto previous = "Custom(*.txt)\0*.txt\0"s;
    auto out = decide_custom_filter(previous, 1, "*.c;*.h", "*.c;*.h");
    EXPECT_FALSE(out.made_new);
    EXPECT_EQ(out.text, previous);
    EXPECT_EQ(out.filter_index, 1);
    // Patterns that differ only in case count as the same.
    out = decide_custom_filter(previous, 2, "*.JAVA;*.jsl", "*.java;*.jsl");
    EXPECT_FALSE(out.made_new);
    // An empty typed pattern makes no filter, though it differs from "*.c".
    out = decide_custom_filter("", 1, "", "*.c");
    EXPECT_FALSE(out.made_new);
    EXPECT_EQ(out.text, "");
}

TEST(CustomFilter, TypedPatternBecomesTheSelectedCustomFilter)
{
    auto out = decide_custom_filter("", 1, "*.txt", "*.c;*.h");
    EXPECT_TRUE(out.made_new);
    EXPECT_EQ(out.text, "Custom(*.txt)\0*.txt\0"s);
    EXPECT_EQ(out.filter_index, 0);
    // The size counts both nulls: 13 + 1 + 5 + 1 = 20 characters.
    EXPECT_LE(out.text.size(), custom_filter_capacity("*.txt"));
    // With the custom filter selected, its pattern is made again.
    out = decide_custom_filter(out.text, 0, "*.txt", "");
    EXPECT_TRUE(out.made_new);
    // The earlier text is replaced, not extended.
    EXPECT_EQ(out.text, "Custom(*.txt)\0*.txt\0"s);
}

TEST(Selection, OneFileOrAFolderWithNames)
{
    struct Case {
        std::string buffer;
        const char* text;
        const char* folder;
        int count;
    };
    // One file comes as its full path; several come as the folder, then the names, each ended by a
    // null. The folder is not counted, so "C:\src" with three names gives 3.
    const Case cases[] = {
        {"C:\\src\\a.c\0\0"s, "\"C:\\src\\a.c\"", "C:\\src", 1},
        {"C:\\a.c\0\0"s, "\"C:\\a.c\"", "C:\\", 1},
        {"C:\\src\0a.c\0b.c\0c.h\0\0"s, "/dir:\"C:\\src\" \"a.c\" \"b.c\" \"c.h\"", "C:\\src", 3},
        {"C:\\\0a.c\0b.c\0\0"s, "/dir:\"C:\\\" \"a.c\" \"b.c\"", "C:\\", 2},
        {"\0\0"s, "", "", 0},
        {""s, "", "", 0},
    };
    for (const auto& c : cases) {
        const auto s = read_selection(c.buffer);
        EXPECT_EQ(s.file_list_text, c.text);
        EXPECT_EQ(s.initial_directory, c.folder);
        EXPECT_EQ(s.count, c.count);
    }
}
