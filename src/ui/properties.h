#pragma once
// Entry points of the properties window, the about box and the help, for the
// main window's commands and its Exit.
//
//   command 115  open_properties_window(main window)
//   command 240  show_about_box(main window)
//   command 107  help_contents(main window)
//   Exit         properties_changed() (ui/properties_snapshot.h) for the
//                question, then close_help(main window)
//
// State records: PropertiesWindowState (properties_window.cpp), HelpState
// (help_used, below). The properties snapshot is ui/properties_snapshot.h's.
#include <windows.h>

namespace verno::ui {

// ---- Properties window ----------------------------------------------------------

inline constexpr const char* OPTION_TEMPLATE = "Option_Window";
inline constexpr const char* OPTION_TEMPLATE_INDENT_C = "OPTION_WINDOW_INDENT_C";
inline constexpr const char* OPTION_TEMPLATE_INDENT_JAVA = "OPTION_WINDOW_INDENT_JAVA";
inline constexpr const char* OPTION_TAB_CLASS = "SysTabControl32";
inline constexpr const char* OPTION_TAB_TEXT = "OptionTab";
inline constexpr const char* PREVIEW_FONT_FACE = "Courier New";
inline constexpr const char* PROJECT_FILE_BOX_TITLE = "VERNO Project File";  // a project file could not be saved

// Runs the properties window modally, owned by `owner`; returns when it is
// closed by OK, Cancel, Escape or its close box.
void open_properties_window(HWND owner);

// The properties window while it is open, else null.
HWND properties_window();

// ---- About box --------------------------------------------------------------------

inline constexpr const char* ABOUT_TEMPLATE = "ABOUT_BOX";
inline constexpr const char* ABOUT_TEMPLATE_RE = "ABOUT_BOX_RE";
inline constexpr const char* ABOUT_TEXT = "VERNO V3.12v\nSource Code Beautifier\n";
inline constexpr const char* ABOUT_TITLE_FORMAT = "About %s";
inline constexpr const char* ABOUT_PROGRAM_NAME = "VERNO";

// Shows the about box modally, owned by `owner`; nothing when its template
// cannot be loaded.
void show_about_box(HWND owner);

// ---- Help --------------------------------------------------------------------------

inline constexpr const char* HELP_FILE_NAME = "VERNO.hlp";
inline constexpr const char* HELP_PAGE_NAME = "VERNO.html";           // when no help file is there
inline constexpr const char* HELP_KEYWORD_PROPERTIES = "Properties Window";
inline constexpr const char* HELP_ANCHOR_PROPERTIES = "properties-window";  // of the help page
inline constexpr int HELP_PATH_MAX = 259;

struct HelpState {
    bool help_used = false;  // the help viewer was opened in this run; closed at exit
};

extern HelpState help_state;

// The help file at its contents; without it the help page; without both
// nothing.
void help_contents(HWND main_window);

// The help file at the keyword "Properties Window"; without it the help page
// at the properties window's section; without both nothing.
void help_on_properties(HWND main_window);

// Closes the help viewer if it was opened in this run.
void close_help(HWND main_window);

}  // namespace verno::ui
