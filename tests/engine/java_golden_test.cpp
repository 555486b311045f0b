// Java formatter on whole files: a golden pair checked by hand, idempotence,
// the line-end forms, the mess-up test, and the invariant over every fixture
// and over broken input: only whitespace changes, one output line per input
// line, nothing stops or hangs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/java_format_harness.h"

namespace verno::engine {
namespace {

namespace fs = std::filesystem;
using java_testing::expect_only_whitespace_changed;
using java_testing::expect_survives;
using java_testing::fixtures;
using java_testing::format_java;
using java_testing::read_file;

java_testing::Formatted format_default(const std::string& text, std::size_t chunk = 0)
{
    reset_profiles();
    return format_java(text, chunk);
}

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == '\n')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

std::string join_lines(const std::vector<std::string>& lines)
{
    std::string s;
    for (std::size_t i = 0; i < lines.size(); ++i) s += (i ? "\n" : "") + lines[i];
    return s;
}

std::string to_crlf(const std::string& text)
{
    std::string s;
    for (char c : text) s += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return s;
}

// A class with fields and trailing comments, an enum, a constructor with
// nested braceless bodies, an annotation, switch statements with colon
// labels and a switch expression with rules, a labelled loop, a lambda and
// an anonymous class, multi-line calls and string concatenation, a text
// block, try with resources, do-while, an interface with a default method.
// Default profile: tabs where a whole tab fits.
TEST(JavaFormatGolden, PairCheckedByHand)
{
    const fs::path dir = fixtures() / "java";
    const std::string input = read_file(dir / "shapes.java.input");
    const std::string golden = read_file(dir / "shapes.java.golden");
    ASSERT_FALSE(input.empty());
    const auto whole = format_default(input);
    EXPECT_EQ(whole.output, golden);
    EXPECT_EQ(whole.log, "");
    EXPECT_EQ(format_default(input, 1).output, golden) << "byte by byte";
    EXPECT_EQ(format_default(input, 13).output, golden) << "in blocks of 13";
    EXPECT_EQ(format_default(golden).output, golden) << "formatted text formats to itself";
    EXPECT_EQ(format_default(to_crlf(input)).output, to_crlf(golden)) << "CR LF kept";
}

// Stripping every line's indentation and formatting again gives the golden
// text, but for the lines inside the text block, whose blanks are content
// and stay stripped.
TEST(JavaFormatGolden, MessUpAndReformat)
{
    const std::string golden = read_file(fixtures() / "java" / "shapes.java.golden");
    ASSERT_FALSE(golden.empty());
    std::vector<std::string> expected = split_lines(golden);
    bool in_block = false;
    for (std::string& line : expected) {
        const std::string stripped = java_testing::strip_indentation(line);
        if (in_block) {
            line = stripped;
            if (stripped.rfind("\"\"\"", 0) == 0) in_block = false;
        } else if (line.size() >= 3 && line.compare(line.size() - 3, 3, "\"\"\"") == 0) {
            in_block = true;
        }
    }
    EXPECT_EQ(format_default(java_testing::strip_indentation(golden)).output, join_lines(expected));
}

TEST(JavaFormatInvariant, EveryFixture)
{
    std::error_code ec;
    int files = 0;
    for (fs::recursive_directory_iterator it(fixtures(), ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string input = read_file(it->path());
        expect_only_whitespace_changed(input, format_default(input).output, it->path().string());
        ++files;
    }
    EXPECT_GT(files, 0);
}

// Broken input of every kind: the formatter finishes, and only whitespace
// changes, read whole or byte by byte.
TEST(JavaFormatInvariant, BrokenInput)
{
    const char* const texts[] = {
        "}}}}))]]]", "{{{{((((([[[[", "\"", "'", "@\"", "\"\"\"\n", "\"\"\"\n\\", "\"\"\"\"\"\n", "/*", "//\\",
        "\\", "#if\n#else\n#else\n#endif\n#endif\n#endregion", "#define \\\n\\\n", "case default: goto case;",
        "if if if (((", "else else", "do while for switch with", "with with (", "x\r\r\n\n\r", "\t \t\n \n",
        "#\n#  \n# if", "a::b::c:::", "case -> -> ->", "default ->", "try try (;;;", "f(switch switch (",
        "'\\\n'", "\"a\\\n\\\n", "@@@@", "x.\nwith(", "\xEF\xBB\xBF", "\xEF\xBB", "switch (a) { case 1 -> { ",
    };
    for (const char* t : texts) expect_survives(t, format_default);
}

// Nesting far beyond the stack's first 8 levels, and a very long line.
TEST(JavaFormatInvariant, DeepNestingAndLongLines)
{
    std::string deep(100000, '(');
    deep += std::string(100000, ')') + ";\n";
    const auto r = format_default(deep);
    expect_only_whitespace_changed(deep, r.output, "deep");
    EXPECT_EQ(r.log, "");

    std::string bodies;
    for (int i = 0; i < 3000; ++i) bodies += "if (a)\n";
    bodies += "x();\ny();\n";
    const auto b = format_default(bodies);
    expect_only_whitespace_changed(bodies, b.output, "bodies");
    EXPECT_EQ(b.log, "");
    EXPECT_NE(b.output.find("\ny();\n"), std::string::npos) << "the statement after 3000 nested ifs at column 0";

    std::string word(300, 'w');
    EXPECT_EQ(format_default("  " + word + ";\n").output, word + ";\n");
}

// The Java formatter with word characters beside the letters, digits, "_"
// and "$" that no text here holds: too many for the byte compares of the
// plain runs, so their masks come from the table.
int format_java_with_table_words(FormatRun& run)
{
    for (const unsigned char c : {0xFD, 0xFE, 0xFF}) run.word_chars.is_word[c] = 1;
    return format_java_file(run);
}

// Plain runs taken whole give the bytes their tokens give one by one (byte
// by byte no run is taken: none ends inside a block of one byte), with the
// masks from the compares or from the table, where words, the spaces
// between tokens and the runs themselves reach past a mask's 64 bytes.
TEST(JavaFormatInvariant, PlainRunsAsTokenByToken)
{
    const std::string long_word(100, 'w');
    std::string long_run = "x = a0";
    for (int i = 1; i < 40; ++i) long_run += (i % 3 ? " + a" : ".b(c, d)[e] + f") + std::to_string(i);
    std::string spaced = "y = f(";
    for (int i = 0; i < 30; ++i) spaced += std::string(static_cast<std::size_t>(i % 7), ' ') + "v" + std::to_string(i) + ",";
    const std::string texts[] = {
        read_file(fixtures() / "java" / "shapes.java.input"),
        "class A {\n  int " + long_word + " = " + long_word + "." + long_word + "(" + long_word + ");\n}\n",
        "class B {\n    void f() {\n" + long_run + ";\n" + long_run + "\n    + g(h);\n    }\n}\n",
        "class C {\n  void f() {\n" + spaced + " z);\n" + spaced + "\n z);\n" + long_word + ":\n  }\n}\n",
    };
    for (const std::string& text : texts) {
        const std::string by_tokens = format_default(text, 1).output;
        EXPECT_EQ(format_default(text).output, by_tokens) << text;
        EXPECT_EQ(format_default(text, 100).output, by_tokens) << text << "in blocks of 100";
        reset_profiles();
        const auto table = [&](std::size_t chunk) {
            return testing::run_formatter(text, chunk, batch::TYPE_JAVA, PROFILE_JAVA, format_java_with_table_words).output;
        };
        EXPECT_EQ(table(0), by_tokens) << text << " (masks from the table)";
        EXPECT_EQ(table(100), by_tokens) << text << " (masks from the table, in blocks of 100)";
    }
}

}  // namespace
}  // namespace verno::engine
