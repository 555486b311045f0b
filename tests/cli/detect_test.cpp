// Detection's pieces in memory: the line count it scores by, sampling and
// what the text says about it; and the EditorConfig lookup of the console.
#include "cli/detect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/batch_tree.h"
#include "batch/filetypes.h"
#include "batch/messages.h"
#include "cli/editorconfig.h"
#include "engine/profile.h"
#include "settings/presets.h"

namespace verno::cli {
namespace {

TEST(DetectTest, CountsNonBlankLinesWhoseLeadingBlanksDiffer)
{
    struct Case {
        const char* input;
        const char* output;
        std::uint64_t lines, changed;
    } cases[] = {
        {"", "", 0, 0},
        {"a\n  b\n", "a\n  b\n", 2, 0},
        {"a\n  b\n", "a\n\tb\n", 2, 1},             // a tab for blanks is a change
        {"  \n\t\n\r\nx\n", "\n\n\nx\n", 1, 0},     // blank lines count for nothing
        {"  a\r\n b\r\n", "a\r\n b\r\n", 2, 1},     // CR LF line ends
        {"a\n  b", "a\n b", 2, 1},                  // a last line without its end
        {"a\n b\n c\n", "a\n b\n", 3, 1},           // a missing line counts as changed
        {"x = 1;   \n", "x = 1;\n", 1, 0},          // only the leading blanks matter
    };
    for (const Case& c : cases) {
        const LineCount n = count_changed_lines(c.input, c.output);
        EXPECT_EQ(n.lines, c.lines) << c.input;
        EXPECT_EQ(n.changed, c.changed) << c.input;
    }
}

// Above the budgets the search and the measurement take whole files spread
// over the input, and the text says how much.
TEST(DetectTest, LargeInputsAreSampledAndSaySo)
{
    batch::select_message_tables();
    batch::build_type_tables();
    engine::reset_profiles();
    std::vector<DetectSource> sources;
    const std::string body = "int f()\n{\n        if (x)\n                y();\n}\n";  // 8 columns, as linux writes with spaces
    for (int i = 0; i < 40; ++i) sources.push_back({"f" + std::to_string(i) + ".c", body});
    DetectLimits limits;
    limits.search_budget = 4 * body.size();
    limits.measure_budget = 20 * body.size();
    const DetectResult r = detect_profile(sources, engine::PROFILE_C, settings::current_profile_set(), limits);
    EXPECT_EQ(r.files, 40u);
    EXPECT_EQ(r.searched_files, 4u);
    EXPECT_EQ(r.measured_files, 20u);
    EXPECT_EQ(r.measured.lines, 20u * 5u);
    EXPECT_EQ(r.measured.changed, 0u);
    EXPECT_EQ(r.set.profiles[engine::PROFILE_C].IndentBlock, 8);
    EXPECT_FALSE(r.set.tabs.use_tabs);
    const std::string text = detection_text({r});
    EXPECT_NE(text.find(";   sampled: searched on 4 of 40 files"), std::string::npos) << text;
    EXPECT_NE(text.find(";   sampled: measured on 20 of 40 files"), std::string::npos) << text;
    EXPECT_EQ(text.find("[IndentJava]"), std::string::npos) << "only the languages found";

    const DetectResult whole = detect_profile(sources, engine::PROFILE_C, settings::current_profile_set());
    EXPECT_EQ(whole.searched_files, 40u);
    EXPECT_EQ(detection_text({whole}).find("sampled"), std::string::npos);
}

// The EditorConfig lookup of this build, on real files: sections by glob,
// the nearest file first, and a broken file named with its line.
TEST(DetectTest, EditorConfigLookupReadsTheFilesAboveASource)
{
    const settings::EditorConfigLookup lookup = editorconfig_lookup();
    if (!editorconfig_available()) {
        EXPECT_EQ(lookup, nullptr);
        GTEST_SKIP() << "built without the EditorConfig library";
    }
    ASSERT_NE(lookup, nullptr);
    batch::testing::BatchTree tree;
    tree.file(".editorconfig", "root = true\n[*]\nindent_style = tab\ntab_width = 4\n[*.java]\nindent_size = 2\n");
    tree.file("sub/.editorconfig", "[*.c]\nindent_style = space\n");
    tree.file("bad/.editorconfig", "[*.c]\nindent_style = space\n[unclosed\n");
    settings::EditorConfigValues c;
    ASSERT_TRUE(lookup(tree.path("sub/a.c").c_str(), &c));
    EXPECT_EQ(c.indent_style, "space");
    EXPECT_EQ(c.tab_width, "4");
    settings::EditorConfigValues java;
    ASSERT_TRUE(lookup(tree.path("B.java").c_str(), &java));
    EXPECT_EQ(java.indent_style, "tab");
    EXPECT_EQ(java.indent_size, "2");
    settings::EditorConfigValues broken;
    EXPECT_FALSE(lookup(tree.path("bad/x.c").c_str(), &broken));
    EXPECT_EQ(broken.problem, tree.path("bad/.editorconfig") + ":3: not a section, a property or a comment");
}

}  // namespace
}  // namespace verno::cli
