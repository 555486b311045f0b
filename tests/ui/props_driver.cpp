// GUI driver of the properties window, the about box and the help: starts
// VERNO.exe under Wine (run_gui_tests sets up the display and the prefix)
// and works these windows from outside, as a user would.
//
// Commands go by their ids (WM_COMMAND), check boxes by BM_CLICK, texts by
// WM_SETTEXT and WM_GETTEXT, tabs by the Left and Right keys on the tab
// control; results are read back from the controls, the settings file, the
// registry and the files a batch treats. Every wait is bounded. Scenarios
// that need the program without its samples or help run a copy of it in a
// folder of their own. The helpers it shares with the main window's driver
// are in driver_support.h.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "driver_support.h"
#include "ui/properties_ids.h"
#include "ui/resource.h"

namespace {

namespace driver = verno::ui::driver;
using namespace driver;

constexpr DWORD QUIET_TIME = 2000;   // how long "nothing appears" is watched

constexpr const char* ABOUT_TITLE = "About VERNO";

// ---- Files -------------------------------------------------------------------------

std::string folder_of(const std::string& path)
{
    const auto at = path.find_last_of("\\/");
    return at == std::string::npos ? std::string(".") : path.substr(0, at);
}

// One key's value of the settings file, or "-" when the key is not there.
std::string ini_value(const char* section, const char* key)
{
    char value[512] = {};
    GetPrivateProfileStringA(section, key, "-", value, sizeof value, settings_path().c_str());
    return value;
}

// A copy of the program in `folder`, with those of its neighbours named.
std::string program_copy(const std::string& folder, const std::vector<std::string>& beside)
{
    const std::string copy = join(folder, "VERNO.exe");
    CHECK_MSG(CopyFileA(options.program.c_str(), copy.c_str(), FALSE) != 0, copy);
    for (const auto& name : beside) {
        const std::string from = join(folder_of(options.program), name);
        CHECK_MSG(CopyFileA(from.c_str(), join(folder, name).c_str(), FALSE) != 0, from);
    }
    return copy;
}

// ---- Controls ---------------------------------------------------------------------

bool checked(HWND button) { return ask(button, BM_GETCHECK) == BST_CHECKED; }

// A click on a check box or radio button, as the user makes it.
void click(HWND button)
{
    SendNotifyMessageA(button, BM_CLICK, 0, 0);
    wait_idle(button);
}

// Clicks a check box until it shows `on`.
void set_check(HWND button, bool on)
{
    if (checked(button) != on) click(button);
    CHECK_MSG(checked(button) == on, "check box " + std::to_string(GetDlgCtrlID(button)));
}

// ---- The program and its properties window ------------------------------------------------------

// The properties window and its two indentation pages.
struct Properties {
    HWND window = nullptr;
    HWND tab = nullptr;
    HWND c_page = nullptr;      // sub-dialog holding 401..415
    HWND java_page = nullptr;   // sub-dialog holding 481..495

    bool open(const Session& s)
    {
        command(s.main, IDM_PROPERTIES);
        window = wait_window(s.process.pid(), DIALOG_CLASS, PROPERTIES_TITLE);
        if (!window) screenshot("properties-not-opened");
        if (!CHECK_MSG(window != nullptr, "the program's windows:" + describe_windows(s.process.pid()))) return false;
        wait_idle(window);
        tab = item(window, IDP_TAB_CONTROL);
        for (HWND child = FindWindowExA(window, nullptr, DIALOG_CLASS, nullptr); child;
             child = FindWindowExA(window, child, DIALOG_CLASS, nullptr)) {
            if (item(child, IDP_INDENT_BLOCK)) c_page = child;
            if (item(child, IDP_INDENT_BLOCK + IDP_JAVA_OFFSET)) java_page = child;
        }
        return CHECK(tab != nullptr) && CHECK(c_page != nullptr) && CHECK(java_page != nullptr);
    }

    HWND general(int id) const { return item(window, id); }
    HWND c(int id) const { return item(c_page, id) ? item(c_page, id) : item(window, id); }
    HWND java(int id) const
    {
        const int java_id = id + IDP_JAVA_OFFSET;
        return item(java_page, java_id) ? item(java_page, java_id) : item(window, java_id);
    }

    int current_tab() const { return static_cast<int>(ask(tab, TCM_GETCURSEL)); }

    // The Left or Right key on the tab control.
    // Sent, not posted: a posted key could still wait in the queue behind
    // the WM_NULL that wait_idle sends.
    void key(WPARAM vk)
    {
        ask(tab, WM_KEYDOWN, vk, 1);
        ask(tab, WM_KEYUP, vk, 0xC0000001);
    }

