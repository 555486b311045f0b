#pragma once
// Settings file: the general settings record and VERNO.ini.
//
// The file stores only what differs from the built-in defaults: a setting
// saved with its default value has its key removed. The record is read and
// written in three groups; a group is written back only if it was read in
// the same run, so a run that never loaded a group leaves its keys alone.
//
// Where the fields live: the general options Backup, BackupExtension, Ack,
// SearchDir and SearchDirMax are the batch options record in GeneralSettings
// (a batch starts from a whole copy of it); TabStep, UseTabs and the three
// indentation profiles are in engine::profile_state, where the formatters
// read them (one copy, so the two can never disagree).
//
// Loading group 1 also rebuilds the C and Java type patterns from the
// profiles' filters, and announces each filter and the subdirectory levels
// through settings_listener: the front end, which knows the Explorer entry
// and its batch, takes them from there.
//
// Key table (section, key, group, printed signed or unsigned):
//   General    SearchDir SearchDirMax Ack Backup UseTabs TabStep   group 1
//   IndentC,   FileFilter IndentComment IndentCommentCont IndentBlock
//   IndentJava IndentStatementCont IndentSwitch IndentElsif
//              IndentBlockDelim IndentSwitchBlockDelim IndentLabel
//              IndentCase                                          group 1
//   General    MainWindowPosition OptionWindowPosition             group 2
//   General    FileName (read only)                                group 4
//
// State record: GeneralSettings (one process-wide instance, general_settings);
// WindowFrames (the window front end's frame rectangles, window_frames);
// SettingsListener (what the layers above hear of a load, settings_listener).
// Operations:
//   reset_general_settings   the built-in defaults, profiles included (start-up)
//   reset_options_and_profiles  the general options and profiles only (Reload)
//   announce_filter          a profile's filter to the listener
//   settings_file_path       the settings folder followed by "VERNO.ini"
//   load_settings / save_settings           by groups
//   parse_value_list / free_value_list      "(a,b,...)" values
//   read_window_position     one window position value
//   read_settings_integer    decimal text to the low 8 bits

#include <cstdint>
#include <functional>
#include <string>

#include "batch/options.h"
#include "engine/profile.h"
#include "settings/profile_fields.h"

