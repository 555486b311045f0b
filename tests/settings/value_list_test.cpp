// Value lists "(a,b,...)" and the integers of the settings file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/settings_file.h"

namespace verno::settings {
namespace {

struct ListCase {
    const char* text;
    int count;                          // -1: malformed
    std::vector<std::string> elements;  // when count >= 0
};

std::vector<std::string> parse(const char* text, int* count)
{
    char* elements[VALUE_LIST_ROOM];
    for (char*& e : elements) e = reinterpret_cast<char*>(1);  // poison: must be overwritten
    *count = parse_value_list(text, elements);
    std::vector<std::string> out;
    int i = 0;
    for (; i < VALUE_LIST_ROOM && elements[i] != nullptr; ++i) out.emplace_back(elements[i]);
    EXPECT_LT(i, VALUE_LIST_ROOM) << "no null end entry";
    free_value_list(elements);
    EXPECT_EQ(elements[0], nullptr);
    return out;
}

TEST(ValueList, SplitsAsTheFileFormatSays)
{
    const ListCase cases[] = {
        {"(1,2)", 2, {"1", "2"}},
        {"1,2", 2, {"1", "2"}},
        {"( 1 , 2 ) tail", 2, {"1 ", "2 "}},
        {"1 ,2", 2, {"1 ", "2"}},
        {"()", 1, {""}},
        {"", 0, {}},
        {"   ", 0, {}},
        {"(1,2", -1, {}},
        {"1)", -1, {}},
        {"(3, 4 // old)", 2, {"3", "4"}},
        {"(1,bak)", 2, {"1", "bak"}},
        {"(0)", 1, {"0"}},
        {"(\"a, b\",c)", 2, {"a, b", "c"}},       // quoted: commas and blanks kept
        {"(\"a\" junk ,c)", 2, {"a", "c"}},       // after an element: dropped up to ","
        {"(\"abc", -1, {}},                        // quote never closed
        {"(a\"b)", -1, {}},                        // quote inside an element
        {"(1,(2))", 2, {"1", "(2"}},               // a later "(" is an ordinary character
        {"1,", 1, {"1"}},
        {"(1,", -1, {}},
        {"(120,80,520,420)", 4, {"120", "80", "520", "420"}},
        {"7 // note", 1, {"7"}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.text);
        int count = 0;
        const auto elements = parse(c.text, &count);
        EXPECT_EQ(count, c.count);
        if (c.count >= 0) EXPECT_EQ(elements, c.elements);
        else EXPECT_TRUE(elements.empty());
    }
}

TEST(ValueList, MoreThanNineteenElementsStayInTheArray)
{
    std::string text = "(";
    for (int i = 0; i < 40; ++i) text += std::to_string(i) + (i < 39 ? "," : ")");
    int count = 0;
    const auto elements = parse(text.c_str(), &count);
    ASSERT_EQ(count, VALUE_LIST_MAX);
    ASSERT_EQ(elements.size(), 19u);
    EXPECT_EQ(elements.front(), "0");
    EXPECT_EQ(elements.back(), "18");

    // The dropped elements are still checked: an unclosed list is malformed.
    text.pop_back();
    parse(text.c_str(), &count);
    EXPECT_EQ(count, -1);
}

TEST(SettingsInteger, ConvertsToTheLowEightBits)
{
    const struct {
        const char* text;
        int byte;
    } cases[] = {
        {"3", 3},     {"  -3", 253}, {"253", 253}, {"+7", 7},    {"260", 4},  {"-5", 251},
        {"12abc", 12}, {"abc", 0},   {"", 0},      {"-", 0},     {"128", 128}, {"\t 99 ", 99},
        {"4294967299", 3},  // longer than 32 bits: still the low byte of the number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_settings_integer(c.text), c.byte);
    }
}

}  // namespace
}  // namespace verno::settings