    // Tab 0 General, 1 C, 2 Java, by the keys.
    void show_tab(int wanted)
    {
        for (int i = 0; i < 4 && current_tab() != wanted; ++i) key(current_tab() < wanted ? VK_RIGHT : VK_LEFT);
        CHECK_MSG(current_tab() == wanted, "tab " + std::to_string(wanted));
    }

    void press(int id)
    {
        driver::press(window, id);
        wait_idle(window);
    }

    // Cancel, or OK: the window goes.
    void close(int id = IDP_CANCEL)
    {
        driver::press(window, id);
        CHECK(gone(window));
    }
};

// The blanks before the first line whose text starts with `code`, or -1.
int indent_of(const std::string& text, const std::string& code)
{
    for (const auto& line : lines_of(text)) {
        const auto first = line.find_first_not_of(' ');
        if (first != std::string::npos && line.compare(first, code.size(), code) == 0) return static_cast<int>(first);
    }
    return -1;
}

bool fresh_start(Session& s, const char* name)
{
    delete_settings();
    return s.open("", scenario_folder(name));
}

// ---- Scenarios ------------------------------------------------------------------------------------

// The pages, their tabs and the screenshots of each.
void pages_and_tabs()
{
    Session s;
    if (!fresh_start(s, "pages")) return;
    Properties p;
    if (p.open(s)) {
        CHECK(TabCtrl_GetItemCount(p.tab) == 3);
        CHECK(p.current_tab() == 0);
        CHECK(IsWindowVisible(p.general(IDP_BACKUP)));
        CHECK(!IsWindowVisible(p.c_page));
        CHECK(IsWindowVisible(p.general(IDP_APPLY)));
        CHECK(!IsWindowVisible(p.general(IDP_MARKER_MAX)));
        CHECK(text_of(p.general(IDP_TAB_STEP)) == "8");
        CHECK(text_of(p.general(IDP_BACKUP_EXTENSION)) == "$\\1\\2\\3");
        screenshot("properties-general");

        p.key(VK_LEFT);  // no tab before the first
        CHECK(p.current_tab() == 0);
        p.key(VK_RIGHT);
        CHECK(p.current_tab() == 1);
        CHECK(IsWindowVisible(p.c_page));
        CHECK(!IsWindowVisible(p.java_page));
        CHECK(!IsWindowVisible(p.general(IDP_BACKUP)));
        CHECK(IsWindowVisible(p.general(IDP_OK)));
        CHECK(text_of(p.c(IDP_FILE_SELECTION)) == "C/C++/C# Source Files(*.c;*.h;*.cpp;*.hpp;*.cs;*.hs)");
        CHECK(text_of(p.c(IDP_INDENT_BLOCK)) == "3");
        CHECK(text_of(p.c(IDP_INDENT_CASE)) == "-3");
        CHECK(text_of(p.c(IDP_LABEL_NUMBER)) == "-3");
        CHECK(checked(p.c(IDP_LABEL_RELATIVE)));
        CHECK(indent_of(text_of(p.c(IDP_PREVIEW)), "int i, j;") == 3);
        screenshot("properties-c");

        p.key(VK_RIGHT);
        CHECK(p.current_tab() == 2);
        CHECK(IsWindowVisible(p.java_page));
        CHECK(!IsWindowVisible(p.c_page));
        CHECK(text_of(p.java(IDP_FILE_SELECTION)) == "Java Source Files(*.java;*.jsl)");
        CHECK(indent_of(text_of(p.java(IDP_PREVIEW)), "int moved = keys[i];") == 9);
        screenshot("properties-java");
        p.key(VK_RIGHT);  // no tab after the last
        CHECK(p.current_tab() == 2);
        p.close();
    }
    s.close();  // nothing was changed: no question
}

// Every way of closing the window gives the main window back, ready to open
// it again at once: OK, Cancel, Escape and the close box.
void closing_ways()
{
    struct Way {
        const char* name;
        UINT message;
        WPARAM wparam;
    };
    const Way ways[] = {{"OK", WM_COMMAND, IDP_OK},
                        {"Cancel", WM_COMMAND, IDP_CANCEL},
                        {"Escape", WM_COMMAND, IDCANCEL},
                        {"close box", WM_SYSCOMMAND, SC_CLOSE}};
    Session s;
    if (!fresh_start(s, "closing")) return;
    for (const Way& way : ways) {
        Properties p;
        if (!p.open(s)) break;
        CHECK_MSG(!IsWindowEnabled(s.main), way.name);  // modal
        SendNotifyMessageA(p.window, way.message, way.wparam, 0);
        CHECK_MSG(gone(p.window), way.name);
        CHECK_MSG(IsWindowEnabled(s.main), way.name);
    }
    Properties last;
    if (last.open(s)) last.close();
    s.close();  // nothing was changed: no question
}

// Tab Stops: 0 disables the radio buttons at once and stays 0; 12 is taken as 8.
void tab_stops()
{
    Session s;
    if (!fresh_start(s, "tabs")) return;
    Properties p;
    if (p.open(s)) {
        set_text(p.general(IDP_TAB_STEP), "0");
        wait_idle(p.window);
        CHECK(!IsWindowEnabled(p.general(IDP_USE_TABS)));
        CHECK(!IsWindowEnabled(p.general(IDP_USE_SPACES)));
        set_text(p.general(IDP_TAB_STEP), "4");
        wait_idle(p.window);
        CHECK(IsWindowEnabled(p.general(IDP_USE_TABS)));
        CHECK(IsWindowEnabled(p.general(IDP_USE_SPACES)));

        set_text(p.general(IDP_TAB_STEP), "0");
        p.press(IDP_APPLY);
        CHECK(checked(p.general(IDP_USE_SPACES)));
        CHECK(!checked(p.general(IDP_USE_TABS)));
        p.close();
    }
    // Opening again with a tab stop of 0: spaces, both disabled.
    Properties again;
    if (again.open(s)) {
        CHECK(text_of(again.general(IDP_TAB_STEP)) == "0");
        CHECK(checked(again.general(IDP_USE_SPACES)));
        CHECK(!IsWindowEnabled(again.general(IDP_USE_TABS)));
        CHECK(!IsWindowEnabled(again.general(IDP_USE_SPACES)));
        screenshot("properties-tab-stops-0");
        set_text(again.general(IDP_TAB_STEP), "12");
        again.press(IDP_APPLY);
        again.press(IDP_SAVE);
        CHECK(ini_value("General", "TabStep") == "-");  // 8, the default: no key
        again.close();
    }
    Properties third;
    if (third.open(s)) {
        CHECK(text_of(third.general(IDP_TAB_STEP)) == "8");
        third.close();
    }
    s.close();
}

// The number fields' bounds, the comment and label rules, seen in the file.
void indentation_fields()
{
    Session s;
    if (!fresh_start(s, "fields")) return;
    Properties p;
    if (p.open(s)) {
        p.show_tab(1);
        set_text(p.c(IDP_INDENT_BLOCK), "0");
        set_text(p.c(IDP_INDENT_SWITCH), "-2");
        set_text(p.c(IDP_BLOCK_DELIM), "-2");
        set_text(p.c(IDP_INDENT_CASE), "-2");
        // Labels indented, absolute to column 5.
        set_check(p.c(IDP_INDENT_LABELS), true);
        click(p.c(IDP_LABEL_ABSOLUTE));
        set_text(p.c(IDP_LABEL_NUMBER), "5");
        // Comments not indented: the fields below it are disabled and not read.
        set_check(p.c(IDP_INDENT_COMMENTS), false);
        CHECK(!IsWindowEnabled(p.c(IDP_ALIGN_TRAILING)));
        CHECK(!IsWindowEnabled(p.c(IDP_KEEP_TRAILING_GAPS)));
        CHECK(!IsWindowEnabled(p.c(IDP_COMMENT_CONT)));
        set_text(p.c(IDP_COMMENT_CONT), "9");
        p.press(IDP_SAVE);
        CHECK(ini_value("IndentC", "IndentBlock") == "1");
        CHECK(ini_value("IndentC", "IndentSwitch") == "1");
        CHECK(ini_value("IndentC", "IndentBlockDelim") == "-");
        CHECK(ini_value("IndentC", "IndentCase") == "-2");
        CHECK(ini_value("IndentC", "IndentLabel") == "-124");  // 0x84
        CHECK(ini_value("IndentC", "IndentComment") == "128");
        CHECK(ini_value("IndentC", "IndentCommentCont") == "-");
        CHECK(text_of(p.c(IDP_INDENT_SWITCH)) == "-2");  // Save reads, it does not fill

        // Labels not indented, relative by 2: 0x42; the label fields go grey.
        set_check(p.c(IDP_INDENT_LABELS), false);
        CHECK(!IsWindowEnabled(p.c(IDP_LABEL_NUMBER)));
        CHECK(!IsWindowEnabled(p.c(IDP_LABEL_RELATIVE)));
        click(p.c(IDP_LABEL_RELATIVE));  // disabled: the click does nothing
        set_check(p.c(IDP_INDENT_LABELS), true);
        click(p.c(IDP_LABEL_RELATIVE));
        set_check(p.c(IDP_INDENT_LABELS), false);
        set_text(p.c(IDP_LABEL_NUMBER), "2");
        p.press(IDP_SAVE);
        CHECK(ini_value("IndentC", "IndentLabel") == "66");
        // Indented, relative by -3: the default, so the key goes.
        set_check(p.c(IDP_INDENT_LABELS), true);
        set_text(p.c(IDP_LABEL_NUMBER), "-3");
        p.press(IDP_SAVE);
        CHECK(ini_value("IndentC", "IndentLabel") == "-");
        // The Java page is its own.
        CHECK(ini_value("IndentJava", "IndentBlock") == "-");
        p.close();
    }
    Properties again;
    if (again.open(s)) {
        again.show_tab(1);
        CHECK(text_of(again.c(IDP_INDENT_BLOCK)) == "1");
        CHECK(text_of(again.c(IDP_INDENT_SWITCH)) == "1");
        CHECK(text_of(again.c(IDP_BLOCK_DELIM)) == "0");
        CHECK(!checked(again.c(IDP_INDENT_COMMENTS)));
        CHECK(text_of(again.c(IDP_COMMENT_CONT)) == "3");
        again.close();
    }
    s.close();  // saved: no question
}

// A changed "File Selection": the batch, the Explorer entry and the file dialog follow it.
void file_selection()
{
    const std::string folder = scenario_folder("filter");
    write_file(join(folder, "a.c"), "int a(void)\n{\nreturn 0;\n}\n");
    write_file(join(folder, "b.cxx"), "int b(void)\n{\nreturn 0;\n}\n");
    // An extension with a class of its own gets the command.
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Classes\\.cxx", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("cxxfile"), 8);
    RegCloseKey(key);
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Classes\\cxxfile", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    RegCloseKey(key);
    const char* command_key = "Software\\Classes\\cxxfile\\shell\\Beautify with VERNO\\command";

    Session s;
    delete_settings();
    if (!s.open("", folder)) return;
    Properties p;
    if (p.open(s)) {
        p.show_tab(1);
        set_text(p.c(IDP_FILE_SELECTION), "C Files(*.cxx)");
        p.press(IDP_APPLY);
        HKEY found = nullptr;
        CHECK(RegOpenKeyExA(HKEY_CURRENT_USER, command_key, 0, KEY_READ, &found) == ERROR_SUCCESS);
        if (found) RegCloseKey(found);
        p.close(IDP_OK);
    }
    set_text(item(s.dialog, IDC_FILE_LIST), "/ack:0 /bak:0 *.c *.cxx");
    press(s.dialog, IDC_BEAUTIFY);
    // a.c is no C file any more: it is not updated, and the batch says so.
    HWND not_updated = wait_window(s.process.pid(), DIALOG_CLASS, MESSAGE_TITLE);
    if (CHECK(not_updated != nullptr)) {
        CHECK(contains(text_of(item(not_updated, IDC_LOG)), "some files were not updated"));
        press(not_updated, IDC_BOX_YES);
        CHECK(gone(not_updated));
    }
    wait_idle(s.main);
    CHECK_MSG(read_file(join(folder, "b.cxx")) != "int b(void)\n{\nreturn 0;\n}\n", s.log());
    CHECK_MSG(read_file(join(folder, "a.c")) == "int a(void)\n{\nreturn 0;\n}\n", s.log());

    // The next file dialog offers the new filter.
    press(s.dialog, IDC_SELECT);
    HWND chooser = wait_window(s.process.pid(), DIALOG_CLASS, FILE_DIALOG_TITLE);
    if (CHECK(chooser != nullptr)) {
        wait_idle(chooser);
        HWND types = GetDlgItem(chooser, 0x470);  // cmb1: the file types
        std::string offered;
        const int count = static_cast<int>(ask(types, CB_GETCOUNT));
        for (int i = 0; i < count; ++i) {
            // The dialog's own controls are wide; their texts are read as such.
            wchar_t wide[256] = {};
            char text[512] = {};
            if (SendMessageTimeoutW(types, CB_GETLBTEXTLEN, i, 0, SMTO_NORMAL, IDLE_TIMEOUT, nullptr) &&
                ask(types, CB_GETLBTEXTLEN, i) < 255)
                SendMessageTimeoutW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(wide), SMTO_NORMAL,
                                    IDLE_TIMEOUT, nullptr);
            WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
            offered += std::string("[") + text + "]";
        }
        CHECK_MSG(contains(offered, "C Files(*.cxx)"), offered);
        screenshot("file-dialog-new-filter");
        SendNotifyMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
        CHECK(gone(chooser));
    }
    // Applied, not saved: Exit asks; No leaves without writing.
    press(s.dialog, IDC_EXIT);
    HWND box = wait_window(s.process.pid(), DIALOG_CLASS, QUESTION_TITLE);
    if (CHECK(box != nullptr)) {
        CHECK(contains(text_of(item(box, IDC_LOG)), SAVE_QUESTION));
        press(box, IDC_BOX_NO);
    }
    CHECK(wait_exit(s.process, EXIT_TIMEOUT));
    finish(s.process);
    CHECK(ini_value("IndentC", "FileFilter") == "-");
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Classes\\cxxfile");
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Classes\\.cxx");
}

