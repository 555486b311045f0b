// Settings file: the general settings record and VERNO.ini, by groups.
//
// Invariants:
//   1. The file holds only deviations: a setting equal to its default is
//      removed on save, never written. (save_options, save_integer)
//   2. A group is written only if it was loaded in this run; group 4 is
//      never written. (save_settings)
//   3. LoadedGroups only grows. (load_settings)
//   4. A profile's FileFilter is always an owned block (or null, read as the
//      slot's default text). (reset_general_settings, load_profile)
//   5. A value list never stores more than VALUE_LIST_MAX elements; the
//      entry after the last element is null. (parse_value_list)
#include "settings/settings_file.h"

#include <cassert>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "batch/cmdline.h"
#include "batch/filetypes.h"
#include "settings/location.h"
#include "settings/profile_fields.h"
#include "settings/profile_io.h"
#include "support/memory.h"

namespace verno::settings {

const GeneralSettings default_settings = {
    batch::BatchOptions{},                                   // options: the batch's defaults
    {WINDOW_DEFAULT_PLACE, WINDOW_DEFAULT_PLACE, 350, 200},  // MainWindowPosition
    {WINDOW_DEFAULT_PLACE, WINDOW_DEFAULT_PLACE, 400, 250},  // OptionWindowPosition
    0,                                                  // LoadedGroups
    nullptr,                                            // FileName
};

GeneralSettings general_settings = default_settings;
WindowFrames window_frames;
SettingsListener settings_listener;

namespace {

using engine::IndentProfile;
using engine::profile_state;
using support::mem_release;

// ---- Key table of the profile sections -------------------------------------

enum class Printed : std::uint8_t { as_unsigned, as_signed };

struct ProfileKey {
    const char* key;
    ProfileByte field;  // the 8-bit field, as a byte
    Printed printed;
};

// Load order of the ten integer keys.
const ProfileKey* load_keys()
{
    static const ProfileKey keys[] = {
        {"IndentComment", &byte_field<&IndentProfile::IndentComment>, Printed::as_unsigned},
        {"IndentCommentCont", &byte_field<&IndentProfile::IndentCommentCont>, Printed::as_signed},
        {"IndentBlock", &byte_field<&IndentProfile::IndentBlock>, Printed::as_signed},
        {"IndentBlockDelim", &byte_field<&IndentProfile::IndentBlockDelim>, Printed::as_signed},
        {"IndentStatementCont", &byte_field<&IndentProfile::IndentStatementCont>, Printed::as_unsigned},
        {"IndentSwitch", &byte_field<&IndentProfile::IndentSwitch>, Printed::as_signed},
        {"IndentSwitchBlockDelim", &byte_field<&IndentProfile::IndentSwitchBlockDelim>, Printed::as_signed},
        {"IndentElsif", &byte_field<&IndentProfile::IndentElsif>, Printed::as_unsigned},
        {"IndentLabel", &byte_field<&IndentProfile::IndentLabel>, Printed::as_signed},
        {"IndentCase", &byte_field<&IndentProfile::IndentCase>, Printed::as_signed},
        {nullptr, nullptr, Printed::as_signed},
    };
    return keys;
}

// Save order of the same keys (the order in which they first appear in a new file).
const ProfileKey* save_keys()
{
    static const ProfileKey keys[] = {
        {"IndentComment", &byte_field<&IndentProfile::IndentComment>, Printed::as_unsigned},
        {"IndentCommentCont", &byte_field<&IndentProfile::IndentCommentCont>, Printed::as_signed},
        {"IndentBlock", &byte_field<&IndentProfile::IndentBlock>, Printed::as_signed},
        {"IndentStatementCont", &byte_field<&IndentProfile::IndentStatementCont>, Printed::as_unsigned},
        {"IndentSwitch", &byte_field<&IndentProfile::IndentSwitch>, Printed::as_signed},
        {"IndentElsif", &byte_field<&IndentProfile::IndentElsif>, Printed::as_unsigned},
        {"IndentBlockDelim", &byte_field<&IndentProfile::IndentBlockDelim>, Printed::as_signed},
        {"IndentSwitchBlockDelim", &byte_field<&IndentProfile::IndentSwitchBlockDelim>, Printed::as_signed},
        {"IndentLabel", &byte_field<&IndentProfile::IndentLabel>, Printed::as_signed},
        {"IndentCase", &byte_field<&IndentProfile::IndentCase>, Printed::as_signed},
        {nullptr, nullptr, Printed::as_signed},
    };
    return keys;
}

// The choices for code that is already well formatted: 0 (the default, not
// stored) or 1, load and save in this order. Two apply to the C family only
// and are neither read nor written in the Java section.
struct ChoiceKey {
    const char* key;
    std::uint8_t& (*field)(IndentProfile&);
    bool java;  // the key has a place in the Java section
};

constexpr ChoiceKey choice_keys[] = {
    {"FlatNamespaces", &byte_field<&IndentProfile::FlatNamespaces>, false},
    {"DeclarationHeaders", &byte_field<&IndentProfile::DeclarationHeaders>, true},
    {"KeepContinuation", &byte_field<&IndentProfile::KeepContinuation>, true},
    {"BlocksFromStatement", &byte_field<&IndentProfile::BlocksFromStatement>, true},
    {"MacroBodies", &byte_field<&IndentProfile::MacroBodies>, false},
    {"KeepCommentShape", &byte_field<&IndentProfile::KeepCommentShape>, true},
    {"KeepTrailingGaps", &byte_field<&IndentProfile::KeepTrailingGaps>, true},
};

// The profile slots that have a section: C, then Java. Slot 1 is neither
// read nor written.
struct ProfileSection {
    int slot;
    int file_type;  // the file type whose patterns follow the filter
    const char* section;
};

constexpr ProfileSection profile_sections[] = {
    {engine::PROFILE_C, 0, SECTION_INDENT_C},
    {engine::PROFILE_JAVA, 2, SECTION_INDENT_JAVA},
};

// The value of a byte as the key's printed form gives it.
int printed_value(std::uint8_t byte, Printed printed)
{
    return printed == Printed::as_signed ? static_cast<std::int8_t>(byte) : byte;
}

const char* filter_text(int slot)
{
    const char* filter = profile_state.profiles[slot].FileFilter;
    return filter != nullptr ? filter : default_filter(slot);
}

// Replaces a profile's filter with an owned copy of `text`.
void set_filter(int slot, const char* text)
{
    IndentProfile& profile = profile_state.profiles[slot];
    char* copy = support::mem_dup_string(text);
    profile.FileFilter = mem_release(profile.FileFilter);
    profile.FileFilter = copy;
}

// ---- Reading -------------------------------------------------------------------

// Reads a key into a 256-byte buffer; false when no characters came back.
bool read_value(const std::string& file, const char* section, const char* key,
                char (&buffer)[VALUE_BUFFER_SIZE])
{
    return read_profile_string(section, key, buffer, VALUE_BUFFER_SIZE, file.c_str()) > 0;
}

template <class T>
void read_integer(const std::string& file, const char* section, const char* key, T* field)
{
    static_assert(sizeof(T) == 1);
    char buffer[VALUE_BUFFER_SIZE];
    if (read_value(file, section, key, buffer)) *field = static_cast<T>(read_settings_integer(buffer));
}

// Decimal text to a 32-bit integer, saturating (window positions).
std::int32_t read_position_integer(const char* text)
{
    while (*text != 0 && static_cast<unsigned char>(*text) <= 32) ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > 1LL << 32) value = 1LL << 32;
    }
    if (negative) value = -value;
    if (value < INT32_MIN) return INT32_MIN;
    if (value > INT32_MAX) return INT32_MAX;
    return static_cast<std::int32_t>(value);
}

