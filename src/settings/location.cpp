// Settings location: the folders of the settings file and the install log.
//
// Invariants:
//   1. Every folder handed out is absolute (or empty when even the program
//      path is unknown) and ends with the separator. (find_settings_folders)
//   2. After find_settings_folders both folders are present; each is its own
//      reference, possibly to the same text. (find_settings_folders)
//   3. A folder is handed out only once every level of it exists as a
//      directory. (make_folder_chain)
#include "settings/location.h"

#include <cassert>
#include <cstring>

#include "settings/location_platform.h"
#include "support/registry.h"
#include "support/fs.h"
#include "support/memory.h"

namespace verno::settings {

SettingsLocation settings_location;

namespace {

using support::mem_release;
using support::RegAccess;
using support::RegKey;
using support::RegRoot;
using support::REG_VALUE_SIZE;
using support::reg_close_key;
using support::reg_open_key;
using support::reg_query_value;
using support::shell_appdata_folder;

bool is_separator(char c) { return c == FOLDER_SEPARATOR || (FOLDER_SEPARATOR == '\\' && c == '/'); }

bool has_drive_letter(const char* path)
{
    const char c = path[0];
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && path[1] == ':';
}

// Separators at the start of a path that name no directory to create: the
// root's, or the two leading ones of a network path and those after the
// server and the share names.
int passed_over_separators(const char* path)
{
    if (FOLDER_SEPARATOR == '/') return 1;
    return has_drive_letter(path) ? 1 : 4;
}

// An owned copy of `text` with the separator added when it lacks one (a
// registry value is expected to end with one; a missing one must not glue
// the log's name to the folder's).
char* owned_folder(const char* text)
{
    const std::size_t length = std::strlen(text);
    const bool ends = length > 0 && is_separator(text[length - 1]);
    char* folder = support::mem_dup(text, length + (ends ? 0 : 1));
    if (!ends) folder[length] = FOLDER_SEPARATOR;
    return folder;
}

// The log folder named by the registry, or null.
char* registry_log_folder(RegKey key)
{
    char value[REG_VALUE_SIZE];
    if (reg_query_value(key, APPDATA_VALUE, value, sizeof value) != 0 &&
        reg_query_value(key, ALL_USERS_APPDATA_VALUE, value, sizeof value) != 0)
        return nullptr;
    if (value[0] == 0) return nullptr;
    return make_folder_chain(owned_folder(value));
}

// The application-data folder with our subfolder, or null.
char* appdata_settings_folder()
{
    char appdata[REG_VALUE_SIZE];
    if (shell_appdata_folder(appdata) < 0 || appdata[0] == 0) return nullptr;
    const std::size_t base = std::strlen(appdata);
    const std::size_t sub = std::strlen(SETTINGS_SUBFOLDER);
    char* folder = static_cast<char*>(support::mem_alloc(base + 1 + sub));
    std::memcpy(folder, appdata, base);
    folder[base] = FOLDER_SEPARATOR;
    std::memcpy(folder + base + 1, SETTINGS_SUBFOLDER, sub + 1);
    return make_folder_chain(folder);
}

}  // namespace

void prepare_environment(void* instance)
{
    SettingsLocation& loc = settings_location;
    loc.instance = instance;
    if (loc.rich_edit == 0) loc.rich_edit = load_rich_edit_library();

    loc.program_path = mem_release(loc.program_path);
    loc.program_folder = mem_release(loc.program_folder);
    loc.program_path = program_file_path();
    // The folder keeps its trailing separator: drive and directory joined.
    std::size_t cut = std::strlen(loc.program_path);
    while (cut > 0 && !is_separator(loc.program_path[cut - 1]) &&
           !(FOLDER_SEPARATOR == '\\' && loc.program_path[cut - 1] == ':'))
        --cut;
    loc.program_folder = support::mem_dup(loc.program_path, cut);
}

void find_settings_folders()
{
    SettingsLocation& loc = settings_location;
    loc.settings_folder = mem_release(loc.settings_folder);
    loc.log_folder = mem_release(loc.log_folder);

    // Read access only: nothing here writes the key.
    RegKey key = 0;
    bool opened = reg_open_key(RegRoot::local_machine, SETTINGS_REGISTRY_KEY, RegAccess::read, &key) == 0 ||
                  reg_open_key(RegRoot::current_user, SETTINGS_REGISTRY_KEY, RegAccess::read, &key) == 0;
    if (opened) loc.log_folder = registry_log_folder(key);

    loc.settings_folder = appdata_settings_folder();

    if (loc.log_folder == nullptr) {
        if (loc.settings_folder != nullptr)
            loc.log_folder = support::mem_add_ref(loc.settings_folder);
        else
            loc.log_folder = loc.program_folder != nullptr ? support::mem_add_ref(loc.program_folder)
                                                           : support::mem_dup_string("");
    }
    if (loc.settings_folder == nullptr) loc.settings_folder = support::mem_add_ref(loc.log_folder);
    assert(loc.settings_folder != nullptr && loc.log_folder != nullptr);

    if (opened) reg_close_key(key);
}

char* make_folder_chain(char* path)
{
    if (path == nullptr) return nullptr;
    int to_pass = passed_over_separators(path);
    for (char* p = path; *p != 0; ++p) {
        if (!is_separator(*p)) continue;
        if (to_pass > 0) {
            --to_pass;
            continue;
        }
        const char kept = *p;
        *p = 0;
        support::FsStatus status{};
        bool ok = true;
        if (support::fs_status(path, &status) != 0)
            ok = support::fs_make_directory(path) == 0;
        else
            ok = (status.mode & support::FS_MODE_DIRECTORY) != 0;  // a file in the way is no folder
        *p = kept;
        if (!ok) return mem_release(path);
    }
    return path;
}

void release_rich_edit_library()
{
    if (settings_location.rich_edit != 0) unload_rich_edit_library(settings_location.rich_edit);
    settings_location.rich_edit = 0;
}

void reset_settings_location()
{
    SettingsLocation& loc = settings_location;
    loc.program_path = mem_release(loc.program_path);
    loc.program_folder = mem_release(loc.program_folder);
    loc.settings_folder = mem_release(loc.settings_folder);
    loc.log_folder = mem_release(loc.log_folder);
    release_rich_edit_library();
    loc.instance = nullptr;
}

}  // namespace verno::settings