// Apply, Cancel, Exit asks; Save, Exit does not; Reload counts as unchanged.
void exit_question()
{
    {
        Session s;
        if (!fresh_start(s, "exit-apply")) return;
        Properties p;
        if (p.open(s)) {
            set_check(p.general(IDP_BACKUP), false);
            p.press(IDP_APPLY);
            p.close();
        }
        press(s.dialog, IDC_EXIT);
        HWND box = wait_window(s.process.pid(), DIALOG_CLASS, QUESTION_TITLE);
        if (CHECK(box != nullptr)) {
            CHECK(contains(text_of(item(box, IDC_LOG)), SAVE_QUESTION));
            screenshot("exit-question");
            press(box, IDC_BOX_YES);
        }
        CHECK(wait_exit(s.process, EXIT_TIMEOUT));
        finish(s.process);
        CHECK(ini_value("General", "Backup") == "(0,$\\1\\2\\3)");
    }
    {
        Session s;
        if (!fresh_start(s, "exit-save")) return;
        Properties p;
        if (p.open(s)) {
            set_check(p.general(IDP_PROMPT), false);
            CHECK(!IsWindowEnabled(p.general(IDP_PROMPT_ON_ERRORS)));
            p.press(IDP_SAVE);
            CHECK(ini_value("General", "Ack") == "0");
            p.close();
        }
        s.close();  // fails if a question comes up
    }
    {
        Session s;
        if (!fresh_start(s, "exit-reload")) return;
        write_file(settings_path(), "[IndentC]\r\nIndentBlock=5\r\n");
        Properties p;
        if (p.open(s)) {
            p.show_tab(1);
            set_text(p.c(IDP_INDENT_BLOCK), "7");
            set_text(p.c(IDP_INDENT_CASE), "0");
            p.press(IDP_APPLY);
            CHECK_MSG(indent_of(text_of(p.c(IDP_PREVIEW)), "int i, j;") == 7, text_of(p.c(IDP_PREVIEW)).substr(0, 900));
            p.press(IDP_RELOAD);
            CHECK(text_of(p.c(IDP_INDENT_BLOCK)) == "5");     // the file
            CHECK(text_of(p.c(IDP_INDENT_CASE)) == "-3");     // the default
            CHECK(indent_of(text_of(p.c(IDP_PREVIEW)), "int i, j;") == 5);
            p.close();
        }
        s.close();  // Reload took the snapshot again: no question
    }
}

