#pragma once
// What the GUI drivers share: the checks and their counts, files, bounded
// waits, starting and ending the program, finding its windows and boxes,
// sending commands and reading texts back, screenshots, and the scenario
// runner. Windows only; the drivers run under Wine on an Xvfb display that
// run_gui_tests sets up.
//
// Every wait is bounded. Commands are sent with SendNotifyMessage: it returns
// at once (a command may open a modal window and wait for an answer), and it
// keeps its order with the WM_NULL that wait_idle sends after it.
//
// State: Options (the command line, one instance `options`); the check
// counts `checks` and `failures`.
// Operations:
//   note / check / CHECK / CHECK_MSG     output and counted checks
//   join, make_folder, scenario_folder, write_file, read_file, file_exists
//   settings_path / delete_settings     the program's VERNO.ini
//   contains, lines_of                   text helpers
//   wait_for                             poll a condition, bounded
//   Process: start_program, wait_exit, finish
//   find_window / wait_window            by process, class and title
//   describe_windows                     a process's top-level windows, for a failure
//   find_main, wait_main, main_dialog, find_box, wait_box, gone
//   item, text_of, set_text, ask, wait_idle, command, press
//   screenshot                           asked of the wrapper script
//   Session                              an interactive instance
//   run_scenarios                        main() of a driver
#include <windows.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace verno::ui::driver {

// ---- Options and results ----------------------------------------------------------

struct Options {
    std::string program;    // VERNO.exe, Windows path; its folder holds the samples and help
    std::string work;       // a folder of our own for the files
    std::string artefacts;  // screenshots
};

extern Options options;
extern int failures;               // failed checks of the whole run
extern int checks;                 // checks made, passed or not
extern const char* current_scenario;

constexpr DWORD START_TIMEOUT = 60000;   // a Wine process and its first window
constexpr DWORD WINDOW_TIMEOUT = 30000;  // a box or window comes up or goes
constexpr DWORD EXIT_TIMEOUT = 60000;
constexpr DWORD IDLE_TIMEOUT = 30000;    // one message answered
constexpr DWORD POLL = 50;

constexpr const char* MAIN_CLASS = "VERNOMainClass";
constexpr const char* DIALOG_CLASS = "#32770";
constexpr const char* QUESTION_TITLE = "VERNO Question";
constexpr const char* MESSAGE_TITLE = "VERNO Message";
constexpr const char* PROPERTIES_TITLE = "VERNO Properties";
constexpr const char* FILE_DIALOG_TITLE = "Select File(s)";
constexpr const char* SAVE_QUESTION = "do you want to save the changed properties?";

void note(const char* format, ...);

// Counts the check; a failed one is reported with its scenario and line.
bool check(bool ok, int line, const std::string& what);

#define CHECK(cond) check((cond), __LINE__, #cond)
#define CHECK_MSG(cond, msg) check((cond), __LINE__, std::string(#cond) + " -- " + (msg))

// ---- Files and texts -------------------------------------------------------------------

std::string join(const std::string& folder, const std::string& name);
void make_folder(const std::string& path);
// The folder `name` below the work folder, made if need be.
std::string scenario_folder(const char* name);
void write_file(const std::string& path, const std::string& text);  // a failure is a failed check
std::string read_file(const std::string& path);                     // empty when it cannot be read
bool file_exists(const std::string& path);

std::string settings_path();
void delete_settings();

bool contains(const std::string& text, const std::string& part);
// "\r\n", "\r" and "\n" all end a line; a last line without an end counts.
std::vector<std::string> lines_of(const std::string& text);

// ---- Waiting and processes -----------------------------------------------------------

bool wait_for(const std::function<bool()>& condition, DWORD timeout);

struct Process {
    PROCESS_INFORMATION info{};
    bool started = false;

    DWORD pid() const { return info.dwProcessId; }
    bool running() const { return started && WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT; }
};

// `program` with `arguments` (may be empty) in the current folder `folder`.
Process start_program(const std::string& program, const std::string& arguments, const std::string& folder);
bool wait_exit(Process& p, DWORD timeout, DWORD* code = nullptr);
// Ends the process if it still runs and closes its handles.
void finish(Process& p);

// ---- Windows ---------------------------------------------------------------------------

// A top-level window of process `pid` (0: of any process), of `class_name`
// and, unless null, of `title`.
HWND find_window(DWORD pid, const char* class_name, const char* title, bool visible_only = true);
HWND wait_window(DWORD pid, const char* class_name, const char* title, DWORD timeout = WINDOW_TIMEOUT);
// One line for each top-level window of process `pid`: handle, class, title,
// shown or hidden, enabled or disabled, owner. What a failed wait saw.
std::string describe_windows(DWORD pid);

HWND find_main(const Process& p, bool visible_only);
HWND wait_main(const Process& p, DWORD timeout = START_TIMEOUT);
HWND main_dialog(HWND main);  // the dialog that fills the main window
HWND find_box(const Process& p, const char* title);
// The box of `title` whose text holds `part`.
HWND wait_box(const Process& p, const char* title, const std::string& part, DWORD timeout = WINDOW_TIMEOUT);
// The window is destroyed within the bound. Hidden is not enough: a modal
// window is hidden when it is ended but destroyed only once its own message
// loop has returned, and a command sent in between is handled inside that
// loop, where the program may refuse it (the properties window, for one,
// does not open while it is still open).
bool gone(HWND window);

HWND item(HWND dialog, int id);
std::string text_of(HWND window);
void set_text(HWND window, const std::string& text);
LRESULT ask(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0);
// True when the program's thread handles messages again (a batch ended, or
// a box runs its loop).
bool wait_idle(HWND window);
// A command as a menu or an accelerator sends it: returns at once.
void command(HWND window, int id);
// A command as the button `id` of `window` sends it: returns at once.
void press(HWND window, int id);

void screenshot(const char* name);

// ---- A running program -----------------------------------------------------------------

// An interactive instance: started, its window found, its dialog known.
struct Session {
    Process process;
    HWND main = nullptr;
    HWND dialog = nullptr;

    // VERNO.exe of the options with `arguments`, in `folder`.
    bool open(const std::string& arguments, const std::string& folder);
    // Another copy of the program, without arguments.
    bool open_copy(const std::string& program, const std::string& folder);
    void beautify(const std::string& file_list);
    // Exit by the button; no question may come up, and the process ends with 0.
    void close();
    std::string log() const;
};

// ---- Scenarios -------------------------------------------------------------------------

struct Scenario {
    const char* name;
    void (*run)();
};

// Reads the options (--program, --work, --artefacts, --only NAME; the
// environment variable VERNO_GUI_ONLY names one too, for a run by hand),
// runs the scenarios whose names hold that part, and reports the counts.
// Returns the exit status: 0 all passed, 1 a check failed, 2 a bad command line.
int run_scenarios(int argc, char** argv, const char* driver_name, std::span<const Scenario> scenarios);

}  // namespace verno::ui::driver
