#include "ui/file_dialog.h"

#include <cderr.h>

#include <cstring>

#include "engine/profile.h"
#include "settings/settings_file.h"
#include "ui/boxes.h"
#include "ui/file_list_text.h"

namespace verno::ui {

FileDialogState file_dialog_state;

namespace {

const char* live_filter(int slot)
{
    const char* text = engine::profile_state.profiles[slot].FileFilter;
    return text ? text : settings::default_filter(slot);
}

void build_filter_list_once()
{
    auto& s = file_dialog_state;
    if (!s.filter_list.empty()) return;
    s.filter_list = build_filter_list(live_filter(engine::PROFILE_C), live_filter(engine::PROFILE_JAVA));
}

bool running_under_wine()
{
    static const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

// Wine's dialog converts a custom filter whose first string is empty into a
// block it never fills, then reads that block as a display text and pattern;
// when those bytes happen to be zero it refuses the whole filter list and
// lists every file. There such a buffer is left out of the record while the
// dialog reads it, and the hook puts it back before anything can be typed, so
// that the pattern in effect still comes back in it. Elsewhere the record
// always carries the buffer.
void hold_back_empty_custom_filter()
{
    auto& s = file_dialog_state;
    s.record.lpstrCustomFilter = s.custom_filter.data();
    s.custom_filter_held_back = s.custom_filter[0] == '\0' && running_under_wine();
    if (s.custom_filter_held_back) s.record.lpstrCustomFilter = nullptr;
}

void hand_back_custom_filter()
{
    auto& s = file_dialog_state;
    if (!s.custom_filter_held_back) return;
    s.record.lpstrCustomFilter = s.custom_filter.data();
    s.custom_filter_held_back = false;
}

// The open-file dialog's hook takes part in the window stack, so that a box
// opened while it is up belongs to it.
UINT_PTR CALLBACK file_dialog_hook(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) {
        hand_back_custom_filter();
        push_window(dialog);
        return TRUE;
    }
    if (message == WM_DESTROY) pop_window();
    return 0;
}

// The zero-terminated strings of a buffer as one text (up to the empty one).
std::string two_strings(const char* buffer)
{
    const std::size_t first = std::strlen(buffer);
    const std::size_t second = std::strlen(buffer + first + 1);
    return std::string(buffer, first + 1 + second + 1);
}

void prepare_record(HWND owner)
{
    auto& s = file_dialog_state;
    auto& r = s.record;
    if (!s.used) {
        r = OPENFILENAMEA{};
        r.lStructSize = OPEN_RECORD_SIZE;
        r.hInstance = GetModuleHandleA(nullptr);
        r.nFilterIndex = 1;
        s.custom_filter.assign(CUSTOM_FILTER_SIZE, '\0');
        char current[INITIAL_DIRECTORY_SIZE] = {};
        const DWORD n = GetCurrentDirectoryA(sizeof current, current);
        s.initial_directory = n < sizeof current ? current : "";
        s.used = true;
    }
    build_filter_list_once();
    r.lpstrFilter = s.filter_list.c_str();
    r.lpstrCustomFilter = s.custom_filter.data();
    r.nMaxCustFilter = static_cast<DWORD>(s.custom_filter.size());
    if (s.file_buffer.size() < FILE_BUFFER_SIZE) s.file_buffer.resize(FILE_BUFFER_SIZE);
    std::fill(s.file_buffer.begin(), s.file_buffer.end(), '\0');
    r.lpstrFile = s.file_buffer.data();
    r.nMaxFile = static_cast<DWORD>(s.file_buffer.size());
    r.lpstrInitialDir = s.initial_directory.c_str();
    r.hwndOwner = owner;
    r.lpstrTitle = FILE_DIALOG_TITLE;
    r.Flags = FILE_DIALOG_FLAGS;
    r.lpfnHook = file_dialog_hook;
}

// Runs the dialog, lowering the record size once and growing the file buffer
// once when the platform asks. True when the user chose files.
bool run_dialog()
{
    auto& s = file_dialog_state;
    auto& r = s.record;
    bool grown = false;
    for (;;) {
        hold_back_empty_custom_filter();
        const BOOL chosen = GetOpenFileNameA(&r);
        hand_back_custom_filter();  // also when the dialog never started
        if (chosen) return true;
        const DWORD error = CommDlgExtendedError();
        if (error == CDERR_STRUCTSIZE && r.lStructSize == OPEN_RECORD_SIZE) {
            r.lStructSize = OPEN_RECORD_SIZE_OLD;
            continue;
        }
        if (error == FNERR_BUFFERTOOSMALL && !grown) {
            // The dialog leaves the size it needs in the buffer's first WORD.
            const auto* head = reinterpret_cast<const unsigned char*>(s.file_buffer.data());
            const std::size_t needed = MAKEWORD(head[0], head[1]);
            if (needed <= s.file_buffer.size()) return false;
            s.file_buffer.assign(needed, '\0');
            r.lpstrFile = s.file_buffer.data();
            r.nMaxFile = static_cast<DWORD>(needed);
            grown = true;
            continue;
        }
        return false;  // 0: cancelled; any other code ends the attempt
    }
}

// The platform leaves the pattern in effect in the custom filter's second
// string; a pattern the user typed becomes the custom filter of next time.
void keep_custom_filter(const std::string& previous)
{
    auto& s = file_dialog_state;
    auto& r = s.record;
    const char* buffer = s.custom_filter.c_str();
    const char* in_effect = buffer + std::strlen(buffer) + 1;
    const auto decided = decide_custom_filter(previous, static_cast<int>(r.nFilterIndex), in_effect,
                                              filter_pattern(s.filter_list, static_cast<int>(r.nFilterIndex)));
    if (decided.made_new) {
        std::string pattern = in_effect;
        s.custom_filter = decided.text;
        s.custom_filter.resize(custom_filter_capacity(pattern), '\0');
    } else {
        s.custom_filter.replace(0, previous.size(), previous);
    }
    r.nFilterIndex = static_cast<DWORD>(decided.filter_index);
}

}  // namespace

int select_files(HWND owner, std::string& text)
{
    auto& s = file_dialog_state;
    prepare_record(owner);
    const std::string previous = two_strings(s.custom_filter.c_str());
    const bool chosen = run_dialog();
    keep_custom_filter(previous);
    if (!chosen) return 0;
    auto selection = read_selection(std::string_view{s.file_buffer.data(), s.file_buffer.size()});
    if (selection.count == 0) return 0;
    s.initial_directory = std::move(selection.initial_directory);
    text = std::move(selection.file_list_text);
    return selection.count;
}

void drop_filter_list()
{
    file_dialog_state.filter_list.clear();
}

}  // namespace verno::ui