// A page scrolled to its end keeps its place across tab switches; the
// preview keeps its top line across Apply and shows the profile's effect.
void scrolling_and_preview()
{
    Session s;
    if (!fresh_start(s, "scroll")) return;
    Properties p;
    if (p.open(s)) {
        p.show_tab(1);
        HWND bar = p.c(IDP_PAGE_SCROLL);
        HWND labels = p.c(IDP_INDENT_LABELS);
        RECT before{};
        GetWindowRect(labels, &before);
        for (int i = 0; i < 3; ++i) ask(p.window, WM_VSCROLL, SB_PAGEDOWN, reinterpret_cast<LPARAM>(bar));
        const int position = GetScrollPos(bar, SB_CTL);
        RECT scrolled{};
        GetWindowRect(labels, &scrolled);
        CHECK_MSG(position > 0, std::to_string(position));
        CHECK_MSG(before.top - scrolled.top == position, std::to_string(before.top - scrolled.top));
        ask(p.window, WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(bar));
        CHECK(GetScrollPos(bar, SB_CTL) == position);  // at the end already
        screenshot("properties-c-scrolled");

        p.show_tab(0);
        p.show_tab(2);
        p.show_tab(1);
        RECT back{};
        GetWindowRect(labels, &back);
        CHECK(GetScrollPos(bar, SB_CTL) == position);
        CHECK(back.top == scrolled.top);

        HWND pane = p.c(IDP_PREVIEW);
        ask(pane, EM_LINESCROLL, 0, 40);
        CHECK(ask(pane, EM_GETFIRSTVISIBLELINE) == 40);
        set_text(p.c(IDP_INDENT_BLOCK), "6");
        p.press(IDP_APPLY);
        CHECK_MSG(ask(pane, EM_GETFIRSTVISIBLELINE) == 40, std::to_string(ask(pane, EM_GETFIRSTVISIBLELINE)));
        CHECK(indent_of(text_of(pane), "int i, j;") == 6);
        screenshot("properties-c-preview-line-40");
        p.close();
    }
    // Applied and not saved: answer Cancel, then the program goes on.
    press(s.dialog, IDC_EXIT);
    HWND box = wait_window(s.process.pid(), DIALOG_CLASS, QUESTION_TITLE);
    if (CHECK(box != nullptr)) press(box, IDC_BOX_CANCEL);
    CHECK(gone(box));
    Sleep(QUIET_TIME);
    CHECK(s.process.running());
    press(s.dialog, IDC_EXIT);
    box = wait_window(s.process.pid(), DIALOG_CLASS, QUESTION_TITLE);
    if (CHECK(box != nullptr)) press(box, IDC_BOX_NO);
    CHECK(wait_exit(s.process, EXIT_TIMEOUT));
    finish(s.process);
}

