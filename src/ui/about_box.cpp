// The about box: the program's name and version on a modal box owned by the
// main window. OK, Enter and closing end it; Escape does not (the box has no
// cancel button), and a link in its text opens with the shell.
#include <windows.h>

#include <cstdio>

#include "ui/boxes.h"
#include "ui/properties.h"
#include "ui/properties_ids.h"

namespace verno::ui {

namespace {

BOOL on_about_init(HWND box)
{
    prepare_text_field(GetDlgItem(box, IDP_ABOUT_TEXT));
    append_to_log(box, ABOUT_TEXT);
    char title[64];
    std::snprintf(title, sizeof title, ABOUT_TITLE_FORMAT, ABOUT_PROGRAM_NAME);
    SetWindowTextA(box, title);
    return TRUE;
}

INT_PTR CALLBACK about_procedure(HWND box, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        return on_about_init(box);
    case WM_COMMAND:
        if (LOWORD(wparam) == IDP_ABOUT_OK) EndDialog(box, 0);
        return TRUE;  // IDCANCEL from Escape among them: nothing
    case WM_CLOSE:
        EndDialog(box, 0);
        return TRUE;
    case WM_NOTIFY:
        return handle_link_notify(box, lparam) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

void show_about_box(HWND owner)
{
    const char* name = rich_edit_loaded() ? ABOUT_TEMPLATE_RE : ABOUT_TEMPLATE;
    DialogBoxParamA(GetModuleHandleA(nullptr), name, owner, about_procedure, 0);
}

}  // namespace verno::ui
