/*
 * Drives the program under test from outside, as a separate process, through window messages,
 * files and process handles. run_scenarios fills `options` from the command line, then calls the
 * chosen scenarios one after another. A Session starts the process, looks up its window and
 * dialog, sends commands to that dialog and reads texts back, and close() ends it. Lookups that
 * must wait poll through wait_for, and results go through check(), whose failure counter decides
 * the exit status.
 */
#include "driver_support.h"

#include <shlobj.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/resource.h"

namespace verno::ui::driver {

Options options;
int failures = 0;
int checks = 0;
// Borrowed from the scenario table, not owned. It starts as "" and not null because check() prints
// it with %s.
const char* current_scenario = "";

// ---- Options and results ----------------------------------------------------------

void note(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool check(bool ok, int line, const std::string& what)
{
    ++checks;
    if (!ok) {
        ++failures;
        note("FAIL [%s] line %d: %s", current_scenario, line, what.c_str());
    }
    return ok;
}

// ---- Files and texts -------------------------------------------------------------------

std::string join(const std::string& folder, const std::string& name)
{
    return folder + "\\" + name;
}

void make_folder(const std::string& path)
{
    // Makes only the last folder of the path, so the parent must exist. The call fails for a
    // folder that is already there, and that is not reported.
    CreateDirectoryA(path.c_str(), nullptr);
}

std::string scenario_folder(const char* name)
{
    const std::string folder = join(options.work, name);
    make_folder(folder);
    return folder;
}

void write_file(const std::string& path, const std::string& text)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        check(false, __LINE__, "cannot write " + path);
        return;
    }
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

std::string read_file(const std::string& path)
{
    // Write sharing is needed to read a file that the program still holds open for writing.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    CloseHandle(file);
    return text;
}

bool file_exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string settings_path()
{
    char folder[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_DEFAULT, folder);
    return std::string(folder) + "\\Marrowfieldtech\\VERNO\\VERNO.ini";
}

void delete_settings()
{
    DeleteFileA(settings_path().c_str());
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::vector<std::string> lines_of(const std::string& text)
{
    // "a\r\n\r\nb" gives "a", "" and "b": empty lines in the middle are kept, but a line end at
    // the very end adds none.
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // Skips the "\n" of a pair, which would otherwise add an empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// ---- Waiting and processes -----------------------------------------------------------

bool wait_for(const std::function<bool()>& condition, DWORD timeout)
{
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. The condition is tested before the clock, so a timeout of 0 still tests once, and a
    // condition that blocks can run past the bound.
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        if (GetTickCount() - start >= timeout) return false;
        Sleep(POLL);
    }
}

Process start_program(const std::string& program, const std::string& arguments, const std::string& folder)
{
    Process p;
    std::string line = "\"" + program + "\"";
    if (!arguments.empty()) line += " " + arguments;
    // CreateProcessA takes a non-const command line, so it gets a writable copy with its own
    // terminating null.
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    p.started = CreateProcessA(program.c_str(), text.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               folder.c_str(), &startup, &p.info) != 0;
    check(p.started, __LINE__, "CreateProcess " + line);
    return p;
}

// False for a process that did not start and for one still running at the timeout; `*code` is then
// left as it was. The handles stay open until finish().
bool wait_exit(Process& p, DWORD timeout, DWORD* code)
{
    if (!p.started) return false;
    if (WaitForSingleObject(p.info.hProcess, timeout) != WAIT_OBJECT_0) return false;
    if (code) GetExitCodeProcess(p.info.hProcess, code);
    return true;
}

void finish(Process& p)
{
    if (!p.started) return;
    if (p.running()) {
        // TerminateProcess only starts the ending, so a wait follows before the handles are closed
        // and the caller goes on.
        TerminateProcess(p.info.hProcess, 99);
        WaitForSingleObject(p.info.hProcess, 10000);
    }
    CloseHandle(p.info.hProcess);
    CloseHandle(p.info.hThread);
    // Makes a second finish() on this object do nothing instead of closing the handles twice. A
    // copy of the Process would not notice.
    p.started = false;
}

// ---- Windows ---------------------------------------------------------------------------

namespace {

struct WindowQuery {
    DWORD pid;              // 0: any process
    const char* class_name;
    const char* title;      // null: any
    bool visible_only;
    HWND found;
};

// TRUE goes on to the next window, FALSE ends the enumeration, so the first match wins.
BOOL CALLBACK match_window(HWND window, LPARAM param)
{
    auto* q = reinterpret_cast<WindowQuery*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (q->pid && pid != q->pid) return TRUE;
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::strcmp(name, q->class_name) != 0) return TRUE;
    if (q->title) {
        char title[256] = {};
        GetWindowTextA(window, title, sizeof title);
        if (std::strcmp(title, q->title) != 0) return TRUE;
    }
    if (q->visible_only && !IsWindowVisible(window)) return TRUE;
    q->found = window;
    return FALSE;
}

}  // namespace

HWND find_window(DWORD pid, const char* class_name, const char* title, bool visible_only)
{
    WindowQuery q{pid, class_name, title, visible_only, nullptr};
    // EnumWindows also returns FALSE when the callback stops it on a match, so the result is read
    // from `found`.
    EnumWindows(match_window, reinterpret_cast<LPARAM>(&q));
    return q.found;
}

HWND wait_window(DWORD pid, const char* class_name, const char* title, DWORD timeout)
{
    HWND found = nullptr;
    wait_for([&] { return (found = find_window(pid, class_name, title)) != nullptr; }, timeout);
    return found;
}

namespace {

struct WindowList {
    DWORD pid;
    std::string text;
};

BOOL CALLBACK describe_window(HWND window, LPARAM param)
{
    auto* list = reinterpret_cast<WindowList*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != list->pid) return TRUE;
    char name[64] = {};
    char title[256] = {};
    GetClassNameA(window, name, sizeof name);
    GetWindowTextA(window, title, sizeof title);
    char line[512];
    std::snprintf(line, sizeof line, "\n  %p class \"%s\" title \"%s\" %s %s owner %p", static_cast<void*>(window),
                  name, title, IsWindowVisible(window) ? "shown" : "hidden",
                  IsWindowEnabled(window) ? "enabled" : "disabled", static_cast<void*>(GetWindow(window, GW_OWNER)));
    list->text += line;
    return TRUE;
}

}  // namespace