// The choices for well-formatted code: all seven on the C page, the five that
// apply on the Java page; Apply moves the preview, Save stores only what is
// on, the next opening shows them again.
void well_formatted_choices()
{
    const int c_choices[] = {IDP_FLAT_NAMESPACES,       IDP_DECLARATION_HEADERS, IDP_KEEP_CONTINUATION,
                             IDP_BLOCKS_FROM_STATEMENT, IDP_MACRO_BODIES,        IDP_KEEP_COMMENT_SHAPE,
                             IDP_KEEP_TRAILING_GAPS};
    const char* const c_keys[] = {"FlatNamespaces",      "DeclarationHeaders", "KeepContinuation",
                                  "BlocksFromStatement", "MacroBodies",        "KeepCommentShape",
                                  "KeepTrailingGaps"};
    Session s;
    if (!fresh_start(s, "choices")) return;
    Properties p;
    if (p.open(s)) {
        p.show_tab(1);
        for (int id : c_choices) CHECK_MSG(p.c(id) != nullptr && !checked(p.c(id)), std::to_string(id));
        CHECK(item(p.java_page, IDP_FLAT_NAMESPACES + IDP_JAVA_OFFSET) == nullptr);
        CHECK(item(p.java_page, IDP_MACRO_BODIES + IDP_JAVA_OFFSET) == nullptr);
        HWND pane = p.c(IDP_PREVIEW);
        // Off: the extern "C" block indents what follows it, the name after
        // the return type is a continuation line.
        CHECK_MSG(indent_of(text_of(pane), "first_key(void)") == 6,
                  std::to_string(indent_of(text_of(pane), "first_key(void)")));
        CHECK(indent_of(text_of(pane), "(a) = (b);") == 11);
        // A header comment above them sets the column of the trailing comments.
        CHECK(text_of(pane).find("MODE_PLAIN, /* as written */") != std::string::npos);
        for (int id : c_choices) set_check(p.c(id), true);
        p.press(IDP_APPLY);
        CHECK_MSG(indent_of(text_of(pane), "first_key(void)") == 0,
                  std::to_string(indent_of(text_of(pane), "first_key(void)")));
        CHECK(indent_of(text_of(pane), "(a) = (b);") == 6);
        CHECK(indent_of(text_of(pane), ": -1;") == 20);
        CHECK(text_of(pane).find("MODE_PLAIN,     /* as written */") != std::string::npos);
        // The page scrolled down to the choices, the preview to its end.
        HWND bar = p.c(IDP_PAGE_SCROLL);
        for (int i = 0; i < 3; ++i) ask(p.window, WM_VSCROLL, SB_PAGEDOWN, reinterpret_cast<LPARAM>(bar));
        ask(pane, EM_LINESCROLL, 0, 1000);
        wait_idle(p.window);
        screenshot("properties-c-choices-preview");

        p.show_tab(2);
        HWND java_pane = p.java(IDP_PREVIEW);
        CHECK(indent_of(text_of(java_pane), "public String toString()") == 6);
        set_check(p.java(IDP_DECLARATION_HEADERS), true);
        set_check(p.java(IDP_KEEP_COMMENT_SHAPE), true);
        p.press(IDP_SAVE);
        CHECK(indent_of(text_of(java_pane), "public String toString()") == 3);
        for (const char* key : c_keys) CHECK_MSG(ini_value("IndentC", key) == "1", key);
        CHECK(ini_value("IndentJava", "DeclarationHeaders") == "1");
        CHECK(ini_value("IndentJava", "KeepCommentShape") == "1");
        CHECK(ini_value("IndentJava", "KeepContinuation") == "-");
        CHECK(ini_value("IndentJava", "FlatNamespaces") == "-");
        p.close();
    }
    Properties again;
    if (again.open(s)) {
        again.show_tab(1);
        for (int id : c_choices) CHECK_MSG(checked(again.c(id)), std::to_string(id));
        again.show_tab(2);
        CHECK(checked(again.java(IDP_DECLARATION_HEADERS)));
        CHECK(!checked(again.java(IDP_KEEP_CONTINUATION)));
        // Off again: their keys go.
        again.show_tab(1);
        for (int id : c_choices) set_check(again.c(id), false);
        again.press(IDP_SAVE);
        for (const char* key : c_keys) CHECK_MSG(ini_value("IndentC", key) == "-", key);
        CHECK(ini_value("IndentJava", "DeclarationHeaders") == "1");
        again.close();
    }
    s.close();  // saved: no question
}

