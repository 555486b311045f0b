// Indentation profile: built-in values, comparison, the active slot, and the
// decoding of the bit-coded fields.
#include <gtest/gtest.h>

#include <string>

#include "engine/profile.h"
#include "support/memory.h"

namespace verno::engine {
namespace {

// Profiles live in the shared profile_state, so each test starts from the built-in values and puts
// them back when it ends. The tests write slots, filters and tab settings there directly, or work
// on local copies from default_profile. Label, continuation and tab-stop decoding are checked as
// plain functions of their arguments, without touching that state.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override { reset_profiles(); }
    void TearDown() override { reset_profiles(); }
};

TEST_F(ProfileTest, BuiltInValues)
{
    for (int slot = 0; slot < PROFILE_SLOTS; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const IndentProfile& p = profile_state.profiles[slot];
        // Checked on its own because same_indentation ignores the filter.
        EXPECT_EQ(p.FileFilter, nullptr);
        EXPECT_EQ(p.IndentBlock, 3);
        EXPECT_EQ(p.IndentSwitch, 3);
        EXPECT_EQ(p.IndentCase, -3);
        // The field is unsigned, so this is the byte of -3. Read as a label code it has bits 7 and
        // 6 set and -3 in the low six bits.
        EXPECT_EQ(p.IndentLabel, 0xFD);
        EXPECT_EQ(p.IndentElsif, 1);
        EXPECT_EQ(p.IndentBlockDelim, 0);
        EXPECT_EQ(p.IndentSwitchBlockDelim, 0);
        EXPECT_EQ(p.reserved1, 0);
        EXPECT_EQ(p.IndentStatementCont, 3);
        EXPECT_EQ(p.IndentComment, 3);
        EXPECT_EQ(p.IndentCommentCont, slot == PROFILE_BASIC ? 2 : 3);
        EXPECT_EQ(p.reserved2, 0);
        EXPECT_TRUE(same_indentation(p, default_profile(slot)));
    }
    EXPECT_EQ(profile_state.TabStep, 8);
    EXPECT_TRUE(profile_state.UseTabs);
    // Comparing addresses shows that the active profile is the C slot itself, not a copy of it.
    EXPECT_EQ(&active_profile(), &profile_state.profiles[PROFILE_C]);
}

TEST_F(ProfileTest, ResetRestoresEverythingAndReleasesFilters)
{
    // The reference stays good across the reset because the slots are rewritten in place.
    IndentProfile& p = profile_state.profiles[PROFILE_JAVA];
    p.FileFilter = support::mem_dup_string("*.java");
    p.IndentBlock = 8;
    profile_state.TabStep = 2;
    profile_state.UseTabs = false;
    reset_profiles();
    EXPECT_EQ(p.FileFilter, nullptr);
    EXPECT_EQ(p.IndentBlock, 3);
    EXPECT_EQ(profile_state.TabStep, 8);
    EXPECT_TRUE(profile_state.UseTabs);
}

// Every field after FileFilter takes part in the comparison; FileFilter not.
TEST_F(ProfileTest, SameIndentationComparesEveryFieldButTheFilter)
{
    using Field = std::int8_t IndentProfile::*;
    using Code = std::uint8_t IndentProfile::*;
    // Pointers to members of different types cannot share an array, hence two lists. A field added
    // to IndentProfile has to be entered here by hand to be covered.
    const Field fields[] = {&IndentProfile::IndentBlock,      &IndentProfile::IndentSwitch,
                            &IndentProfile::IndentCase,       &IndentProfile::IndentElsif,
                            &IndentProfile::IndentBlockDelim, &IndentProfile::IndentSwitchBlockDelim,
                            &IndentProfile::IndentCommentCont};
    const Code codes[] = {&IndentProfile::IndentLabel, &IndentProfile::reserved1, &IndentProfile::IndentStatementCont,
                          &IndentProfile::IndentComment, &IndentProfile::reserved2};
    const IndentProfile base = default_profile(PROFILE_C);
    for (Field f : fields) {
        IndentProfile changed = base;
        changed.*f = static_cast<std::int8_t>(changed.*f + 1);
        EXPECT_FALSE(same_indentation(base, changed));
    }
    for (Code f : codes) {
        IndentProfile changed = base;
        // Flipping one bit changes the byte whatever its value: 3 becomes 0x43, 0xFD becomes 0xBD.
        changed.*f = static_cast<std::uint8_t>(changed.*f ^ 0x40);
        EXPECT_FALSE(same_indentation(base, changed));
    }
    IndentProfile filtered = base;
    // The array is local, so it may only be hung on a local copy; in a profile_state slot the next
    // reset would treat it as a filter to release.
    char filter[] = "*.c";
    filtered.FileFilter = filter;
    EXPECT_TRUE(same_indentation(base, filtered));
}

TEST_F(ProfileTest, ScopedActiveProfileSwapsAndRestores)
{
    // The two values differ from each other and from the built-in 3, so a mixed-up or reset slot
    // shows.
    profile_state.profiles[PROFILE_JAVA].IndentBlock = 4;
    profile_state.profiles[PROFILE_C].IndentBlock = 2;
    {
        ScopedActiveProfile java(PROFILE_JAVA);
        EXPECT_EQ(active_profile().IndentBlock, 4);
    }
    EXPECT_EQ(active_profile().IndentBlock, 2);
    // The Java slot must have its own value back too, not the one of the C slot.
    EXPECT_EQ(profile_state.profiles[PROFILE_JAVA].IndentBlock, 4);
    {
        ScopedActiveProfile same(PROFILE_C);  // the active slot itself: no change
        EXPECT_EQ(active_profile().IndentBlock, 2);
    }
    EXPECT_EQ(active_profile().IndentBlock, 2);
}

TEST_F(ProfileTest, LabelColumnByIndentLabel)
{
    struct LabelCase {
        std::uint8_t code;
        std::int32_t input_column;
        std::int32_t current_indent;
        std::int32_t column;
    };
    // Bit 7 turns label indentation on. Bit 6 then selects a signed six-bit offset from the
    // current indent, otherwise bits 0-4 are the column. For 0xE0 the low six bits are 0x20, which
    // is -32, so indent 40 gives column 8.
    const LabelCase cases[] = {
        {0xFD, 9, 6, 3},    // indented, relative -3
        {0xFD, 9, 3, 0},
        {0xFD, 9, 1, 0},    // never left of column 0
        {0x85, 9, 12, 5},   // indented, absolute column 5
        {0x85, 0, 0, 5},
        {0x00, 7, 12, 7},   // not indented: input column kept
        {0x45, 7, 12, 7},   // bit 6 alone means nothing without bit 7
        {0xDF, 0, 4, 35},   // relative +31
        {0xE0, 0, 40, 8},   // relative -32
        {0xC0, 0, 6, 6},    // relative 0
        {0x9F, 0, 6, 31},   // absolute, bits 0-4 only
        {0xBF, 0, 6, 31},   // bit 5 is not part of an absolute column
    };
    for (const LabelCase& c : cases) {
        // The code is printed in decimal, so 0xFD appears as 253.
        SCOPED_TRACE("IndentLabel " + std::to_string(c.code));
        EXPECT_EQ(label_column(c.code, c.input_column, c.current_indent), c.column);
    }
}

TEST_F(ProfileTest, StatementContinuationDecoding)
{
    // The low seven bits are the amount, and a set bit 7 turns bracket alignment off: 0x83 is
    // still 3 columns.
    EXPECT_EQ(continuation_indent(3), 3);
    EXPECT_TRUE(aligns_at_brackets(3));
    EXPECT_EQ(continuation_indent(0x83), 3);
    EXPECT_FALSE(aligns_at_brackets(0x83));
    EXPECT_EQ(continuation_indent(0x7F), 127);
    EXPECT_TRUE(aligns_at_brackets(0x7F));
}

}  // namespace
// A tab goes to the next multiple of TabStep whatever the step, a power of
// two (no division) or not; with step 0 it is one column wide.
TEST_F(ProfileTest, NextTabStopIsTheNextMultipleOfTheStep)
{
    for (int step = 0; step <= 9; ++step) {
        for (std::int32_t column = 0; column <= 40; ++column) {
            // Starting one past the column makes a tab on a stop move on: column 8 with step 4
            // tries 9 to 12. With step 0 the loop's first test avoids a division by zero and
            // leaves column + 1.
            std::int32_t expected = column + 1;
            while (step > 0 && expected % step != 0) ++expected;
            EXPECT_EQ(next_tab_stop(column, step), expected) << "step " << step << ", column " << column;
        }
    }
    // Also requires next_tab_stop to stay usable in constant expressions.
    static_assert(next_tab_stop(5, 4) == 8 && next_tab_stop(8, 8) == 16 && next_tab_stop(5, 3) == 6);
}

}  // namespace verno::engine
