#pragma once
// Main window: the one top-level window, a resizable frame with a menu whose
// client area is filled by the main dialog (file list box, buttons, log).
//
// The window procedure and the dialog procedure only route; each command has
// its small handler. A batch runs synchronously inside Beautify; the boxes it
// opens run nested message loops.
//
// State record: MainWindowState, made by the start-up for the program's run
// and handed on: to the frame as its create parameter (GWLP_USERDATA), to the
// dialog as its init parameter (DWLP_USER), to the hooks captured; every
// operation takes it.
// Operations:
//   register_main_class     the class "VERNOMainClass"
//   create_main_window      the window, its dialog, the layout, drop target
//   run_layout              controls placed, window grown to its minimum
//   beautify                the main dialog's command 301
//   bring_main_window_up    shown (once with show_command), restored, in front
//   exit_program            Exit: the properties question, settings, windows
//   install_main_window_hooks   the sink, the pipeline's and the settings file's calls back
//   release_main_window_hooks   all of them taken back, before the state ends
//   store_starting_place    the directory split into the batch state
#include <windows.h>

#include <cstdint>
#include <string>

#include "ui/boxes.h"

namespace verno::ui {

inline constexpr const char* MAIN_CLASS_NAME = "VERNOMainClass";
inline constexpr const char* MAIN_WINDOW_TITLE = "VERNO Source Code Beautifier V3.12v";
inline constexpr const char* MAIN_MENU_NAME = "VERNOMainMenu";
inline constexpr const char* MAIN_TEMPLATE = "MAIN_WINDOW";
inline constexpr const char* MAIN_TEMPLATE_RE = "MAIN_WINDOW_RE";

inline constexpr int LEVELS_TEXT_MAX = 8;     // characters of "Levels" read
inline constexpr int LEVELS_MAX = 99;
inline constexpr int LAYOUT_ROUNDS_MAX = 8;   // growth rounds; one is enough when the window can grow

struct MainWindowState {
    HWND main_window = nullptr;     // the frame; owner at the bottom of the window stack
    HWND main_dialog = nullptr;     // the child dialog; null before creation and after Exit
    HCURSOR wait_cursor = nullptr;  // IDC_WAIT, loaded once after the dialog exists
    HCURSOR saved_cursor = nullptr; // the cursor replaced when busy_depth went from 0 to 1
    std::uint8_t busy_depth = 0;    // non-zero while a batch runs with the wait cursor
    std::int16_t show_command = SW_SHOWNORMAL;  // the start's SW_ value, used at the first showing
    bool window_shown = false;      // made visible at least once; never cleared
    bool stay_open = false;         // the current run needs the user
    bool layout_running = false;    // a layout is in progress (its resizing nests WM_SIZE)
    bool uninstall_requested = false;  // "/uninst": WM_CREATE runs the uninstall
    std::string file_list_text;     // last text built by a drop or the file selection
    std::string received_directory; // hand-over receiver: directory chunks assembled
    bool batch_running = false;     // inside Beautify; a box's loop may deliver more commands
    bool run_pending = false;       // a Beautify that arrived while one ran: run it afterwards
    bool directory_pending = false; // received_directory arrived while a batch ran: not yet stored
    WindowSink sink;                // the message sink of the windows, while the hooks are installed
};

bool register_main_class(HINSTANCE instance);

// Creates the main window at the stored position and its main dialog (the
// rich-edit template first), runs the layout once, accepts dropped files and
// loads the wait cursor. False when either window cannot be created.
bool create_main_window(HINSTANCE instance, MainWindowState& state);

void run_layout(MainWindowState& state);
void beautify(MainWindowState& state);

// Shows the window with show_command the first time (setting window_shown),
// restores it when minimized and brings it to the foreground.
void bring_main_window_up(MainWindowState& state);

void exit_program(MainWindowState& state);

// Installs the pipeline's attention hooks and the settings file's frame
// source, and the message sink of the windows, each bound to `state`.
void install_main_window_hooks(MainWindowState& state);

// Takes back what install_main_window_hooks installed and detaches the
// windows that still exist from `state`, which may end after it.
void release_main_window_hooks(MainWindowState& state);

// The file list box's text (control 303); select_all selects all of it.
void set_file_list_box(const MainWindowState& state, const char* text, bool select_all);

// The batch state's starting drive and directory from a directory path by
// the directory split; both are emptied when the split does not fit them.
void store_starting_place(const char* directory);

}  // namespace verno::ui
