#pragma once
// Style presets: named profiles for the common code styles.
//
// Each preset is the text of a project file that sets every key of both
// profile sections and the tab settings, so that choosing one gives the same
// profile whatever the user's settings held. They are read through the same
// path as a project file (parse_profile_text); keys this version does not
// know yet (the modern-code choices before the engine has them) are ignored
// there like any unknown key.
//
// State record: Preset (a row of the constant table).
// Operations:
//   presets            the table, ended by a null name
//   find_preset        by name, case-insensitively
//   preset_profile_set the preset's profile set
//   apply_preset       the preset into the process-wide profiles
//   apply_preset_to_slot  one slot of it and its tab settings

#include "settings/project_settings.h"

namespace verno::settings {

struct Preset {
    const char* name;   // what -style: and the properties window call it
    const char* title;  // one line for people
    const char* text;   // a complete project file
};

// Every preset, ended by a row with a null name.
const Preset* presets();

// The preset called `name` (ASCII case ignored), or null.
const Preset* find_preset(const char* name);

// The profile set the preset describes (every key it sets; what it cannot
// set comes from `base`).
ProfileSet preset_profile_set(const Preset& preset, const ProfileSet& base);

// Makes the preset the process-wide profiles and tab settings.
void apply_preset(const Preset& preset);

// Makes the preset's profile of `slot` and its tab settings the process-wide
// ones; the other slots stay (a language page of the properties window).
void apply_preset_to_slot(const Preset& preset, int slot);

}  // namespace verno::settings