void load_backup(const std::string& file)
{
    char buffer[VALUE_BUFFER_SIZE];
    if (!read_value(file, SECTION_GENERAL, "Backup", buffer)) return;
    char* elements[VALUE_LIST_ROOM];
    const int count = parse_value_list(buffer, elements);
    batch::BatchOptions& options = general_settings.options;
    if (count > 0) options.Backup = read_settings_integer(elements[0]);
    if (count >= 2 && std::strlen(elements[1]) <= static_cast<std::size_t>(BACKUP_EXTENSION_MAX)) {
        options.BackupExtension[0] = '.';
        std::strcpy(options.BackupExtension + 1, elements[1]);
    }
    free_value_list(elements);
}

void load_tab_step(const std::string& file)
{
    char buffer[VALUE_BUFFER_SIZE];
    if (!read_value(file, SECTION_GENERAL, "TabStep", buffer)) return;
    const std::int8_t step = static_cast<std::int8_t>(read_settings_integer(buffer));
    profile_state.TabStep = step <= 0 ? 1 : (step > engine::TAB_STEP_MAX ? engine::TAB_STEP_MAX : step);
}

void load_profile(const std::string& file, const ProfileSection& where)
{
    char buffer[VALUE_BUFFER_SIZE];
    if (read_value(file, where.section, "FileFilter", buffer)) set_filter(where.slot, buffer);
    // Every load renews the type patterns and the Explorer entries from the
    // filter the profile now holds, whether or not the key was there.
    batch::set_type_patterns(where.file_type, filter_text(where.slot));
    announce_filter(filter_text(where.slot));

    IndentProfile& profile = profile_state.profiles[where.slot];
    for (const ProfileKey* k = load_keys(); k->key != nullptr; ++k)
        read_integer(file, where.section, k->key, &k->field(profile));
    for (const ChoiceKey& k : choice_keys)
        if (k.java || where.slot != engine::PROFILE_JAVA) read_integer(file, where.section, k.key, &k.field(profile));
}

