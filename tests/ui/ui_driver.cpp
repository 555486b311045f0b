// GUI driver: starts VERNO.exe and works it as a user would, under Wine on an
// Xvfb display (run_gui_tests sets both up).
//
// It drives the program only from outside: commands by their ids
// (WM_COMMAND), texts by WM_SETTEXT and WM_GETTEXT, boxes found by their
// titles and answered by their button ids, and then checks the files, the
// settings file and the registry. The helpers it shares with the properties
// window's driver are in driver_support.h.
#include <windows.h>
#include <richedit.h>
#include <shlwapi.h>

#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "driver_support.h"
#include "ui/resource.h"

namespace {

using namespace verno::ui::driver;

// ---- Sample sources -----------------------------------------------------------------------

// The sample sources: one that formats cleanly, one with an unclosed brace.
const std::string CLEAN_SOURCE = "int main(void)\n{\nreturn 0;\n}\n";
const std::string FAULTY_SOURCE = "int f(int x)\n{\nif (x) {\nreturn 1;\n}\n";

// Formatted: the statement inside the braces now stands indented.
bool formatted(const std::string& path)
{
    const std::string text = read_file(path);
    const auto at = text.find("return 0;");
    return text != CLEAN_SOURCE && at != std::string::npos && at > 0 &&
           (text[at - 1] == ' ' || text[at - 1] == '\t');
}

bool equal_nocase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1,
                                                  b.c_str(), -1) == CSTR_EQUAL;
}

// ---- The log ------------------------------------------------------------------------------

// The log as lines.
std::vector<std::string> log_lines(HWND dialog)
{
    return lines_of(text_of(item(dialog, IDC_LOG)));
}

// Index of the line equal to `text` (letter case aside), or -1.
int find_line(const std::vector<std::string>& lines, const std::string& text)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (equal_nocase(lines[i], text)) return static_cast<int>(i);
    return -1;
}

std::string describe(const std::vector<std::string>& lines)
{
    std::string all;
    for (const auto& line : lines) all += "[" + line + "]";
    return all;
}

// ---- Layout measures -------------------------------------------------------------------------

