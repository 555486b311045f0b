#include "batch/wildcard.h"

#include "batch/neutral_path.h"

#include <gtest/gtest.h>

#include <string>

namespace verno::batch {
namespace {

using testing::native_path;

TEST(SplitSpec, PartsAndFlags)
{
    struct Case {
        const char* text;
        const char* directory;
        const char* name;
        int flags;
    };
    const Case cases[] = {
        {"\\src\\*.c", "\\src\\", "*.c", SPEC_DIRECTORY | SPEC_NAME | SPEC_ABSOLUTE | SPEC_WILD_NAME},
        {"src\\*\\test\\", "src\\*\\test\\", "", SPEC_DIRECTORY | SPEC_WILD_DIRECTORY},
        {"x.c", "", "x.c", SPEC_NAME},
        {"", "", "", 0},
        {"\\", "\\", "", SPEC_DIRECTORY | SPEC_ABSOLUTE},
        {"a?b\\c?d", "a?b\\", "c?d", SPEC_DIRECTORY | SPEC_NAME},  // "?" sets no wild flag
        {"a\\b*\\c\\x", "a\\b*\\c\\", "x", SPEC_DIRECTORY | SPEC_NAME | SPEC_WILD_DIRECTORY},
        {"*", "", "*", SPEC_NAME | SPEC_WILD_NAME},
    };
    for (const Case& c : cases) {
        SpecParts parts;
        const std::string text = native_path(c.text);
        EXPECT_EQ(split_spec(text.c_str(), parts), c.flags) << c.text;
        EXPECT_STREQ(parts.drive, "") << c.text;
        EXPECT_EQ(parts.directory, native_path(c.directory)) << c.text;
        EXPECT_STREQ(parts.name, c.name) << c.text;
    }
}

// The longest part is SPEC_PART_MAX: 255 on Windows, near the system's own
// path limit elsewhere.
TEST(SplitSpec, PartsLongerThanTheLimitAreTooLong)
{
    const std::size_t n = SPEC_PART_MAX;
    const std::string dir_max = native_path("\\") + std::string(n - 2, 'd') + native_path("\\");  // n with both
    EXPECT_EQ(split_spec((dir_max + "x.c").c_str(), nullptr, nullptr, nullptr),
              SPEC_DIRECTORY | SPEC_NAME | SPEC_ABSOLUTE);
    const std::string dir_over = native_path("\\") + std::string(n - 1, 'd') + native_path("\\");
    EXPECT_EQ(split_spec((dir_over + "x.c").c_str(), nullptr, nullptr, nullptr), SPEC_TOO_LONG);
    const std::string dir_far = std::string(n + 44, 'd') + native_path("\\");
    SpecParts parts;
    EXPECT_EQ(split_spec((dir_far + "x.c").c_str(), parts), SPEC_TOO_LONG);

    EXPECT_EQ(split_spec(std::string(n, 'n').c_str(), parts), SPEC_NAME);
    EXPECT_EQ(split_spec((native_path("a\\") + std::string(n + 1, 'n')).c_str(), parts), SPEC_TOO_LONG);
}

TEST(WildcardMatch, ResultsOfTheFourKinds)
{
    struct Case {
        const char* text;
        const char* pattern;
        int result;
    };
    const Case cases[] = {
        {"abc", "A?C", WILD_MATCH},
        {"abd", "A?C", WILD_MISMATCH},
        {"abc", "abcd", WILD_TEXT_SHORTER},
        {"abcd", "abc", WILD_TEXT_LONGER},
        {"", "", WILD_MATCH},
        {"a", "", WILD_TEXT_LONGER},
        {"", "?", WILD_TEXT_SHORTER},
        {"X.C", "*.c", WILD_MATCH},
        {"x.cpp", "*.c", WILD_TEXT_SHORTER},  // the text ran out while "c" was still wanted
        {"a\\b", "a?b", WILD_MATCH},          // "?" takes a separator too
        {"a\\b\\c.x", "*", WILD_MATCH},       // a final star takes the rest
        {"readme", "*.", WILD_MATCH},         // no extension
        {"x.c", "*.", WILD_TEXT_LONGER},
        {"readme", "*.*", WILD_MATCH},
        {"x.c", "*.*", WILD_MATCH},
        {"a\\b.c", "*.*", WILD_MATCH},        // "*.*" at the end is "*"
        {"d\\x.c", "*.c", WILD_MISMATCH},     // a separator ends a star's reach
        {"dir\\x", "*.\\x", WILD_MATCH},      // "*.\" takes a directory without extension
        {"d.e\\x", "*.\\x", WILD_MATCH},
        {"aXbYc", "a*b*c", WILD_MATCH},
        {"aXbY", "a*b*c", WILD_TEXT_SHORTER},
        {"abab", "*ab", WILD_MATCH},
        {"a", "*?", WILD_MATCH},
        {"", "*?", WILD_TEXT_SHORTER},
        {"abc", "**c", WILD_MATCH},
        {"abc", "*?c", WILD_MATCH},
        {"ab", "*?c", WILD_TEXT_SHORTER},
        {"\xE4\xF6.c", "\xC4*.C", WILD_MATCH},  // Windows-1252 letters fold as pairs
        {"\xDF", "\xDF", WILD_MATCH},
    };
    for (const Case& c : cases) {
        const std::string text = native_path(c.text), pattern = native_path(c.pattern);
        EXPECT_EQ(wildcard_match(text.c_str(), pattern.c_str()), c.result)
            << "text " << c.text << " pattern " << c.pattern;
    }
}

TEST(WildcardMatch, DirectoryPathsAsPrefixesOfAPattern)
{
    struct Case {
        const char* directory;
        int result;
    };
    const std::string pattern = native_path("\\src\\*\\test\\");
    const Case cases[] = {
        {"\\src\\x\\", WILD_TEXT_SHORTER},  // can still lead to a match
        {"\\src\\x\\test\\", WILD_MATCH},
        {"\\src\\", WILD_TEXT_SHORTER},
        // A star before a separator of the pattern scans on past separators
        // of the text, so deeper paths can still lead to a match.
        {"\\src\\x\\other\\", WILD_TEXT_SHORTER},
        {"\\src\\x\\test\\deeper\\", WILD_TEXT_SHORTER},
        {"\\src\\x\\y\\test\\", WILD_MATCH},
        {"\\lib\\", WILD_MISMATCH},
        {"\\srcx\\", WILD_MISMATCH},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wildcard_match(native_path(c.directory).c_str(), pattern.c_str()), c.result) << c.directory;
}

TEST(WildcardMatch, ManyStarsNeitherOverflowNorExplode)
{
    // Each star is a frame of the matcher, not of the C stack.
    const std::string stars(200000, '*');
    EXPECT_EQ(wildcard_match("abc", (stars + "x").c_str()), WILD_TEXT_SHORTER);
    EXPECT_EQ(wildcard_match("abc", (stars + "c").c_str()), WILD_MATCH);
    // Backtracking over many stars against a long text: the answers of
    // finished stars are remembered.
    std::string pattern;
    for (int i = 0; i < 40; ++i) pattern += "*a";
    pattern += "*b";
    const std::string text(250, 'a');
    EXPECT_EQ(wildcard_match(text.c_str(), pattern.c_str()), WILD_TEXT_SHORTER);
    EXPECT_EQ(wildcard_match((text + "b").c_str(), pattern.c_str()), WILD_MATCH);
}

TEST(WildcardMatch, NullTextsAreEmpty)
{
    EXPECT_EQ(wildcard_match(nullptr, nullptr), WILD_MATCH);
    EXPECT_EQ(wildcard_match("a", nullptr), WILD_TEXT_LONGER);
    EXPECT_EQ(split_spec(nullptr, nullptr, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace verno::batch
