// The properties window: a modal dialog with one tab per page, the language
// pages' indentation controls in scrollable child dialogs, and a preview of
// the sample file formatted with the settings last applied.
//
// The rules (what a control shows, what it stores, what it enables) are
// settings/properties_model's; this file only carries them onto the real
// controls. Pages are drawn from the template: a marker group box owns the
// windows after it in window order up to the next marker, and each language
// page's sub-dialog is put directly after its marker, so it belongs to it.
//
// Invariants:
//   1. open_window is set exactly while the dialog is open, and its window
//      from the dialog's initialisation on; the settings file's option_frame
//      reads it, so that saving the window positions stores this window's
//      rectangle only while it exists.
//   2. The preview font is created at opening and deleted once the dialog
//      has been destroyed (no control uses it any more).
//   3. A page's scroll position and its sub-dialog's controls move together
//      (on_page_scroll), so switching tabs keeps the scrolled position.
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "settings/location.h"
#include "settings/presets.h"
#include "settings/project_settings.h"
#include "settings/properties_model.h"
#include "settings/settings_file.h"
#include "ui/file_dialog.h"
#include "ui/folder_dialog.h"
#include "ui/properties.h"
#include "ui/properties_ids.h"
#include "ui/properties_snapshot.h"

namespace verno::ui {

// grep tag PROPERTIES-IDS: the resource script's ids are the model's.
static_assert(IDP_SAVE == settings::ID_SAVE && IDP_RELOAD == settings::ID_RELOAD && IDP_APPLY == settings::ID_APPLY);
static_assert(IDP_OK == settings::ID_OK && IDP_CANCEL == settings::ID_CANCEL && IDP_HELP == settings::ID_HELP);
static_assert(IDP_TAB_CONTROL == settings::ID_TAB_CONTROL && IDP_MARKER_MAX == settings::MARKER_MAX);
static_assert(IDP_MARKER_GENERAL == settings::PAGE_SCHEME[0].marker && IDP_MARKER_C == settings::PAGE_SCHEME[1].marker &&
              IDP_MARKER_JAVA == settings::PAGE_SCHEME[3].marker && IDP_JAVA_OFFSET == settings::PAGE_SCHEME[3].offset);
static_assert(IDP_BACKUP_EXTENSION == settings::ID_BACKUP_EXTENSION && IDP_BACKUP == settings::ID_BACKUP &&
              IDP_PROMPT == settings::ID_PROMPT && IDP_PROMPT_ON_ERRORS == settings::ID_PROMPT_ON_ERRORS &&
              IDP_TAB_STEP == settings::ID_TAB_STEP && IDP_USE_TABS == settings::ID_USE_TABS &&
              IDP_USE_SPACES == settings::ID_USE_SPACES);
static_assert(IDP_FILE_SELECTION == settings::ID_FILE_SELECTION && IDP_PREVIEW == settings::ID_PREVIEW &&
              IDP_PAGE_SCROLL == settings::ID_PAGE_SCROLL);
static_assert(IDP_INDENT_BLOCK == settings::ID_INDENT_BLOCK && IDP_INDENT_SWITCH == settings::ID_INDENT_SWITCH &&
              IDP_INDENT_CASE == settings::ID_INDENT_CASE && IDP_INDENT_LABELS == settings::ID_INDENT_LABELS &&
              IDP_LABEL_NUMBER == settings::ID_LABEL_NUMBER && IDP_LABEL_RELATIVE == settings::ID_LABEL_RELATIVE &&
              IDP_LABEL_ABSOLUTE == settings::ID_LABEL_ABSOLUTE && IDP_INDENT_COMMENTS == settings::ID_INDENT_COMMENTS &&
              IDP_ALIGN_TRAILING == settings::ID_ALIGN_TRAILING && IDP_COMMENT_CONT == settings::ID_COMMENT_CONT &&
              IDP_INDENT_ELSE_IF == settings::ID_INDENT_ELSE_IF && IDP_BLOCK_DELIM == settings::ID_BLOCK_DELIM &&
              IDP_ALIGN_BRACKETS == settings::ID_ALIGN_BRACKETS && IDP_STATEMENT_CONT == settings::ID_STATEMENT_CONT &&
              IDP_SWITCH_BLOCK_DELIM == settings::ID_SWITCH_BLOCK_DELIM);
static_assert(IDP_FLAT_NAMESPACES == settings::ID_FLAT_NAMESPACES &&
              IDP_DECLARATION_HEADERS == settings::ID_DECLARATION_HEADERS &&
              IDP_KEEP_CONTINUATION == settings::ID_KEEP_CONTINUATION &&
              IDP_BLOCKS_FROM_STATEMENT == settings::ID_BLOCKS_FROM_STATEMENT &&
              IDP_MACRO_BODIES == settings::ID_MACRO_BODIES && IDP_KEEP_COMMENT_SHAPE == settings::ID_KEEP_COMMENT_SHAPE &&
              IDP_KEEP_TRAILING_GAPS == settings::ID_KEEP_TRAILING_GAPS);
static_assert(settings::SCROLL_LINE_UP == SB_LINEUP && settings::SCROLL_LINE_DOWN == SB_LINEDOWN &&
              settings::SCROLL_PAGE_UP == SB_PAGEUP && settings::SCROLL_PAGE_DOWN == SB_PAGEDOWN &&
              settings::SCROLL_THUMB_POSITION == SB_THUMBPOSITION && settings::SCROLL_THUMB_TRACK == SB_THUMBTRACK);
static_assert(settings::KEY_LEFT == VK_LEFT && settings::KEY_RIGHT == VK_RIGHT);

namespace {

// One tab of the window.
struct PropertiesPage {
    settings::PageEntry entry{};  // marker, id offset, kind
    HWND sub_dialog = nullptr;    // the indentation controls of a language page
    HWND scroll_bar = nullptr;    // the sub-dialog's scroll bar
};

struct PropertiesWindowState {
    HWND window = nullptr;           // the dialog once it is initialised (invariant 1)
    HWND tab = nullptr;              // the tab control, id 319
    WNDPROC tab_procedure = nullptr; // the tab control's own procedure, under our key handling
    int page_count = 0;              // tabs made
    int current_page = 0;            // tab index of the page shown
    PropertiesPage pages[settings::PAGE_SCHEME_SIZE];  // in tab order
    HFONT dialog_font = nullptr;     // the OK button's font; not ours
    HFONT preview_font = nullptr;    // "Courier New" of the same size; ours (invariant 2)
};

// The open window's state lives in open_properties_window and reaches the
// dialog through its create parameter (GWLP_USERDATA of the dialog; the tab
// control keeps the same pointer in its own GWLP_USERDATA). Only the settings'
// frame callback, which gets no window, finds it through open_window.
PropertiesWindowState* open_window = nullptr;

PropertiesWindowState* state_of(HWND window)
{
    return reinterpret_cast<PropertiesWindowState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// ---- Controls ---------------------------------------------------------------------

// A page's controls: the sub-dialog's first, then the window's own (the
// "File Selection" field and the preview of a language page).
class DialogControls final : public settings::PageControls {
public:
    DialogControls(HWND window, HWND sub_dialog) : window_(window), sub_dialog_(sub_dialog) {}

    bool checked(int id) const override { return SendMessageA(item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void set_checked(int id, bool on) override
    {
        SendMessageA(item(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    std::string text(int id, std::size_t max_chars) const override
    {
        const HWND control = item(id);
        if (!control) return {};
        std::size_t length = static_cast<std::size_t>(GetWindowTextLengthA(control));
        if (max_chars != 0 && length > max_chars) length = max_chars;
        std::string text(length + 1, '\0');
        const int got = GetWindowTextA(control, text.data(), static_cast<int>(length + 1));
        text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return text;
    }
    void set_text(int id, const std::string& text) override { SetWindowTextA(item(id), text.c_str()); }
    void enable(int id, bool on) override { EnableWindow(item(id), on ? TRUE : FALSE); }

private:
    HWND item(int id) const
    {
        const HWND control = sub_dialog_ ? GetDlgItem(sub_dialog_, id) : nullptr;
        return control ? control : GetDlgItem(window_, id);
    }

    HWND window_;
    HWND sub_dialog_;
};

DialogControls page_controls(const PropertiesWindowState& w, const PropertiesPage& page) { return {w.window, page.sub_dialog}; }

PropertiesPage& current_page(PropertiesWindowState& w) { return w.pages[w.current_page]; }

RECT client_rect_of(const PropertiesWindowState& w, HWND child)
{
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, w.window, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void repaint_window(const PropertiesWindowState& w)
{
    RedrawWindow(w.window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

bool option_frame(settings::WindowPosition* frame)
{
    const HWND window = properties_window();
    RECT rect{};
    if (!window || !GetWindowRect(window, &rect)) return false;
    *frame = {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    return true;
}

// ---- Pages -------------------------------------------------------------------------

// The preset list of a language page: every preset by name, none chosen
// (choosing one sets the profile; the list does not follow later edits).
void fill_preset_list(const PropertiesWindowState& w, const PropertiesPage& page)
{
    const HWND list = GetDlgItem(w.window, IDP_PRESET + page.entry.offset);
    if (!list) return;
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    for (const settings::Preset* p = settings::presets(); p->name != nullptr; ++p)
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p->name));
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

void fill_page(const PropertiesWindowState& w, const PropertiesPage& page)
{
    DialogControls controls = page_controls(w, page);
    if (!settings::is_language_page(page.entry.kind)) {
        settings::fill_general_page(controls);
        return;
    }
    settings::fill_language_page(controls, page.entry);
    fill_preset_list(w, page);
    const HWND pane = GetDlgItem(w.window, settings::ID_PREVIEW + page.entry.offset);
    if (pane) SendMessageA(pane, WM_SETFONT, reinterpret_cast<WPARAM>(w.preview_font), TRUE);
}

void fill_all_pages(const PropertiesWindowState& w)
{
    for (int i = 0; i < w.page_count; ++i) fill_page(w, w.pages[i]);
}

void read_back_all_pages(const PropertiesWindowState& w)
{
    if (!properties_snapshot.taken) take_properties_snapshot();
    for (int i = 0; i < w.page_count; ++i) {
        const PropertiesPage& page = w.pages[i];
        DialogControls controls = page_controls(w, page);
        if (!settings::is_language_page(page.entry.kind))
            settings::read_back_general_page(controls);
        else if (settings::read_back_language_page(controls, page.entry))
            drop_filter_list();
    }
}

// The pane keeps the line that was at its top.
void refresh_preview(PropertiesWindowState& w)
{
    const PropertiesPage& page = current_page(w);
    if (!settings::is_language_page(page.entry.kind)) return;
    const HWND pane = GetDlgItem(w.window, settings::ID_PREVIEW + page.entry.offset);
    if (!pane) return;
    const LRESULT top_line = SendMessageA(pane, EM_GETFIRSTVISIBLELINE, 0, 0);
    const std::string text = settings::preview_pane_text(
        settings::run_preview(settings::settings_location.program_folder, page.entry.kind));
    SetWindowTextA(pane, text.c_str());
    SendMessageA(pane, EM_SETSEL, 0, 0);
    SendMessageA(pane, EM_LINESCROLL, 0, top_line);
}

// Markers hide themselves and decide for the windows after them.
void show_current_page_windows(PropertiesWindowState& w)
{
    HWND first = GetDlgItem(w.window, settings::PAGE_SCHEME[0].marker);
    if (!first) first = GetWindow(w.window, GW_CHILD);
    std::vector<HWND> windows;
    std::vector<int> ids;
    for (HWND child = first; child; child = GetWindow(child, GW_HWNDNEXT)) {
        windows.push_back(child);
        ids.push_back(GetDlgCtrlID(child));
    }
    std::vector<char> shown(windows.size());
    static_assert(sizeof(bool) == sizeof(char));
    settings::page_visibility(ids.data(), ids.size(), current_page(w).entry.marker,
                              reinterpret_cast<bool*>(shown.data()));
    for (std::size_t i = 0; i < windows.size(); ++i) ShowWindow(windows[i], shown[i] ? SW_SHOWNA : SW_HIDE);
}

void page_switch(PropertiesWindowState& w)
{
    const int selected = static_cast<int>(SendMessageA(w.tab, TCM_GETCURSEL, 0, 0));
    w.current_page = selected >= 0 && selected < w.page_count ? selected : 0;
    refresh_preview(w);
    show_current_page_windows(w);
    repaint_window(w);
}

// The Left and Right keys move between the tabs here, so that the tab
// control's own arrow handling cannot move a second time.
LRESULT CALLBACK tab_key_procedure(HWND tab, UINT message, WPARAM wparam, LPARAM lparam)
{
    PropertiesWindowState& w = *state_of(tab);  // set before the tab control was subclassed
    if (message == WM_KEYDOWN && (wparam == VK_LEFT || wparam == VK_RIGHT)) {
        const int next = settings::tab_after_key(static_cast<int>(wparam), w.current_page, w.page_count);
        if (next >= 0) {
            SendMessageA(tab, TCM_SETCURSEL, static_cast<WPARAM>(next), 0);
            page_switch(w);
        }
        return 0;
    }
    return CallWindowProcA(w.tab_procedure, tab, message, wparam, lparam);
}

void on_page_scroll(const PropertiesWindowState& w, PropertiesPage& page, int code)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    if (!GetScrollInfo(page.scroll_bar, SB_CTL, &info)) return;
    const settings::PageScroll scroll{info.nPos, info.nMax, static_cast<int>(info.nPage)};
    const int step = settings::scroll_step(code, info.nTrackPos, scroll);
    if (step == 0) return;
    SetScrollPos(page.scroll_bar, SB_CTL, info.nPos + step, TRUE);
    for (HWND control = GetWindow(page.sub_dialog, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT)) {
        RECT rect{};
        GetWindowRect(control, &rect);
        MapWindowPoints(nullptr, page.sub_dialog, reinterpret_cast<POINT*>(&rect), 2);
        SetWindowPos(control, nullptr, rect.left, rect.top - step, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    repaint_window(w);
}

// ---- Sub-dialogs ---------------------------------------------------------------------

INT_PTR CALLBACK sub_dialog_procedure(HWND sub, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(sub, DWLP_USER, lparam);  // the page's id offset
        return FALSE;                               // the focus stays with the window
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        const int offset = static_cast<int>(GetWindowLongPtrA(sub, DWLP_USER));
        if (id == IDOK || id == IDCANCEL) {
            SendMessageA(GetParent(sub), WM_COMMAND, wparam, lparam);
            return TRUE;
        }
        if (HIWORD(wparam) != BN_CLICKED) return FALSE;
        const PropertiesWindowState* w = state_of(GetParent(sub));
        if (w == nullptr) return FALSE;
        DialogControls controls(w->window, sub);
        if (id == settings::ID_INDENT_LABELS + offset) settings::update_label_controls(controls, offset);
        if (id == settings::ID_INDENT_COMMENTS + offset) settings::update_comment_controls(controls, offset);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// ---- Opening ---------------------------------------------------------------------------

void create_tab_control(PropertiesWindowState& w, HWND window)
{
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_TAB_CLASSES};
    InitCommonControlsEx(&classes);
    const RECT area = client_rect_of(w, GetDlgItem(window, settings::PAGE_SCHEME[0].marker));
    w.tab =
        CreateWindowExA(0, OPTION_TAB_CLASS, OPTION_TAB_TEXT, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS,
                        area.left, area.top, area.right - area.left, area.bottom - area.top, window,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(settings::ID_TAB_CONTROL)),
                        GetModuleHandleA(nullptr), nullptr);
    w.dialog_font =
        reinterpret_cast<HFONT>(SendMessageA(GetDlgItem(window, settings::ID_OK), WM_GETFONT, 0, 0));
    SendMessageA(w.tab, WM_SETFONT, reinterpret_cast<WPARAM>(w.dialog_font), FALSE);
    SetWindowLongPtrA(w.tab, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&w));
    w.tab_procedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(w.tab, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(tab_key_procedure)));

    LOGFONTA face{};
    if (!w.dialog_font ||
        !GetObjectA(w.dialog_font, sizeof face, &face))
        GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof face, &face);
    lstrcpynA(face.lfFaceName, PREVIEW_FONT_FACE, LF_FACESIZE);
    // Where that face is missing the font mapper must still pick a fixed
    // pitch: the preview is about columns.
    face.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    w.preview_font = CreateFontIndirectA(&face);
}

void create_sub_dialog(const PropertiesWindowState& w, HWND window, HWND marker, PropertiesPage& page)
{
    page.scroll_bar = GetDlgItem(window, settings::ID_PAGE_SCROLL + page.entry.offset);
    if (!page.scroll_bar) return;
    const RECT area = client_rect_of(w, marker);
    RECT bar{};
    GetClientRect(page.scroll_bar, &bar);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = area.bottom - area.top;
    info.nPage = static_cast<UINT>(bar.bottom - bar.top);
    info.nPos = 0;
    SetScrollInfo(page.scroll_bar, SB_CTL, &info, TRUE);

    page.sub_dialog = CreateDialogParamA(GetModuleHandleA(nullptr), settings::sub_dialog_template(page.entry.kind),
                                         window, sub_dialog_procedure, page.entry.offset);
    if (page.sub_dialog)
        SetWindowPos(page.sub_dialog, marker, area.left, area.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

void make_pages(PropertiesWindowState& w, HWND window)
{
    w.page_count = 0;
    for (const settings::PageEntry& entry : settings::PAGE_SCHEME) {
        const HWND marker = GetDlgItem(window, entry.marker);
        if (!marker) continue;
        char caption[settings::TAB_CAPTION_MAX + 1] = {};
        GetWindowTextA(marker, caption, sizeof caption);
        if (caption[0]) {
            TCITEMA item{};
            item.mask = TCIF_TEXT;
            item.pszText = caption;
            SendMessageA(w.tab, TCM_INSERTITEMA, static_cast<WPARAM>(w.page_count),
                         reinterpret_cast<LPARAM>(&item));
            PropertiesPage& page = w.pages[w.page_count++];
            page.entry = entry;
            if (settings::is_language_page(entry.kind)) create_sub_dialog(w, window, marker, page);
        }
        ShowWindow(marker, SW_HIDE);
    }
}

BOOL on_init(PropertiesWindowState& w, HWND window)
{
    w.window = window;
    const settings::WindowPosition& place = settings::general_settings.OptionWindowPosition;
    if (place.x != settings::WINDOW_DEFAULT_PLACE)
        SetWindowPos(window, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    create_tab_control(w, window);
    make_pages(w, window);
    if (!properties_snapshot.taken) take_properties_snapshot();
    fill_all_pages(w);
    SendMessageA(w.tab, TCM_SETCURSEL, 0, 0);
    page_switch(w);
    return TRUE;
}

// ---- Buttons -------------------------------------------------------------------------------

void on_apply(PropertiesWindowState& w)
{
    read_back_all_pages(w);
    refresh_preview(w);
}

void on_save(PropertiesWindowState& w)
{
    read_back_all_pages(w);
    settings::save_settings(settings::GROUP_OPTIONS);
    take_properties_snapshot();
    refresh_preview(w);
}

void on_reload(PropertiesWindowState& w)
{
    settings::reload_properties();
    drop_filter_list();  // the filters may have changed with the file's
    fill_all_pages(w);
    take_properties_snapshot();
    refresh_preview(w);
}

// A preset chosen on a language page: the page's profile and the tab
// settings become the preset's, as if typed in and applied; the edits of the
// other pages are taken first so that they are not lost.
void on_preset_chosen(PropertiesWindowState& w, const PropertiesPage& page)
{
    const HWND list = GetDlgItem(w.window, IDP_PRESET + page.entry.offset);
    const LRESULT index = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (index < 0) return;
    char name[64] = {};
    if (SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0) >= static_cast<LRESULT>(sizeof name)) return;
    SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(name));
    const settings::Preset* preset = settings::find_preset(name);
    if (!preset) return;
    read_back_all_pages(w);
    settings::apply_preset_to_slot(*preset, settings::profile_slot(page.entry.kind));
    fill_all_pages(w);
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    refresh_preview(w);
}

// "Project File...": the window's values, saved as the .verno.ini of a folder.
void on_save_project(PropertiesWindowState& w)
{
    read_back_all_pages(w);
    std::string folder;
    if (!choose_folder(w.window, &folder)) return;
    settings::TextProblem problem;
    if (!settings::write_project_file(folder.c_str(), settings::current_profile_set(), &problem))
        MessageBoxA(w.window, problem.message.c_str(), PROJECT_FILE_BOX_TITLE, MB_OK | MB_ICONEXCLAMATION);
}

// The language page whose controls carry ids `id` - its offset, or null.
PropertiesPage* language_page_of(PropertiesWindowState& w, int id, int base_id)
{
    for (int i = 0; i < w.page_count; ++i)
        if (settings::is_language_page(w.pages[i].entry.kind) && id == base_id + w.pages[i].entry.offset)
            return &w.pages[i];
    return nullptr;
}

// Cancel, Escape and the close box; OK after its read back.
void on_close(PropertiesWindowState& w, HWND window)
{
    settings::save_settings(settings::GROUP_WINDOWS);  // while the window still gives its rectangle
    for (PropertiesPage& page : w.pages) {
        if (page.sub_dialog) DestroyWindow(page.sub_dialog);
        page.sub_dialog = nullptr;
    }
    EndDialog(window, 0);
    w.window = nullptr;
}

void on_help(HWND window)
{
    HWND owner = GetWindow(window, GW_OWNER);
    help_on_properties(owner ? owner : window);
}

INT_PTR on_command(PropertiesWindowState& w, HWND window, WPARAM wparam)
{
    const int id = LOWORD(wparam);
    if (PropertiesPage* page = language_page_of(w, id, IDP_PRESET)) {
        if (HIWORD(wparam) == CBN_SELCHANGE) on_preset_chosen(w, *page);
        return TRUE;
    }
    if (language_page_of(w, id, IDP_SAVE_PROJECT)) {
        if (HIWORD(wparam) == BN_CLICKED) on_save_project(w);
        return TRUE;
    }
    switch (id) {
    case settings::ID_APPLY: on_apply(w); break;
    case settings::ID_SAVE: on_save(w); break;
    case settings::ID_RELOAD: on_reload(w); break;
    case settings::ID_OK:
    case IDOK:  // Enter while no button is the default
        read_back_all_pages(w);
        on_close(w, window);
        break;
    case settings::ID_CANCEL:
    case IDCANCEL: on_close(w, window); break;
    case settings::ID_HELP: on_help(window); break;
    case settings::ID_PROMPT: {
        DialogControls controls(window, nullptr);
        settings::update_prompt_controls(controls);
        break;
    }
    case settings::ID_TAB_STEP: {  // any notification of the field
        DialogControls controls(window, nullptr);
        settings::update_tab_radios(controls);
        break;
    }
    default: return FALSE;
    }
    return TRUE;
}

INT_PTR on_notify(PropertiesWindowState& w, const NMHDR* header)
{
    if (header->idFrom == static_cast<UINT_PTR>(settings::ID_TAB_CONTROL) && header->code == TCN_SELCHANGE) {
        page_switch(w);
        return TRUE;
    }
    return FALSE;
}

INT_PTR on_vertical_scroll(PropertiesWindowState& w, WPARAM wparam, LPARAM lparam)
{
    const HWND bar = reinterpret_cast<HWND>(lparam);
    for (int i = 0; i < w.page_count; ++i) {
        PropertiesPage& page = w.pages[i];
        if (bar && page.scroll_bar == bar && page.sub_dialog) {
            on_page_scroll(w, page, LOWORD(wparam));
            return TRUE;
        }
    }
    return FALSE;
}

INT_PTR CALLBACK properties_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(window, GWLP_USERDATA, lparam);  // the state open_properties_window made
        return on_init(*reinterpret_cast<PropertiesWindowState*>(lparam), window);
    }
    PropertiesWindowState* state = state_of(window);
    if (state == nullptr) return FALSE;  // a message before the initialisation
    PropertiesWindowState& w = *state;
    switch (message) {
    case WM_COMMAND: return on_command(w, window, wparam);
    case WM_NOTIFY: return on_notify(w, reinterpret_cast<const NMHDR*>(lparam));
    case WM_VSCROLL: return on_vertical_scroll(w, wparam, lparam);
    case WM_CLOSE: on_close(w, window); return TRUE;
    default: return FALSE;
    }
}

}  // namespace

HWND properties_window() { return open_window != nullptr ? open_window->window : nullptr; }

void open_properties_window(HWND owner)
{
    if (open_window != nullptr) return;  // modal: it cannot be open twice
    PropertiesWindowState state;
    open_window = &state;
    settings::window_frames.option_frame = option_frame;
    DialogBoxParamA(GetModuleHandleA(nullptr), OPTION_TEMPLATE, owner, properties_procedure,
                    reinterpret_cast<LPARAM>(&state));
    open_window = nullptr;
    if (state.preview_font) DeleteObject(state.preview_font);  // invariant 2
}

}  // namespace verno::ui
