// The POSIX path forms: "/" only, no drives and no network paths.
#include "batch/filetypes.h"
#include "batch/wildcard.h"

#include <gtest/gtest.h>

namespace verno::batch {
namespace {

// With no drive or network form, "c:/src/" is a plain relative directory, lacking SPEC_ABSOLUTE
// because it does not begin with "/", and "c:x.c" has no separator, so it is all name.
TEST(SplitSpecPosix, NoDrivesAndNoNetworkPaths)
{
    struct Case {
        const char* text;
        const char* directory;
        const char* name;
        int flags;
    };
    const Case cases[] = {
        {"c:/src/*.c", "c:/src/", "*.c", SPEC_DIRECTORY | SPEC_NAME | SPEC_WILD_NAME},
        {"c:x.c", "", "c:x.c", SPEC_NAME},
        {"//srv/share/x.c", "//srv/share/", "x.c", SPEC_ABSOLUTE | SPEC_DIRECTORY | SPEC_NAME},
        {"a\\b/c", "a\\b/", "c", SPEC_DIRECTORY | SPEC_NAME},  // "\" is an ordinary character
    };
    for (const Case& c : cases) {
        SpecParts parts;
        EXPECT_EQ(split_spec(c.text, parts), c.flags) << c.text;
        EXPECT_STREQ(parts.drive, "") << c.text;
        EXPECT_STREQ(parts.directory, c.directory) << c.text;
        EXPECT_STREQ(parts.name, c.name) << c.text;
    }
}

TEST(ClassifyPosix, DoubledSlashIsAnAbsolutePath)
{
    build_type_tables();
    set_type_patterns(TYPE_C, "x(/src/*.c)");
    EXPECT_EQ(classify_file("//src/x.c").type, TYPE_NONE);  // no server or share is skipped
    EXPECT_EQ(classify_file("/src/x.c").type, TYPE_C);
    set_type_patterns(TYPE_C, "x(c:/src/*.c)");
    // The pattern does not begin with "/", so it is relative and may match at any depth, here
    // below "/home/".
    EXPECT_EQ(classify_file("/home/c:/src/x.c").type, TYPE_C);  // "c:" is a directory name
    // The patterns outlive the test, so a general list is put back; EXPECT carries on after a
    // failure, so this line is still reached.
    set_type_patterns(TYPE_C, "(*.c;*.cpp;*.h)");
}

TEST(WildcardMatchPosix, BackslashIsAnOrdinaryCharacter)
{
    // The star takes "a\b" whole, while in the next check "/" ends its reach.
    EXPECT_EQ(wildcard_match("a\\b.c", "*.c"), WILD_MATCH);
    EXPECT_EQ(wildcard_match("a/b.c", "*.c"), WILD_MISMATCH);
}

}  // namespace
}  // namespace verno::batch
