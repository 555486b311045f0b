// C formatter on whole files: golden pairs checked by hand, idempotence, the
// mess-up test, and the invariant over every fixture and a fixed selection
// of the system's own headers: only whitespace changes, one output line per
// input line, nothing stops or hangs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/c_format_harness.h"

namespace verno::engine {
namespace {

namespace fs = std::filesystem;

using testing::expect_only_whitespace_changed;
using testing::expect_survives;
using testing::fixtures;
using testing::read_file;

testing::Formatted format_default(const std::string& text, std::size_t chunk = 0)
{
    reset_profiles();
    return testing::format_c(text, chunk);
}

const char* const golden_names[] = {"preproc.c", "class.cpp", "regions.cs"};

TEST(CFormatGolden, PairsCheckedByHand)
{
    for (const char* name : golden_names) {
        const fs::path dir = fixtures() / "c";
        const std::string input = read_file(dir / (std::string(name) + ".input"));
        const std::string golden = read_file(dir / (std::string(name) + ".golden"));
        ASSERT_FALSE(input.empty()) << name;
        const auto whole = format_default(input);
        EXPECT_EQ(whole.output, golden) << name;
        EXPECT_EQ(whole.log, "") << name;
        EXPECT_EQ(format_default(input, 1).output, golden) << name << " byte by byte";
        EXPECT_EQ(format_default(input, 13).output, golden) << name << " in blocks of 13";
        // Formatted text formats to itself.
        EXPECT_EQ(format_default(golden).output, golden) << name << " again";
    }
}

TEST(CFormatGolden, MessUpAndReformat)
{
    // Stripping every line's indentation and formatting again gives the
    // golden text (this file has no string or comment whose inner lines keep
    // their blanks).
    const std::string golden = read_file(fixtures() / "c" / "preproc.c.golden");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(format_default(testing::strip_indentation(golden)).output, golden);
}

void check_invariant(const fs::path& path)
{
    const std::string input = read_file(path);
    const auto r = format_default(input);
    expect_only_whitespace_changed(input, r.output, path.string());
}

TEST(CFormatInvariant, EveryFixture)
{
    std::error_code ec;
    int files = 0;
    for (fs::recursive_directory_iterator it(fixtures(), ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        check_invariant(it->path());
        ++files;
    }
    EXPECT_GT(files, 0);
}

// A fixed selection of the system's C and C++ headers: every 7th file in
// name order, at most 600, so the test stays fast and always reads the same.
TEST(CFormatInvariant, SystemHeaders)
{
    std::error_code ec;
    const fs::path root = "/usr/include";
    if (!fs::is_directory(root, ec)) GTEST_SKIP() << "no " << root.string();
    std::vector<fs::path> all;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const auto ext = it->path().extension().string();
        const bool cxx_library = it->path().string().find("/c++/") != std::string::npos && ext.empty();
        if (ext == ".h" || ext == ".hpp" || ext == ".hxx" || ext == ".tcc" || ext == ".c" || cxx_library)
            all.push_back(it->path());
    }
    std::sort(all.begin(), all.end());
    int checked = 0;
    for (std::size_t i = 0; i < all.size() && checked < 600; i += 7, ++checked) check_invariant(all[i]);
    EXPECT_GT(checked, 0);
}

// Broken input of every kind: the formatter finishes, and only whitespace
// changes.
TEST(CFormatInvariant, BrokenInput)
{
    const char* const texts[] = {
        "}}}}))]]]", "{{{{((((([[[[", "\"", "'", "@\"", "R\"x(", "\"\"\"\n", "$@\"{", "/*", "//\\", "\\",
        "#if\n#else\n#else\n#endif\n#endif\n#endregion", "#define \\\n\\\n", "case default: goto case;",
        "if if if (((", "else else", "do while for switch", "__asm { __asm", "x\r\r\n\n\r", "\t \t\n \n",
        "#\n#  \n# if", "a::b::c:::", "1'2'3'", "u8R\"()\"", "@@@@", "@$\"\n", "'\\\n'", "\"a\\\n\\\n",
    };
    for (const char* t : texts) expect_survives(t, format_default);
}

// Nesting far beyond the stack's first 8 levels, and a very long line.
TEST(CFormatInvariant, DeepNestingAndLongLines)
{
    std::string deep(100000, '(');
    deep += std::string(100000, ')') + ";\n";
    const auto r = format_default(deep);
    expect_only_whitespace_changed(deep, r.output, "deep");
    EXPECT_EQ(r.log, "");

    std::string braces;
    for (int i = 0; i < 2000; ++i) braces += "{\n";
    for (int i = 0; i < 2000; ++i) braces += "}\n";
    const auto b = format_default(braces);
    expect_only_whitespace_changed(braces, b.output, "braces");
    EXPECT_EQ(b.log, "");

    std::string word(300, 'w');
    EXPECT_EQ(format_default("  " + word + ";\n").output, word + ";\n");
}

}  // namespace
}  // namespace verno::engine
