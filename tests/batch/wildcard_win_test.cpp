// The Windows path forms: drives, network paths and "\" only.
#include "batch/filetypes.h"
#include "batch/wildcard.h"

#include <gtest/gtest.h>

#include <string>

namespace verno::batch {
namespace {

// A drive comes back in upper case with its colon, so "c:" gives "C:", and it does not make a path
// absolute: "d:x.c" has SPEC_DRIVE without SPEC_ABSOLUTE. Server and share have no part of their
// own; they stay at the front of the directory.
TEST(SplitSpecWin, DrivesAndNetworkPaths)
{
    struct Case {
        const char* text;
        const char* drive;
        const char* directory;
        const char* name;
        int flags;
    };
    const Case cases[] = {
        {"c:\\src\\*.c", "C:", "\\src\\", "*.c", SPEC_DRIVE | SPEC_DIRECTORY | SPEC_NAME | SPEC_ABSOLUTE | SPEC_WILD_NAME},
        {"\\\\server\\share\\x.c", "", "\\\\server\\share\\", "x.c",
         SPEC_NETWORK | SPEC_ABSOLUTE | SPEC_DIRECTORY | SPEC_NAME},
        {"d:x.c", "D:", "", "x.c", SPEC_DRIVE | SPEC_NAME},
        {"Z:", "Z:", "", "", SPEC_DRIVE},
        {"z:src\\", "Z:", "src\\", "", SPEC_DRIVE | SPEC_DIRECTORY},
        {"1:x", "", "", "1:x", SPEC_NAME},              // a drive is an ASCII letter
        {"\xC4:x", "", "", "\xC4:x", SPEC_NAME},
        {"c:\\\\srv\\s\\", "C:", "\\\\srv\\s\\", "", SPEC_DRIVE | SPEC_NETWORK | SPEC_ABSOLUTE | SPEC_DIRECTORY},
        {"a/b\\c", "", "a/b\\", "c", SPEC_DIRECTORY | SPEC_NAME},  // "/" is no separator here
    };
    for (const Case& c : cases) {
        SpecParts parts;
        // The flags are compared as a whole, so a flag too many fails as surely as a missing one.
        EXPECT_EQ(split_spec(c.text, parts), c.flags) << c.text;
        EXPECT_STREQ(parts.drive, c.drive) << c.text;
        EXPECT_STREQ(parts.directory, c.directory) << c.text;
        EXPECT_STREQ(parts.name, c.name) << c.text;
    }
    // The drive does not count towards the directory's 255 characters.
    const std::string dir255 = "\\" + std::string(253, 'd') + "\\";
    // The directory is 1 + 253 + 1 = 255 characters and "c:" makes the text before the name 257,
    // which would be too long if the drive counted. The null parts leave only the flags to check.
    EXPECT_EQ(split_spec(("c:" + dir255).c_str(), nullptr, nullptr, nullptr),
              SPEC_DRIVE | SPEC_DIRECTORY | SPEC_ABSOLUTE);
}

// The type patterns are shared by the whole test program, so the tables are built before each test
// and the C patterns put back after it, even when an assertion ends the test early.
class ClassifyWin : public ::testing::Test {
protected:
    void SetUp() override { build_type_tables(); }
    void TearDown() override { set_type_patterns(TYPE_C, "(*.c;*.cpp;*.h)"); }
};

TEST_F(ClassifyWin, DriveNetworkAbsoluteAndRelativePatterns)
{
    struct Case {
        const char* patterns;
        const char* path;
        int type;
    };
    // For a rooted pattern without a server, "\\srv\share\src\x.c" is compared as "\src\x.c",
    // which is why "\share\*.c" finds nothing. In the last two cases "!" excludes: "C:\gen\x.c" is
    // refused although "*.c" would take it, while "D:\gen\x.c" misses the exclusion by its drive
    // and falls to "*.c".
    const Case cases[] = {
        {"x(*.c)", "C:\\any\\where\\x.c", TYPE_C},
        {"x(*.c)", "\\\\srv\\share\\x.c", TYPE_C},
        {"x(c:*.c)", "C:\\src\\x.c", TYPE_C},            // drive, no directory: any directory
        {"x(d:*.c)", "C:\\src\\x.c", TYPE_NONE},
        {"x(c:\\src\\*.c)", "C:\\src\\x.c", TYPE_C},     // drives compare without case
        {"x(c:\\src\\*.c)", "D:\\src\\x.c", TYPE_NONE},
        {"x(c:\\src\\*.c)", "\\\\srv\\share\\src\\x.c", TYPE_NONE},
        {"x(\\src\\*.c)", "C:\\src\\x.c", TYPE_C},       // only the path has a drive
        {"x(\\src\\*.c)", "\\\\srv\\share\\src\\x.c", TYPE_C},  // server and share skipped
        {"x(\\src\\*.c)", "\\\\srv\\share\\x.c", TYPE_NONE},
        {"x(\\share\\*.c)", "\\\\srv\\share\\x.c", TYPE_NONE},
        {"x(\\\\srv\\share\\*.c)", "\\\\SRV\\Share\\x.c", TYPE_C},
        {"x(\\\\srv\\share\\*.c)", "C:\\srv\\share\\x.c", TYPE_NONE},
        {"x(\\\\*\\share\\*.c)", "\\\\other\\share\\x.c", TYPE_C},
        {"x(src\\*.c)", "C:\\a\\src\\x.c", TYPE_C},      // relative: at any depth
        {"x(src\\*.c)", "\\\\srv\\share\\src\\x.c", TYPE_C},
        {"x(c:src\\*.c)", "C:\\a\\b\\src\\x.c", TYPE_C},
        {"x(c:src\\*.c)", "D:\\a\\src\\x.c", TYPE_NONE},
        {"x(!c:\\gen\\*.c;*.c)", "C:\\gen\\x.c", TYPE_NONE},
        {"x(!c:\\gen\\*.c;*.c)", "D:\\gen\\x.c", TYPE_C},
    };
    for (const Case& c : cases) {
        // Each call has to replace the patterns of the case before; if "x(c:*.c)" stayed in force,
        // the "d:" case after it would still find TYPE_C.
        set_type_patterns(TYPE_C, c.patterns);
        EXPECT_EQ(classify_file(c.path).type, c.type) << c.patterns << " " << c.path;
    }
}

TEST(WildcardMatchWin, BackslashPaths)
{
    EXPECT_EQ(wildcard_match("C:\\SRC\\X\\TEST\\", "c:\\src\\*\\test\\"), WILD_MATCH);
    // The text ends while the pattern still wants "test\", so the result is not a mismatch: a
    // directory further down can still match.
    EXPECT_EQ(wildcard_match("C:\\SRC\\X\\", "c:\\src\\*\\test\\"), WILD_TEXT_SHORTER);
    EXPECT_EQ(wildcard_match("a/b.c", "*.c"), WILD_MATCH);  // "/" is an ordinary character
}

}  // namespace
}  // namespace verno::batch
