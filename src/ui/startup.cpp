// Entry point of the Windows program: start-up in its fixed order, the mode
// decision (interactive, hidden batch, hand-over), the sender's side of the
// hand-over, and the one message loop.
//
// Invariants:
//   1. The main window and its dialog exist, hidden, before the command line
//      is parsed, so that every log line has a window (create_main_window).
//   2. A hand-over never loads the option and file-list groups, so it can
//      never write them; it shows nothing and writes nothing (hand_over).
//   3. Each atom is sent synchronously: the receiver has read and deleted a
//      chunk before the next one is added (send_atoms).
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "batch/cmdline.h"
#include "batch/filetypes.h"
#include "batch/messages.h"
#include "settings/location.h"
#include "settings/project_settings.h"
#include "settings/settings_file.h"
#include "shell/context_menu.h"
#include "support/memory.h"
#include "ui/command_prescan.h"
#include "ui/handover.h"
#include "ui/main_window.h"
#include "ui/resource.h"

namespace verno::ui {

namespace {

inline constexpr const char* MUTEX_NAME = "VERNO Source Code Beautifier";
inline constexpr DWORD COMMON_CONTROL_CLASSES = 0x1EFF;
inline constexpr DWORD CURRENT_DIRECTORY_SIZE = 260;  // at most 259 characters

struct StartupState {
    HWND running_instance = nullptr;  // another instance's main window, found before ours exists
    std::string command_line;         // the command line with "/uninst" cut out
    std::string current_directory;    // as read at start-up, before the split
};

StartupState startup;

void create_batch_with_program_path()
{
    auto* state = batch::create_batch_state();
    batch::batch_state = state;
    const char* path = settings::settings_location.program_path;
    state->arguments.push_back(batch::Text::adopt(support::mem_dup_string(path ? path : "")));
    if (!startup.command_line.empty())
        state->command_text.reset(support::mem_dup(startup.command_line.data(), startup.command_line.size()));
}

// The desktop program is the one that owns the Explorer entry and the batch
// a loaded setting steers.
void listen_to_settings()
{
    settings::settings_listener.filter_changed = [](const char* filter) { shell::register_context_menu(filter); };
    settings::settings_listener.search_levels_loaded = [](int levels) {
        if (batch::batch_state != nullptr) batch::batch_state->levels = static_cast<std::int16_t>(levels);
    };
    // Each file of a batch takes the profile of its project's .verno.ini.
    settings::install_project_hooks();
}

void register_common_controls()
{
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = COMMON_CONTROL_CLASSES;
    InitCommonControlsEx(&controls);
}

void read_current_directory()
{
    char directory[CURRENT_DIRECTORY_SIZE] = {};
    const DWORD length = GetCurrentDirectoryA(sizeof directory, directory);
    startup.current_directory = length < sizeof directory ? directory : "";
    store_starting_place(startup.current_directory.c_str());
}

// Each chunk as a global atom, sent synchronously; the receiver deletes it.
void send_atoms(int command, std::string_view text, bool end_marker)
{
    for (const auto& name : handover_atom_names(text, end_marker)) {
        const ATOM atom = GlobalAddAtomA(name.c_str());
        if (!atom) continue;
        SendMessageA(startup.running_instance, WM_COMMAND, static_cast<WPARAM>(command),
                     static_cast<LPARAM>(atom));
    }
}

void hand_over(const MainWindowState& window)
{
    send_atoms(CMD_HANDOVER_DIRECTORY, startup.current_directory, false);
    send_atoms(CMD_HANDOVER_COMMAND_LINE, startup.command_line, true);
    PostMessageA(window.main_window, WM_COMMAND, IDC_EXIT, 0);
}

enum class Mode { interactive, hidden_batch, hand_over };

// Parses the command line once to decide what this run is; what the parse
// built is discarded, except the count of file specifications.
Mode decide_mode()
{
    auto* state = batch::batch_state;
    if (startup.command_line.empty()) return Mode::interactive;
    int result = batch::tokenize(*state);
    if (result == 0) result = batch::expand_command_files(*state);
    if (result == 0) result = batch::parse_arguments(*state);
    state->arguments.resize(1);
    state->entries.clear();
    if (result != 0 || state->spec_count == 0) return Mode::interactive;
    if (state->handover_allowed && startup.running_instance) return Mode::hand_over;
    state->spec_count = 0;
    return Mode::hidden_batch;
}

void seed_main_dialog(MainWindowState& window)
{
    const auto& general = settings::general_settings;
    if (general.FileName && general.FileName[0]) {
        window.file_list_text = general.FileName;
        set_file_list_box(window, general.FileName, true);
    }
    HWND dialog = window.main_dialog;
    CheckDlgButton(dialog, IDC_SEARCH_SUBDIRS, general.options.SearchDir ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemInt(dialog, IDC_LEVELS, static_cast<std::uint8_t>(general.options.SearchDirMax), FALSE);
}

int run_message_loop(const MainWindowState& window)
{
    MSG message{};
    for (;;) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) break;
        if (window.main_dialog && IsDialogMessageA(window.main_dialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

// The start-up in its fixed order, for the window state that `window` holds.
int start_program(MainWindowState& window, HINSTANCE instance, const char* command_line, int show_command)
{
    // An outward sign that an instance runs; never tested by the program.
    CreateMutexA(nullptr, FALSE, MUTEX_NAME);
    // Instance, program path and folder.
    settings::prepare_environment(instance);
    // The command line, without the uninstall switch.
    startup.command_line = command_line ? command_line : "";
    window.uninstall_requested = cut_uninstall_switch(startup.command_line);
    // The batch state, and who hears what the settings load.
    create_batch_with_program_path();
    listen_to_settings();
    // Common controls; another instance's window, before ours exists.
    register_common_controls();
    startup.running_instance = FindWindowA(MAIN_CLASS_NAME, nullptr);
    // Defaults, message and type tables, the settings folders.
    settings::reset_general_settings();
    batch::select_message_tables();
    batch::build_type_tables();
    settings::find_settings_folders();
    window.show_command = static_cast<std::int16_t>(show_command);
    read_current_directory();
    // The main window at its saved place, hidden (invariant 1).
    if (!register_main_class(instance)) return 0;
    settings::load_settings(settings::GROUP_WINDOWS);
    const bool created = create_main_window(instance, window);
    if (window.uninstall_requested || !created) return 0;
    install_main_window_hooks(window);

    // What this run is (invariant 2).
    const Mode mode = decide_mode();
    if (mode == Mode::hand_over) {
        hand_over(window);
        return run_message_loop(window);
    }
    window.stay_open = mode == Mode::interactive;

    // The options and the last file list, then the dialog from them.
    settings::load_settings(settings::GROUP_OPTIONS);
    settings::load_settings(settings::GROUP_FILE_LIST);
    seed_main_dialog(window);

    // A command line is shown, and run at once when no window stays.
    if (!startup.command_line.empty()) {
        set_file_list_box(window, startup.command_line.c_str(), false);
        if (!window.stay_open) {
            SendMessageA(window.main_dialog, WM_COMMAND, MAKEWPARAM(IDC_BEAUTIFY, BN_CLICKED), 0);
            if (!window.stay_open) PostMessageA(window.main_window, WM_COMMAND, IDC_EXIT, 0);
        }
    }
    if (window.stay_open) {
        bring_main_window_up(window);
        SetFocus(window.main_dialog);
    }
    return run_message_loop(window);
}

}  // namespace

int run_program(HINSTANCE instance, const char* command_line, int show_command)
{
    MainWindowState window;
    const int result = start_program(window, instance, command_line, show_command);
    release_main_window_hooks(window);
    return result;
}

}  // namespace verno::ui

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show_command)
{
    return verno::ui::run_program(instance, command_line, show_command);
}
