#include "batch/search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/cmdline.h"
#include "batch/filetypes.h"
#include "batch/message_sinks.h"
#include "batch/messages.h"
#include "batch_fixture.h"
#include "batch_tree.h"
#include "support/fs.h"

namespace verno::batch {
namespace {

using testing::BatchTree;

class SearchTest : public testing::SearchFixture {
protected:
    using List = std::vector<std::string>;

    // Parses `command` with the tree's root as the starting directory and
    // returns every file the search yields, relative to the root with "/".
    std::vector<std::string> search(const std::string& command)
    {
        BatchState* state = parsed(command);
        std::vector<std::string> found;
        specs.clear();
        while (next_file_spec(*state)) {
            specs.push_back(state->search.expanded.get());
            while (next_file(*state)) found.push_back(relative(state->path));
        }
        EXPECT_TRUE(state->entries.empty());
        free_batch_state(state);
        return found;
    }

    List specs;  // expanded text of every specification searched
};

// Files of a directory in case-insensitive order, then its subdirectories,
// each completely, in the same order; down to the levels given.
TEST_F(SearchTest, OrderAndLevels)
{
    for (const char* f : {"b.c", "A.c", "_u.c", "c.h", "sub1/x.c", "sub1/deep/y.c", "Sub2/z.c", "sub1/deep/deeper/w.c"})
        tree.file(f, "x");
    struct Case {
        std::string command;
        List files;
    } cases[] = {
        {"*.c", {"A.c", "b.c", "_u.c"}},
        {"-s:1 *.c", {"A.c", "b.c", "_u.c", "sub1/x.c", "Sub2/z.c"}},
        {"-s:2 *.c", {"A.c", "b.c", "_u.c", "sub1/x.c", "sub1/deep/y.c", "Sub2/z.c"}},
        {"-s *.c", {"A.c", "b.c", "_u.c", "sub1/x.c", "sub1/deep/y.c", "sub1/deep/deeper/w.c", "Sub2/z.c"}},
        {"-s:0 *.c", {"A.c", "b.c", "_u.c"}},
        // Levels set between two specifications apply to the second only.
        {"*.h -s:1 x.c", {"c.h", "sub1/x.c"}},
        // The same file named twice is yielded twice.
        {"b.c b.c", {"b.c", "b.c"}},
        {"sub1/*.c", {"sub1/x.c"}},
    };
    for (const Case& c : cases) EXPECT_EQ(search(c.command), c.files) << c.command;
}

// A specification whose name begins with a star lists each directory once
// for its files and its subdirectories alike; any other name lists the
// subdirectories apart. Both walk the same tree in the same order: a
// directory whose name matches the files' pattern is descended, never
// yielded, and one without matching files is still descended.
TEST_F(SearchTest, SubdirectoriesFromTheFilesListing)
{
    for (const char* f : {"b.c", "a.h", "dir.c/in.c", "dir.c/deep/x.c", "Empty/only/y.c", "zeta/aa.c", "zeta/B.c"})
        tree.file(f, "x");
    tree.dir("none");
    const List all{"b.c", "dir.c/in.c", "dir.c/deep/x.c", "Empty/only/y.c", "zeta/aa.c", "zeta/B.c"};
    EXPECT_EQ(search("-s *.c"), all);
    EXPECT_EQ(search("-s ?*.c"), all);
    EXPECT_EQ(search("-s:1 *.c"), (List{"b.c", "dir.c/in.c", "zeta/aa.c", "zeta/B.c"}));
    EXPECT_EQ(search("-s:1 *.c -s:0 *.h -s:2 *.c"),
              (List{"b.c", "dir.c/in.c", "zeta/aa.c", "zeta/B.c", "a.h", "b.c", "dir.c/in.c", "dir.c/deep/x.c",
                  "Empty/only/y.c", "zeta/aa.c", "zeta/B.c"}));
}

TEST_F(SearchTest, ExtensionPatterns)
{
    for (const char* f : {"noext", "one.c", "two.cpp", "three.h"}) tree.file(f, "x");
    EXPECT_EQ(search("*."), List{"noext"});
    EXPECT_EQ(search("*.*"), (List{"noext", "one.c", "three.h", "two.cpp"}));
    EXPECT_EQ(search("*.c?"), List{});
    EXPECT_EQ(search("t*.?"), List{"three.h"});
}

// A wildcard directory component is walked whatever the levels; below the
// matching directories the levels count.
TEST_F(SearchTest, WildcardDirectoryComponents)
{
    const char* const files[] = {"src/one/test/t1.c", "src/two/test/t2.c", "src/two/test/inner/t3.c",
                                 "src/three/other/t4.c", "src/test/t0.c", "src/a/b/test/t5.c"};
    for (const char* f : files) tree.file(f, "x");
    // The star of a directory component reaches across separators when a
    // separator follows it in the pattern (the matcher's rule): src/a/b/test
    // matches as well.
    EXPECT_EQ(search("src/*/test/*.c"), (List{"src/a/b/test/t5.c", "src/one/test/t1.c", "src/two/test/t2.c"}));
    EXPECT_EQ(search("-s:1 src/*/test/*.c"),
              (List{"src/a/b/test/t5.c", "src/one/test/t1.c", "src/two/test/t2.c", "src/two/test/inner/t3.c"}));
    EXPECT_EQ(search("src/t*/*.c"), (List{"src/test/t0.c"}));
}

TEST_F(SearchTest, Exclusions)
{
    for (const char* f : {"a.c", "b.c", "keep.h", "sub1/x.c", "sub1/x.h", "sub2/y.c", "sub2/gen/z.c"}) tree.file(f, "x");
    const std::string sep(1, path_rules.separator);
    struct Case {
        std::string command;
        List files;
    } cases[] = {
        {"-x:b.c *.c", {"a.c"}},
        {"-x:*.h -s *.*", {"a.c", "b.c", "sub1/x.c", "sub2/y.c", "sub2/gen/z.c"}},
        // An exclusion given after a specification does not apply to it.
        {"*.c -x:a.c *.c", {"a.c", "b.c", "b.c"}},
        // A directory exclusion keeps the search out of matching directories.
        {"-s -x:*" + sep + "sub1" + sep + " *.c", {"a.c", "b.c", "sub2/y.c", "sub2/gen/z.c"}},
        {"-s -x:*" + sep + "gen" + sep + " -x:b.c *.c", {"a.c", "sub1/x.c", "sub2/y.c"}},
        // Clearing removes every exclusion made before it.
        {"-x:a.c -x *.c", {"a.c", "b.c"}},
        {"-x:a.c -xn -x:b.c *.c", {"a.c"}},
    };
    for (const Case& c : cases) EXPECT_EQ(search(c.command), c.files) << c.command;
}

// Read-only files are taken by default; the attribute options choose.
TEST_F(SearchTest, AttributeFilter)
{
    tree.file("plain.c", "x");
    tree.file("locked.c", "x");
    tree.set_read_only("locked.c", true);
    EXPECT_EQ(search("*.c"), (List{"locked.c", "plain.c"}));
    EXPECT_EQ(search("-a:-r *.c"), List{"plain.c"});
    EXPECT_EQ(search("-a:!r *.c"), List{"locked.c"});
    EXPECT_EQ(search("-a:-n *.c"), List{"locked.c"});
}

TEST_F(SearchTest, StartingDirectoryEntries)
{
    for (const char* f : {"top.c", "sub1/x.c", "sub2/y.c"}) tree.file(f, "x");
    EXPECT_EQ(search("\"-dir:" + tree.path("sub1") + ";" + tree.path("sub2") + "\" *.c"), (List{"sub1/x.c", "sub2/y.c"}));
    // A relative "dir:" path and a specification with an absolute directory.
    EXPECT_EQ(search("-dir:" + tree.path("sub1") + " " + tree.path("top.c")), List{"top.c"});
    EXPECT_EQ(specs, List{tree.path("top.c")});
    // "dir" alone clears the starting directory: the specification is then
    // taken as written, relative to the process's current directory.
    {
        testing::CurrentDirectory cwd(tree.path("sub2"));
        EXPECT_EQ(search("-dir *.c"), List{"y.c"});
    }
}

TEST_F(SearchTest, SpecificationWithoutFilesAndMissingDirectory)
{
    EXPECT_EQ(search("nothing*.c missing" + std::string(1, path_rules.separator) + "*.c"), List{});
    EXPECT_EQ(specs.size(), 2u);
    EXPECT_EQ(specs[0], tree.path("nothing*.c"));
    EXPECT_TRUE(capture.entries.empty()) << "a directory that cannot be listed yields nothing, silently";
}

// A path longer than the path buffer is skipped with an error line naming the
// directory, never cut.
TEST_F(SearchTest, OverlongPathsSkipped)
{
    std::string deep = std::string(90, 'd');
    while (deep.size() < PATH_BUFFER_SIZE) deep += "/" + std::string(200, 'e');
    std::error_code ec;
    tree.file("short.c", "x");
    try {
        tree.file(deep + "/x.c", "x");
        tree.file(deep + "/y.c", "x");
    } catch (const std::exception&) {
        GTEST_SKIP() << "the platform refuses paths this long";  // POSIX: the path buffer is the system's limit
    }
    if (!tree.exists(deep + "/x.c")) GTEST_SKIP() << "the platform refuses paths this long";
    const std::string directory = tree.path(deep) + path_rules.separator;
    if ((directory + "x.c").size() < PATH_BUFFER_SIZE) GTEST_SKIP() << "temporary folder too short a path";
    EXPECT_EQ(search("-s *.c"), List{"short.c"});
    ASSERT_EQ(capture.entries.size(), 1u) << "the directory is named once, not once per file";
    const std::string& line = capture.entries.back().text;
    EXPECT_EQ(line.rfind("\tinvalid pathname: ", 0), 0u) << line;
    EXPECT_LT(line.size(), directory.size() + 22);
}

TEST_F(SearchTest, LongPathSpellsComponentsAsStored)
{
    tree.file("MixedCase/File.C", "x");
    char out[PATH_BUFFER_SIZE];
    const std::string asked = path_rules.drives ? tree.path("mixedcase/file.c") : tree.path("MixedCase/File.C");
    ASSERT_TRUE(long_path(asked.c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out).substr(tree.root().size()), BatchTree::native("MixedCase/File.C"));
    // A component that does not exist stays as written.
    const std::string missing = tree.path("MixedCase/nonesuch/x.c");
    ASSERT_TRUE(long_path(missing.c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), missing);
}

}  // namespace
}  // namespace verno::batch
