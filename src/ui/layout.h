#pragma once
// Layout arithmetic of the main window: where the file list box, Beautify,
// Exit and the message log go for a client area, and how much the window must
// grow to keep its minimum layout. Pure arithmetic, so that it is tested
// without windows; main_window.cpp measures the controls and applies it.
//
// Rules kept by compute_main_layout:
//   1. m, the left offset of the log, is the margin on the left, on the right
//      and below the log; the file list box and the log are W - 2m wide.
//   2. Beautify and Exit are right-aligned at W - m, one above the other.
//   3. The gap above the log equals the gap between Beautify and Exit.
//   4. Minimum across: a gap at least as wide as the "Levels" label between
//      the label and Beautify. Minimum down: the log at least four times as
//      high as the file list box. grow_* say how far the window falls short.
//
// Operations:
//   compute_main_layout   the new rectangles and the growth still needed
#include <algorithm>

namespace verno::ui {

// A rectangle in pixels, right and bottom exclusive (as Windows' RECT).
struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Box&) const = default;
};

// The controls as they stand now, relative to the main dialog's client area.
struct MainLayoutInput {
    int client_width = 0;   // W: the main window's client area
    int client_height = 0;  // H
    Box file_list;          // 303
    Box beautify;           // 301
    Box exit;               // 106
    Box log;                // 210
    Box levels_label;       // 306, never moved
};

struct MainLayout {
    Box file_list;        // moved at once, even when the window must grow
    Box beautify;         // the three below are moved only when no growth is needed
    Box exit;
    Box log;
    int grow_width = 0;   // pixels the window must widen; 0 when wide enough
    int grow_height = 0;  // pixels the window must heighten; 0 when high enough

    bool needs_growth() const { return grow_width > 0 || grow_height > 0; }
};

MainLayout compute_main_layout(const MainLayoutInput& in);

}  // namespace verno::ui
