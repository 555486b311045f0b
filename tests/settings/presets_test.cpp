// Style presets: each a whole profile, distinct, found by name, and the same
// profile after a trip through a project file.
#include "settings/presets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "batch/batch_tree.h"
#include "batch/filetypes.h"
#include "engine/profile.h"
#include "settings/ini.h"
#include "settings/settings_file.h"

namespace verno::settings {
namespace {

using batch::testing::BatchTree;

// Walks the preset table up to its entry with a null name and turns each preset into a ProfileSet
// in several ways: over different bases, through a text listing, and through a project file. The
// results are compared with same_set. Starting from odd_base exposes any key that a text leaves
// out, because the odd value would survive. The last test applies presets to
// engine::profile_state, which the whole process shares, and so resets it before and after.
constexpr const char* MODERN_C_KEYS[] = {"FlatNamespaces", "DeclarationHeaders", "KeepContinuation",
                                         "BlocksFromStatement", "MacroBodies", "KeepCommentShape",
                                         "KeepTrailingGaps"};
// The Java section is asked for fewer keys than the C one: FlatNamespaces and MacroBodies are
// missing here.
constexpr const char* MODERN_JAVA_KEYS[] = {"DeclarationHeaders", "KeepContinuation", "BlocksFromStatement",
                                            "KeepCommentShape", "KeepTrailingGaps"};

// Compares the indentation of both profiles and the two tab fields; nothing else in the sets
// counts, so a difference in any other field goes unnoticed.
bool same_set(const ProfileSet& a, const ProfileSet& b)
{
    return engine::same_indentation(a.profiles[engine::PROFILE_C], b.profiles[engine::PROFILE_C]) &&
           engine::same_indentation(a.profiles[engine::PROFILE_JAVA], b.profiles[engine::PROFILE_JAVA]) &&
           a.tabs.step == b.tabs.step && a.tabs.use_tabs == b.tabs.use_tabs;
}

// An odd profile to start from: a preset must overwrite every field of it.
ProfileSet odd_base()
{
    // Starts from the defaults so that fields without a key stay usable; each field that has a key
    // then becomes 99.
    ProfileSet set = default_profile_set();
    for (int slot : PROFILE_SET_SLOTS)
        for (const ProfileKeyInfo* k = profile_section_keys(slot); k->key != nullptr; ++k) k->field(set.profiles[slot]) = 99;
    set.tabs = engine::TabSettings{1, false};
    return set;
}

TEST(PresetsTest, EachPresetIsAWholeWellFormedProfile)
{
    batch::build_type_tables();
    std::set<std::string> names;
    std::set<std::string> profiles;
    const std::pair<const char*, int> sections[] = {{SECTION_INDENT_C, engine::PROFILE_C},
                                                     {SECTION_INDENT_JAVA, engine::PROFILE_JAVA}};
    int count = 0;
    for (const Preset* p = presets(); p->name != nullptr; ++p, ++count) {
        SCOPED_TRACE(p->name);
        EXPECT_TRUE(names.insert(p->name).second) << "names are unique";
        ProfileText text;
        TextProblem problem;
        ASSERT_TRUE(parse_profile_text(p->text, &text, &problem)) << problem.line << ": " << problem.message;
        // A text that parses may still lack keys, so the presence of each key is checked
        // separately.
        EXPECT_TRUE(ini_read(p->text, SECTION_GENERAL, "TabStep").has_value());
        EXPECT_TRUE(ini_read(p->text, SECTION_GENERAL, "UseTabs").has_value());
        for (const auto& [section, slot] : sections)
            for (const ProfileKeyInfo* k = profile_section_keys(slot); k->key != nullptr; ++k)
                EXPECT_TRUE(ini_read(p->text, section, k->key).has_value()) << section << " " << k->key;
        for (const char* key : MODERN_C_KEYS) {
            const auto v = ini_read(p->text, SECTION_INDENT_C, key);
            ASSERT_TRUE(v.has_value()) << key;
            // The C switches must be written exactly as 0 or 1; for the Java keys below, presence
            // is enough.
            EXPECT_TRUE(*v == "0" || *v == "1") << key;
        }
        for (const char* key : MODERN_JAVA_KEYS) EXPECT_TRUE(ini_read(p->text, SECTION_INDENT_JAVA, key).has_value()) << key;

        // Whole: nothing of the profile it is applied to is left.
        const ProfileSet from_odd = preset_profile_set(*p, odd_base());
        // A key missing from the preset would stay 99 in one set and keep its default in the
        // other, so the two would differ.
        EXPECT_TRUE(same_set(from_odd, preset_profile_set(*p, default_profile_set())));
        // The text is cut at [IndentC], so what stands before that section cannot make two presets
        // distinct. A preset without the section would make substr throw.
        profiles.insert(std::string(p->text).substr(std::string(p->text).find("[IndentC]")));
    }
    // The set drops duplicates, so two equal texts would leave it smaller than count.
    EXPECT_EQ(static_cast<int>(profiles.size()), count) << "no two presets are the same profile";
    for (const char* required : {"linux", "gnu", "kr4", "java", "dotnet", "cpp-flat"})
        EXPECT_NE(find_preset(required), nullptr) << required;
    // Both spellings must lead to the same table entry, so case is ignored; the next check shows
    // that a mere beginning of a name is not enough.
    EXPECT_EQ(find_preset("LINUX"), find_preset("linux"));
    EXPECT_EQ(find_preset("linu"), nullptr);
}

// A preset saved as a project file and read back, and listed as text and
// parsed back, is the same profile.
TEST(PresetsTest, PresetsRoundTripThroughProjectFilesAndText)
{
    batch::build_type_tables();
    BatchTree tree;
    for (const Preset* p = presets(); p->name != nullptr; ++p) {
        SCOPED_TRACE(p->name);
        const ProfileSet set = preset_profile_set(*p, default_profile_set());

        ProfileText listed;
        TextProblem problem;
        ASSERT_TRUE(parse_profile_text(profile_set_text(set, nullptr), &listed, &problem));
        // The listing is applied over the odd values, so it has to state every compared field,
        // even those equal to the defaults.
        ProfileSet from_listing = odd_base();
        apply_profile_text(listed, from_listing);
        EXPECT_TRUE(same_set(from_listing, set));

        const std::string folder = tree.path(p->name);
        // Writing this file creates the preset's folder, which must exist before
        // write_project_file is called.
        tree.file(std::string(p->name) + "/keep", "");
        ASSERT_TRUE(write_project_file(folder.c_str(), set, &problem)) << problem.message;
        ProfileText saved;
        ASSERT_TRUE(parse_profile_text(tree.read(std::string(p->name) + "/.verno.ini"), &saved, &problem));
        // The defaults are the base here, unlike for the listing: a project file holds only what
        // differs from the built-in profile.
        ProfileSet from_file = default_profile_set();
        apply_profile_text(saved, from_file);
        EXPECT_TRUE(same_set(from_file, set));
    }
}

TEST(PresetsTest, ApplyPresetSetsTheProcessWideProfilesAndKeepsTheFilters)
{
    batch::build_type_tables();
    engine::reset_profiles();
    // The pointer itself is remembered, and the check further down compares addresses:
    // apply_preset must leave the very same filter text in place.
    char* filter = engine::profile_state.profiles[engine::PROFILE_C].FileFilter;
    apply_preset(*find_preset("linux"));
    EXPECT_EQ(engine::profile_state.profiles[engine::PROFILE_C].IndentBlock, 8);
    EXPECT_EQ(engine::profile_state.profiles[engine::PROFILE_JAVA].IndentBlock, 8);
    // A project file writes this same byte as -128.
    EXPECT_EQ(engine::profile_state.profiles[engine::PROFILE_C].IndentLabel, 0x80);
    EXPECT_TRUE(engine::profile_state.UseTabs);
    EXPECT_EQ(engine::profile_state.profiles[engine::PROFILE_C].FileFilter, filter);
    // Applied on top of linux without a reset, so UseTabs has to be switched off by the preset
    // itself.
    apply_preset(*find_preset("java"));
    EXPECT_FALSE(engine::profile_state.UseTabs);
    EXPECT_EQ(engine::profile_state.profiles[engine::PROFILE_JAVA].IndentStatementCont, 8);
    engine::reset_profiles();
}

}  // namespace
}  // namespace verno::settings
