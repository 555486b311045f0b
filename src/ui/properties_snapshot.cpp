/*
 * Copies the live settings into one shared record and later compares the two, stopping at the
 * first difference; filter texts are held apart from their profiles because the copied pointers
 * are cleared.
 */
#include "ui/properties_snapshot.h"

namespace verno::ui {

PropertiesSnapshot properties_snapshot;

void take_properties_snapshot()
{
    auto& s = properties_snapshot;
    s.options = settings::general_settings.options;
    s.TabStep = engine::profile_state.TabStep;
    s.UseTabs = engine::profile_state.UseTabs;
    for (int slot = 0; slot < engine::PROFILE_SLOTS; ++slot) {
        const auto& live = engine::profile_state.profiles[slot];
        s.profiles[slot] = live;
        s.profiles[slot].FileFilter = nullptr;  // the live text may be released; keep a copy
        // Tested on the live profile, since the copy's pointer is already null; the flag tells a
        // null filter from an empty one, as both are stored as "".
        s.has_filter[slot] = live.FileFilter != nullptr;
        s.filters[slot] = live.FileFilter ? live.FileFilter : "";
    }
    s.taken = true;
}

bool properties_changed()
{
    const auto& s = properties_snapshot;
    if (!s.taken) return false;
    if (!batch::same_batch_options(s.options, settings::general_settings.options) ||
        s.TabStep != engine::profile_state.TabStep || s.UseTabs != engine::profile_state.UseTabs)
        return true;
    for (int slot = 0; slot < engine::PROFILE_SLOTS; ++slot) {
        const auto& live = engine::profile_state.profiles[slot];
        // The null test comes first because comparing a std::string with a null pointer is
        // undefined; a filter that has since become null counts as a change.
        if (s.has_filter[slot] && (!live.FileFilter || s.filters[slot] != live.FileFilter))
            return true;
        if (!engine::same_indentation(s.profiles[slot], live)) return true;
    }
    return false;
}

}  // namespace verno::ui
