#pragma once
// Project settings: the profile a team keeps next to its code.
//
// A project file ".verno.ini" has the layout of VERNO.ini and holds only
// what differs; the nearest one in a source's directory or an ancestor
// applies, on top of the user's settings. It may set the profile keys of
// [IndentC] and [IndentJava] and TabStep / UseTabs of [General]; the batch
// keys (Ack, Backup, SearchDir, ...) and the filters stay the user's and are
// ignored there, as are keys this version does not know.
//
// Which value a field of a source's profile takes, the first that sets it:
//   1. the nearest project file;
//   2. the source's EditorConfig (indent_style, indent_size, tab_width), when
//      the front end installed a lookup (the console tool);
//   3. a preset named on the command line (already in engine::profile_state);
//   4. the user's VERNO.ini, then the built-in defaults.
//
// Invariants:
//   1. A directory is looked at and its project file read at most once per
//      batch run (project_run_started clears the cache). (nearest_project)
//   2. A source below a broken or unreadable project file is never formatted:
//      the hook writes the error line with the file and line and says no.
//      (project_profile_for_file)
//
// State records: ProfileSet (a profile per slot and the tab settings),
// ProfileText (a settings text's assignments), ProjectSettingsState
// (project_settings: the cache and the EditorConfig lookup).
// Operations:
//   parse_profile_text     a settings text to its assignments, or where it is broken
//   apply_profile_text     the assignments onto a profile set
//   current_profile_set    the process-wide profiles and tab settings
//   store_profile_set      a profile set into the process-wide profiles
//   profile_set_text       a profile set as settings text (all keys, or what differs)
//   write_project_file     a profile set saved as the project file of a folder
//   install_project_hooks  the batch asks here for each source's profile
//   project_run_started    forget what the last run read
//   project_profile_for_file   the profile a source gets (the batch's hook)

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "batch/pipeline.h"
#include "engine/profile.h"
#include "settings/profile_fields.h"

namespace verno::settings {

inline constexpr const char* PROJECT_FILE_NAME = ".verno.ini";

// The slots a settings text describes: C / C++ / C# and Java.
inline constexpr int PROFILE_SET_SLOTS[] = {engine::PROFILE_C, engine::PROFILE_JAVA};

// What one source is formatted with. FileFilter is never set here.
struct ProfileSet {
    engine::IndentProfile profiles[engine::PROFILE_SLOTS];  // by slot; FileFilter null
    engine::TabSettings tabs;                               // TabStep 1..8, UseTabs
};

// The field one assignment of a settings text sets.
enum class ProfileTarget : std::uint8_t { profile_byte, tab_step, use_tabs };

struct ProfileAssignment {
    ProfileTarget target;
    int slot;             // profile_byte: the slot of the section
    ProfileByte field;    // profile_byte: the field
    std::uint8_t value;   // as VERNO.ini reads it (low 8 bits; TabStep already within 1..8)
};

// The assignments of one settings text, in the order they apply.
struct ProfileText {
    std::vector<ProfileAssignment> assignments;
};

// Where and why a settings text is broken.
struct TextProblem {
    int line = 0;          // 1-based; 0: the file as a whole (unreadable)
    std::string message;
};

// EditorConfig properties of one source, as the library gives them; an
// absent property is empty.
struct EditorConfigValues {
    std::string indent_style;  // "tab" or "space"
    std::string indent_size;   // a number or "tab"
    std::string tab_width;     // a number
    std::string problem;       // non-empty: an .editorconfig file is broken (file and line)
};

// Fills *values for the source at `path`; false when nothing could be read
// (with `problem` set when a file was broken: the source is then not formatted).
using EditorConfigLookup = bool (*)(const char* path, EditorConfigValues* values);

// One directory's answer: the project file that applies there, if any.
struct ProjectDirectory {
    enum class Kind : std::uint8_t { none, file, broken };
    Kind kind = Kind::none;
    std::string file;         // the nearest project file (file, broken)
    ProfileText text;         // its assignments (file)
    TextProblem problem;      // why it cannot be used (broken)
};

struct ProjectSettingsState {
    bool enabled = true;                              // project files are looked for
    EditorConfigLookup editorconfig = nullptr;        // null: EditorConfig is not read
    std::map<std::string, int> directories;           // directory (no final separator) -> index in found
    std::vector<ProjectDirectory> found;              // index 0: no project file
    std::uint32_t files_read = 0;                     // project files read since start-up
};

extern ProjectSettingsState project_settings;

// ---- Settings texts -------------------------------------------------------------

// Checks `text` line by line and collects what it sets. False with *problem
// when a line is neither a section, a key=value line nor a comment, a key
// stands before any section, or a profile key's value is not a whole number.
bool parse_profile_text(std::string_view text, ProfileText* out, TextProblem* problem);

// Sets what the assignments name; the rest of `set` stays.
void apply_profile_text(const ProfileText& text, ProfileSet& set);

// The process-wide profiles (engine::profile_state) without their filters.
ProfileSet current_profile_set();

// Sets the process-wide profiles' fields and tab settings from `set`; the
// filters stay.
void store_profile_set(const ProfileSet& set);

// The built-in profiles and tab settings.
ProfileSet default_profile_set();

// `set` as settings text: [General] TabStep and UseTabs, then [IndentC] and
// [IndentJava], each key in the order VERNO.ini lists them. With `base`,
// only the keys whose value differs from it; without, every key. `slots`
// (bits 1 << slot) names the profile sections to write.
inline constexpr unsigned ALL_PROFILE_SECTIONS = (1u << engine::PROFILE_C) | (1u << engine::PROFILE_JAVA);
std::string profile_set_text(const ProfileSet& set, const ProfileSet* base, unsigned slots = ALL_PROFILE_SECTIONS);

// Saves `set` as the project file of `folder`, keeping what differs from the
// built-in defaults (and the comments and other keys of a file already
// there). The file is replaced whole. False with *problem when it cannot be
// written.
bool write_project_file(const char* folder, const ProfileSet& set, TextProblem* problem);

// ---- The batch's profile hook ------------------------------------------------------

// Installs the hook through which the batch asks for each source's profile.
void install_project_hooks();

// Forgets the directories and files read for the previous run.
void project_run_started();

// The profile of `slot` for the source at `path` (absolute): the process-wide
// one with EditorConfig and the nearest project file applied. False, after an
// error line naming the project file and line, when that file is broken.
bool project_profile_for_file(const char* path, int slot, batch::FileProfile* out);

// The project directory entry that applies to sources in `directory`.
const ProjectDirectory& nearest_project(const std::string& directory);

// Applies EditorConfig values to `set` where `fixed` does not set the field.
void apply_editorconfig(const EditorConfigValues& values, const ProfileText& fixed, ProfileSet& set);

}  // namespace verno::settings