void announce_search_levels()
{
    if (settings_listener.search_levels_loaded == nullptr) return;
    // The batch keeps its levels within 0..99; a stored byte may say more.
    const batch::BatchOptions& options = general_settings.options;
    int levels = options.SearchDir != 0 ? options.SearchDirMax : 0;
    if (levels < 0) levels = 0;
    if (levels > batch::LEVELS_MAX) levels = batch::LEVELS_MAX;
    settings_listener.search_levels_loaded(levels);
}

void load_options(const std::string& file)
{
    batch::BatchOptions& s = general_settings.options;
    read_integer(file, SECTION_GENERAL, "SearchDir", &s.SearchDir);
    read_integer(file, SECTION_GENERAL, "SearchDirMax", &s.SearchDirMax);
    announce_search_levels();
    read_integer(file, SECTION_GENERAL, "Ack", &s.Ack);
    load_backup(file);
    std::uint8_t use_tabs = profile_state.UseTabs ? 1 : 0;
    read_integer(file, SECTION_GENERAL, "UseTabs", &use_tabs);
    profile_state.UseTabs = use_tabs != 0;
    load_tab_step(file);
    for (const ProfileSection& where : profile_sections) load_profile(file, where);
}

void load_file_name(const std::string& file)
{
    // Read in place into a block of 260: a missing key leaves it empty.
    general_settings.FileName = support::mem_resize(general_settings.FileName, FILE_NAME_SIZE);
    read_profile_string(SECTION_GENERAL, "FileName", general_settings.FileName, FILE_NAME_SIZE,
                        file.c_str());
}

// ---- Writing -------------------------------------------------------------------

void write_key(const std::string& file, const char* section, const char* key, const char* text)
{
    write_profile_string(section, key, text, file.c_str());  // failures are not noticed
}