std::string describe_windows(DWORD pid)
{
    WindowList list{pid, {}};
    EnumWindows(describe_window, reinterpret_cast<LPARAM>(&list));
    return list.text.empty() ? std::string(" none") : list.text;
}

// A process that did not start has no windows: its pid 0 must not stand for
// any process here.
HWND find_main(const Process& p, bool visible_only)
{
    return p.started ? find_window(p.pid(), MAIN_CLASS, nullptr, visible_only) : nullptr;
}

HWND wait_main(const Process& p, DWORD timeout)
{
    HWND main = nullptr;
    wait_for([&] { return (main = find_main(p, true)) != nullptr; }, timeout);
    return main;
}

HWND main_dialog(HWND main)
{
    // Only direct children are searched. A null `main` would mean the desktop and could find a
    // dialog of another program, so start_session tests it first.
    return FindWindowExA(main, nullptr, DIALOG_CLASS, nullptr);
}

HWND find_box(const Process& p, const char* title)
{
    return p.started ? find_window(p.pid(), DIALOG_CLASS, title, true) : nullptr;
}

HWND wait_box(const Process& p, const char* title, const std::string& part, DWORD timeout)
{
    HWND box = nullptr;
    wait_for(
        [&] {
            // Looked up anew on each poll, because the box may appear before its text is set, or
            // give way to another of the same title.
            box = find_box(p, title);
            return box && contains(text_of(item(box, IDC_LOG)), part);
        },
        timeout);
    // At the timeout `box` may hold a box whose text does not match, so the text is tested once
    // more before the handle is returned.
    return box && contains(text_of(item(box, IDC_LOG)), part) ? box : nullptr;
}

bool gone(HWND window)
{
    return wait_for([&] { return !IsWindow(window); }, WINDOW_TIMEOUT);
}

HWND item(HWND dialog, int id)
{
    return GetDlgItem(dialog, id);
}

std::string text_of(HWND window)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, IDLE_TIMEOUT, &length)) return {};
    std::string text(length + 1, '\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutA(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL,
                        IDLE_TIMEOUT, &got);
    // The reported length may be larger than the text really copied, and a failed WM_GETTEXT
    // leaves only nulls; cutting at the first null covers both.
    text.resize(std::strlen(text.c_str()));
    return text;
}

void set_text(HWND window, const std::string& text)
{
    // Returns once the control has handled the text or the timeout has passed; beautify() relies
    // on this order before it sends its command.
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL,
                        IDLE_TIMEOUT, &result);
}