RECT child_rect(HWND dialog, int id)
{
    RECT r{};
    GetWindowRect(item(dialog, id), &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The two growth rules: a label-wide gap between "Levels" and Beautify, and
// a log four times as high as the file list box. `exact`: no more than that.
void check_minimum_layout(HWND dialog, bool exact)
{
    const RECT label = child_rect(dialog, IDC_LEVELS_LABEL);
    const RECT beautify = child_rect(dialog, IDC_BEAUTIFY);
    const RECT list = child_rect(dialog, IDC_FILE_LIST);
    const RECT log = child_rect(dialog, IDC_LOG);
    const int label_width = label.right - label.left;
    const int gap = beautify.left - label.right;
    const int list_height = list.bottom - list.top;
    const int log_height = log.bottom - log.top;
    const std::string figures = "gap " + std::to_string(gap) + " label " + std::to_string(label_width) +
                                " log " + std::to_string(log_height) + " list " + std::to_string(list_height);
    if (exact) {
        CHECK_MSG(gap == label_width, figures);
        CHECK_MSG(log_height == 4 * list_height, figures);
    } else {
        CHECK_MSG(gap >= label_width, figures);
        CHECK_MSG(log_height >= 4 * list_height, figures);
    }
    // The margin m of the log on the left is kept on the right and below it.
    RECT client{};
    GetClientRect(dialog, &client);
    CHECK_MSG(client.right - log.right == log.left, figures);
    CHECK_MSG(client.bottom - log.bottom == log.left, figures);
    CHECK_MSG(client.right - beautify.right == log.left, figures);
}

SIZE window_size(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

// ---- Registry ----------------------------------------------------------------------------------

bool key_exists(HKEY root, const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

std::string key_default(HKEY root, const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    char value[512] = {};
    DWORD size = sizeof value - 1;
    RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return value;
}

void set_key_default(HKEY root, const std::string& path, const std::string& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        check(false, __LINE__, "cannot create key " + path);
        return;
    }
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

// ---- A running program ---------------------------------------------------------------------------

// Runs a program that must end by itself; tells whether its main window was
// ever seen visible while it ran.
struct UnseenRun {
    bool ended = false;
    bool seen = false;
    DWORD code = 99;
};

UnseenRun run_unseen(const std::string& arguments, const std::string& folder)
{
    UnseenRun run;
    Process p = start_program(options.program, arguments, folder);
    const DWORD start = GetTickCount();
    while (p.started && GetTickCount() - start < EXIT_TIMEOUT) {
        if (find_main(p, true)) run.seen = true;
        if (WaitForSingleObject(p.info.hProcess, POLL) == WAIT_OBJECT_0) {
            run.ended = true;
            GetExitCodeProcess(p.info.hProcess, &run.code);
            break;
        }
    }
    finish(p);
    return run;
}

// Whether a rich edit of this platform keeps the simple line break option
// at all: a control of the driver's own is asked first.
bool platform_keeps_simple_line_breaks()
{
    LoadLibraryA("riched20.dll");
    HWND probe = CreateWindowExA(0, "RichEdit20A", "", WS_POPUP | ES_MULTILINE, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    if (!probe) return false;
    SendMessageA(probe, EM_SETTYPOGRAPHYOPTIONS, TO_SIMPLELINEBREAK, TO_SIMPLELINEBREAK);
    const bool kept = (SendMessageA(probe, EM_GETTYPOGRAPHYOPTIONS, 0, 0) & TO_SIMPLELINEBREAK) != 0;
    DestroyWindow(probe);
    return kept;
}

// ---- Scenarios --------------------------------------------------------------------------------------

void interactive_start_and_exit()
{
    delete_settings();
    const std::string folder = scenario_folder("start");
    Session s;
    if (!s.open("", folder)) return finish(s.process);

    char title[256] = {};
    GetWindowTextA(s.main, title, sizeof title);
    CHECK_MSG(std::strcmp(title, "VERNO Source Code Beautifier V3.12v") == 0, title);
    for (int id : {IDC_FILE_LIST, IDC_SELECT, IDC_SEARCH_SUBDIRS, IDC_LEVELS, IDC_LEVELS_LABEL, IDC_BEAUTIFY,
                   IDC_EXIT, IDC_LOG})
        CHECK_MSG(item(s.dialog, id) != nullptr, std::to_string(id));
    CHECK(text_of(item(s.dialog, IDC_BEAUTIFY)) == "&Beautify");
    CHECK(text_of(item(s.dialog, IDC_LEVELS)) == "99");
    CHECK(ask(item(s.dialog, IDC_SEARCH_SUBDIRS), BM_GETCHECK) == BST_UNCHECKED);

    // The log is a rich edit prepared for links and simple line breaks.
    HWND log = item(s.dialog, IDC_LOG);
    char log_class[64] = {};
    GetClassNameA(log, log_class, sizeof log_class);
    CHECK_MSG(lstrcmpiA(log_class, "RichEdit20A") == 0, log_class);
    CHECK(ask(log, EM_GETAUTOURLDETECT) != 0);
    CHECK((ask(log, EM_GETEVENTMASK) & ENM_LINK) != 0);
    if (platform_keeps_simple_line_breaks())
        CHECK((ask(log, EM_GETTYPOGRAPHYOPTIONS) & TO_SIMPLELINEBREAK) != 0);
    else
        note("note: this rich edit does not keep TO_SIMPLELINEBREAK; not checked");
    CHECK((GetWindowLongA(log, GWL_STYLE) & ES_READONLY) != 0);

    // The built-in 350 by 200 is too small: the first layout grew it.
    const SIZE size = window_size(s.main);
    CHECK_MSG(size.cx > 350 && size.cy > 200, std::to_string(size.cx) + "x" + std::to_string(size.cy));
    check_minimum_layout(s.dialog, true);
    screenshot("main-window");

    // Leaving without the properties window asks nothing and stores the
    // window position, because the window was shown.
    s.close();
    const std::string ini = read_file(settings_path());
    CHECK_MSG(contains(ini, "MainWindowPosition=("), ini);
    CHECK_MSG(!contains(ini, "OptionWindowPosition"), ini);
    CHECK_MSG(!contains(ini, "Ack="), ini);
}

void beautify_reports_under_names()
{
    const std::string folder = scenario_folder("reports");
    const std::string clean = join(folder, "clean.c");
    const std::string faulty = join(folder, "faulty.c");
    write_file(clean, CLEAN_SOURCE);
    write_file(faulty, FAULTY_SOURCE);
    Session s;
    if (!s.open("", folder)) return finish(s.process);

    s.beautify("-ack:0 \"" + folder + "\\*.c\"");
    CHECK(wait_idle(s.main));
    std::vector<std::string> lines;
    CHECK(wait_for(
        [&] {
            lines = log_lines(s.dialog);
            return find_line(lines, clean) >= 0 && find_line(lines, faulty) >= 0;
        },
        IDLE_TIMEOUT));
    const int clean_at = find_line(lines, clean);
    const int faulty_at = find_line(lines, faulty);
    // Case-insensitive order: clean.c, then faulty.c and its reports.
    CHECK_MSG(clean_at >= 0 && faulty_at > clean_at, describe(lines));
    if (faulty_at >= 0) {
        CHECK_MSG(faulty_at + 1 < static_cast<int>(lines.size()) && !lines[faulty_at + 1].empty() &&
                      lines[faulty_at + 1][0] == '\t',
                  describe(lines));
        bool two_tabs = false;
        for (std::size_t i = faulty_at + 1; i < lines.size(); ++i)
            if (lines[i].rfind("\t\t", 0) == 0) two_tabs = true;
        CHECK_MSG(two_tabs, describe(lines));
    }
    if (clean_at >= 0 && clean_at + 1 < static_cast<int>(lines.size()))
        CHECK_MSG(equal_nocase(lines[clean_at + 1], faulty), describe(lines));
    CHECK(formatted(clean));
    CHECK(file_exists(join(folder, "clean.$c")));
    CHECK(find_box(s.process, QUESTION_TITLE) == nullptr);
    screenshot("log-with-reports");
    s.close();
}

void prompt_answers()
{
    const std::string folder = scenario_folder("prompt");
    const char* names[] = {"a.c", "b.c", "c.c", "d.c", "e.c"};
    for (const char* name : names) write_file(join(folder, name), CLEAN_SOURCE);
    Session s;
    if (!s.open("", folder)) return finish(s.process);

    // The default prompt mode asks before every file.
    s.beautify("*.c");
    HWND box = wait_box(s.process, QUESTION_TITLE, "a.c");
    if (!CHECK(box != nullptr)) return finish(s.process);
    CHECK_MSG(text_of(item(box, IDC_LOG)) == "write updates to file " + join(folder, "a.c") + " ?" ||
                  equal_nocase(text_of(item(box, IDC_LOG)), "write updates to file " + join(folder, "a.c") + " ?"),
              text_of(item(box, IDC_LOG)));
    for (int id : {IDC_BOX_YES, IDC_BOX_NO, IDC_BOX_ALL, IDC_BOX_CANCEL}) CHECK(item(box, id) != nullptr);
    CHECK(text_of(item(box, IDC_BOX_ALL)) == "&All");
    // The box belongs to the main window and keeps it disabled.
    CHECK(GetWindow(box, GW_OWNER) == s.main);
    CHECK(!IsWindowEnabled(s.main));
    screenshot("question-box");
    // Escape's command is none of the buttons: the box stays.
    ask(box, WM_COMMAND, IDCANCEL, 0);
    CHECK(IsWindow(box) && IsWindowVisible(box));

    press(box, IDC_BOX_YES);
    CHECK(gone(box));
    box = wait_box(s.process, QUESTION_TITLE, "b.c");
    if (!CHECK(box != nullptr)) return finish(s.process);
    press(box, IDC_BOX_NO);
    CHECK(gone(box));
    box = wait_box(s.process, QUESTION_TITLE, "c.c");
    if (!CHECK(box != nullptr)) return finish(s.process);
    press(box, IDC_BOX_ALL);
    CHECK(gone(box));

    // All: no further question in this run.
    CHECK(wait_for([&] { return formatted(join(folder, "e.c")); }, IDLE_TIMEOUT));
    CHECK(wait_idle(s.main));
    CHECK(find_box(s.process, QUESTION_TITLE) == nullptr);
    CHECK(find_box(s.process, MESSAGE_TITLE) == nullptr);
    for (const char* name : {"a.c", "c.c", "d.c", "e.c"}) CHECK_MSG(formatted(join(folder, name)), name);
    CHECK(read_file(join(folder, "b.c")) == CLEAN_SOURCE);
    CHECK(!file_exists(join(folder, "b.$c")));
    CHECK(file_exists(join(folder, "a.$c")));
    auto lines = log_lines(s.dialog);
    const int b_at = find_line(lines, join(folder, "b.c"));
    CHECK_MSG(b_at >= 0 && b_at + 2 < static_cast<int>(lines.size()) && lines[b_at + 1] == "\tfile not updated" &&
                  lines[b_at + 2].empty(),
              describe(lines));
    CHECK(IsWindowEnabled(s.main));

    // A second run asks again. The close box answers Yes; Cancel stops the
    // batch, and the box "some files were not updated" follows.
    const std::string second = scenario_folder("prompt2");
    for (const char* name : {"f1.c", "f2.c", "f3.c"}) write_file(join(second, name), CLEAN_SOURCE);
    s.beautify("\"" + second + "\\*.c\"");
    box = wait_box(s.process, QUESTION_TITLE, "f1.c");
    if (!CHECK(box != nullptr)) return finish(s.process);
    SendNotifyMessageA(box, WM_CLOSE, 0, 0);
    CHECK(gone(box));
    box = wait_box(s.process, QUESTION_TITLE, "f2.c");
    if (!CHECK(box != nullptr)) return finish(s.process);
    press(box, IDC_BOX_CANCEL);
    CHECK(gone(box));
    HWND message = wait_box(s.process, MESSAGE_TITLE, "some files were not updated");
    if (!CHECK(message != nullptr)) return finish(s.process);
    CHECK(text_of(item(message, IDC_LOG)) == "some files were not updated");
    CHECK(item(message, IDC_BOX_NO) == nullptr);
    screenshot("message-box");
    press(message, IDC_BOX_YES);
    CHECK(gone(message));
    CHECK(wait_idle(s.main));
    CHECK(formatted(join(second, "f1.c")));
    CHECK(read_file(join(second, "f2.c")) == CLEAN_SOURCE);
    CHECK(read_file(join(second, "f3.c")) == CLEAN_SOURCE);
    lines = log_lines(s.dialog);
    CHECK_MSG(find_line(lines, join(second, "f3.c")) < 0, describe(lines));
    CHECK_MSG(find_line(lines, join(second, "f1.c")) == 0, describe(lines));  // the log was cleared
    for (const auto& line : lines) CHECK_MSG(!contains(line, "no files found"), line);
    s.close();
}

void hidden_batch_clean()
{
    delete_settings();
    const std::string folder = scenario_folder("hidden");
    write_file(join(folder, "h.c"), CLEAN_SOURCE);
    const auto run = run_unseen("-ack:0 h.c", folder);
    CHECK(run.ended);
    CHECK(!run.seen);
    CHECK(run.code == 0);
    CHECK(formatted(join(folder, "h.c")));
    CHECK_MSG(!file_exists(settings_path()), read_file(settings_path()));
}

void hidden_batch_error()
{
    delete_settings();
    const std::string folder = scenario_folder("hidden-error");
    const std::string faulty = join(folder, "bad.c");
    write_file(faulty, FAULTY_SOURCE);
    Session s;
    s.process = start_program(options.program, "-ack:0 bad.c", folder);
    s.main = wait_main(s.process);
    if (!CHECK(s.main != nullptr)) return finish(s.process);
    s.dialog = main_dialog(s.main);
    CHECK(wait_idle(s.main));
    const auto lines = log_lines(s.dialog);
    const int at = find_line(lines, faulty);
    CHECK_MSG(at >= 0 && at + 1 < static_cast<int>(lines.size()) && lines[at + 1].rfind("\t", 0) == 0,
              describe(lines));
    CHECK(text_of(item(s.dialog, IDC_FILE_LIST)) == "-ack:0 bad.c");
    screenshot("hidden-batch-error");
    CHECK(s.process.running());
    s.close();
    CHECK(contains(read_file(settings_path()), "MainWindowPosition=("));

    // A command line with an invalid option opens the window, not run.
    const std::string other = scenario_folder("invalid-option");
    write_file(join(other, "x.c"), CLEAN_SOURCE);
    Session t;
    if (!t.open("/bogus x.c", other)) return finish(t.process);
    CHECK(wait_idle(t.main));
    const auto invalid = log_lines(t.dialog);
    CHECK_MSG(find_line(invalid, "invalid option: /bogus") >= 0, describe(invalid));
    CHECK(text_of(item(t.dialog, IDC_FILE_LIST)) == "/bogus x.c");
    CHECK(read_file(join(other, "x.c")) == CLEAN_SOURCE);
    t.close();
}

void handover()
{
    delete_settings();
    const std::string first_folder = scenario_folder("handover-first");
    const std::string sender = scenario_folder("handover-sender");
    // A folder whose path is longer than one chunk of 248 characters. No file
    // in it can be replaced (a temporary name beside it would pass 259
    // characters), so the file is named from it as "..\y.c": only the whole
    // directory, reassembled from its chunks, leads to it.
    std::string deep = sender;
    std::string parent;
    while (deep.size() < 250) {
        parent = deep;
        deep += "\\" + std::string(std::min<std::size_t>(200, 250 - deep.size()), 'd');
        make_folder(deep);
    }
    write_file(join(sender, "x.c"), CLEAN_SOURCE);
    write_file(join(parent, "y.c"), CLEAN_SOURCE);
    write_file(join(sender, "z.c"), CLEAN_SOURCE);

    Session first;
    if (!first.open("", first_folder)) return finish(first.process);

    // The second instance hands its directory and command line over and ends
    // unseen; the first runs them relative to the sender's directory.
    auto run = run_unseen("-ack:0 x.c", sender);
    CHECK(run.ended);
    CHECK(!run.seen);
    CHECK(formatted(join(sender, "x.c")));
    CHECK(text_of(item(first.dialog, IDC_FILE_LIST)) == "-ack:0 x.c");
    auto lines = log_lines(first.dialog);
    CHECK_MSG(find_line(lines, join(sender, "x.c")) >= 0, describe(lines));

    // More than one chunk each: the command line (three) and the directory.
    note("deep folder: %u characters", static_cast<unsigned>(deep.size()));
    CHECK(deep.size() > 248);
    const std::string long_line = "-ack:0 /comment:" + std::string(300, 'k') + " ..\\y.c";
    run = run_unseen(long_line, deep);
    CHECK(run.ended);
    CHECK(!run.seen);
    CHECK(formatted(join(parent, "y.c")));
    CHECK(text_of(item(first.dialog, IDC_FILE_LIST)) == long_line);
    lines = log_lines(first.dialog);
    CHECK_MSG(find_line(lines, join(parent, "y.c")) >= 0, describe(lines));

    // A hand-over that arrives while a question of a running batch is open
    // waits for that batch to end, and then runs.
    const std::string asked = join(first_folder, "q.c");
    write_file(asked, CLEAN_SOURCE);
    write_file(join(sender, "w.c"), CLEAN_SOURCE);
    first.beautify("\"" + asked + "\"");
    HWND box = wait_box(first.process, QUESTION_TITLE, "q.c");
    if (CHECK(box != nullptr)) {
        run = run_unseen("-ack:0 w.c", sender);
        CHECK(run.ended);
        CHECK(read_file(join(sender, "w.c")) == CLEAN_SOURCE);
        CHECK(IsWindow(box) && contains(text_of(item(box, IDC_LOG)), "q.c"));
        press(box, IDC_BOX_YES);
        CHECK(gone(box));
        CHECK(wait_for([&] { return formatted(join(sender, "w.c")); }, IDLE_TIMEOUT));
        CHECK(wait_idle(first.main));
        CHECK(formatted(asked));
        lines = log_lines(first.dialog);
        CHECK_MSG(find_line(lines, join(sender, "w.c")) >= 0, describe(lines));
        CHECK(find_box(first.process, QUESTION_TITLE) == nullptr);
    }

    // With /mp the second instance runs the batch itself.
    run = run_unseen("/mp -ack:0 z.c", sender);
    CHECK(run.ended);
    CHECK(!run.seen);
    CHECK(run.code == 0);
    CHECK(formatted(join(sender, "z.c")));
    CHECK(text_of(item(first.dialog, IDC_FILE_LIST)) == "-ack:0 w.c");

    // No instance that handed over or ran hidden wrote a setting.
    CHECK_MSG(!file_exists(settings_path()), read_file(settings_path()));

    // A command line of options only is not handed over: it opens a window.
    Session options_only;
    if (options_only.open("-ack:0", sender)) {
        CHECK(text_of(item(options_only.dialog, IDC_FILE_LIST)) == "-ack:0");
        options_only.close();
    } else {
        finish(options_only.process);
    }
    screenshot("handover-receiver");
    first.close();
}

void layout_growth()
{
    const std::string folder = scenario_folder("layout");
    Session s;
    if (!s.open("", folder)) return finish(s.process);

    // Too narrow: it grows back at once to a label-wide gap between
    // "Levels" and Beautify. Too low: until the log is four times as high as
    // the file list box. (Narrowing first may wrap the menu bar, which gives
    // back height once the window is wide again; so the heights are checked
    // on their own.)
    SIZE size = window_size(s.main);
    SetWindowPos(s.main, nullptr, 0, 0, 120, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CHECK(wait_idle(s.main));
    SIZE narrow = window_size(s.main);
    CHECK_MSG(narrow.cx > 120, std::to_string(narrow.cx));
    check_minimum_layout(s.dialog, false);
    const RECT label = child_rect(s.dialog, IDC_LEVELS_LABEL);
    const RECT beautify = child_rect(s.dialog, IDC_BEAUTIFY);
    CHECK(beautify.left - label.right == label.right - label.left);

    SetWindowPos(s.main, nullptr, 0, 0, narrow.cx + 100, 90, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CHECK(wait_idle(s.main));
    size = window_size(s.main);
    CHECK_MSG(size.cy > 90 && size.cx == narrow.cx + 100, std::to_string(size.cx) + "x" + std::to_string(size.cy));
    const RECT list = child_rect(s.dialog, IDC_FILE_LIST);
    const RECT log = child_rect(s.dialog, IDC_LOG);
    CHECK(log.bottom - log.top == 4 * (list.bottom - list.top));
    check_minimum_layout(s.dialog, false);

    // Larger than the minimum: the log and the file list take the room.
    SetWindowPos(s.main, nullptr, 0, 0, size.cx + 200, size.cy + 150, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CHECK(wait_idle(s.main));
    const SIZE large = window_size(s.main);
    CHECK(large.cx == size.cx + 200 && large.cy == size.cy + 150);
    check_minimum_layout(s.dialog, false);
    screenshot("layout-larger");

    // Minimized: the layout does not chase a minimum (the thread answers),
    // and restoring gives back the size.
    ShowWindow(s.main, SW_MINIMIZE);
    CHECK(wait_idle(s.main));
    CHECK(IsIconic(s.main));
    ShowWindow(s.main, SW_RESTORE);
    CHECK(wait_idle(s.main));
    CHECK(!IsIconic(s.main));
    const SIZE restored = window_size(s.main);
    CHECK_MSG(restored.cx == large.cx && restored.cy == large.cy,
              std::to_string(restored.cx) + "x" + std::to_string(restored.cy));
    check_minimum_layout(s.dialog, false);

    // Exit while minimized stores the size the window had before.
    ShowWindow(s.main, SW_MINIMIZE);
    CHECK(wait_idle(s.main));
    s.close();
    const std::string ini = read_file(settings_path());
    const std::string size_text = "," + std::to_string(large.cx) + "," + std::to_string(large.cy) + ")";
    CHECK_MSG(contains(ini, size_text), ini + " wants " + size_text);
}

void uninstall()
{
    // An extension with a class of its own, so that the context-menu entry is
    // registered for it at start-up (".hs" is one of the C filter's).
    const std::string classes = "Software\\Classes\\";
    const std::string class_name = "VernoTest.hsfile";
    const std::string verb = classes + class_name + "\\shell\\Beautify with VERNO";
    set_key_default(HKEY_CURRENT_USER, classes + ".hs", class_name);
    set_key_default(HKEY_CURRENT_USER, classes + class_name + "\\shell\\open\\command", "notepad \"%1\"");

    const std::string folder = scenario_folder("uninstall");
    Session s;
    if (!s.open("", folder)) return finish(s.process);
    s.close();
    CHECK(key_exists(HKEY_CURRENT_USER, verb + "\\command"));
    CHECK_MSG(contains(key_default(HKEY_CURRENT_USER, verb + "\\command"), "VERNO"),
              key_default(HKEY_CURRENT_USER, verb + "\\command"));

    // "/uninst" removes what the install log names and ends unseen, whatever
    // else the command line holds.
    write_file(join(folder, "u.c"), CLEAN_SOURCE);
    const auto run = run_unseen("/uninst u.c", folder);
    CHECK(run.ended);
    CHECK(!run.seen);
    CHECK(!key_exists(HKEY_CURRENT_USER, verb + "\\command"));
    CHECK(!key_exists(HKEY_CURRENT_USER, verb));
    CHECK(key_exists(HKEY_CURRENT_USER, classes + class_name + "\\shell\\open\\command"));
    CHECK(read_file(join(folder, "u.c")) == CLEAN_SOURCE);

    SHDeleteKeyA(HKEY_CURRENT_USER, (classes + class_name).c_str());
    SHDeleteKeyA(HKEY_CURRENT_USER, (classes + ".hs").c_str());
}

// The open-file dialog's file name field: a combo box in explorer-style
// dialogs, an edit in older ones.
HWND file_name_field(HWND dialog)
{
    HWND field = GetDlgItem(dialog, 0x47C);  // cmb13
    return field ? field : GetDlgItem(dialog, 0x480);  // edt1
}

HWND wait_file_dialog(const Process& p)
{
    return wait_window(p.pid(), DIALOG_CLASS, FILE_DIALOG_TITLE);
}

HWND focus_of(const Process& p, HWND window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}

// Types a name into the dialog and presses its Open button.
void choose(HWND dialog, const std::string& name)
{
    set_text(file_name_field(dialog), name);
    SendNotifyMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                       reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

void file_selection()
{
    const std::string folder = scenario_folder("select");
    for (const char* name : {"a.c", "b.c", "notes.txt"}) write_file(join(folder, name), CLEAN_SOURCE);
    Session s;
    if (!s.open("", folder)) return finish(s.process);
    s.beautify("-ack:0 nothing-here.c");  // a log line that the selection clears
    CHECK(wait_idle(s.main));
    CHECK(!log_lines(s.dialog).empty());

    command(s.dialog, IDC_SELECT);
    HWND dialog = wait_file_dialog(s.process);
    if (!CHECK(dialog != nullptr)) return finish(s.process);
    CHECK(GetWindow(dialog, GW_OWNER) == s.main);
    CHECK_MSG(text_of(GetDlgItem(dialog, 0x470)) == "C/C++/C# Source Files(*.c;*.h;*.cpp;*.hpp;*.cs;*.hs)",
              text_of(GetDlgItem(dialog, 0x470)));
    screenshot("file-dialog");
    choose(dialog, "a.c");
    CHECK(gone(dialog));
    CHECK(wait_idle(s.main));
    const std::string one = "\"" + join(folder, "a.c") + "\"";
    CHECK_MSG(equal_nocase(text_of(item(s.dialog, IDC_FILE_LIST)), one), text_of(item(s.dialog, IDC_FILE_LIST)));
    CHECK(log_lines(s.dialog).empty());
    HWND beautify = item(s.dialog, IDC_BEAUTIFY);
    CHECK(focus_of(s.process, s.main) == beautify);
    CHECK((GetWindowLongA(beautify, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON);

    // Several names: the folder as a /dir: option, then the quoted names.
    command(s.dialog, IDC_SELECT);
    dialog = wait_file_dialog(s.process);
    if (!CHECK(dialog != nullptr)) return finish(s.process);
    choose(dialog, "\"a.c\" \"b.c\"");
    CHECK(gone(dialog));
    CHECK(wait_idle(s.main));
    const std::string list = text_of(item(s.dialog, IDC_FILE_LIST));
    CHECK_MSG(equal_nocase(list, "/dir:\"" + folder + "\" \"a.c\" \"b.c\"") ||
                  equal_nocase(list, "/dir:\"" + folder + "\" \"b.c\" \"a.c\""),
              list);

    // A typed pattern becomes the custom filter of the next opening.
    command(s.dialog, IDC_SELECT);
    dialog = wait_file_dialog(s.process);
    if (!CHECK(dialog != nullptr)) return finish(s.process);
    choose(dialog, "*.txt");
    CHECK(wait_idle(s.main));
    CHECK(IsWindow(dialog));
    choose(dialog, "notes.txt");
    CHECK(gone(dialog));
    CHECK(wait_idle(s.main));
    CHECK(equal_nocase(text_of(item(s.dialog, IDC_FILE_LIST)), "\"" + join(folder, "notes.txt") + "\""));
    command(s.dialog, IDC_SELECT);
    dialog = wait_file_dialog(s.process);
    if (!CHECK(dialog != nullptr)) return finish(s.process);
    CHECK_MSG(text_of(GetDlgItem(dialog, 0x470)) == "Custom(*.txt)", text_of(GetDlgItem(dialog, 0x470)));

    // Cancel leaves the file list box alone.
    SendNotifyMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                       reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
    CHECK(gone(dialog));
    CHECK(wait_idle(s.main));
    CHECK(equal_nocase(text_of(item(s.dialog, IDC_FILE_LIST)), "\"" + join(folder, "notes.txt") + "\""));
    s.close();
}

// The first opening offers both language filters and lists only their files,
// whatever the length of the folder's path: under the emulator an empty custom
// filter once made the dialog read stale memory that, for some lengths, refused
// the whole filter list.
void file_filters_at_first_opening()
{
    const std::string base = scenario_folder("first-filters");
    for (std::size_t extra = 0; extra < 8; ++extra) {
        const std::string folder = join(base, "f" + std::string(extra, 'x'));
        make_folder(folder);
        write_file(join(folder, "a.c"), CLEAN_SOURCE);
        write_file(join(folder, "notes.txt"), CLEAN_SOURCE);
        Session s;
        if (!s.open("", folder)) return finish(s.process);
        command(s.dialog, IDC_SELECT);
        HWND dialog = wait_file_dialog(s.process);
        if (!CHECK(dialog != nullptr)) return finish(s.process);
        HWND types = GetDlgItem(dialog, 0x470);
        CHECK_MSG(ask(types, CB_GETCOUNT) == 2, folder + ": " + std::to_string(ask(types, CB_GETCOUNT)) + " filters");
        CHECK_MSG(text_of(types) == "C/C++/C# Source Files(*.c;*.h;*.cpp;*.hpp;*.cs;*.hs)", folder + ": " + text_of(types));
        SendNotifyMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                           reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        CHECK(gone(dialog));
        s.close();
    }
}

void levels()
{
    const std::string folder = scenario_folder("levels");
    const std::string one = folder + "\\one";
    const std::string two = one + "\\two";
    make_folder(one);
    make_folder(two);
    Session s;
    if (!s.open("", folder)) return finish(s.process);
    HWND box = item(s.dialog, IDC_SEARCH_SUBDIRS);
    HWND levels = item(s.dialog, IDC_LEVELS);

    // Levels as typed, with the check box checked: how deep the search goes.
    struct Case {
        const char* levels;
        bool checked;
        bool first, second;  // the files one and two levels down are formatted
    };
    const Case cases[] = {
        {"1", true, true, false},
        {"150", true, true, true},   // clamped to 99
        {"0", true, false, false},   // 0: no subdirectory search
        {"-5", true, false, false},  // clamped to 0
        {"abc", true, false, false}, // no number: 0
        {"5", false, false, false},  // unchecked: own folder only
    };
    for (const auto& c : cases) {
        for (const auto& f : {folder, one, two}) write_file(join(f, "l.c"), CLEAN_SOURCE);
        ask(box, BM_SETCHECK, c.checked ? BST_CHECKED : BST_UNCHECKED);
        set_text(levels, c.levels);
        s.beautify("-ack:0 l.c");
        CHECK(wait_idle(s.main));
        CHECK(wait_for([&] { return formatted(join(folder, "l.c")); }, IDLE_TIMEOUT));
        CHECK(wait_idle(s.main));
        CHECK_MSG(formatted(join(one, "l.c")) == c.first, c.levels);
        CHECK_MSG(formatted(join(two, "l.c")) == c.second, c.levels);
        // The check box and the field keep what the user set.
        CHECK(text_of(levels) == c.levels);
    }
    s.close();
}

// Opens the properties window, sets "Tab Stops:" and applies it, then
// closes the window by Cancel: the change stays live but unsaved.
bool change_properties_unsaved(Session& s, const char* tab_stops)
{
    command(s.main, IDM_PROPERTIES);
    HWND window = wait_window(s.process.pid(), DIALOG_CLASS, PROPERTIES_TITLE);
    if (!CHECK(window != nullptr)) return false;
    set_text(GetDlgItem(window, 364), tab_stops);
    press(window, 322);  // Apply
    CHECK(wait_idle(s.main));
    press(window, 204);  // Cancel
    return CHECK(gone(window));
}

void exit_question()
{
    const std::string folder = scenario_folder("exit-question");

    // No: the program ends without writing the changed properties.
    delete_settings();
    Session s;
    if (!s.open("", folder)) return finish(s.process);
    if (!change_properties_unsaved(s, "4")) return finish(s.process);
    command(s.dialog, IDC_EXIT);
    HWND box = wait_box(s.process, QUESTION_TITLE, SAVE_QUESTION);
    if (!CHECK(box != nullptr)) return finish(s.process);
    CHECK(text_of(item(box, IDC_LOG)) == SAVE_QUESTION);
    CHECK(item(box, IDC_BOX_ALL) == nullptr);
    CHECK(item(box, IDC_BOX_NO) != nullptr && item(box, IDC_BOX_CANCEL) != nullptr);
    screenshot("question-box-yes-no-cancel");
    // Cancel: the program goes on, nothing written.
    press(box, IDC_BOX_CANCEL);
    CHECK(gone(box));
    CHECK(wait_idle(s.main));
    CHECK(s.process.running());
    CHECK(!contains(read_file(settings_path()), "TabStep"));
    command(s.dialog, IDC_EXIT);
    box = wait_box(s.process, QUESTION_TITLE, "changed properties");
    if (!CHECK(box != nullptr)) return finish(s.process);
    press(box, IDC_BOX_NO);
    DWORD code = 99;
    CHECK(wait_exit(s.process, EXIT_TIMEOUT, &code));
    finish(s.process);
    CHECK_MSG(!contains(read_file(settings_path()), "TabStep="), read_file(settings_path()));
    CHECK(contains(read_file(settings_path()), "MainWindowPosition=("));

    // Yes writes them.
    Session t;
    if (!t.open("", folder)) return finish(t.process);
    if (!change_properties_unsaved(t, "4")) return finish(t.process);
    command(t.dialog, IDC_EXIT);
    box = wait_box(t.process, QUESTION_TITLE, "changed properties");
    if (!CHECK(box != nullptr)) return finish(t.process);
    press(box, IDC_BOX_YES);
    CHECK(wait_exit(t.process, EXIT_TIMEOUT, &code));
    finish(t.process);
    CHECK_MSG(contains(read_file(settings_path()), "TabStep=4"), read_file(settings_path()));
    delete_settings();
}

constexpr Scenario scenarios[] = {
    {"interactive start and exit", interactive_start_and_exit},
    {"beautify reports under names", beautify_reports_under_names},
    {"prompt answers", prompt_answers},
    {"hidden batch, clean", hidden_batch_clean},
    {"hidden batch, errors", hidden_batch_error},
    {"hand-over", handover},
    {"layout growth", layout_growth},
    {"file selection", file_selection},
    {"file filters at first opening", file_filters_at_first_opening},
    {"levels", levels},
    {"exit question", exit_question},
    {"uninstall", uninstall},
};

}  // namespace

int main(int argc, char** argv)
{
    const int status = verno::ui::driver::run_scenarios(argc, argv, "ui_driver", scenarios);
    if (status != 2) delete_settings();
    return status;
}
