#pragma once
// Settings location and start-up environment.
//
// Where the program lives and where it keeps its files: the program path and
// folder, the settings folder (VERNO.ini) and the log folder (install log).
// Every folder handed out is absolute and ends with the path separator, so
// callers form file names by plain concatenation.
//
//   Windows: settings folder  <application data>\Marrowfieldtech\VERNO\ (with its separator)
//            log folder       registry value "AppData" (or "AllUsersAppData")
//                             of SOFTWARE\Marrowfieldtech\VERNO\Settings,
//                             else the settings folder
//   elsewhere: settings folder $XDG_CONFIG_HOME/Marrowfieldtech/VERNO/
//            (default ~/.config/...); no registry, so the log folder is the
//            settings folder
//   either:  a folder that cannot be created falls back to the other one, and
//            in the worst case both are the program folder.
//
// State record: SettingsLocation (one process-wide instance, settings_location),
// set once at start-up and never changed afterwards.
// Operations:
//   prepare_environment     instance handle, rich-edit library, program path and folder
//   find_settings_folders   settings folder and log folder
//   make_folder_chain       create the missing levels of a folder path
//   release_rich_edit_library  at exit of the window front end
//   reset_settings_location    tests only: release every value

#include <cstdint>

namespace verno::settings {

// Registry key that may redirect the log folder, and its two values.
inline constexpr const char* SETTINGS_REGISTRY_KEY = "SOFTWARE\\Marrowfieldtech\\VERNO\\Settings";
inline constexpr const char* APPDATA_VALUE = "AppData";
inline constexpr const char* ALL_USERS_APPDATA_VALUE = "AllUsersAppData";

// Subfolder of the application-data folder, in the platform's separators.
#ifdef _WIN32
inline constexpr const char* SETTINGS_SUBFOLDER = "Marrowfieldtech\\VERNO\\";
inline constexpr char FOLDER_SEPARATOR = '\\';
#else
inline constexpr const char* SETTINGS_SUBFOLDER = "Marrowfieldtech/VERNO/";
inline constexpr char FOLDER_SEPARATOR = '/';
#endif

struct SettingsLocation {
    void* instance = nullptr;          // program instance handle given at start-up
    char* program_path = nullptr;      // owned text: full path of the program file, never cut
    char* program_folder = nullptr;    // owned text: its folder, ends with the separator
    std::uintptr_t rich_edit = 0;      // loaded rich-edit library (Windows), 0: none
    char* settings_folder = nullptr;   // owned text or shared reference: holds VERNO.ini
    char* log_folder = nullptr;        // owned text or shared reference: holds the install log
};

extern SettingsLocation settings_location;

// Keeps the instance handle, loads the rich-edit library once, and sets the
// program path (its full length, however long) and the program folder.
void prepare_environment(void* instance);

// Sets the settings folder and the log folder, creating them as needed; after
// the call both are present (at worst the program folder, or "" when even the
// program path is unknown).
void find_settings_folders();

// Creates every missing level of the absolute folder `path` (an owned text
// that ends with the separator). Returns `path`, or null with the text
// released when a level cannot be created. A drive path skips its root, a
// network path its server and share; a POSIX path skips its root.
char* make_folder_chain(char* path);

// Unloads the rich-edit library if it is loaded.
void release_rich_edit_library();

// Releases every value (tests).
void reset_settings_location();

}  // namespace verno::settings
