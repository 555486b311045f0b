#include "ui/layout.h"

namespace verno::ui {

MainLayout compute_main_layout(const MainLayoutInput& in)
{
    MainLayout out;
    const int m = in.log.left;
    const int w = in.client_width - 2 * m;

    // File list box: left, top and height kept; the common width.
    out.file_list = {in.file_list.left, in.file_list.top, in.file_list.left + w,
                     in.file_list.bottom};

    // Beautify: top, bottom and width kept, right edge at W - m.
    const int right = in.client_width - m;
    out.beautify = {right - in.beautify.width(), in.beautify.top, right, in.beautify.bottom};

    // Exit: under Beautify with Beautify's edges.
    out.exit = {out.beautify.left, in.exit.top, out.beautify.right, in.exit.bottom};

    // Log: the gap above it repeats the gap between Beautify and Exit.
    const int gap = in.exit.top - in.beautify.bottom;
    out.log = {m, out.exit.bottom + gap, m + w, in.client_height - m};

    const int across = in.levels_label.width() - (out.beautify.left - in.levels_label.right);
    const int down = 4 * in.file_list.height() - out.log.height();
    out.grow_width = std::max(across, 0);
    out.grow_height = std::max(down, 0);
    return out;
}

}  // namespace verno::ui