namespace verno::settings {

// ---- Groups ------------------------------------------------------------------

inline constexpr unsigned GROUP_OPTIONS = 1;    // options and profiles
inline constexpr unsigned GROUP_WINDOWS = 2;    // window positions
inline constexpr unsigned GROUP_FILE_LIST = 4;  // last file list (read only)

// ---- File layout ---------------------------------------------------------------

inline constexpr const char* SETTINGS_FILE_NAME = "VERNO.ini";
inline constexpr const char* SECTION_GENERAL = "General";
inline constexpr const char* SECTION_INDENT_C = "IndentC";
inline constexpr const char* SECTION_INDENT_JAVA = "IndentJava";

// Default file filters of the three profile slots.
inline constexpr const char* DEFAULT_FILTER_C = "C/C++/C# Source Files(*.c;*.h;*.cpp;*.hpp;*.cs;*.hs)";
inline constexpr const char* DEFAULT_FILTER_BASIC = "Visual Basic Source Files(*.bas;*.vb;*.cls)";
inline constexpr const char* DEFAULT_FILTER_JAVA = "Java Source Files(*.java;*.jsl)";

// Value lists: room for 20 entries, at most 19 elements and the null end.
inline constexpr int VALUE_LIST_ROOM = 20;
inline constexpr int VALUE_LIST_MAX = VALUE_LIST_ROOM - 1;

// Read buffers: a group-1 value, a window position, the file list.
inline constexpr int VALUE_BUFFER_SIZE = 256;
inline constexpr int POSITION_BUFFER_SIZE = 80;
inline constexpr int FILE_NAME_SIZE = 260;

// ---- Records -------------------------------------------------------------------

// Lets the window system choose the place (CW_USEDEFAULT).
inline constexpr std::int32_t WINDOW_DEFAULT_PLACE = INT32_MIN;
// Smallest width and height taken from the file.
inline constexpr std::int32_t WINDOW_MIN_EXTENT = 30;

// A window's frame rectangle, passed unchanged to window creation.
struct WindowPosition {
    std::int32_t x;       // left; WINDOW_DEFAULT_PLACE: the window system chooses
    std::int32_t y;       // top; likewise
    std::int32_t width;   // >= 30 when read from the file
    std::int32_t height;  // >= 30 when read from the file
};

inline constexpr int BACKUP_EXTENSION_MAX = 20;  // characters after the "."

struct GeneralSettings {
    batch::BatchOptions options;                  // what every batch starts from
    WindowPosition MainWindowPosition;            // main window frame
    WindowPosition OptionWindowPosition;          // properties window frame
    unsigned LoadedGroups;                        // GROUP_* bits loaded in this run; only grows
    char* FileName;                               // owned block or null: last file list text
};

extern GeneralSettings general_settings;

// The built-in values of the fields above (FileName null, no group loaded).
extern const GeneralSettings default_settings;

// Where the window front end gives the current frame rectangles when group 2
// is saved. A null function, or false from it, means the window does not
// exist: the main position is then written from the record, the properties
// position is not touched. A source may carry its window's state with it.
struct WindowFrames {
    std::function<bool(WindowPosition* frame)> main_frame;
    std::function<bool(WindowPosition* frame)> option_frame;  // false while the properties window is closed
};

extern WindowFrames window_frames;

// What a load of group 1, or an edit in the properties window, tells the
// layers above. Settings know neither the Explorer entry nor the batch that
// runs next; the front end installs what it needs. Null members do nothing.
struct SettingsListener {
    // A profile's filter was loaded or edited (C before Java on a load): the
    // Explorer entry follows its extensions.
    void (*filter_changed)(const char* filter) = nullptr;
    // Group 1 was loaded: the subdirectory levels a batch searches, already
    // within 0..batch::LEVELS_MAX (0 when SearchDir is off).
    void (*search_levels_loaded)(int levels) = nullptr;
};

extern SettingsListener settings_listener;

// Tells the listener that `filter` is a profile's filter now.
void announce_filter(const char* filter);

// ---- Operations ------------------------------------------------------------------

// Fills the record and engine::profile_state with the built-in defaults: each
// profile's filter an owned copy of its slot's default text. Releases what
// the record and the profiles held; LoadedGroups is kept (it only grows).
void reset_general_settings();

// The general options and the three profiles back to the built-in values
// (each filter an owned copy of its default); window positions, the file
// list and LoadedGroups stay. Reload then loads group 1 over them.
void reset_options_and_profiles();

// The built-in filter text of a slot.
const char* default_filter(int slot);

// The settings folder followed by "VERNO.ini".
std::string settings_file_path();

// Reads the requested groups from the settings file; returns 0.
int load_settings(unsigned groups);

// Writes the requested groups that are also loaded (never group 4); returns 0.
int save_settings(unsigned groups);

// Splits a value list into owned element texts in elements[0..19]; returns
// the count (at most 19; further elements are checked and dropped) followed
// by a null entry, or -1 when the text is malformed (the array then holds
// only the null entry).
int parse_value_list(const char* text, char* elements[VALUE_LIST_ROOM]);

// Releases every element up to the null entry and nulls them.
void free_value_list(char* elements[VALUE_LIST_ROOM]);

// Reads one window position value of `section` / `key` into *position.
void read_window_position(const char* section, const char* key, WindowPosition* position);

// Decimal text (leading blanks, a sign, digits) to its low 8 bits; no digits: 0.
std::uint8_t read_settings_integer(const char* text);

// One integer key of the IndentC / IndentJava sections. Project files and
// presets reach a profile through the same table as VERNO.ini, so a key
// added there is known to them too.
struct ProfileKeyInfo {
    const char* key;      // null ends the table
    ProfileByte field;    // the 8-bit field, as a byte
    bool printed_signed;  // written as -128..127 (else 0..255)
};

// The keys of the profile section of `slot` (PROFILE_C or PROFILE_JAVA) in the
// order a new file lists them: the integer keys, then the well-formatted-code
// choices that apply to the slot's languages.
const ProfileKeyInfo* profile_section_keys(int slot);

}  // namespace verno::settings