// Without its sample the preview stays empty and the log says why.
void missing_sample()
{
    const std::string folder = scenario_folder("no-sample");
    const std::string program = program_copy(folder, {"preview.java"});
    delete_settings();
    Session s;
    if (!s.open_copy(program, folder)) return;
    Properties p;
    if (p.open(s)) {
        p.show_tab(1);
        CHECK(text_of(p.c(IDP_PREVIEW)).empty());
        CHECK_MSG(contains(s.log(), "access error on file"), s.log());
        p.show_tab(2);
        CHECK(!text_of(p.java(IDP_PREVIEW)).empty());
        p.close();
    }
    s.close();
}

void about_box()
{
    Session s;
    if (!fresh_start(s, "about")) return;
    command(s.main, IDM_ABOUT);
    HWND box = wait_window(s.process.pid(), DIALOG_CLASS, ABOUT_TITLE);
    if (CHECK(box != nullptr)) {
        wait_idle(box);
        const std::string text = text_of(item(box, IDP_ABOUT_TEXT));
        CHECK_MSG(contains(text, "VERNO V3.12v") && contains(text, "Source Code Beautifier"), text);
        CHECK(lines_of(text).size() >= 2);
        CHECK((GetWindowLongA(box, GWL_STYLE) & WS_SYSMENU) == 0);
        screenshot("about-box");
        SendNotifyMessageA(box, WM_COMMAND, IDCANCEL, 0);  // Escape: nothing
        Sleep(QUIET_TIME / 2);
        CHECK(IsWindowVisible(box));
        press(box, IDP_ABOUT_OK);
        CHECK(gone(box));
    }
    s.close();
}