LRESULT ask(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // 0 is also the result when nobody answers in time. Windows carries pointers in `lparam` to
    // another process only for system messages, those below WM_USER.
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, message, wparam, lparam, SMTO_NORMAL, IDLE_TIMEOUT, &result);
    return static_cast<LRESULT>(result);
}

bool wait_idle(HWND window)
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, IDLE_TIMEOUT, &result) != 0;
}

void command(HWND window, int id)
{
    // BN_CLICKED is 0, which is also the high word of a menu command; `lparam` 0 means that no
    // control sent it.
    SendNotifyMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

void press(HWND window, int id)
{
    SendNotifyMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(item(window, id)));
}

// The wrapper answers NAME.request with NAME.png and removes the request.
void screenshot(const char* name)
{
    const std::string request = join(options.artefacts, std::string(name) + ".request");
    write_file(request, name);
    if (!wait_for([&] { return !file_exists(request); }, 30000)) {
        note("note: no screenshot %s (the wrapper did not answer)", name);
        // Withdrawn so that a late answer cannot picture a later screen. A missing screenshot is
        // only noted, not counted as a failure.
        DeleteFileA(request.c_str());
    }
}

// ---- A running program -----------------------------------------------------------------

namespace {

bool start_session(Session& s, const std::string& program, const std::string& arguments,
                   const std::string& folder)
{
    // Stored before the checks, so after a false return a started process is still in `s.process`
    // for close() to end.
    s.process = start_program(program, arguments, folder);
    s.main = wait_main(s.process);
    s.dialog = s.main ? main_dialog(s.main) : nullptr;
    return CHECK(s.main != nullptr) && CHECK(s.dialog != nullptr);
}

}  // namespace

bool Session::open(const std::string& arguments, const std::string& folder)
{
    return start_session(*this, options.program, arguments, folder);
}

bool Session::open_copy(const std::string& program, const std::string& folder)
{
    return start_session(*this, program, "", folder);
}

void Session::beautify(const std::string& file_list)
{
    // The list must be in the control before the command is handled. The command is only sent
    // here, so wait for its effect before reading log().
    set_text(item(dialog, IDC_FILE_LIST), file_list);
    command(dialog, IDC_BEAUTIFY);
}

void Session::close()
{
    if (!process.started) return;
    if (process.running()) command(dialog, IDC_EXIT);
    // Not 0, so a timeout, which leaves `code` alone, fails the second check too.
    DWORD code = 99;
    CHECK(wait_exit(process, EXIT_TIMEOUT, &code));
    CHECK(code == 0);
    finish(process);
}

std::string Session::log() const
{
    return text_of(item(dialog, IDC_LOG));
}

// ---- Scenarios -------------------------------------------------------------------------

namespace {

bool parse_options(int argc, char** argv, std::string& only)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--program") options.program = value;
        else if (key == "--work") options.work = value;
        else if (key == "--artefacts") options.artefacts = value;
        else if (key == "--only") only = value;
        else if (key == "--fixtures") continue;  // the drivers make their own files
        else return false;
    }
    return !options.program.empty() && !options.work.empty() && !options.artefacts.empty();
}

}  // namespace

int run_scenarios(int argc, char** argv, const char* driver_name, std::span<const Scenario> scenarios)
{
    std::string only;
    // Read before the command line, so --only overrides it.
    if (const char* wanted = std::getenv("VERNO_GUI_ONLY")) only = wanted;
    if (!parse_options(argc, argv, only)) {
        std::fprintf(stderr, "usage: %s --program VERNO.exe --work DIR --artefacts DIR [--only NAME]\n",
                     driver_name);
        return 2;
    }
    // Must come before the scenarios: scenario_folder makes just the level below it.
    make_folder(options.work);
    for (const auto& scenario : scenarios) {
        if (!only.empty() && !contains(scenario.name, only)) continue;
        current_scenario = scenario.name;
        // The counters run over all scenarios, so the outcome of one is the difference: 2 before
        // and 3 after means FAILED.
        const int before = failures;
        note("-- %s", scenario.name);
        scenario.run();
        note("%s %s", failures == before ? "ok  " : "FAILED", scenario.name);
    }
    note("%d checks, %d failed", checks, failures);
    return failures == 0 ? 0 : 1;
}

}  // namespace verno::ui::driver
