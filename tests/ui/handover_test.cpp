/*
 * Checks both ends of a hand-over without real atoms: handover_atom_names cuts a text into
 * prefixed names, and receive() puts them together again with read_handover_atom and
 * join_handover_chunk. The names must be read in the order they were made, because the first one
 * restarts the text and the others add to it. split_directory and cut_uninstall_switch are tested
 * on their own with tables of cases.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/command_prescan.h"
#include "ui/handover.h"

using namespace verno::ui;

namespace {

std::string letters(std::size_t n)
{
    std::string s;
    // The period of 26 does not divide 248, so neighbouring full chunks begin with different
    // letters (a, then o) and a swap shows.
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

// What the receiver assembles from the names, and whether it saw the end.
std::string receive(const std::vector<std::string>& names, bool* ended = nullptr)
{
    // Starts non-empty because the first chunk has to replace this text, not add to it.
    std::string text = "stale text of an earlier hand-over";
    for (const auto& name : names) {
        const auto chunk = read_handover_atom(name);
        EXPECT_TRUE(chunk.ours) << name;
        if (chunk.marker == HANDOVER_END) {
            if (ended) *ended = true;
            continue;
        }
        join_handover_chunk(text, chunk);
    }
    return text;
}

}  // namespace

TEST(HandoverAtoms, ChunksOf248WithPrefixesAndEndMarker)
{
    struct Case {
        std::size_t length;
        std::vector<std::size_t> chunks;
    };
    // The lengths lie around the limit: 248 fills one chunk, 249 leaves 1 for a second, and 744 =
    // 3 * 248 must not add an empty one.
    const Case cases[] = {
        {1, {1}}, {247, {247}}, {248, {248}}, {249, {248, 1}}, {600, {248, 248, 104}},
        {744, {248, 248, 248}},
    };
    for (const auto& c : cases) {
        const auto text = letters(c.length);
        const auto names = handover_atom_names(text, true);
        // ASSERT, since the loop below indexes `names`; the extra name is the end marker.
        ASSERT_EQ(names.size(), c.chunks.size() + 1) << c.length;
        for (std::size_t i = 0; i < c.chunks.size(); ++i) {
            EXPECT_EQ(names[i].substr(0, 6), i == 0 ? "VERNO<" : "VERNO:") << c.length;
            EXPECT_EQ(names[i].size(), 6 + c.chunks[i]) << c.length;
            // 6 + 248 = 254, and Windows allows atom names of up to 255 characters.
            EXPECT_LE(names[i].size(), 254u);
        }
        EXPECT_EQ(names.back(), "VERNO>");
        bool ended = false;
        EXPECT_EQ(receive(names, &ended), text) << c.length;
        EXPECT_TRUE(ended);
    }
}

TEST(HandoverAtoms, DirectoryHasNoEndMarkerAndEmptyTextSendsNothing)
{
    EXPECT_TRUE(handover_atom_names("", false).empty());
    EXPECT_EQ(handover_atom_names("", true), std::vector<std::string>{"VERNO>"});
    // 3 + 300 = 303 characters make chunks of 248 and 55.
    const auto dir = "C:\\" + letters(300);
    const auto names = handover_atom_names(dir, false);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(receive(names), dir);
}

TEST(HandoverAtoms, ReadingNames)
{
    auto chunk = read_handover_atom("VERNO<abc");
    EXPECT_TRUE(chunk.ours);
    EXPECT_EQ(chunk.marker, '<');
    EXPECT_EQ(chunk.payload, "abc");

    chunk = read_handover_atom("VERNO");
    EXPECT_TRUE(chunk.ours);
    EXPECT_EQ(chunk.marker, '\0');
    EXPECT_EQ(chunk.payload, "");

    // A foreign name is refused and must leave the text as it was.
    std::string text = "kept";
    for (const char* name : {"OTHER<x", "VERN", "verno<x", ""}) {
        chunk = read_handover_atom(name);
        EXPECT_FALSE(chunk.ours) << name;
        EXPECT_FALSE(join_handover_chunk(text, chunk));
    }
    EXPECT_EQ(text, "kept");
}

TEST(DirectorySplit, DriveAndDirectory)
{
    struct Case {
        const char* path;
        const char* drive;
        const char* directory;
    };
    // A drive letter becomes upper case, the directory ends in one backslash, and a path without a
    // drive letter goes whole into the directory.
    const Case cases[] = {
        {"c:\\work\\src", "C:", "\\work\\src\\"},
        {"C:\\work\\src\\", "C:", "\\work\\src\\"},
        {"C:\\", "C:", "\\"},
        {"z:\\", "Z:", "\\"},
        {"D:\\a", "D:", "\\a\\"},
        {"\\\\server\\share\\dir", "", "\\\\server\\share\\dir\\"},
        {"\\", "", "\\"},
        {"1:\\x", "", "1:\\x\\"},
    };
    for (const auto& c : cases) {
        const auto place = split_directory(c.path);
        EXPECT_EQ(place.drive, c.drive) << c.path;
        EXPECT_EQ(place.directory, c.directory) << c.path;
    }
}

TEST(UninstallSwitch, CutOutByTheTokenRules)
{
    struct Case {
        const char* line;
        bool found;
        const char* rest;
    };
    // The whole token goes, quotes included, but the spaces around it stay, so "a.c" and "b.c" end
    // up two apart. Quotes are dropped before comparing; case and length must match exactly.
    const Case cases[] = {
        {"/uninst", true, ""},
        {"a.c /uninst b.c", true, "a.c  b.c"},
        {"\"/uninst\" x", true, " x"},
        {"/un\"inst\"", true, ""},
        {"/uninst /uninst", true, " "},
        {"/UNINST a.c", false, "/UNINST a.c"},
        {"/uninstall", false, "/uninstall"},
        {"\"a /uninst b\"", false, "\"a /uninst b\""},
        {"-uninst", false, "-uninst"},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        std::string line = c.line;
        EXPECT_EQ(cut_uninstall_switch(line), c.found) << c.line;
        EXPECT_EQ(line, c.rest) << c.line;
    }
}
