#include "ui/boxes.h"

#include <commctrl.h>
#include <richedit.h>
#include <shellapi.h>

#include <algorithm>
#include <cassert>
#include <string>

#include "settings/location.h"
#include "ui/resource.h"

namespace verno::ui {

WindowStack window_stack;

// ---- Window stack -----------------------------------------------------------

void set_stack_base(HWND main_dialog, HWND main_window)
{
    window_stack.log_window[0] = main_dialog;
    window_stack.owner[0] = main_window;
}

void push_window(HWND window)
{
    assert(window_stack.depth + 1 < WINDOW_STACK_LEVELS);
    if (window_stack.depth + 1 >= WINDOW_STACK_LEVELS) return;
    ++window_stack.depth;
    window_stack.log_window[window_stack.depth] = window;
    window_stack.owner[window_stack.depth] = nullptr;
}

void pop_window()
{
    assert(window_stack.depth > 0);
    if (window_stack.depth == 0) return;
    window_stack.log_window[window_stack.depth] = nullptr;
    --window_stack.depth;
}

HWND current_log_window()
{
    return window_stack.log_window[window_stack.depth];
}

HWND current_box_owner()
{
    const int level = window_stack.depth;
    return window_stack.owner[level] ? window_stack.owner[level] : window_stack.log_window[level];
}

// ---- Log --------------------------------------------------------------------

namespace {

// Appends one piece at the end and scrolls it into view. The text length
// of a rich edit counts each line break as two, which is at or past the
// end; both controls clamp a position past the end to the end.
void append_piece(HWND field, const char* piece)
{
    const int end = GetWindowTextLengthA(field);
    SendMessageA(field, EM_SETSEL, end, end);
    SendMessageA(field, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece));
    const int new_end = GetWindowTextLengthA(field);
    SendMessageA(field, EM_SETSEL, new_end, new_end);
    SendMessageA(field, EM_SCROLLCARET, 0, 0);
}

}  // namespace

void append_to_log(HWND window, std::string_view text)
{
    HWND field = window ? GetDlgItem(window, IDC_LOG) : nullptr;
    if (!field) return;
    std::string piece;
    batch::for_each_log_piece(
        text,
        [&](std::string_view part) {
            piece.assign(part);
            append_piece(field, piece.c_str());
        },
        [&] { append_piece(field, "\r\n"); });
}

void clear_log(HWND window)
{
    if (window) SetDlgItemTextA(window, IDC_LOG, "");
}

bool rich_edit_loaded()
{
    return settings::settings_location.rich_edit != 0;
}

// ---- Rich-edit text fields ----------------------------------------------------

void prepare_text_field(HWND field)
{
    char class_name[32] = {};
    if (!field || !GetClassNameA(field, class_name, sizeof class_name)) return;
    if (lstrcmpiA(class_name, RICHEDIT_CLASSA) != 0) return;
    SendMessageA(field, EM_SETTYPOGRAPHYOPTIONS, TO_SIMPLELINEBREAK, TO_SIMPLELINEBREAK);
    SendMessageA(field, EM_AUTOURLDETECT, TRUE, 0);
    SendMessageA(field, EM_SETEVENTMASK, 0, ENM_LINK);
    SendMessageA(field, EM_SETBKGNDCOLOR, 0, GetSysColor(COLOR_MENU));
}

bool handle_link_notify(HWND dialog, LPARAM lparam)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lparam);
    if (!header || header->code != EN_LINK) return false;
    const auto* link = reinterpret_cast<const ENLINK*>(lparam);
    if (link->msg == WM_LBUTTONDOWN && link->chrg.cpMax > link->chrg.cpMin) {
        std::string url(static_cast<std::size_t>(link->chrg.cpMax - link->chrg.cpMin) + 1, '\0');
        TEXTRANGEA range{};
        range.chrg = link->chrg;
        range.lpstrText = url.data();
        SendMessageA(header->hwndFrom, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
        url.resize(std::char_traits<char>::length(url.c_str()));
        ShellExecuteA(dialog, "open", url.c_str(), "", nullptr, SW_SHOWNORMAL);
    }
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
    return true;
}

// ---- Boxes --------------------------------------------------------------------