// The platform's help viewer: its window, hidden or not, of any process.
HWND help_viewer() { return FindWindowA("MS_WINHELP", nullptr); }

// The viewer's complaint about a help file it cannot read; its text names
// the file it was given. Answered, so that the viewer goes on running.
std::string answer_viewer_error()
{
    HWND error = wait_window(0, DIALOG_CLASS, "ERROR", QUIET_TIME * 5);
    if (!error) return {};
    const std::string text = text_of(GetDlgItem(error, 0xFFFF));
    SendNotifyMessageA(error, WM_COMMAND, IDOK, 0);
    gone(error);
    return text;
}

// Help without any help file does nothing; with the help file it opens the
// viewer on it, twice if asked twice, and the viewer is closed at exit.
void help()
{
    {
        const std::string folder = scenario_folder("no-help");
        const std::string program = program_copy(folder, {});
        delete_settings();
        Session s;
        if (!s.open_copy(program, folder)) return;
        command(s.main, IDM_HELP_CONTENTS);
        wait_idle(s.main);
        Properties p;
        if (p.open(s)) {
            p.press(IDP_HELP);
            p.close();
        }
        Sleep(QUIET_TIME);
        CHECK(help_viewer() == nullptr);
        CHECK(find_window(0, DIALOG_CLASS, "ERROR") == nullptr);
        s.close();
    }
    {
        // A help file the viewer finds but cannot read: what matters here is
        // that it is opened on this file and closed at exit.
        const std::string folder = scenario_folder("with-help");
        const std::string program = program_copy(folder, {});
        write_file(join(folder, "VERNO.hlp"), "not a help file");
        delete_settings();
        Session s;
        if (!s.open_copy(program, folder)) return;
        command(s.main, IDM_HELP_CONTENTS);
        const std::string first = answer_viewer_error();
        CHECK_MSG(contains(first, "VERNO.hlp"), first);
        CHECK(wait_for([] { return help_viewer() != nullptr; }, WINDOW_TIMEOUT));
        Properties p;
        if (p.open(s)) {
            // The keyword goes to the same viewer, which has no topics to show.
            p.press(IDP_HELP);
            CHECK(help_viewer() != nullptr);
            p.close();
        }
        s.close();
        CHECK(wait_for([] { return help_viewer() == nullptr; }, EXIT_TIMEOUT));
    }
}

