// The INI reader and writer: reads as the profile functions do, and edits
// touch only the line of the key.
#include "settings/ini.h"

#include <gtest/gtest.h>

namespace verno::settings {
namespace {

struct ReadCase {
    const char* text;
    const char* section;
    const char* key;
    const char* expected;  // null: missing
};

TEST(IniRead, FindsValuesAsTheProfileFunctionsDo)
{
    const ReadCase cases[] = {
        {"[General]\nAck=1\n", "General", "Ack", "1"},
        {"[General]\n  Ack \t=  1 2 \t\n", "General", "Ack", "1 2"},           // blanks around removed
        {"[general]\nACK=0\n", "General", "Ack", "0"},                          // names without case
        {"  [ General ]\r\nAck=3\r\n", "General", "Ack", "3"},                  // CR LF, blanks in header
        {"[General]\nAck=\n", "General", "Ack", ""},                            // empty value
        {"[General]\nAck=1\n[IndentC]\nAck=2\n", "IndentC", "Ack", "2"},        // section decides
        {"[IndentC]\nAck=2\n", "General", "Ack", nullptr},                      // other section
        {"Ack=1\n[General]\n", "General", "Ack", nullptr},                      // before any section
        {"[General]\n;Ack=1\n#Ack=4\n", "General", "Ack", nullptr},             // comments
        {"[General]\nAck=1\nAck=2\n", "General", "Ack", "1"},                   // first key wins
        {"[General]\nAck=1\n[General]\nAck=2\n", "General", "Ack", "1"},        // first section wins
        {"[General]\nFileName=a=b\n", "General", "FileName", "a=b"},            // first "=" splits
        {"[General]\nBackup=(1,bak)", "General", "Backup", "(1,bak)"},          // no final line end
        {"", "General", "Ack", nullptr},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto value = ini_read(c.text, c.section, c.key);
        if (c.expected == nullptr) {
            EXPECT_FALSE(value.has_value());
        } else {
            ASSERT_TRUE(value.has_value());
            EXPECT_EQ(*value, c.expected);
        }
    }
}

struct WriteCase {
    const char* before;
    const char* section;
    const char* key;
    const char* value;  // null: remove
    const char* after;
};

TEST(IniWrite, ChangesOnlyTheKeyLine)
{
    const WriteCase cases[] = {
        // new file, new section
        {"", "General", "Ack", "1", "[General]\nAck=1\n"},
        // new section at the end, after a blank line
        {"[General]\nAck=1\n", "IndentC", "IndentBlock", "4", "[General]\nAck=1\n\n[IndentC]\nIndentBlock=4\n"},
        {"[General]\nAck=1\n\n", "IndentC", "IndentBlock", "4", "[General]\nAck=1\n\n[IndentC]\nIndentBlock=4\n"},
        // new key at the end of its section, before the blank line of the next one
        {"[General]\nAck=1\n\n[IndentC]\nIndentBlock=4\n", "General", "TabStep", "4",
         "[General]\nAck=1\nTabStep=4\n\n[IndentC]\nIndentBlock=4\n"},
        // replacing keeps other lines, comments and odd lines byte for byte
        {"; mine\n[General]\n  Ack = 1  ; old\nnot a key\n", "General", "Ack", "0",
         "; mine\n[General]\nAck=0\nnot a key\n"},
        // removing leaves no line
        {"[General]\nAck=1\nTabStep=4\n", "General", "Ack", nullptr, "[General]\nTabStep=4\n"},
        {"[General]\r\nAck=1\r\nTabStep=4\r\n", "General", "ack", nullptr, "[General]\r\nTabStep=4\r\n"},
        // removing a missing key changes nothing
        {"[General]\nTabStep=4\n", "General", "Ack", nullptr, "[General]\nTabStep=4\n"},
        {"", "General", "Ack", nullptr, ""},
        // new lines take the text's line end
        {"[General]\r\nAck=1\r\n", "General", "TabStep", "4", "[General]\r\nAck=1\r\nTabStep=4\r\n"},
        // a last line without its line end
        {"[General]\nAck=1", "General", "TabStep", "4", "[General]\nAck=1\nTabStep=4"},
        {"[General]\nAck=1", "IndentC", "IndentCase", "0", "[General]\nAck=1\n\n[IndentC]\nIndentCase=0\n"},
        // a value is one line: it cannot add lines or keys
        {"", "General", "FileName", "a.c\n[General]\nAck=0", "[General]\nFileName=a.c\n"},
        // only the first section of a name is edited
        {"[General]\nAck=1\n[General]\nAck=2\n", "General", "Ack", "0", "[General]\nAck=0\n[General]\nAck=2\n"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " | " + c.key);
        std::string text = c.before;
        ini_write(text, c.section, c.key, c.value);
        EXPECT_EQ(text, c.after);
    }
}

TEST(IniWrite, RoundTripsThroughRead)
{
    std::string text;
    ini_write(text, "General", "Backup", "(1,bak)");
    ini_write(text, "General", "MainWindowPosition", "(120,80,520,420)");
    ini_write(text, "IndentC", "IndentBlock", "4");
    ini_write(text, "General", "SearchDir", "1");
    EXPECT_EQ(text,
              "[General]\nBackup=(1,bak)\nMainWindowPosition=(120,80,520,420)\nSearchDir=1\n"
              "\n[IndentC]\nIndentBlock=4\n");
    EXPECT_EQ(ini_read(text, "General", "MainWindowPosition"), "(120,80,520,420)");
    EXPECT_EQ(ini_read(text, "IndentC", "IndentBlock"), "4");
    EXPECT_FALSE(ini_write(text, "IndentC", "IndentBlock", "4"));  // same value: no change
}

}  // namespace
}  // namespace verno::settings
