// The profile functions, on files: the behaviour the settings code relies on,
// the same with the platform's functions (Windows) and our own (elsewhere).
#include "settings/profile_io.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "settings/scratch.h"

namespace verno::settings {
namespace {

using testing::read_text;
using testing::ScratchFolder;
using testing::write_text;

// Writes small settings files in a scratch folder and checks both the return values and the text
// on disk. Reading returns the number of characters stored, and 0 for an empty value, a missing
// key or a missing file alike. Writing a null value removes the key. The raw text is searched
// after a removal, since a read alone would not show whether other lines survived.
TEST(ProfileIo, ReadsWithoutBlanksAndCutsToTheBuffer)
{
    ScratchFolder scratch("profile-read");
    const std::string ini = scratch.file("VERNO.ini");
    write_text(ini, "[General]\r\nFileName=  a.c b.c \t\r\nAck=\r\n");

    char buffer[256];
    // Blanks and the tab around the value are dropped but the inner blank stays: a.c, one blank
    // and b.c make 7 characters.
    EXPECT_EQ(read_profile_string("General", "FileName", buffer, sizeof buffer, ini.c_str()), 7);
    EXPECT_STREQ(buffer, "a.c b.c");
    // A buffer of 4 holds 3 characters and the terminating zero, so the value is cut to a.c and
    // the count is 3.
    EXPECT_EQ(read_profile_string("General", "FileName", buffer, 4, ini.c_str()), 3);
    EXPECT_STREQ(buffer, "a.c");
    EXPECT_EQ(read_profile_string("General", "Ack", buffer, sizeof buffer, ini.c_str()), 0);
    EXPECT_EQ(read_profile_string("General", "Missing", buffer, sizeof buffer, ini.c_str()), 0);
    EXPECT_STREQ(buffer, "");
    const std::string none = scratch.file("none.ini");
    EXPECT_EQ(read_profile_string("General", "Ack", buffer, sizeof buffer, none.c_str()), 0);
}

TEST(ProfileIo, WritesReplacesAndRemoves)
{
    ScratchFolder scratch("profile-write");
    const std::string ini = scratch.file("VERNO.ini");
    char buffer[256];

    // Removing from a missing file creates nothing.
    write_profile_string("General", "Ack", nullptr, ini.c_str());
    EXPECT_FALSE(std::filesystem::exists(ini));

    EXPECT_EQ(write_profile_string("General", "SearchDir", "1", ini.c_str()), 0);
    EXPECT_EQ(write_profile_string("IndentC", "IndentBlock", "4", ini.c_str()), 0);
    // By now IndentC follows General, so this key has to be added to a section that is no longer
    // the last.
    EXPECT_EQ(write_profile_string("General", "Ack", "0", ini.c_str()), 0);
    // The second write of SearchDir must replace the 1, not stand beside it.
    EXPECT_EQ(write_profile_string("General", "SearchDir", "3", ini.c_str()), 0);
    EXPECT_EQ(read_profile_string("General", "SearchDir", buffer, sizeof buffer, ini.c_str()), 1);
    EXPECT_STREQ(buffer, "3");
    EXPECT_EQ(read_profile_string("IndentC", "IndentBlock", buffer, sizeof buffer, ini.c_str()), 1);
    EXPECT_STREQ(buffer, "4");

    write_profile_string("General", "SearchDir", nullptr, ini.c_str());
    EXPECT_EQ(read_profile_string("General", "SearchDir", buffer, sizeof buffer, ini.c_str()), 0);
    const std::string text = read_text(ini);
    EXPECT_EQ(text.find("SearchDir"), std::string::npos) << text;
    // Removing one key must leave its neighbour in the same section alone.
    EXPECT_NE(text.find("Ack=0"), std::string::npos) << text;
}

TEST(ProfileIo, KeepsCommentsAndUnknownKeys)
{
    ScratchFolder scratch("profile-keep");
    const std::string ini = scratch.file("VERNO.ini");
    write_text(ini, "; my settings\r\n[General]\r\nMine=yes\r\nAck=1\r\n");
    // The search for Ack below covers the whole text, so the full line must go, while the comment
    // and the unknown key stay.
    write_profile_string("General", "Ack", nullptr, ini.c_str());
    const std::string text = read_text(ini);
    EXPECT_NE(text.find("; my settings"), std::string::npos) << text;
    EXPECT_NE(text.find("Mine=yes"), std::string::npos) << text;
    EXPECT_EQ(text.find("Ack"), std::string::npos) << text;
}

}  // namespace
}  // namespace verno::settings
