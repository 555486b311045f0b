/*
 * Checks the text helpers on single bytes read as Windows-1252: character classes, case partners,
 * comparison without case, folding, trimming and the length of zero-separated lists. Rules about
 * classes and partners are tried on all 256 byte values, and the string functions on chosen cases
 * around their edges. Bytes from 0x80 up appear throughout, because they are negative where char
 * is signed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/charclass.h"
#include "support/text.h"

using namespace verno::support;

TEST(CharClass, LettersAreTheWindows1252Letters) {
    int upper = 0, lower = 0;
    for (int c = 0; c < 256; ++c) {
        std::uint16_t k = char_base_class(static_cast<unsigned char>(c));
        EXPECT_EQ((k & CC_SEVEN_BIT) != 0, c < 128) << c;
        EXPECT_EQ((k & CC_LETTER) != 0, (k & (CC_UPPER | CC_LOWER)) != 0) << c;
        EXPECT_EQ((k & CC_DIGIT) != 0, c >= '0' && c <= '9') << c;
        upper += (k & CC_UPPER) != 0;
        lower += (k & CC_LOWER) != 0;
    }
    // 0xD7 splits the accented capitals into runs of 23 and 7, which gives 59 in all.
    EXPECT_EQ(upper, 26 + 3 + 23 + 7);   // A-Z, 8A 8C 9F, C0-D6, D8-DE
    // One more than the capitals, 60 to 59, since 0xDF is a small letter without a capital of its
    // own in this code page.
    EXPECT_EQ(lower, 26 + 3 + 23 + 8);   // a-z, 9A 9C DF, E0-F6, F8-FF
    // 0xD7 and 0xF7 are the multiplication and division signs inside the accented ranges, so a
    // plain range test would wrongly take them for letters.
    for (int c : {0x8E, 0x9E, 0xD7, 0xF7, 0xAA, 0xB5, 0xBA, 0x83})
        EXPECT_EQ(char_base_class(static_cast<unsigned char>(c)) & CC_LETTER, 0) << c;
    EXPECT_EQ(char_base_class('_') & CC_WORD, 0);
    EXPECT_NE(char_base_class('q') & CC_WORD, 0);
    EXPECT_EQ(char_base_class(0xE4) & CC_WORD, 0);   // word bit only on seven-bit letters
}

TEST(CharClass, CasePartnersPairTheLetters) {
    struct Pair {
        unsigned char upper, lower;
    };
    // The distance between partners varies: 0x20 for A to a, 0x10 for 0x8A to 0x9A and 0x60 for
    // 0x9F to 0xFF, so no single offset can replace the table.
    const Pair pairs[] = {{'A', 'a'}, {'Z', 'z'}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x9F, 0xFF},
                          {0xC0, 0xE0}, {0xC4, 0xE4}, {0xD6, 0xF6}, {0xD8, 0xF8}, {0xDE, 0xFE}};
    for (const Pair& p : pairs) {
        EXPECT_EQ(char_fold_upper(p.lower), p.upper) << int(p.lower);
        EXPECT_EQ(char_fold_lower(p.upper), p.lower) << int(p.upper);
        EXPECT_EQ(char_fold_upper(p.upper), p.upper);
        EXPECT_EQ(char_fold_lower(p.lower), p.lower);
    }
    for (int c : {0xDF, 0xD7, 0xF7, 0x8E, 0x9E, int('_'), int('1'), 0x00})
        EXPECT_EQ(char_fold_upper(static_cast<unsigned char>(c)), c) << c;
    EXPECT_EQ(case_partner_table[0xDF], 0xDF);
    for (int c = 0; c < 256; ++c) {   // every letter's partner leads back
        if (char_base_class(static_cast<unsigned char>(c)) & CC_LETTER && c != 0xDF) {
            EXPECT_EQ(case_partner_table[case_partner_table[c]], c) << c;
        }
    }
}

TEST(TextCompare, OrdersByUpperCaseFolds) {
    struct Case {
        const char* first;
        const char* second;
        int result;
    };
    // The direction of folding shows in "_" against "z": '_' is 0x5F, above 'Z' at 0x5A but below
    // 'z' at 0x7A. "\x80" against "\x7F" needs unsigned comparison, "\xDF" is not expanded to
    // "SS", and digits compare one by one, so "file10.c" comes before "FILE9.C".
    const Case cases[] = {
        {"abc", "ABC", 0},     {"abc", "abd", -1},    {"ab", "abc", -1},
        {"abc", "", 1},        {"", "", 0},           {"", "a", -1},
        {"a", "B", -1},        {"B", "a", 1},         {"_", "z", 1},
        {"Z", "_", -1},        {"\xE4", "\xC4", 0},   {"\xDF", "\xDF", 0},
        {"\xDF", "SS", 1},     {"\xFF", "\x9F", 0},   {"x\xE4y", "X\xC4Y", 0},
        {"\x80", "\x7F", 1},   {"file10.c", "FILE9.C", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_compare_nocase(c.first, c.second), c.result) << c.first << " / " << c.second;
        // Swapping the arguments must flip the sign, and the results are exactly -1, 0 or 1.
        EXPECT_EQ(text_compare_nocase(c.second, c.first), -c.result) << c.second << " / " << c.first;
    }
}

TEST(TextFold, FoldsLettersOnlyAndReturnsTheEnd) {
    char out[64];
    char* end = text_fold_lower("C:\\SRC\\Main2.CPP", out);
    EXPECT_STREQ(out, "c:\\src\\main2.cpp");
    EXPECT_EQ(end, out + std::strlen(out));
    EXPECT_EQ(*end, 0);
    end = text_fold_upper("\xE4\xF6\xFC\xDF x_9", out);
    EXPECT_STREQ(out, "\xC4\xD6\xDC\xDF X_9");
    // The end pointer is the terminator's address, 8 bytes on, as folding replaces byte for byte.
    EXPECT_EQ(end, out + 8);
    char same[] = "Mixed \xC9t\xE9";   // the same buffer as source and destination
    // Works in place because the text never changes length, so no unread byte is overwritten.
    text_fold_lower(same, same);
    EXPECT_STREQ(same, "mixed \xE9t\xE9");
    EXPECT_EQ(text_fold_upper("", out), out);
    EXPECT_EQ(out[0], 0);
}

TEST(TextClasses, LetterOrDigitAndAsciiLetter) {
    for (int c = 0; c < 256; ++c) {
        auto ch = static_cast<unsigned char>(c);
        bool ascii_letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        EXPECT_EQ(is_ascii_letter(ch), ascii_letter) << c;
        // Checked in one direction only, since accented letters count as letters here too.
        if (ascii_letter || (c >= '0' && c <= '9')) {
            EXPECT_TRUE(is_letter_or_digit(ch)) << c;
        }
    }
    EXPECT_TRUE(is_letter_or_digit(0xE4));
    EXPECT_TRUE(is_letter_or_digit(0xDF));
    EXPECT_FALSE(is_letter_or_digit('_'));
    EXPECT_FALSE(is_letter_or_digit(0xD7));
    EXPECT_FALSE(is_letter_or_digit(0x8E));
}

TEST(TextTrim, RemovesBlanksAtBothEnds) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Control characters such as 0x01 and 0x1F go like spaces, but 0xA0, the no-break space,
    // stays; compared as a signed char it would fall below the space and be cut.
    const Case cases[] = {
        {" \t word  \t", "word"}, {"", ""},          {"   ", ""},
        {"a b", "a b"},           {"\x01x\x1F", "x"}, {" \xA0x\xA0 ", "\xA0x\xA0"},
        {"\n\r line\r\n", "line"}, {"x", "x"},
    };
    for (const Case& c : cases) {
        char buffer[32];
        std::strcpy(buffer, c.in);
        // The result is the start of the buffer even after leading blanks, so the text is moved
        // down and the caller's pointer stays valid.
        EXPECT_EQ(text_trim(buffer), buffer);
        EXPECT_STREQ(buffer, c.out) << '"' << c.in << '"';
    }
}

TEST(TextList, MultiTextLengthCountsEveryTerminator) {
    EXPECT_EQ(multi_text_length(""), 1);
    // "C", "ANSI", "*.c" and the empty text: 2 + 5 + 4 + 1.
    EXPECT_EQ(multi_text_length("C\0ANSI\0*.c\0"), 12);
    // The literal's own terminator serves as the closing empty text: 2 for "a" and 1 for the end.
    EXPECT_EQ(multi_text_length("a\0"), 3);
    // The 16-bit result wraps past 65535.
    std::string big(70000, 'x');
    // The added zero ends the text and the one from c_str() ends the list, making 70002, which
    // wraps to 70002 - 65536 = 4466.
    big.push_back('\0');
    EXPECT_EQ(multi_text_length(big.c_str()), static_cast<std::uint16_t>(70002));
}
