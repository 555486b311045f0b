#include "batch/options_table.h"

#include <gtest/gtest.h>

#include <string>

namespace verno::batch {
namespace {

// The three forms against words that differ by the colon, a trailing
// character or the length: a form that takes too much would steal another
// row's options, one that takes too little would make them invalid.
TEST(OptionTable, FormsTakeExactlyTheirWords)
{
    struct Case {
        const char* row;
        OptionMatch match;
        const char* word;
        bool fits;
        const char* value;
    };
    const Case cases[] = {
        {"ack", OptionMatch::word, "ack", true, ""},
        {"ack", OptionMatch::word, "ack:0", false, ""},
        {"ack", OptionMatch::word, "ac", false, ""},
        {"ack", OptionMatch::word, "acks", false, ""},
        {"ack", OptionMatch::value, "ack:2", true, "2"},
        {"ack", OptionMatch::value, "ack:", true, ""},
        {"ack", OptionMatch::value, "ack", false, ""},
        {"ack", OptionMatch::value, "acks:2", false, ""},
        {"a", OptionMatch::value, "ack:2", false, ""},
        {"dir", OptionMatch::value, "dir:C:\\x;Y", true, "C:\\x;Y"},  // only the first colon separates
        {"oem", OptionMatch::prefix, "oem", true, ""},
        {"oem", OptionMatch::prefix, "oem850", true, "850"},
        {"oem", OptionMatch::prefix, "oe", false, ""},
        {"?", OptionMatch::word, "?", true, ""},
        {"x", OptionMatch::word, "", false, ""},
    };
    for (const Case& c : cases) {
        std::string value = "stale";
        EXPECT_EQ(option_fits(c.row, c.match, c.word, value), c.fits) << c.row << " / " << c.word;
        if (c.fits) {
            EXPECT_EQ(value, c.value) << c.row << " / " << c.word;
        }
    }
}

struct Seen {
    std::string last;
};

const OptionRow<Seen> ROWS[] = {
    {"s", OptionMatch::word, [](Seen& s, const std::string&) { s.last = "s"; return true; }},
    {"s", OptionMatch::value, [](Seen& s, const std::string& v) { s.last = "s:" + v; return !v.empty(); }},
    {"sx", OptionMatch::prefix, [](Seen& s, const std::string& v) { s.last = "sx" + v; return true; }},
    {"sxy", OptionMatch::word, [](Seen& s, const std::string&) { s.last = "unreachable"; return true; }},
};

// The first row that fits is taken, in table order, and its handler's
// answer says whether the value was valid.
TEST(OptionTable, FirstFittingRowHandles)
{
    Seen seen;
    std::string value;
    const struct {
        const char* word;
        const char* handled;
        bool valid;
    } cases[] = {
        {"s", "s", true}, {"s:3", "s:3", true}, {"s:", "s:", false}, {"sxy", "sxy", true}, {"sx", "sx", true},
    };
    for (const auto& c : cases) {
        const OptionRow<Seen>* row = match_option(ROWS, c.word, value);
        ASSERT_NE(row, nullptr) << c.word;
        EXPECT_EQ(row->handle(seen, value), c.valid) << c.word;
        EXPECT_EQ(seen.last, c.handled) << c.word;
    }
    EXPECT_EQ(match_option(ROWS, "t", value), nullptr);
    EXPECT_EQ(match_option(ROWS, "", value), nullptr);
}

// The word folds its leading letters and digits only: the value keeps the
// case it was written in.
TEST(OptionTable, OptionWordFoldsTheWordNotTheValue)
{
    EXPECT_EQ(option_word("-ACK:0"), "ack:0");
    EXPECT_EQ(option_word("-Filter:Main.C"), "filter:Main.C");
    EXPECT_EQ(option_word("--HELP"), "-HELP");
    EXPECT_EQ(option_word("-"), "");
    EXPECT_TRUE(is_option_start('-'));
    EXPECT_FALSE(is_option_start('x'));
}

}  // namespace
}  // namespace verno::batch