// A style preset chosen on a language page fills the page and the tab
// settings; "Project File..." saves the profile as .verno.ini in the folder
// chosen; the batch then formats the files below it with that profile.
void presets_and_project_file()
{
    const std::string folder = scenario_folder("project");
    const std::string project = join(folder, "team");
    make_folder(project);
    const std::string messy = "int f()\n{\nif (x)\n{\ny();\n}\n}\n";
    write_file(join(project, "a.c"), messy);
    write_file(join(folder, "b.c"), messy);

    Session s;
    delete_settings();
    if (!s.open("", project)) return;
    Properties p;
    if (p.open(s)) {
        p.show_tab(1);
        HWND list = p.c(IDP_PRESET);
        CHECK(list != nullptr && IsWindowVisible(list));
        const LRESULT linux_style = ask(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>("linux"));
        CHECK(ask(list, CB_GETCOUNT) >= 7);
        CHECK(linux_style >= 0);
        ask(list, CB_SETCURSEL, static_cast<WPARAM>(linux_style));
        SendNotifyMessageA(p.window, WM_COMMAND, MAKEWPARAM(IDP_PRESET, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        wait_idle(p.window);
        CHECK(text_of(p.c(IDP_INDENT_BLOCK)) == "8");
        CHECK(text_of(p.c(IDP_INDENT_CASE)) == "-8");
        CHECK(text_of(p.java(IDP_INDENT_BLOCK)) == "3");  // the Java page is its own
        CHECK(text_of(p.general(IDP_TAB_STEP)) == "8");
        CHECK(checked(p.general(IDP_USE_TABS)));
        const std::string preview = text_of(p.c(IDP_PREVIEW));
        CHECK_MSG(contains(preview, "\n\tint i, j;") || indent_of(preview, "int i, j;") == 8, preview);
        screenshot("properties-preset-linux");

        p.press(IDP_SAVE_PROJECT);
        HWND chooser = wait_window(s.process.pid(), DIALOG_CLASS, "Save the Profile as Project File");
        if (CHECK(chooser != nullptr)) {
            wait_idle(chooser);
            screenshot("properties-project-folder");
            // The folder typed in front of the given name, as a user may.
            HWND name = GetDlgItem(chooser, 0x47C);  // cmb13: the file name
            if (!name) name = GetDlgItem(chooser, 0x480);  // edt1 of older dialogs
            if (CHECK(name != nullptr)) set_text(name, join(project, ".verno.ini"));
            SendNotifyMessageA(chooser, WM_COMMAND, IDOK, 0);
            CHECK(gone(chooser));
        }
        wait_idle(p.window);
        const std::string saved = read_file(join(project, ".verno.ini"));
        CHECK_MSG(contains(saved, "[IndentC]") && contains(saved, "IndentBlock=8") && contains(saved, "IndentCase=-8") &&
                      contains(saved, "IndentLabel=-128"),
                  saved);
        CHECK_MSG(!contains(saved, "Ack") && !contains(saved, "Backup"), saved);
        // The user's own profile back to the built-in one; the project keeps its own.
        p.press(IDP_RELOAD);
        CHECK(text_of(p.c(IDP_INDENT_BLOCK)) == "3");
        p.close(IDP_OK);
    }
    s.beautify("/ack:0 /bak:0 /s " + join(folder, "*.c"));
    wait_idle(s.main);
    CHECK_MSG(read_file(join(project, "a.c")) == "int f()\n{\n\tif (x)\n\t{\n\t\ty();\n\t}\n}\n", s.log());
    CHECK_MSG(read_file(join(folder, "b.c")) == "int f()\n{\n   if (x)\n   {\n      y();\n   }\n}\n", s.log());

    // A broken project file: its files are not formatted, the log names it.
    write_file(join(project, ".verno.ini"), "[IndentC]\nIndentBlock=wide\n");
    write_file(join(project, "a.c"), messy);
    s.beautify("/ack:0 /bak:0 /s " + join(folder, "*.c"));
    HWND not_updated = wait_window(s.process.pid(), DIALOG_CLASS, MESSAGE_TITLE);
    if (CHECK(not_updated != nullptr)) {
        press(not_updated, IDC_BOX_YES);
        CHECK(gone(not_updated));
    }
    wait_idle(s.main);
    CHECK(read_file(join(project, "a.c")) == messy);
    CHECK_MSG(contains(s.log(), ".verno.ini:2: IndentBlock needs a whole number"), s.log());
    s.close();
}

// ---- Main ---------------------------------------------------------------------------------------

constexpr Scenario scenarios[] = {
    {"pages_and_tabs", pages_and_tabs},
    {"closing_ways", closing_ways},
    {"tab_stops", tab_stops},
    {"indentation_fields", indentation_fields},
    {"file_selection", file_selection},
    {"exit_question", exit_question},
    {"scrolling_and_preview", scrolling_and_preview},
    {"well_formatted_choices", well_formatted_choices},
    {"missing_sample", missing_sample},
    {"about_box", about_box},
    {"help", help},
    {"presets_and_project_file", presets_and_project_file},
};

}  // namespace

int main(int argc, char** argv)
{
    return verno::ui::driver::run_scenarios(argc, argv, "props_driver", scenarios);
}