namespace {

struct BoxRequest {
    std::string text;  // cut at BOX_TEXT_MAX
    batch::BoxKind kind;
};

void end_box(HWND box, int result)
{
    pop_window();
    EndDialog(box, result);
}

// The template names a system icon that the program's own resources do not
// hold; the static control falls back to the system's, and where it does
// not, the box sets it itself.
void set_box_icon(HWND box, batch::BoxKind kind)
{
    HWND icon = GetDlgItem(box, IDC_BOX_ICON);
    if (!icon || SendMessageA(icon, STM_GETICON, 0, 0)) return;
    LPCSTR which = kind == batch::BoxKind::message ? IDI_EXCLAMATION : IDI_QUESTION;
    SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, which)), 0);
}

// The template centres a box on the screen; over a visible owner it stands
// in the owner's middle instead, kept inside the work area.
void centre_over_owner(HWND box)
{
    HWND owner = GetWindow(box, GW_OWNER);
    if (!owner || !IsWindowVisible(owner) || IsIconic(owner)) return;
    RECT o{}, b{}, area{};
    GetWindowRect(owner, &o);
    GetWindowRect(box, &b);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    const int width = b.right - b.left;
    const int height = b.bottom - b.top;
    int x = o.left + ((o.right - o.left) - width) / 2;
    int y = o.top + ((o.bottom - o.top) - height) / 2;
    x = std::max(static_cast<int>(area.left), std::min(x, static_cast<int>(area.right) - width));
    y = std::max(static_cast<int>(area.top), std::min(y, static_cast<int>(area.bottom) - height));
    SetWindowPos(box, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR on_box_init(HWND box, const BoxRequest& request)
{
    push_window(box);
    centre_over_owner(box);
    set_box_icon(box, request.kind);
    HWND field = GetDlgItem(box, IDC_LOG);
    prepare_text_field(field);
    append_to_log(box, request.text);
    return TRUE;  // the focus goes to the default button
}

INT_PTR CALLBACK box_procedure(HWND box, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        return on_box_init(box, *reinterpret_cast<const BoxRequest*>(lparam));
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        // Escape sends IDCANCEL, which is none of the buttons: it does nothing.
        if (id >= IDC_BOX_YES && id <= IDC_BOX_CANCEL && GetDlgItem(box, id)) {
            end_box(box, id - IDC_BOX_YES);
            return TRUE;
        }
        return FALSE;
    }
    case WM_CLOSE:
        end_box(box, 0);  // the close box answers as the first button
        return TRUE;
    case WM_NOTIFY:
        return handle_link_notify(box, lparam) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

int show_box(batch::BoxKind kind, std::string_view text)
{
    const char* name = batch::box_kind_name(kind);
    if (!name) return BOX_FAILED;
    BoxRequest request{std::string{text.substr(0, batch::BOX_TEXT_MAX)}, kind};
    const auto param = reinterpret_cast<LPARAM>(&request);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HWND owner = current_box_owner();
    INT_PTR result = -1;
    if (rich_edit_loaded()) {
        const std::string rich_name = std::string{name} + "_RE";
        result = DialogBoxParamA(instance, rich_name.c_str(), owner, box_procedure, param);
    }
    // Without the rich-edit class (or its library) the plain template serves.
    if (result == -1) result = DialogBoxParamA(instance, name, owner, box_procedure, param);
    if (result < 0) return BOX_FAILED;
    return static_cast<int>(result);
}

// ---- Sink -----------------------------------------------------------------------

void WindowSink::append_log(std::string_view text, batch::LogKind)
{
    append_to_log(current_log_window(), text);
}

void WindowSink::show_message(std::string_view text)
{
    show_box(batch::BoxKind::message, text);
}

// The buttons stand in the order of the answers, from Yes; a box that could
// not be shown answers Cancel.
batch::Answer WindowSink::ask_question(batch::BoxKind kind, std::string_view text)
{
    switch (show_box(kind, text)) {
    case 0: return batch::Answer::yes;
    case 1: return batch::Answer::no;
    case 2: return batch::Answer::all;
    default: return batch::Answer::cancel;
    }
}

}  // namespace verno::ui
