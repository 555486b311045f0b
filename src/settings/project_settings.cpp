// Project settings: .verno.ini files found by walking up from each source.
//
// Invariants:
//   1. A directory is looked at once per run: its answer, and the answer of
//      every directory passed on the way up to it, is cached. (nearest_project)
//   2. A settings text is read by the settings module's INI reader (ini_read),
//      so a project file means what the same lines mean in VERNO.ini; the
//      line check only adds where a text is broken. (parse_profile_text)
//   3. A project file is written whole: a temporary file beside it replaces
//      it. (write_project_file)
#include "settings/project_settings.h"

#include <cstdio>
#include <cstring>

#include "batch/filetypes.h"
#include "batch/messages.h"
#include "batch/wildcard.h"
#include "settings/ini.h"
#include "settings/settings_file.h"
#include "support/fs.h"

namespace verno::settings {

// Decides what each source is formatted with by layering settings onto a copy of the process-wide
// profiles. For a source, the hook walks up to the nearest project file, lets EditorConfig fill
// what that file leaves open, then applies the file's assignments last. Answers are cached in this
// shared state, so the run-start hook has to clear it before a new batch. The same assignments and
// field tables also serve the other direction, turning a profile set back into settings text or
// into a saved project file.
ProjectSettingsState project_settings;

namespace {

// Our own texts, in the log's layout of an error line.
constexpr const char* BROKEN_PROJECT_TEXT = "\tproject settings %s:%d: %s; file not formatted\n";
constexpr const char* UNREADABLE_PROJECT_TEXT = "\tproject settings %s: %s; file not formatted\n";
// The lookup's problem text already names file and line, so it is the sole argument.
constexpr const char* BROKEN_EDITORCONFIG_TEXT = "\tEditorConfig %s; file not formatted\n";

struct ProfileSectionName {
    int slot;
    const char* section;
};

// The order here is the order in which sections are parsed, written as text and saved.
constexpr ProfileSectionName section_names[] = {
    {engine::PROFILE_C, SECTION_INDENT_C},
    {engine::PROFILE_JAVA, SECTION_INDENT_JAVA},
};

// Control characters count as blank too. The cast keeps bytes from 128 up from turning negative
// and being trimmed as blanks.
bool is_blank(char c) { return static_cast<unsigned char>(c) <= 32; }

// The result is a view into the caller's text, so it must not outlive it. A text of blanks gives
// an empty view.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// A whole number as VERNO.ini writes one: a sign, then decimal digits.
bool is_whole_number(std::string_view s)
{
    // At most one sign is dropped, so "-4" passes while "--4", "-" and an empty value do not. The
    // size of the number is not checked here.
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Compares byte by byte with the batch's case folding, so "tabstep" matches "TabStep".
bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (batch::fold_lower(static_cast<unsigned char>(a[i])) != batch::fold_lower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The integer keys a section of a settings text may hold: the profile keys
// in a profile section, TabStep and UseTabs in General.
bool is_integer_key(std::string_view section, std::string_view key)
{
    // General is answered here in full. Its other keys count as non-integer, so their values pass
    // the line check unread.
    if (same_name(section, SECTION_GENERAL)) return same_name(key, "TabStep") || same_name(key, "UseTabs");
    for (const ProfileSectionName& s : section_names) {
        if (!same_name(section, s.section)) continue;
        for (const ProfileKeyInfo* k = profile_section_keys(s.slot); k->key != nullptr; ++k)
            if (same_name(key, k->key)) return true;
    }
    // An unknown key or section lands here, which lets a project file carry keys that are ignored
    // instead of being broken by them.
    return false;
}

// Returns false in every case so that a caller can record the problem and leave in one statement.
// A null problem is allowed and drops the message.
bool fail(TextProblem* problem, int line, std::string message)
{
    if (problem) {
        problem->line = line;
        problem->message = std::move(message);
    }
    return false;
}

// The line check: every line a comment, a section or a key line, and the
// integer keys' values whole numbers.
bool check_lines(std::string_view text, TextProblem* problem)
{
    std::string section;
    bool in_section = false;
    int number = 0;
    while (!text.empty()) {
        // CR, LF and CR LF each end one line. Counting CR LF as two would double the reported line
        // numbers in a file with such endings.
        const std::size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        if (end == std::string_view::npos) {
            text = {};
        } else {
            std::size_t next = end + 1;
            if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
            text.remove_prefix(next);
        }
        // Counted before blank lines and comments are skipped, so the number matches what an
        // editor shows.
        ++number;
        line = trimmed(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos) return fail(problem, number, "section name without \"]\"");
            // The name is trimmed inside the brackets, so "[ IndentC ]" is IndentC; anything after
            // the "]" is ignored.
            section = std::string(trimmed(line.substr(1, close - 1)));
            in_section = true;
            continue;
        }
        const std::size_t equals = line.find('=');
        // A line such as "=4" has an equals sign but no key and is refused as well.
        if (equals == std::string_view::npos || trimmed(line.substr(0, equals)).empty())
            return fail(problem, number, "not a section, a key=value line or a comment");
        if (!in_section) return fail(problem, number, "key outside a section");
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        // An empty value fails too, so "TabStep=" makes the file broken instead of reading as 0.
        if (is_integer_key(section, key) && !is_whole_number(value))
            return fail(problem, number, std::string(key) + " needs a whole number, not \"" + std::string(value) + "\"");
    }
    return true;
}

// The byte is taken as signed before it is limited: 0 gives 1, 200 is -56 and gives 1, and 12
// gives TAB_STEP_MAX.
std::uint8_t tab_step_of(std::uint8_t byte)
{
    const auto step = static_cast<std::int8_t>(byte);
    return static_cast<std::uint8_t>(step <= 0 ? 1 : (step > engine::TAB_STEP_MAX ? engine::TAB_STEP_MAX : step));
}

// Slot and field matter for profile bytes only; callers asking about the tab settings pass 0 and
// null. Fields are told apart by comparing accessor pointers.
bool sets_field(const ProfileText& text, ProfileTarget target, int slot, ProfileByte field)
{
    for (const ProfileAssignment& a : text.assignments)
        if (a.target == target && (target != ProfileTarget::profile_byte || (a.slot == slot && a.field == field)))
            return true;
    return false;
}

// A positive EditorConfig number within 1..127; 0 when it is none.
int editorconfig_number(const std::string& value)
{
    // Three digits at most keep the sum below from overflowing. "8" gives 8, while "200", "-4" and
    // "tab" give 0, which callers take as not set. The limit of 127 is what a signed profile byte
    // can hold.
    if (value.empty() || value.size() > 3) return 0;
    int n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n <= 127 ? n : 0;
}

// ---- Files ------------------------------------------------------------------------

// The whole file; false with the reason when it cannot be read.
bool read_file(const std::string& path, std::string* text, std::string* reason)
{
    // Text is appended to what the caller passes, so it should start empty; after a failed read it
    // may hold the part that was read.
    const support::FsHandle h = support::fs_open(path.c_str(), support::FS_READ | support::FS_SHARE_READ);
    if (h < 0) {
        *reason = "cannot be read";
        return false;
    }
    char chunk[4096];
    int n;
    while ((n = support::fs_read(h, chunk, sizeof chunk)) > 0) text->append(chunk, static_cast<std::size_t>(n));
    support::fs_close(h);
    // Tested after the close, so the handle is released on a read error as well as at the end of
    // the file.
    if (n < 0) {
        *reason = "cannot be read";
        return false;
    }
    return true;
}

bool write_whole(const std::string& path, const std::string& text)
{
    // The temporary file lies in the same directory as its target, and a failure before the
    // replace leaves the old project file untouched.
    const std::string temp = path + ".new~";
    const support::FsHandle h = support::fs_create(temp.c_str(), support::FS_PERM_WRITE);
    if (h < 0) return false;
    const auto size = static_cast<std::uint32_t>(text.size());
    const bool written = size == 0 || support::fs_write(h, text.data(), size) == static_cast<int>(size);
    // The file is closed even when the write failed, and its result counts, because a close can
    // report an error too. It must come before the replace, which needs the finished file.
    const bool closed = support::fs_close(h) == 0;
    if (!written || !closed || support::fs_replace(temp.c_str(), path.c_str()) < 0) {
        support::fs_delete(temp.c_str());
        return false;
    }
    return true;
}

char separator() { return batch::path_rules.separator; }

// The directory part of a path, without its final separator ("" for a bare name).
std::string directory_of(const std::string& path)
{
    const std::size_t last = path.rfind(separator());
    if (last == std::string::npos) return std::string();
    // A separator at position 0 is the root itself and is kept: "/a.c" gives "/", while "/src/a.c"
    // gives "/src".
    return path.substr(0, last == 0 ? 1 : last);
}

// The directory above `directory`; itself at the top.
std::string parent_of(const std::string& directory)
{
    // The walk in nearest_project ends when this returns its argument, so each top must map to
    // itself: "/" gives "/", and a name without a separator gives itself.
    const std::size_t last = directory.rfind(separator());
    if (last == std::string::npos) return directory;
    if (last == 0) return directory.substr(0, 1);
    // A drive root keeps its separator: "C:\src" gives "C:\", which in turn gives "C:\" again and
    // stops the walk.
    if (last == 2 && directory[1] == ':') return directory.substr(0, 3);  // "C:\"
    return directory.substr(0, last);
}

std::string file_in(const std::string& directory, const char* name)
{
    // Roots such as "/" or "C:\" already end in a separator and must not get a second one.
    if (!directory.empty() && directory.back() == separator()) return directory + name;
    return directory + separator() + name;
}

// Reads and checks the project file at `path`.
ProjectDirectory read_project_file(const std::string& path)
{
    ProjectDirectory d;
    d.file = path;
    // Counts attempts, so a file that turns out unreadable or broken is included.
    ++project_settings.files_read;
    std::string text;
    std::string reason;
    if (!read_file(path, &text, &reason)) {
        d.kind = ProjectDirectory::Kind::broken;
        d.problem = TextProblem{0, reason};
        return d;
    }
    if (!parse_profile_text(text, &d.text, &d.problem)) {
        d.kind = ProjectDirectory::Kind::broken;
        return d;
    }
    d.kind = ProjectDirectory::Kind::file;
    return d;
}

// Works from the cached entry, so every source below the same broken file gets its own error line
// without the file being read again.
void report_broken(const ProjectDirectory& d)
{
    if (d.problem.line > 0)
        batch::log_report(batch::LogPosition{d.problem.line, 0, d.file}, BROKEN_PROJECT_TEXT, d.file.c_str(),
                          d.problem.line, d.problem.message.c_str());
    else
        batch::log_error(UNREADABLE_PROJECT_TEXT, d.file.c_str(), d.problem.message.c_str());
}

const ProjectDirectory no_project{};

}  // namespace

// ---- Settings texts ----------------------------------------------------------------

bool parse_profile_text(std::string_view text, ProfileText* out, TextProblem* problem)
{
    // Cleared before the check, so a broken text leaves no assignments from an earlier call.
    out->assignments.clear();
    if (!check_lines(text, problem)) return false;
    // An absent key adds no assignment, which is how a later apply leaves that field as it was.
    // TabStep is limited here, so the stored value needs no further check.
    if (const auto v = ini_read(text, SECTION_GENERAL, "TabStep"))
        out->assignments.push_back({ProfileTarget::tab_step, 0, nullptr, tab_step_of(read_settings_integer(v->c_str()))});
    if (const auto v = ini_read(text, SECTION_GENERAL, "UseTabs"))
        out->assignments.push_back({ProfileTarget::use_tabs, 0, nullptr, read_settings_integer(v->c_str())});
    // Goes by the known keys, not by the text's lines, so the assignments come in table order and
    // unknown keys drop out.
    for (const ProfileSectionName& s : section_names)
        for (const ProfileKeyInfo* k = profile_section_keys(s.slot); k->key != nullptr; ++k)
            if (const auto v = ini_read(text, s.section, k->key); v && !v->empty())
                out->assignments.push_back({ProfileTarget::profile_byte, s.slot, k->field, read_settings_integer(v->c_str())});
    return true;
}

void apply_profile_text(const ProfileText& text, ProfileSet& set)
{
    for (const ProfileAssignment& a : text.assignments) {
        switch (a.target) {
        case ProfileTarget::profile_byte: a.field(set.profiles[a.slot]) = a.value; break;
        case ProfileTarget::tab_step: set.tabs.step = static_cast<std::int8_t>(a.value); break;
        case ProfileTarget::use_tabs: set.tabs.use_tabs = a.value != 0; break;
        }
    }
    // Checked after all assignments, since the step may come from the set and not from the text:
    // with a step of 0, a text holding only UseTabs=1 still ends with tabs off.
    if (set.tabs.step == 0) set.tabs.use_tabs = false;  // the writer's limit
}

ProfileSet current_profile_set()
{
    ProfileSet set{};
    for (int slot = 0; slot < engine::PROFILE_SLOTS; ++slot) {
        set.profiles[slot] = engine::profile_state.profiles[slot];
        // The struct copy also copied the filter pointer, which still belongs to the process-wide
        // profile; null keeps the set from sharing it.
        set.profiles[slot].FileFilter = nullptr;
    }
    set.tabs = engine::tab_settings();
    return set;
}

void store_profile_set(const ProfileSet& set)
{
    for (int slot = 0; slot < engine::PROFILE_SLOTS; ++slot) {
        engine::IndentProfile& p = engine::profile_state.profiles[slot];
        // The filter is held aside because the struct assignment overwrites every member, and the
        // pointer to the process-wide filter would be lost.
        char* filter = p.FileFilter;
        p = set.profiles[slot];
        p.FileFilter = filter;
    }
    engine::profile_state.TabStep = set.tabs.step;
    engine::profile_state.UseTabs = set.tabs.use_tabs && set.tabs.step != 0;
}

ProfileSet default_profile_set()
{
    ProfileSet set{};
    for (int slot = 0; slot < engine::PROFILE_SLOTS; ++slot) set.profiles[slot] = engine::default_profile(slot);
    set.tabs = engine::TabSettings{engine::DEFAULT_TAB_STEP, engine::DEFAULT_USE_TABS};
    return set;
}

std::string profile_set_text(const ProfileSet& set, const ProfileSet* base, unsigned slots)
{
    std::string text;
    // Appends to whatever `text` holds at the moment. The swaps below use this to collect a
    // section's keys apart from the finished text.
    auto line = [&](const char* key, int value) {
        char buffer[80];
        std::snprintf(buffer, sizeof buffer, "%s=%d\n", key, value);
        text += buffer;
    };
    std::string general;
    std::swap(text, general);
    if (!base || base->tabs.use_tabs != set.tabs.use_tabs) line("UseTabs", set.tabs.use_tabs ? 1 : 0);
    if (!base || base->tabs.step != set.tabs.step) line("TabStep", set.tabs.step);
    // After this swap `general` holds the key lines and `text` is empty again, so the heading is
    // written only if there are keys to go under it.
    std::swap(text, general);
    if (!general.empty()) text += "[General]\n" + general;
    for (const ProfileSectionName& s : section_names) {
        if (!(slots & (1u << s.slot))) continue;
        std::string keys;
        // Parks the finished sections in `keys` while the loop fills `text`; the second swap puts
        // both back in place.
        std::swap(text, keys);
        // Working copies, because the field accessors need a profile that can be changed. Without
        // a base, the reference is just a filler that is never compared.
        engine::IndentProfile profile = set.profiles[s.slot];
        engine::IndentProfile reference = base ? base->profiles[s.slot] : profile;
        for (const ProfileKeyInfo* k = profile_section_keys(s.slot); k->key != nullptr; ++k) {
            const std::uint8_t byte = k->field(profile);
            if (base && byte == k->field(reference)) continue;
            // The same byte prints in two ways: 0xFC is -4 for a signed key and 252 for another.
            line(k->key, k->printed_signed ? static_cast<std::int8_t>(byte) : byte);
        }
        std::swap(text, keys);
        // A section with nothing to say gets no heading, so a set equal to its base gives an empty
        // text.
        if (keys.empty()) continue;
        if (!text.empty()) text += "\n";
        text += "[" + std::string(s.section) + "]\n" + keys;
    }
    return text;
}

bool write_project_file(const char* folder, const ProfileSet& set, TextProblem* problem)
{
    const std::string path = file_in(folder, PROJECT_FILE_NAME);
    std::string text;
    support::FsStatus st{};
    // A missing file is no error: the text starts empty and ini_write builds it up.
    if (support::fs_status(path.c_str(), &st) == 0) {
        std::string reason;
        // Stops before anything is written; going on with an empty text would replace the existing
        // file and lose its comments and other keys.
        if (!read_file(path, &text, &reason)) return fail(problem, 0, path + ": " + reason);
    }
    // Key by key, as VERNO.ini is saved: a value equal to the built-in one
    // is removed, so that the file keeps only what differs.
    const ProfileSet defaults = default_profile_set();
    auto save = [&](const char* section, const char* key, int value, int default_value) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%d", value);
        ini_write(text, section, key, value == default_value ? nullptr : buffer);
    };
    save(SECTION_GENERAL, "UseTabs", set.tabs.use_tabs ? 1 : 0, defaults.tabs.use_tabs ? 1 : 0);
    save(SECTION_GENERAL, "TabStep", set.tabs.step, defaults.tabs.step);
    for (const ProfileSectionName& s : section_names) {
        engine::IndentProfile profile = set.profiles[s.slot];
        engine::IndentProfile reference = defaults.profiles[s.slot];
        for (const ProfileKeyInfo* k = profile_section_keys(s.slot); k->key != nullptr; ++k) {
            // Both sides go through the same conversion, so they are compared in the form that is
            // written.
            auto printed = [&](std::uint8_t b) { return k->printed_signed ? static_cast<std::int8_t>(b) : int(b); };
            save(s.section, k->key, printed(k->field(profile)), printed(k->field(reference)));
        }
    }
    if (!write_whole(path, text)) return fail(problem, 0, path + ": cannot be written");
    return true;
}

// ---- The batch's profile hook ----------------------------------------------------------

void install_project_hooks()
{
    // After this the batch calls both functions through pointers: the first drops the cache, the
    // second fills it again source by source.
    batch::pipeline_state.profiles.run_started = &project_run_started;
    batch::pipeline_state.profiles.for_file = &project_profile_for_file;
}

void project_run_started()
{
    // Both must be cleared together, because the map holds indexes into `found`. The enabled flag,
    // the EditorConfig lookup and the read counter carry over.
    project_settings.directories.clear();
    project_settings.found.clear();
}

// The reference points into a vector that a later call may grow, so use it before asking for
// another directory.
const ProjectDirectory& nearest_project(const std::string& directory)
{
    ProjectSettingsState& s = project_settings;
    if (s.found.empty()) s.found.push_back(ProjectDirectory{});  // index 0: none
    // Up from `directory` to the first one already known or holding a file;
    // every directory passed gets the same answer.
    std::vector<std::string> passed;
    std::string at = directory;
    int index = 0;
    for (;;) {
        // A hit ends the walk with an earlier answer, which may be 0 for none or the index of a
        // broken file.
        if (const auto known = s.directories.find(at); known != s.directories.end()) {
            index = known->second;
            break;
        }
        passed.push_back(at);
        const std::string candidate = file_in(at, PROJECT_FILE_NAME);
        support::FsStatus st{};
        // A directory that happens to bear the project file's name is passed over and the walk
        // goes on.
        if (support::fs_status(candidate.c_str(), &st) == 0 && !(st.mode & support::FS_MODE_DIRECTORY)) {
            // A broken file ends the walk as well, so a project file further up never stands in
            // for it.
            s.found.push_back(read_project_file(candidate));
            index = static_cast<int>(s.found.size() - 1);
            break;
        }
        const std::string up = parent_of(at);
        // At the top without a file, the index is still 0, the entry for no project.
        if (up == at || at.empty()) break;
        at = up;
    }
    // With a file in /w and a start at /w/a/b, the directories /w/a/b, /w/a and /w all get its
    // index, so a later source in /w/a needs no file lookup.
    for (const std::string& d : passed) s.directories[d] = index;
    return s.found[static_cast<std::size_t>(index)];
}

void apply_editorconfig(const EditorConfigValues& values, const ProfileText& fixed, ProfileSet& set)
{
    // Any other indent_style, including an absent one, leaves the setting alone.
    if (values.indent_style == "tab" && !sets_field(fixed, ProfileTarget::use_tabs, 0, nullptr))
        set.tabs.use_tabs = true;
    if (values.indent_style == "space" && !sets_field(fixed, ProfileTarget::use_tabs, 0, nullptr))
        set.tabs.use_tabs = false;
    const int width = editorconfig_number(values.tab_width);
    if (width > 0 && !sets_field(fixed, ProfileTarget::tab_step, 0, nullptr))
        set.tabs.step = static_cast<std::int8_t>(width > engine::TAB_STEP_MAX ? engine::TAB_STEP_MAX : width);
    // Comes after tab_width because "tab" means the step just set: tab_width 4 with indent_size
    // "tab" indents by 4 when the project file does not set TabStep. A size of 0 changes nothing.
    const int size = values.indent_size == "tab" ? set.tabs.step : editorconfig_number(values.indent_size);
    if (size > 0) {
        // These must be the very accessors that the parsed assignments carry, since sets_field
        // compares the pointers.
        const ProfileByte block = &byte_field<&engine::IndentProfile::IndentBlock>;
        const ProfileByte swtch = &byte_field<&engine::IndentProfile::IndentSwitch>;
        const ProfileByte cse = &byte_field<&engine::IndentProfile::IndentCase>;
        for (int slot : PROFILE_SET_SLOTS) {
            engine::IndentProfile& p = set.profiles[slot];
            if (!sets_field(fixed, ProfileTarget::profile_byte, slot, block)) p.IndentBlock = static_cast<std::int8_t>(size);
            // When the project file sets the switch indent, the case indent is left alone too;
            // otherwise it would follow an EditorConfig size that the switch itself does not use.
            if (!sets_field(fixed, ProfileTarget::profile_byte, slot, swtch)) {
                // Case labels that stood on the switch's own column stay there.
                const bool case_on_switch = p.IndentCase == -p.IndentSwitch;
                // The test above has to come first, as this changes what it compares. With switch
                // 4, case -4 and size 2, the result is switch 2 and case -2; a case left at -4
                // would stand two columns left of the switch.
                p.IndentSwitch = static_cast<std::int8_t>(size);
                if (case_on_switch && !sets_field(fixed, ProfileTarget::profile_byte, slot, cse))
                    p.IndentCase = static_cast<std::int8_t>(-size);
            }
        }
    }
    // The step may have been 0 from the start with indent_style "tab" and no tab_width, so tabs
    // are turned off here again.
    if (set.tabs.step == 0) set.tabs.use_tabs = false;
}

bool project_profile_for_file(const char* path, int slot, batch::FileProfile* out)
{
    // A fresh copy for each source, so one source's project settings never reach the next or the
    // process-wide profiles.
    ProfileSet set = current_profile_set();
    static const ProfileText nothing{};
    // Points to an empty text until a project file is found, so the code below needs no null
    // check.
    const ProfileText* fixed = &nothing;
    // When this is off, EditorConfig is skipped along with the project files.
    if (project_settings.enabled) {
        const ProjectDirectory& d = nearest_project(directory_of(path));
        if (d.kind == ProjectDirectory::Kind::broken) {
            report_broken(d);
            // Leaves *out untouched, as does the EditorConfig failure below; the caller may use it
            // only after true.
            return false;
        }
        if (d.kind == ProjectDirectory::Kind::file) fixed = &d.text;
        EditorConfigValues values;
        if (project_settings.editorconfig && project_settings.editorconfig(path, &values)) {
            // EditorConfig gets the project file's assignments so that it can keep off the fields
            // they set, and the values derived from them.
            apply_editorconfig(values, *fixed, set);
        } else if (!values.problem.empty()) {
            // A lookup that fails without a problem text is no error: the source goes on with the
            // project file alone.
            batch::log_error(BROKEN_EDITORCONFIG_TEXT, values.problem.c_str());
            return false;
        }
        apply_profile_text(*fixed, set);
    }
    // The slot must be a valid index into the set's profiles. The profile handed out has a null
    // FileFilter.
    out->profile = set.profiles[slot];
    out->tabs = set.tabs;
    return true;
}

}  // namespace verno::settings