void save_integer(const std::string& file, const char* section, const char* key, int value, int default_value)
{
    if (value == default_value) {
        write_key(file, section, key, nullptr);
        return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    write_key(file, section, key, text);
}

void save_backup(const std::string& file)
{
    const batch::BatchOptions& s = general_settings.options;
    const batch::BatchOptions& d = default_settings.options;
    if (s.Backup == d.Backup && std::strcmp(s.BackupExtension, d.BackupExtension) == 0) {
        write_key(file, SECTION_GENERAL, "Backup", nullptr);
        return;
    }
    const char* extension = s.BackupExtension[0] != 0 ? s.BackupExtension + 1 : s.BackupExtension;
    // Room for the sign and digits of the flag and the whole extension: the
    // stored value must never be a cut copy of it.
    char text[batch::BACKUP_EXTENSION_SIZE + 16];
    std::snprintf(text, sizeof text, "(%d,%s)", s.Backup, extension);
    write_key(file, SECTION_GENERAL, "Backup", text);
}

void save_profile(const std::string& file, const ProfileSection& where)
{
    const char* filter = filter_text(where.slot);
    write_key(file, where.section, "FileFilter",
              std::strcmp(filter, default_filter(where.slot)) != 0 ? filter : nullptr);
    IndentProfile& profile = profile_state.profiles[where.slot];
    IndentProfile defaults = engine::default_profile(where.slot);
    for (const ProfileKey* k = save_keys(); k->key != nullptr; ++k)
        save_integer(file, where.section, k->key, printed_value(k->field(profile), k->printed),
                     printed_value(k->field(defaults), k->printed));
    for (const ChoiceKey& k : choice_keys)
        if (k.java || where.slot != engine::PROFILE_JAVA)
            save_integer(file, where.section, k.key, k.field(profile), k.field(defaults));
}

void save_options(const std::string& file)
{
    const batch::BatchOptions& s = general_settings.options;
    const batch::BatchOptions& d = default_settings.options;
    save_integer(file, SECTION_GENERAL, "SearchDir", s.SearchDir, d.SearchDir);
    save_integer(file, SECTION_GENERAL, "SearchDirMax", s.SearchDirMax, d.SearchDirMax);
    save_integer(file, SECTION_GENERAL, "Ack", s.Ack, d.Ack);
    save_backup(file);
    save_integer(file, SECTION_GENERAL, "UseTabs", profile_state.UseTabs ? 1 : 0, engine::DEFAULT_USE_TABS ? 1 : 0);
    save_integer(file, SECTION_GENERAL, "TabStep", profile_state.TabStep, engine::DEFAULT_TAB_STEP);
    for (const ProfileSection& where : profile_sections) save_profile(file, where);
}

void write_position(const std::string& file, const char* key, const WindowPosition& p)
{
    char text[64];
    std::snprintf(text, sizeof text, "(%d,%d,%d,%d)", static_cast<int>(p.x), static_cast<int>(p.y),
                  static_cast<int>(p.width), static_cast<int>(p.height));
    write_key(file, SECTION_GENERAL, key, text);
}

void save_windows(const std::string& file)
{
    GeneralSettings& s = general_settings;
    WindowPosition frame{};
    if (window_frames.main_frame != nullptr && window_frames.main_frame(&frame)) s.MainWindowPosition = frame;
    write_position(file, "MainWindowPosition", s.MainWindowPosition);  // always written
    if (window_frames.option_frame != nullptr && window_frames.option_frame(&frame)) {
        s.OptionWindowPosition = frame;
        write_position(file, "OptionWindowPosition", s.OptionWindowPosition);
    }
}

// ---- Value lists ---------------------------------------------------------------

bool is_blank(char c) { return static_cast<unsigned char>(c) <= 32 && c != 0; }

}  // namespace

// ---- Record --------------------------------------------------------------------------

const char* default_filter(int slot)
{
    switch (slot) {
    case engine::PROFILE_C: return DEFAULT_FILTER_C;
    case engine::PROFILE_BASIC: return DEFAULT_FILTER_BASIC;
    default: return DEFAULT_FILTER_JAVA;
    }
}

void reset_options_and_profiles()
{
    general_settings.options = default_settings.options;
    engine::reset_profiles();  // releases the filters; TabStep and UseTabs too
    for (int slot = 0; slot < engine::PROFILE_SLOTS; ++slot) set_filter(slot, default_filter(slot));
}

void reset_general_settings()
{
    const unsigned loaded = general_settings.LoadedGroups;
    general_settings.FileName = mem_release(general_settings.FileName);
    general_settings = default_settings;
    general_settings.LoadedGroups = loaded;
    reset_options_and_profiles();
}

void announce_filter(const char* filter)
{
    if (settings_listener.filter_changed != nullptr) settings_listener.filter_changed(filter);
}

std::string settings_file_path()
{
    const char* folder = settings_location.settings_folder;
    return std::string(folder != nullptr ? folder : "") + SETTINGS_FILE_NAME;
}

std::uint8_t read_settings_integer(const char* text)
{
    while (*text != 0 && static_cast<unsigned char>(*text) <= 32) ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    // Only the low 8 bits are kept, so arithmetic modulo 2^32 gives them
    // exactly however long the number is.
    std::uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10u + static_cast<std::uint32_t>(*text - '0');
    if (negative) value = 0u - value;
    return static_cast<std::uint8_t>(value & 0xFFu);
}

// ---- Loading and saving ------------------------------------------------------------

int load_settings(unsigned groups)
{
    const std::string file = settings_file_path();
    general_settings.LoadedGroups |= groups;  // also when the file does not exist
    if (groups & GROUP_OPTIONS) load_options(file);
    if (groups & GROUP_WINDOWS) {
        read_window_position(SECTION_GENERAL, "MainWindowPosition", &general_settings.MainWindowPosition);
        read_window_position(SECTION_GENERAL, "OptionWindowPosition", &general_settings.OptionWindowPosition);
    }
    if (groups & GROUP_FILE_LIST) load_file_name(file);
    return 0;
}

