#include <gtest/gtest.h>

#include "ui/layout.h"

using namespace verno::ui;

namespace {

// The main dialog's controls as the template places them at 8-point Arial
// (1.5 by 1.625 pixels per dialog unit, rounded as the dialog manager does).
MainLayoutInput template_controls(int width, int height)
{
    MainLayoutInput in;
    in.client_width = width;
    in.client_height = height;
    in.file_list = {6, 33, 366, 81};    // 4, 20, 240, 30
    in.beautify = {300, 101, 368, 120}; // 200, 62, 45, 12
    in.exit = {300, 132, 368, 151};     // 200, 81, 45, 12
    in.log = {6, 148, 104, 164};        // 4, 91, 65, 10 (rich-edit template)
    in.levels_label = {246, 102, 284, 118};  // 164, 63, 25, 10
    return in;
}

// Applies the layout as the window does: grow, measure again, until done.
MainLayout settle(MainLayoutInput in, int& width, int& height, int& rounds)
{
    rounds = 0;
    for (;;) {
        in.client_width = width;
        in.client_height = height;
        const auto out = compute_main_layout(in);
        in.file_list = out.file_list;
        if (!out.needs_growth()) return out;
        width += out.grow_width;
        height += out.grow_height;
        ++rounds;
    }
}

}  // namespace

TEST(MainLayout, ControlsFollowTheClientArea)
{
    const auto out = compute_main_layout(template_controls(800, 600));
    EXPECT_FALSE(out.needs_growth());
    // Margins: the log's left offset on every side, the common width W - 2m.
    EXPECT_EQ(out.file_list, (Box{6, 33, 794, 81}));
    EXPECT_EQ(out.beautify, (Box{726, 101, 794, 120}));
    EXPECT_EQ(out.exit, (Box{726, 132, 794, 151}));
    // The gap above the log repeats the gap between Beautify and Exit (12).
    EXPECT_EQ(out.log, (Box{6, 163, 794, 594}));
}

TEST(MainLayout, GrowthNeededAcrossAndDown)
{
    // Too narrow: the gap between "Levels" and Beautify must be the label's
    // width (38); too low: the log must be four times the file list (192).
    const auto in = template_controls(330, 200);
    const auto out = compute_main_layout(in);
    EXPECT_EQ(out.beautify.left, 330 - 6 - 68);
    EXPECT_EQ(out.grow_width, 38 - (256 - 284));
    EXPECT_EQ(out.grow_height, 192 - (194 - 163));
    // The file list box is moved at once; it never changes height.
    EXPECT_EQ(out.file_list, (Box{6, 33, 324, 81}));
}

TEST(MainLayout, SettlesAtTheMinimumInOneRound)
{
    int width = 330, height = 200, rounds = 0;
    const auto out = settle(template_controls(330, 200), width, height, rounds);
    EXPECT_EQ(rounds, 1);
    EXPECT_EQ(out.beautify.left - 284, 38);
    EXPECT_EQ(out.log.height(), 4 * 48);
    // A larger window than the minimum needs no growth.
    int w2 = width + 1, h2 = height + 1;
    settle(template_controls(w2, h2), w2, h2, rounds);
    EXPECT_EQ(rounds, 0);
}

TEST(MainLayout, OnlyTheShortDirectionGrows)
{
    auto out = compute_main_layout(template_controls(330, 600));
    EXPECT_GT(out.grow_width, 0);
    EXPECT_EQ(out.grow_height, 0);
    out = compute_main_layout(template_controls(800, 200));
    EXPECT_EQ(out.grow_width, 0);
    EXPECT_GT(out.grow_height, 0);
}
