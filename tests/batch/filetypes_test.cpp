/*
 * Checks how file paths are sorted into source types by wildcard patterns, and how single bytes
 * are classed, folded in case and converted between character sets. Filter texts enter through
 * set_type_patterns, and classify_file searches the resulting lists for a path. The selected type
 * and charset then steer char_class and the conversions to ANSI, so a select call has to come
 * before the lookups that depend on it. All of this is process-wide state, which the fixtures put
 * back after each test.
 */
#include "batch/filetypes.h"

#include "batch/neutral_path.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace verno::batch {
namespace {

using testing::native_path;

// Only the part between the brackets becomes patterns; the label in front is skipped, so its
// slashes and "#" do no harm.
constexpr const char* default_c_filter = "C/C++/C# Source Files(*.c;*.h;*.cpp;*.hpp;*.cs;*.hs)";
constexpr const char* default_java_filter = "Java Source Files(*.java;*.jsl)";

// The tables are process-wide: every test starts from the filters that the
// settings give at start-up and leaves the built-in patterns behind.
class FileTypesTest : public ::testing::Test {
protected:
    // BASIC gets no filter here: it keeps the built-in "*.bas", which some tests expect and which
    // TearDown puts back after the tests that change it.
    void SetUp() override
    {
        build_type_tables();
        set_type_patterns(TYPE_C, default_c_filter);
        set_type_patterns(TYPE_JAVA, default_java_filter);
    }
    void TearDown() override
    {
        // The lists are restored one by one because another build_type_tables call would leave
        // changed patterns as they are.
        set_type_patterns(TYPE_C, "(*.c;*.cpp;*.h)");
        set_type_patterns(TYPE_BASIC, "(*.bas)");
        set_type_patterns(TYPE_JAVA, "(*.java)");
        // Written to the field directly: select_file_type(TYPE_NONE) would select C instead of
        // clearing the selection.
        file_type_state.current_type = TYPE_NONE;
        file_type_state.current_charset = CHARSET_NONE;
    }
    // The string made by native_path lives until the end of the full expression, so the pointer is
    // valid for the whole call.
    static int type_of(const char* path) { return classify_file(native_path(path).c_str()).type; }
};

TEST_F(FileTypesTest, BuiltInTablesInOrder)
{
    EXPECT_STREQ(file_type_name(TYPE_C), "C");
    EXPECT_STREQ(file_type_name(TYPE_BASIC), "BASIC");
    EXPECT_STREQ(file_type_name(TYPE_JAVA), "JAVA");
    // The indexes just outside the table give null, so a caller with an unchecked type has to test
    // the name before using it.
    EXPECT_EQ(file_type_name(3), nullptr);
    EXPECT_EQ(file_type_name(-1), nullptr);
    EXPECT_EQ(type_patterns(TYPE_BASIC), (std::vector<std::string>{"*.bas"}));
    EXPECT_EQ(file_type_state.types[TYPE_C].names[1], "ANSI");
    EXPECT_STREQ(charsets[CHARSET_ANSI].name, "ANSI");
    EXPECT_STREQ(charsets[CHARSET_OEM].name, "OEM");
    EXPECT_STREQ(charsets[CHARSET_EBCDIC].name, "EBCDIC");
    // A second build changes nothing.
    set_type_patterns(TYPE_BASIC, "(*.vb)");
    // The changed pattern works as a marker: if the second build filled the lists again, "*.vb"
    // would turn back into "*.bas".
    build_type_tables();
    EXPECT_EQ(type_patterns(TYPE_BASIC), (std::vector<std::string>{"*.vb"}));
}

// A filter is accepted with 1 when a "(" has a ")" somewhere after it, and the text between them
// is split at the semicolons. Otherwise the result is 0 and the old list stays. Empty brackets are
// accepted and leave the type without patterns.
TEST_F(FileTypesTest, SetTypePatternsFromFilterTexts)
{
    struct Case {
        const char* filter;
        int result;
        std::vector<std::string> patterns;
    };
    const Case cases[] = {
        {"Sources(*.c;*.h)", 1, {"*.c", "*.h"}},
        {"no brackets", 0, {"*.bas"}},
        {"open only (*.c", 0, {"*.bas"}},
        {"close first ) then (", 0, {"*.bas"}},
        {"x(*.c;;*.h)", 1, {"*.c"}},            // an empty part ends the list
        {"x(*.c;*.h;)", 1, {"*.c", "*.h"}},
        {"x( *.c ;*.h)", 1, {" *.c ", "*.h"}},  // nothing is trimmed
        {"x()", 1, {}},
        {"a(b)c(*.q)", 1, {"b"}},               // the first "(" and the first ")" after it
        {"x(*.c;*.h)(*.z)", 1, {"*.c", "*.h"}},
    };
    for (const Case& c : cases) {
        // Every case starts from the same list, so a refused filter shows up as "*.bas" and not as
        // the patterns of the case before.
        set_type_patterns(TYPE_BASIC, "(*.bas)");
        EXPECT_EQ(set_type_patterns(TYPE_BASIC, c.filter), c.result) << c.filter;
        EXPECT_EQ(type_patterns(TYPE_BASIC), c.patterns) << c.filter;
        // The names stand in the same table entry as the type and have to survive a change of its
        // patterns.
        EXPECT_EQ(file_type_state.types[TYPE_BASIC].names[0], "BASIC");
    }
    EXPECT_EQ(set_type_patterns(3, "(*.x)"), 0);
    EXPECT_EQ(set_type_patterns(TYPE_BASIC, nullptr), 0);
}

// Case does not count, so "main.C" fits "*.c". The pattern has to cover the file name to its end,
// which rules out "x.c.bak", and a directory called "a.c" does not make a C file of the "readme"
// in it.
TEST_F(FileTypesTest, ClassifyByTheDefaultFilters)
{
    struct Case {
        const char* path;
        int type;
    };
    const Case cases[] = {
        {"\\home\\u\\x.hpp", TYPE_C},   {"\\a\\y.cs", TYPE_C},     {"\\a\\b\\main.C", TYPE_C},
        {"\\a\\z.jsl", TYPE_JAVA},      {"\\a\\Z.Java", TYPE_JAVA}, {"\\a\\w.bas", TYPE_BASIC},
        {"\\a\\v.txt", TYPE_NONE},      {"\\a\\x.cc", TYPE_NONE},  {"\\a\\x.c.bak", TYPE_NONE},
        {"\\a.c\\readme", TYPE_NONE},   {"\\a\\makefile", TYPE_NONE},
    };
    for (const Case& c : cases) EXPECT_EQ(type_of(c.path), c.type) << c.path;
    // The charset comes with the type: a file that no type takes has none, and a C file starts as
    // ANSI.
    const FileClass none = classify_file(native_path("\\a\\v.txt").c_str());
    EXPECT_EQ(none.charset, CHARSET_NONE);
    const FileClass c = classify_file(native_path("\\a\\x.c").c_str());
    EXPECT_EQ(c.charset, CHARSET_ANSI);
    EXPECT_EQ(classify_file(nullptr).type, TYPE_NONE);
}

// Patterns are tried from left to right and the first match decides. With "!test*.c" in front,
// "test1.c" is turned away before "*.c" is reached; in the reverse order "*.c" has already taken
// it.
TEST_F(FileTypesTest, ExclusionsWorkOnlyBeforeTheInclusion)
{
    set_type_patterns(TYPE_C, "x(!test*.c;*.c)");
    EXPECT_EQ(type_of("\\a\\test1.c"), TYPE_NONE);
    EXPECT_EQ(type_of("\\a\\main.c"), TYPE_C);
    set_type_patterns(TYPE_C, "x(*.c;!test*.c)");
    EXPECT_EQ(type_of("\\a\\test1.c"), TYPE_C);
    // An exclusion ends only its own type: the next type may still take the file.
    set_type_patterns(TYPE_C, "x(!*.java;*.c)");
    EXPECT_EQ(type_of("\\a\\x.java"), TYPE_JAVA);
    // The first type with a matching inclusion wins.
    set_type_patterns(TYPE_BASIC, "x(*.c)");
    // Both lists now hold "*.c"; C has the lower index and is tried before BASIC.
    EXPECT_EQ(type_of("\\a\\x.c"), TYPE_C);
}

// A leading separator ties a pattern to the root. Without one it may begin after any separator,
// but a directory has to match as a whole name: "src\*.c" fits "\other\src\x.c" and neither
// "\srcx\a.c" nor "\xsrc\a.c".
TEST_F(FileTypesTest, PatternsWithDirectories)
{
    struct Case {
        const char* patterns;
        const char* path;
        int type;
    };
    const Case cases[] = {
        // Absolute: as written, from the root.
        {"x(\\src\\*.c)", "\\src\\x.c", TYPE_C},
        {"x(\\src\\*.c)", "\\other\\src\\x.c", TYPE_NONE},
        {"x(\\src\\*.c)", "\\src\\sub\\x.c", TYPE_NONE},  // a star stops at a separator
        // Relative: the directory at any depth.
        {"x(src\\*.c)", "\\other\\src\\x.c", TYPE_C},
        {"x(src\\*.c)", "\\src\\x.c", TYPE_C},
        {"x(src\\*.c)", "\\srcx\\a.c", TYPE_NONE},
        {"x(src\\*.c)", "\\xsrc\\a.c", TYPE_NONE},
        {"x(*\\gen\\*.h)", "\\p\\gen\\a.h", TYPE_C},
        // Exclusion of a directory before the general pattern.
        {"x(!gen\\*.c;*.c)", "\\p\\gen\\a.c", TYPE_NONE},
        {"x(!gen\\*.c;*.c)", "\\p\\src\\a.c", TYPE_C},
    };
    for (const Case& c : cases) {
        // The pattern goes through native_path just as type_of sends the path, so both sides use
        // the same separator.
        set_type_patterns(TYPE_C, native_path(c.patterns).c_str());
        EXPECT_EQ(type_of(c.path), c.type) << c.patterns << " " << c.path;
    }
}

TEST_F(FileTypesTest, WordCharactersDependOnTheType)
{
    struct Case {
        int type;
        unsigned char c;
        bool word;
    };
    const Case cases[] = {
        {TYPE_JAVA, '$', true},  {TYPE_C, '$', false},   {TYPE_BASIC, '$', false},
        {TYPE_C, '_', true},     {TYPE_BASIC, '_', true}, {TYPE_JAVA, '_', true},
        {TYPE_C, '#', false},    {TYPE_JAVA, '#', false}, {TYPE_BASIC, '#', false},
        {TYPE_C, 'a', true},     {TYPE_C, 'Z', true},     {TYPE_C, '7', true},
        {TYPE_C, 0xC4, false},   {TYPE_JAVA, 0xE9, false}, {TYPE_C, ' ', false},
    };
    // char_class reads the selected type, hence the selection before each lookup. Only Java counts
    // "$" as a word character, and the bytes above 0x7F tried here are not word characters even
    // where they are letters.
    for (const Case& c : cases) {
        select_file_type(c.type);
        EXPECT_EQ((char_class(c.c) & CC_WORD) != 0, c.word) << file_type_name(c.type) << " " << int(c.c);
    }
    // The letter bits stay those of the base table.
    select_file_type(TYPE_C);
    // Whole masks are compared, so an extra bit fails too: 0xC4 is a letter without the word and
    // seven-bit marks that "q" has.
    EXPECT_EQ(char_class(0xC4), CC_UPPER | CC_LETTER);
    EXPECT_EQ(char_class('q'), CC_LOWER | CC_LETTER | CC_SEVEN_BIT | CC_WORD);
}

// The result reports a replaced index: true when index 0 was selected in place of a bad one, false
// when the wanted one was taken.
TEST_F(FileTypesTest, SelectionOutOfRangeSelectsZero)
{
    EXPECT_FALSE(select_file_type(TYPE_JAVA));
    EXPECT_EQ(file_type_state.current_type, TYPE_JAVA);
    EXPECT_TRUE(select_file_type(3));
    EXPECT_EQ(file_type_state.current_type, TYPE_C);
    EXPECT_TRUE(select_file_type(TYPE_NONE));
    EXPECT_EQ(file_type_state.current_type, TYPE_C);
    // EBCDIC is selected first so that the fall back to ANSI in the next step shows as a change.
    EXPECT_FALSE(select_charset(CHARSET_EBCDIC));
    EXPECT_EQ(file_type_state.current_charset, CHARSET_EBCDIC);
    EXPECT_TRUE(select_charset(CHARSET_NONE));
    EXPECT_EQ(file_type_state.current_charset, CHARSET_ANSI);
}

// The whole name has to match, so the beginning "oe" does not find OEM.
TEST_F(FileTypesTest, FindCharsetIgnoresCase)
{
    EXPECT_EQ(find_charset("oem"), CHARSET_OEM);
    EXPECT_EQ(find_charset("ANSI"), CHARSET_ANSI);
    EXPECT_EQ(find_charset("Ebcdic"), CHARSET_EBCDIC);
    EXPECT_EQ(find_charset("utf8"), CHARSET_NONE);
    EXPECT_EQ(find_charset("oe"), CHARSET_NONE);
    EXPECT_EQ(find_charset(""), CHARSET_NONE);
    EXPECT_EQ(find_charset(nullptr), CHARSET_NONE);
}

// The distance between partners is not fixed: 0xF8 and 0xD8 are 0x20 apart, 0x9A and 0x8A 0x10,
// 0xFF and 0x9F 0x60. Setting or clearing one bit would therefore fold wrongly. A byte without a
// partner, such as 0xDF or 0xF7, folds to itself both ways.
TEST(BaseTables, FoldThroughTheCasePartners)
{
    struct Case {
        unsigned char c, upper, lower;
    };
    const Case cases[] = {
        {0xF8, 0xD8, 0xF8}, {0xD8, 0xD8, 0xF8}, {'a', 'A', 'a'},    {'Z', 'Z', 'z'},
        {0x9A, 0x8A, 0x9A}, {0x8C, 0x8C, 0x9C}, {0xFF, 0x9F, 0xFF}, {0x9F, 0x9F, 0xFF},
        {0xDF, 0xDF, 0xDF}, {0xD7, 0xD7, 0xD7}, {0xF7, 0xF7, 0xF7}, {0x8E, 0x8E, 0x8E},
        {'1', '1', '1'},    {'_', '_', '_'},    {0xE4, 0xC4, 0xE4}, {0xDE, 0xDE, 0xFE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fold_upper(c.c), c.upper) << int(c.c);
        EXPECT_EQ(fold_lower(c.c), c.lower) << int(c.c);
    }
    EXPECT_EQ(base_class(0x8E) & (CC_UPPER | CC_LOWER), 0);
    EXPECT_EQ(base_class(0x9E) & (CC_UPPER | CC_LOWER), 0);
    EXPECT_EQ(base_class('5'), CC_DIGIT | CC_SEVEN_BIT | CC_WORD);
}

// ---- Character sets ------------------------------------------------------------

class CharsetTest : public ::testing::Test {
protected:
    // select_charset(CHARSET_NONE) would select ANSI, so the field is cleared by hand.
    void TearDown() override { file_type_state.current_charset = CHARSET_NONE; }
};

TEST_F(CharsetTest, OemFollowsCodePage850WithItsSubstitutions)
{
    struct Point {
        unsigned char oem, ansi;
    };
    // Many OEM bytes share one image: 0xB3, 0xBA and 0xDB all become 0xA6. The conversion loses
    // information and cannot be turned round.
    const Point substituted[] = {
        {0xB0, 0xA6}, {0xB1, 0xA6}, {0xB2, 0xA6}, {0xB3, 0xA6}, {0xB4, 0xA6}, {0xB9, 0xA6}, {0xBA, 0xA6},
        {0xCC, 0xA6}, {0xDB, 0xA6}, {0xFE, 0xA6}, {0xBB, '+'},  {0xBC, '+'},  {0xBF, '+'},  {0xC0, '+'},
        {0xC3, '+'},  {0xC5, '+'},  {0xC8, '+'},  {0xC9, '+'},  {0xCE, '+'},  {0xD9, '+'},  {0xDA, '+'},
        {0xC1, '-'},  {0xC2, '-'},  {0xC4, '-'},  {0xCA, '-'},  {0xCB, '-'},  {0xCD, '-'},  {0xD5, 'i'},
        {0xDC, '_'},  {0xDF, 0xAF}, {0xF2, '='},
    };
    // Points of the published mapping where Windows-1252 has the character.
    const Point mapped[] = {
        {0x00, 0x00}, {0x41, 0x41}, {0x7F, 0x7F}, {0x80, 0xC7}, {0x81, 0xFC}, {0x84, 0xE4}, {0x8E, 0xC4},
        {0x94, 0xF6}, {0x99, 0xD6}, {0x9A, 0xDC}, {0x9B, 0xF8}, {0x9C, 0xA3}, {0x9D, 0xD8}, {0x9E, 0xD7},
        {0x9F, 0x83}, {0xA4, 0xF1}, {0xA8, 0xBF}, {0xAD, 0xA1}, {0xB5, 0xC1}, {0xB8, 0xA9}, {0xBD, 0xA2},
        {0xBE, 0xA5}, {0xC6, 0xE3}, {0xC7, 0xC3}, {0xCF, 0xA4}, {0xD0, 0xF0}, {0xD1, 0xD0}, {0xDD, 0xA6},
        {0xE1, 0xDF}, {0xE6, 0xB5}, {0xEE, 0xAF}, {0xF0, 0xAD}, {0xF1, 0xB1}, {0xF8, 0xB0}, {0xFD, 0xB2},
        {0xFF, 0xA0},
    };
    select_charset(CHARSET_OEM);
    for (const Point& p : substituted) EXPECT_EQ(to_ansi_char(p.oem), p.ansi) << std::hex << int(p.oem);
    for (const Point& p : mapped) EXPECT_EQ(to_ansi_char(p.oem), p.ansi) << std::hex << int(p.oem);
}

TEST_F(CharsetTest, EbcdicFollowsCodePage273AsAPermutation)
{
    struct Point {
        unsigned char ebcdic, ansi;
    };
    // The line feed 0x0A comes from 0x25, while 0x15 becomes 0x85; swapping the two would change
    // where converted text breaks into lines.
    const Point mapped[] = {
        {0x40, 0x20}, {0x4A, 0xC4}, {0x5A, 0xDC}, {0x6A, 0xF6}, {0xC0, 0xE4}, {0xD0, 0xFC}, {0xE0, 0xD6},
        {0xA1, 0xDF}, {0x7C, 0xA7}, {0xB5, 0x40}, {0x43, 0x7B}, {0xDC, 0x7D}, {0x63, 0x5B}, {0xFC, 0x5D},
        {0xEC, 0x5C}, {0xBB, 0x7C}, {0x59, 0x7E}, {0x5F, 0x5E}, {0x79, 0x60}, {0xBC, 0xAF}, {0xC1, 0x41},
        {0xE9, 0x5A}, {0x81, 0x61}, {0xA9, 0x7A}, {0xF0, 0x30}, {0xF9, 0x39}, {0x25, 0x0A}, {0x15, 0x85},
        {0x0D, 0x0D}, {0x05, 0x09}, {0xFF, 0x9F}, {0x4B, 0x2E}, {0x6B, 0x2C}, {0x7F, 0x22}, {0x9F, 0xA4},
        {0x41, 0xA0}, {0x6D, 0x5F}, {0x7B, 0x23},
    };
    select_charset(CHARSET_EBCDIC);
    for (const Point& p : mapped) EXPECT_EQ(to_ansi_char(p.ebcdic), p.ansi) << std::hex << int(p.ebcdic);
    std::set<int> images;
    // 256 different images from 256 bytes mean that no two bytes share one, which also covers the
    // bytes not listed above. The counter is an int because an unsigned char would wrap at 255 and
    // never end the loop.
    for (int c = 0; c < 256; ++c) images.insert(to_ansi_char(static_cast<unsigned char>(c)));
    EXPECT_EQ(images.size(), 256u);
}

TEST_F(CharsetTest, TextsAndClassesConvertFromTheCurrentSet)
{
    char ebcdic[] = "\xC8\x85\x93\x93\x96\x40\xE6\xF0";
    select_charset(CHARSET_EBCDIC);
    // The length leaves out the terminating zero, which the string comparison below needs in
    // place.
    to_ansi(ebcdic, 8);
    EXPECT_STREQ(ebcdic, "Hello W0");

    char oem[] = "\x8E\x94";
    select_charset(CHARSET_OEM);
    to_ansi(oem, 1);  // only the given length
    // The second byte would have become 0xF6 if it had been converted as well.
    EXPECT_STREQ(oem, "\xC4\x94");
    // The byte is converted before its class is looked up: as OEM, 0x8E becomes 0xC4, an
    // upper-case letter, while under ANSI below the same byte is no letter.
    EXPECT_EQ(char_class(0x8E) & CC_UPPER, CC_UPPER);  // "Ä" in code page 850

    char ansi[] = "\x8E";
    select_charset(CHARSET_ANSI);
    to_ansi(ansi, 1);
    EXPECT_STREQ(ansi, "\x8E");
    EXPECT_EQ(char_class(0x8E) & CC_LETTER, 0);
    // Without a selected charset a byte passes through unchanged.
    file_type_state.current_charset = CHARSET_NONE;
    EXPECT_EQ(to_ansi_char(0x8E), 0x8E);
}

}  // namespace
}  // namespace verno::batch