int save_settings(unsigned groups)
{
    const std::string file = settings_file_path();
    const unsigned write = groups & general_settings.LoadedGroups;
    if (write & GROUP_OPTIONS) save_options(file);
    if (write & GROUP_WINDOWS) save_windows(file);
    return 0;  // group 4 is only read
}

const ProfileKeyInfo* profile_section_keys(int slot)
{
    // The integer keys, then the choices that have a place in the slot's section.
    auto table = [](bool java) {
        std::vector<ProfileKeyInfo> list;
        for (const ProfileKey* k = save_keys(); k->key != nullptr; ++k)
            list.push_back({k->key, k->field, k->printed == Printed::as_signed});
        for (const ChoiceKey& k : choice_keys)
            if (k.java || !java) list.push_back({k.key, k.field, false});
        list.push_back({nullptr, nullptr, false});
        return list;
    };
    static const std::vector<ProfileKeyInfo> c_keys = table(false);
    static const std::vector<ProfileKeyInfo> java_keys = table(true);
    return slot == engine::PROFILE_JAVA ? java_keys.data() : c_keys.data();
}

void read_window_position(const char* section, const char* key, WindowPosition* position)
{
    char buffer[POSITION_BUFFER_SIZE];
    if (read_profile_string(section, key, buffer, sizeof buffer, settings_file_path().c_str()) == 0) return;
    char* elements[VALUE_LIST_ROOM];
    const int count = parse_value_list(buffer, elements);
    std::int32_t* fields[] = {&position->x, &position->y, &position->width, &position->height};
    for (int i = 0; i < count && i < 4; ++i) {
        std::int32_t value = read_position_integer(elements[i]);
        if (i >= 2 && value < WINDOW_MIN_EXTENT) value = WINDOW_MIN_EXTENT;
        *fields[i] = value;
    }
    free_value_list(elements);
}

int parse_value_list(const char* text, char* elements[VALUE_LIST_ROOM])
{
    elements[0] = nullptr;
    int count = 0;
    bool open = false;
    const char* p = text;
    // A malformed list keeps nothing: the caller sees only the null entry.
    auto malformed = [&]() {
        free_value_list(elements);
        return -1;
    };
    for (;;) {
        // Between elements.
        while (is_blank(*p)) ++p;
        if (*p == 0) return open ? malformed() : count;
        if (*p == '(' && count == 0) {
            open = true;
            ++p;
            continue;
        }
        // One element, [start, stop).
        const char* start = p;
        const char* stop = nullptr;
        bool at_end = false;  // a ")" closed the list, or a comment began
        if (*p == '"') {
            start = ++p;
            while (*p != 0 && *p != '"') ++p;
            if (*p == 0) return malformed();  // still quoted at the end
            stop = p++;
        } else {
            while (*p != 0 && *p != ',' && *p != ')' && !(p[0] == '/' && p[1] == '/')) {
                if (*p == '"') return malformed();  // a quote inside an element
                ++p;
            }
            stop = p;
            if (*p == 0 && open) return malformed();
            if (*p == ')') {
                if (!open) return malformed();  // a ")" that closes nothing
                open = false;
                at_end = true;
            } else if (*p == '/') {
                while (stop > start && is_blank(stop[-1])) --stop;
                at_end = true;
            }
        }
        // Store it; beyond VALUE_LIST_MAX elements are checked and dropped.
        if (count < VALUE_LIST_MAX) {
            elements[count] = support::mem_dup(start, static_cast<std::size_t>(stop - start));
            elements[count + 1] = nullptr;
            ++count;
        }
        if (at_end) return count;
        // After the element, up to the next "," or ")" or the end.
        while (*p != 0 && *p != ',' && *p != ')') ++p;
        if (*p == ',') {
            ++p;
            continue;
        }
        if (*p == ')') return open ? count : malformed();
        // The end of the text: the next round between elements decides.
    }
}

void free_value_list(char* elements[VALUE_LIST_ROOM])
{
    for (int i = 0; i < VALUE_LIST_ROOM && elements[i] != nullptr; ++i) elements[i] = mem_release(elements[i]);
}

}  // namespace verno::settings
