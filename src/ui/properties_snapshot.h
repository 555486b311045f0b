#pragma once
// The properties snapshot: a copy of the general options and the three
// indentation profiles, taken when the properties window first opens in a run
// and again after its Save and Reload. It is never copied back; Exit compares
// it with the live settings to ask whether changed properties are to be saved.
//
// State record: PropertiesSnapshot (one process-wide instance, properties_snapshot).
// Operations:
//   take_properties_snapshot   copy the live settings (own filter copies)
//   properties_changed         the snapshot exists and differs from the live settings
#include <string>

#include "batch/options.h"
#include "engine/profile.h"
#include "settings/settings_file.h"

namespace verno::ui {

struct PropertiesSnapshot {
    bool taken = false;                              // none until the properties window opens
    batch::BatchOptions options{};                   // Backup .. SearchDirMax
    std::int8_t TabStep = 0;                         // the tab options of engine::profile_state
    bool UseTabs = false;
    engine::IndentProfile profiles[engine::PROFILE_SLOTS]{};  // FileFilter pointers not kept
    bool has_filter[engine::PROFILE_SLOTS] = {};     // the slot had a filter text
    std::string filters[engine::PROFILE_SLOTS];      // own copies of the filter texts
};

extern PropertiesSnapshot properties_snapshot;

void take_properties_snapshot();

// Without a snapshot nothing was changed. Otherwise the first difference
// decides: the general options; then for C, Visual Basic and Java in turn the
// filter text (when the snapshot holds one) and the fields after it.
bool properties_changed();

}  // namespace verno::ui
