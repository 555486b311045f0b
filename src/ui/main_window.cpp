#include "ui/main_window.h"

#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "batch/batch_run.h"
#include "batch/cmdline.h"
#include "batch/messages.h"
#include "batch/pipeline.h"
#include "settings/location.h"
#include "settings/profile_io.h"
#include "settings/settings_file.h"
#include "shell/install_log.h"
#include "support/memory.h"
#include "support/scoped_restore.h"
#include "ui/boxes.h"
#include "ui/file_dialog.h"
#include "ui/file_list_text.h"
#include "ui/handover.h"
#include "ui/layout.h"
#include "ui/properties.h"
#include "ui/properties_snapshot.h"
#include "ui/resource.h"

namespace verno::ui {

namespace {

inline constexpr UINT DROP_FILE_COUNT = 0xFFFFFFFF;   // DragQueryFileA's index that asks for the count
inline constexpr WPARAM SYSTEM_COMMAND_MASK = 0xFFF0; // the low four bits of WM_SYSCOMMAND are the system's own
inline constexpr int ATOM_NAME_SIZE = 256;            // an atom name holds at most 255 characters

// ---- Small helpers ------------------------------------------------------------

HWND dialog_item(const MainWindowState& s, int id) { return GetDlgItem(s.main_dialog, id); }

// The state a window was created with (the frame's create parameter, the
// dialog's init parameter); null for the messages that come before it.
MainWindowState* frame_state(HWND window)
{
    return reinterpret_cast<MainWindowState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

MainWindowState* dialog_state(HWND dialog)
{
    return reinterpret_cast<MainWindowState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

std::string window_text(HWND window)
{
    const int length = GetWindowTextLengthA(window);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int got = GetWindowTextA(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

// A control's rectangle relative to the main dialog's client area.
Box control_box(const MainWindowState& s, int id)
{
    RECT r{};
    GetWindowRect(dialog_item(s, id), &r);
    MapWindowPoints(nullptr, s.main_dialog, reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right, r.bottom};
}

void move_control(const MainWindowState& s, int id, const Box& box)
{
    MoveWindow(dialog_item(s, id), box.left, box.top, box.width(), box.height(), TRUE);
}

// Decimal text as the C library reads it: blanks, a sign, digits; 0 without.
long read_decimal(const char* text)
{
    while (*text && static_cast<unsigned char>(*text) <= ' ') ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > 100000) value = 100000;  // far past every clamp; no overflow
    }
    return negative ? -value : value;
}

void set_batch_text(batch::Text& text, std::string_view value)
{
    text.reset(support::mem_dup(value.data(), value.size()));
}

void append_batch_text(batch::Text& text, std::string_view more)
{
    std::string joined = text ? std::string{text.get(), text.length()} : std::string{};
    joined += more;
    set_batch_text(text, joined);
}

std::string atom_name(ATOM atom)
{
    char name[ATOM_NAME_SIZE] = {};
    const UINT length = GlobalGetAtomNameA(atom, name, sizeof name);
    return std::string(name, length);
}

// ---- Busy cursor ------------------------------------------------------------------

void begin_busy(MainWindowState& s)
{
    if (!s.window_shown) return;
    HCURSOR replaced = SetCursor(s.wait_cursor);
    if (s.busy_depth == 0) s.saved_cursor = replaced;
    ++s.busy_depth;
}

void end_busy(MainWindowState& s)
{
    if (!s.window_shown) return;
    if (s.busy_depth != 0) SetCursor(s.saved_cursor);
    s.busy_depth = 0;
}

void show_wait_cursor_if_busy(MainWindowState& s)
{
    if (s.busy_depth != 0) SetCursor(s.wait_cursor);
}

// The pipeline's question and the batch's closing box: the normal cursor
// while the user answers.
void suspend_busy(MainWindowState& s)
{
    if (s.busy_depth != 0) SetCursor(s.saved_cursor);
}

void resume_busy(MainWindowState& s)
{
    show_wait_cursor_if_busy(s);
}

// The settings file takes the frame when it saves the window positions. A
// minimized window's frame is its icon's: the last frame the layout stored
// (before the window was minimized) is written instead.
bool main_frame(const MainWindowState& s, settings::WindowPosition* frame)
{
    HWND window = s.main_window;
    if (!window || IsIconic(window)) return false;
    RECT r{};
    if (!GetWindowRect(window, &r)) return false;
    *frame = {r.left, r.top, r.right - r.left, r.bottom - r.top};
    return true;
}

// ---- Commands of the main dialog -------------------------------------------------

void on_select(MainWindowState& s)
{
    std::string text;
    if (select_files(s.main_window, text) == 0) return;
    s.file_list_text = std::move(text);
    clear_log(s.main_dialog);
    HWND list = dialog_item(s, IDC_FILE_LIST);
    SetWindowTextA(list, s.file_list_text.c_str());
    const int end = GetWindowTextLengthA(list);
    SendMessageA(list, EM_SETSEL, end, end);
    HWND button = dialog_item(s, IDC_BEAUTIFY);
    SendMessageA(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    SetFocus(button);
}

void on_dialog_exit(MainWindowState& s)
{
    SendMessageA(s.main_window, WM_COMMAND, IDCANCEL, 0);
}

struct DialogCommand {
    int id;
    void (*run)(MainWindowState& s);
};

constexpr DialogCommand dialog_commands[] = {
    {IDC_BEAUTIFY, beautify},
    {IDC_SELECT, on_select},
    {IDC_EXIT, on_dialog_exit},
};

INT_PTR CALLBACK main_dialog_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        prepare_text_field(GetDlgItem(dialog, IDC_LOG));
        return TRUE;
    case WM_COMMAND: {
        MainWindowState* s = dialog_state(dialog);
        if (!s) return FALSE;
        for (const auto& command : dialog_commands) {
            if (command.id == LOWORD(wparam) &&
                HIWORD(wparam) == BN_CLICKED) {
                command.run(*s);
                return TRUE;
            }
        }
        return FALSE;
    }
    case WM_SETFOCUS:
        if (MainWindowState* s = dialog_state(dialog)) show_wait_cursor_if_busy(*s);
        return FALSE;
    case WM_NOTIFY:
        return handle_link_notify(dialog, lparam) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

// ---- Hand-over, receiver ------------------------------------------------------------

void on_handover_directory(MainWindowState& s, ATOM atom)
{
    const std::string name = atom_name(atom);
    GlobalDeleteAtom(atom);
    const auto chunk = read_handover_atom(name);
    if (!join_handover_chunk(s.received_directory, chunk)) return;
    // A running batch still searches from its own starting directory.
    if (s.batch_running) {
        s.directory_pending = true;
        return;
    }
    store_starting_place(s.received_directory.c_str());
}

void on_handover_command_line(MainWindowState& s, ATOM atom)
{
    const std::string name = atom_name(atom);
    GlobalDeleteAtom(atom);
    const auto chunk = read_handover_atom(name);
    auto* state = batch::batch_state;
    if (!chunk.ours || !state) return;
    if (chunk.marker == HANDOVER_FIRST) {
        set_batch_text(state->command_text, chunk.payload);
    } else if (chunk.marker == HANDOVER_MORE) {
        append_batch_text(state->command_text, chunk.payload);
    } else {
        const std::string text = state->command_text ? state->command_text.get() : "";
        set_file_list_box(s, text.c_str(), false);
        SendMessageA(s.main_dialog, WM_COMMAND, MAKEWPARAM(IDC_BEAUTIFY, BN_CLICKED), 0);
    }
}

// ---- Messages of the main window ------------------------------------------------------

void on_drop(MainWindowState& s, HDROP drop)
{
    const UINT count = DragQueryFileA(drop, DROP_FILE_COUNT, nullptr, 0);
    std::vector<std::string> paths;
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileA(drop, i, nullptr, 0);
        std::string path(length + 1, '\0');
        DragQueryFileA(drop, i, path.data(), length + 1);
        path.resize(length);
        paths.push_back(std::move(path));
    }
    DragFinish(drop);
    if (paths.empty()) return;
    s.file_list_text = drop_text(paths);
    set_file_list_box(s, s.file_list_text.c_str(), false);
    beautify(s);
}

void on_select_from_menu(MainWindowState& s)
{
    SendMessageA(s.main_dialog, WM_COMMAND, MAKEWPARAM(IDC_SELECT, BN_CLICKED), 0);
}

LRESULT on_main_command(MainWindowState& s, HWND window, WPARAM wparam, LPARAM lparam)
{
    switch (wparam) {
    case IDM_CANCEL:
    case IDC_EXIT:
        exit_program(s);
        return 0;
    case IDC_SELECT:
        on_select_from_menu(s);
        return 0;
    case IDM_HANDOVER_COMMAND_LINE:
        on_handover_command_line(s, static_cast<ATOM>(lparam));
        return 0;
    case IDM_HANDOVER_DIRECTORY:
        on_handover_directory(s, static_cast<ATOM>(lparam));
        return 0;
    case IDM_PROPERTIES:
        open_properties_window(window);
        return 0;
    case IDM_HELP_CONTENTS:
        help_contents(window);
        return 0;
    case IDM_ABOUT:
        show_about_box(window);
        return 0;
    default:
        return DefWindowProcA(window, WM_COMMAND, wparam, lparam);
    }
}

LRESULT route_main_message(MainWindowState& s, HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE:
        if (s.uninstall_requested) shell::run_uninstall();
        return 0;
    case WM_SIZE:
        run_layout(s);
        return 0;
    case WM_SETFOCUS:
        if (s.main_dialog)
            SetFocus(s.main_dialog);
        else
            show_wait_cursor_if_busy(s);
        return 0;
    case WM_COMMAND:
        return on_main_command(s, window, wparam, lparam);
    case WM_SYSCOMMAND:
        if ((wparam & SYSTEM_COMMAND_MASK) == SC_CLOSE) {
            SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
            return 0;
        }
        return DefWindowProcA(window, message, wparam, lparam);
    case WM_CLOSE:
        // Closing by other means than the system menu takes the Exit road too.
        SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
        return 0;
    case WM_DROPFILES:
        on_drop(s, reinterpret_cast<HDROP>(wparam));
        return 0;
    case WM_DESTROY:
        if (s.main_dialog) {
            DestroyWindow(s.main_dialog);
            s.main_dialog = nullptr;
        }
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

// The state arrives with WM_NCCREATE, the create parameter; the few messages
// before it have their default handling.
LRESULT CALLBACK main_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    MainWindowState* s = frame_state(window);
    if (!s) return DefWindowProcA(window, message, wparam, lparam);
    return route_main_message(*s, window, message, wparam, lparam);
}

// ---- Layout ---------------------------------------------------------------------------

MainLayoutInput measure_controls(const MainWindowState& s, int width, int height)
{
    MainLayoutInput in;
    in.client_width = width;
    in.client_height = height;
    in.file_list = control_box(s, IDC_FILE_LIST);
    in.beautify = control_box(s, IDC_BEAUTIFY);
    in.exit = control_box(s, IDC_EXIT);
    in.log = control_box(s, IDC_LOG);
    in.levels_label = control_box(s, IDC_LEVELS_LABEL);
    return in;
}

void store_main_position(MainWindowState& s)
{
    RECT r{};
    GetWindowRect(s.main_window, &r);
    settings::general_settings.MainWindowPosition = {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// One round: place the dialog and the controls; false when the window had to
// grow (the caller measures again).
bool layout_round(MainWindowState& s, SIZE& client)
{
    store_main_position(s);
    RECT area{};
    GetClientRect(s.main_window, &area);
    client = {area.right, area.bottom};
    MoveWindow(s.main_dialog, 0, 0, client.cx, client.cy, TRUE);
    const auto out = compute_main_layout(measure_controls(s, client.cx, client.cy));
    move_control(s, IDC_FILE_LIST, out.file_list);
    if (out.needs_growth()) {
        auto& p = settings::general_settings.MainWindowPosition;
        p.width += out.grow_width;
        p.height += out.grow_height;
        SetWindowPos(s.main_window, nullptr, p.x, p.y, p.width, p.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        UpdateWindow(s.main_window);
        RECT grown{};
        GetClientRect(s.main_window, &grown);
        // A window held at its size (by the screen, or maximized) cannot meet
        // the minimum: place the controls as they fit and stop.
        if (grown.right != client.cx || grown.bottom != client.cy) return false;
    }
    move_control(s, IDC_BEAUTIFY, out.beautify);
    move_control(s, IDC_EXIT, out.exit);
    move_control(s, IDC_LOG, out.log);
    return true;
}

}  // namespace

// ---- Operations ---------------------------------------------------------------------------

bool register_main_class(HINSTANCE instance)
{
    WNDCLASSA c{};
    c.style = 0;
    c.lpfnWndProc = main_window_procedure;
    c.hInstance = instance;
    c.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_VERNO));
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    c.lpszMenuName = MAIN_MENU_NAME;
    c.lpszClassName = MAIN_CLASS_NAME;
    return RegisterClassA(&c) != 0;
}

bool create_main_window(HINSTANCE instance, MainWindowState& s)
{
    const auto& p = settings::general_settings.MainWindowPosition;
    HWND window = CreateWindowExA(0, MAIN_CLASS_NAME, MAIN_WINDOW_TITLE, WS_OVERLAPPEDWINDOW, p.x, p.y,
                                  p.width, p.height, nullptr, nullptr, instance, &s);
    if (!window) return false;
    s.main_window = window;
    set_stack_base(nullptr, window);

    const auto param = reinterpret_cast<LPARAM>(&s);
    HWND dialog = nullptr;
    if (rich_edit_loaded())
        dialog = CreateDialogParamA(instance, MAIN_TEMPLATE_RE, window, main_dialog_procedure, param);
    if (!dialog) dialog = CreateDialogParamA(instance, MAIN_TEMPLATE, window, main_dialog_procedure, param);
    if (!dialog) return false;
    s.main_dialog = dialog;
    set_stack_base(dialog, window);

    run_layout(s);
    DragAcceptFiles(window, TRUE);
    s.wait_cursor = LoadCursorA(nullptr, IDC_WAIT);
    return true;
}

void run_layout(MainWindowState& s)
{
    if (s.layout_running || !s.main_dialog) return;
    // Minimized, the client area is empty: no growth could ever meet the
    // minimum, so the layout waits for the window to be restored.
    if (IsIconic(s.main_window)) return;
    s.layout_running = true;
    SIZE client{};
    for (int round = 0; round < LAYOUT_ROUNDS_MAX; ++round) {
        if (layout_round(s, client)) break;
    }
    s.layout_running = false;
}

void set_file_list_box(const MainWindowState& s, const char* text, bool select_all)
{
    HWND list = dialog_item(s, IDC_FILE_LIST);
    SetWindowTextA(list, text);
    if (select_all) SendMessageA(list, EM_SETSEL, 0, -1);
}

// Starting drive and directory of the batch state from a directory path.
// When the split does not fit the batch state's fields both are emptied.
void store_starting_place(const char* directory)
{
    auto* state = batch::batch_state;
    if (!state) return;
    const auto place = split_directory(directory);
    state->start_drive[0] = '\0';
    state->start_directory[0] = '\0';
    if (place.drive.size() >= sizeof state->start_drive ||
        place.directory.size() >= sizeof state->start_directory)
        return;
    std::memcpy(state->start_drive, place.drive.c_str(), place.drive.size() + 1);
    std::memcpy(state->start_directory, place.directory.c_str(), place.directory.size() + 1);
}

void bring_main_window_up(MainWindowState& s)
{
    if (!s.main_window) return;
    if (!s.window_shown) {
        ShowWindow(s.main_window, s.show_command);
        UpdateWindow(s.main_window);
        s.window_shown = true;
    }
    if (IsIconic(s.main_window)) ShowWindow(s.main_window, SW_RESTORE);
    SetForegroundWindow(s.main_window);
}

namespace {

int read_levels(MainWindowState& s)
{
    char text[LEVELS_TEXT_MAX + 1] = {};
    GetDlgItemTextA(s.main_dialog, IDC_LEVELS, text, sizeof text);
    const long levels = read_decimal(text);
    return static_cast<int>(levels < 0 ? 0 : levels > LEVELS_MAX ? LEVELS_MAX : levels);
}

int parse_file_list(batch::BatchState& state)
{
    int result = batch::tokenize(state);
    if (result == 0) result = batch::expand_command_files(state);
    if (result == 0) result = batch::parse_arguments(state);
    return result;
}

// Threads of the window's batch: "[General] Jobs=N" (1 to MAX_WORKERS) of
// VERNO.ini; one, the serial run, when the key is absent or out of range.
int window_batch_threads()
{
    char value[8];
    const std::string file = settings::settings_file_path();
    if (settings::read_profile_string(settings::SECTION_GENERAL, "Jobs", value, sizeof value, file.c_str()) <= 0)
        return 1;
    const int n = std::atoi(value);
    return n >= 1 && n <= batch::MAX_WORKERS ? n : 1;
}

// While the batch waits for its workers the window keeps answering: the
// messages that came meanwhile are dispatched (a quit is put back for the
// message loop).
void pump_messages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// One Beautify: the batch starts from a copy of the general options, and
// what the command line and the dialog change for this batch (Backup and Ack
// of the copy, SearchDir and SearchDirMax of the general options) comes back
// when it ends, so the next batch starts from the settings again.
void run_batch_from_window(MainWindowState& s, batch::BatchState& state)
{
    batch::batch_options = settings::general_settings.options;
    batch::BatchOptions& general = settings::general_settings.options;
    const support::ScopedRestore keep_backup(batch::batch_options.Backup);
    const support::ScopedRestore keep_ack(batch::batch_options.Ack);
    const support::ScopedRestore keep_search_dir(general.SearchDir);
    const support::ScopedRestore keep_search_dir_max(general.SearchDirMax);

    clear_log(s.main_dialog);
    s.stay_open = false;

    // The check box and Levels steer this batch.
    const int levels = read_levels(s);
    general.SearchDirMax = static_cast<std::int8_t>(levels);
    if (IsDlgButtonChecked(s.main_dialog, IDC_SEARCH_SUBDIRS) == BST_CHECKED && levels != 0) {
        general.SearchDir = 1;
        state.levels = static_cast<std::int16_t>(levels);
        batch::add_levels_entry(state, levels);
    } else {
        general.SearchDir = 0;
        state.levels = 0;
    }

    set_batch_text(state.command_text, window_text(dialog_item(s, IDC_FILE_LIST)));
    const int parse_result = parse_file_list(state);

    if (parse_result != 0) {
        s.stay_open = true;
    } else {
        begin_busy(s);
        if (state.spec_count != 0) {
            batch::pipeline_state.workers = window_batch_threads();
            if (batch::run_batch(state) == 1) s.stay_open = true;
        } else {
            s.stay_open = true;
        }
        end_busy(s);
    }

    if (s.stay_open) bring_main_window_up(s);
    if (s.window_shown) SetFocus(s.main_dialog);
}

}  // namespace

// A hand-over (or a drop) may arrive while a box of a running batch runs its
// message loop. Running a second batch inside the first would take the batch
// state from under it, so the second waits and runs once the first is done.
void beautify(MainWindowState& s)
{
    auto* state = batch::batch_state;
    if (!state || !s.main_dialog) return;
    if (s.batch_running) {
        s.run_pending = true;
        return;
    }
    if (s.directory_pending) {
        store_starting_place(s.received_directory.c_str());
        s.directory_pending = false;
    }
    s.batch_running = true;

    run_batch_from_window(s, *state);

    batch::clean_batch_state(*state);
    s.batch_running = false;
    if (s.run_pending) {
        s.run_pending = false;
        PostMessageA(s.main_dialog, WM_COMMAND, MAKEWPARAM(IDC_BEAUTIFY, BN_CLICKED), 0);
    }
}

void exit_program(MainWindowState& s)
{
    // The windows must outlive a batch whose box is open; Exit then waits
    // for the user to leave again.
    if (s.batch_running) return;
    bool save = false;
    if (properties_changed()) {
        if (IsIconic(s.main_window)) ShowWindow(s.main_window, SW_RESTORE);
        SetForegroundWindow(s.main_window);
        const batch::Answer answer = batch::question_box(
            batch::BoxKind::question_ync, batch::message_text(batch::BatchMessage::save_properties));
        if (answer == batch::Answer::cancel) return;
        save = answer != batch::Answer::no;
    }
    close_help(s.main_window);
    if (save) settings::save_settings(settings::GROUP_OPTIONS);
    if (s.window_shown) settings::save_settings(settings::GROUP_WINDOWS);

    if (s.main_dialog) {
        DestroyWindow(s.main_dialog);
        s.main_dialog = nullptr;
        set_stack_base(nullptr, s.main_window);
    }
    DestroyWindow(s.main_window);
    s.main_window = nullptr;
    set_stack_base(nullptr, nullptr);
    settings::release_rich_edit_library();
}

void install_main_window_hooks(MainWindowState& s)
{
    batch::install_message_sink(&s.sink);
    batch::AttentionHooks hooks;
    hooks.bring_forward = [&s] { bring_main_window_up(s); };
    hooks.suspend_busy = [&s] { suspend_busy(s); };
    hooks.resume_busy = [&s] { resume_busy(s); };
    hooks.pump = &pump_messages;
    batch::set_attention_hooks(hooks);
    settings::window_frames.main_frame = [&s](settings::WindowPosition* frame) { return main_frame(s, frame); };
}

void release_main_window_hooks(MainWindowState& s)
{
    if (batch::current_message_sink() == &s.sink) batch::install_message_sink(nullptr);
    batch::set_attention_hooks(batch::AttentionHooks());
    settings::window_frames.main_frame = nullptr;
    if (s.main_window) SetWindowLongPtrA(s.main_window, GWLP_USERDATA, 0);
    if (s.main_dialog) SetWindowLongPtrA(s.main_dialog, DWLP_USER, 0);
}

}  // namespace verno::ui
