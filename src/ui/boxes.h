#pragma once
// Message boxes and the message log pane.
//
// The window stack decides where log output goes and which window owns a new
// box: level 0 is the main dialog (log) and the main window (owner); a box or
// the file selection dialog pushes itself while it is open, so that a box
// opened above it belongs to it. At most one modal window is ever open above
// the main dialog; four levels leave room.
//
// The log rule: every "\n" of a text becomes a CR LF pair, the pieces between
// them are appended as they are, empty pieces add nothing, and the caret is
// scrolled into view after each piece.
//
// State record: WindowStack (one process-wide instance, window_stack).
// Operations:
//   set_stack_base         level 0: the main dialog and the main window
//   push_window / pop_window   for modal windows that take part
//   append_to_log          a text to control 210 of a window, by the log rule
//   clear_log              the main dialog's log made empty
//   show_box               a modal box of a kind; its result 0..3
//   prepare_text_field     rich-edit options of a log or box text field
//   open_clicked_link      EN_LINK: a left click opens the link with the shell
//   WindowSink             the message sink that feeds all of it
#include <windows.h>

#include <string_view>

#include "batch/messages.h"

namespace verno::ui {

inline constexpr int WINDOW_STACK_LEVELS = 4;

struct WindowStack {
    int depth = 0;                            // current level; 0 when no box is open
    HWND log_window[WINDOW_STACK_LEVELS] = {};  // control 210 of it receives log output
    HWND owner[WINDOW_STACK_LEVELS] = {};       // owner of a new box; null: the log window
};

extern WindowStack window_stack;

void set_stack_base(HWND main_dialog, HWND main_window);
void push_window(HWND window);
void pop_window();
HWND current_log_window();
HWND current_box_owner();

// Appends `text` to control 210 of `window` by the log rule.
void append_to_log(HWND window, std::string_view text);
void clear_log(HWND window);

// Whether the rich-edit library was loaded: selects the "_RE" templates.
bool rich_edit_loaded();

// Result of show_box when the box could not be shown.
inline constexpr int BOX_FAILED = -1;

// Runs the box of `kind` with `text`, owned by the current level's owner;
// returns the pressed button's offset from the first (IDC_BOX_YES), 0 when
// closed by its frame, BOX_FAILED when it could not be shown. The text is
// cut at 1999 characters.
int show_box(batch::BoxKind kind, std::string_view text);

// Simple line breaks, URL detection, link notifications and the menu colour
// as background, for a rich-edit control; nothing for a plain edit.
void prepare_text_field(HWND field);

// Handles a WM_NOTIFY of a dialog: EN_LINK from a rich edit opens the link on
// a left button press. Returns true (and sets the dialog's result) when it
// was a link notification, which then counts as handled.
bool handle_link_notify(HWND dialog, LPARAM lparam);

// The front end's message sink: log texts to the current log window, boxes
// and questions by show_box.
class WindowSink : public batch::MessageSink {
public:
    void append_log(std::string_view text, batch::LogKind kind) override;
    void show_message(std::string_view text) override;
    batch::Answer ask_question(batch::BoxKind kind, std::string_view text) override;
};

}  // namespace verno::ui
