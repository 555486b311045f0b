/*
 * Checks that properties_changed() tells edited settings from those last recorded by
 * take_properties_snapshot(). The tests edit the global options and engine profiles directly, with
 * no window involved. Order matters: a snapshot comes first, then the edit, then the question,
 * since the answer is relative to the latest snapshot. The fixture resets settings and snapshot
 * around each test because all of them share these globals.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/profile.h"
#include "settings/settings_file.h"
#include "support/memory.h"
#include "ui/properties_snapshot.h"

using namespace verno;
using ui::properties_changed;
using ui::properties_snapshot;
using ui::take_properties_snapshot;

namespace {

class PropertiesSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings::reset_general_settings();
        properties_snapshot = {};
    }
    void TearDown() override
    {
        properties_snapshot = {};
        settings::reset_general_settings();
    }

    static void replace_filter(int slot, const char* text)
    {
        auto& filter = engine::profile_state.profiles[slot].FileFilter;
        // The old block is released before its pointer is overwritten. The slot gets its own
        // duplicate, so callers may pass the text of a temporary string.
        filter = support::mem_release(filter);
        filter = support::mem_dup_string(text);
    }
};

}  // namespace

TEST_F(PropertiesSnapshotTest, WithoutASnapshotNothingChanged)
{
    // Both edits go unreported because SetUp left the snapshot empty.
    settings::general_settings.options.Ack = 0;
    engine::profile_state.profiles[engine::PROFILE_C].IndentBlock = 7;
    EXPECT_FALSE(properties_changed());
}

TEST_F(PropertiesSnapshotTest, EveryOptionAndProfileFieldCounts)
{
    take_properties_snapshot();
    EXPECT_FALSE(properties_changed());

    struct Case {
        const char* what;
        void (*change)();
    };
    // The lambdas capture nothing, which lets them convert to plain function pointers; they reach
    // only globals and the static replace_filter.
    const Case cases[] = {
        {"Backup", [] { settings::general_settings.options.Backup = 0; }},
        {"BackupExtension", [] { std::strcpy(settings::general_settings.options.BackupExtension, ".bak"); }},
        {"Ack", [] { settings::general_settings.options.Ack = 1; }},
        {"SearchDir", [] { settings::general_settings.options.SearchDir = 1; }},
        {"SearchDirMax", [] { settings::general_settings.options.SearchDirMax = 3; }},
        {"TabStep", [] { engine::profile_state.TabStep = 4; }},
        {"UseTabs", [] { engine::profile_state.UseTabs = false; }},
        {"C IndentBlock", [] { engine::profile_state.profiles[engine::PROFILE_C].IndentBlock = 4; }},
        {"Basic IndentCase", [] { engine::profile_state.profiles[engine::PROFILE_BASIC].IndentCase = 0; }},
        {"Java IndentComment", [] { engine::profile_state.profiles[engine::PROFILE_JAVA].IndentComment = 128; }},
        {"Java FileFilter", [] { replace_filter(engine::PROFILE_JAVA, "Java(*.java)"); }},
    };
    for (const auto& c : cases) {
        // Resetting before each snapshot keeps earlier edits out, so a single field must account
        // for the result. A case's value must therefore differ from the one the reset leaves.
        settings::reset_general_settings();
        take_properties_snapshot();
        c.change();
        EXPECT_TRUE(properties_changed()) << c.what;
    }
}

TEST_F(PropertiesSnapshotTest, FilterComparedByTextNotByAddress)
{
    take_properties_snapshot();
    // A copy is needed: replace_filter releases the slot's block before duplicating its argument,
    // so passing the slot's own pointer would read freed memory.
    const std::string same = engine::profile_state.profiles[engine::PROFILE_C].FileFilter;
    replace_filter(engine::PROFILE_C, same.c_str());  // a new block, the old one released
    EXPECT_FALSE(properties_changed());
    replace_filter(engine::PROFILE_C, (same + " ").c_str());
    EXPECT_TRUE(properties_changed());
}

TEST_F(PropertiesSnapshotTest, ASnapshotWithoutFilterIgnoresTheLiveOne)
{
    auto& filter = engine::profile_state.profiles[engine::PROFILE_BASIC].FileFilter;
    // Released before the snapshot, so that the snapshot records no filter text for this slot.
    filter = support::mem_release(filter);
    take_properties_snapshot();
    replace_filter(engine::PROFILE_BASIC, "Basic(*.bas)");
    EXPECT_FALSE(properties_changed());
}

TEST_F(PropertiesSnapshotTest, TakenAgainAfterSaveCountsAsUnchanged)
{
    take_properties_snapshot();
    settings::general_settings.options.Ack = 0;
    EXPECT_TRUE(properties_changed());
    // The second snapshot makes Ack = 0 the new baseline.
    take_properties_snapshot();
    EXPECT_FALSE(properties_changed());
}
