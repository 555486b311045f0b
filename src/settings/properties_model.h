#pragma once
// Properties window, the part without windows: the page scheme, the rules
// that carry a value between a control and a setting (Fill and Read back),
// which controls a check box or a number enables, scrolling a page, the tab
// keys, Reload and the preview run. The dialog code in src/ui only moves
// these decisions onto real controls.
//
// The controls are reached through PageControls, so the same rules fill a
// real dialog and the fake of the tests. A language page's controls are the
// C ids plus the page's offset (Java: +80).
//
// A language page's indentation controls are one table (control id, profile
// field, kind) that Fill and Read back both walk, so a control and its field
// are named together once.
//
// Where the settings live: Backup, BackupExtension and Ack in
// settings::general_settings.options; TabStep, UseTabs and the profiles in
// engine::profile_state. Fill changes no setting, except that a TabStep of 0
// clears UseTabs; Read back is the only road from a control into a setting.
//
// Invariants kept by Read back (the formatters rely on them):
//   1. 0 <= TabStep <= 8, and UseTabs is clear while TabStep is 0.
//   2. IndentBlock and IndentSwitch >= 1; IndentBlockDelim and
//      IndentSwitchBlockDelim >= 0 (tested on the 8-bit value, so a large
//      number that wraps cannot break them).
//   3. IndentComment is 1, 3 or 128.
//
// No state record of its own: the window's handles live in src/ui.
// Operations:
//   marker_page / page_visibility      the page model drawn from the markers
//   scroll_step / tab_after_key        a page scrolled, the Left and Right keys
//   read_number / tab_text_enables_radios   number fields
//   fill_general_page / read_back_general_page
//   fill_language_page / read_back_language_page
//   update_prompt_controls / update_label_controls / update_comment_controls
//   reload_properties                  defaults overlaid by the settings file
//   sample_file_path / run_preview / preview_pane_text   the preview
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace verno::settings {

// ---- Control ids -------------------------------------------------------------
// grep tag PROPERTIES-IDS: the same numbers stand in src/ui/properties_ids.h
// for the resource script; the dialog code checks that they agree.

inline constexpr int ID_OK = 201;
inline constexpr int ID_CANCEL = 204;
inline constexpr int ID_HELP = 107;
inline constexpr int ID_TAB_CONTROL = 319;
inline constexpr int ID_SAVE = 320;
inline constexpr int ID_RELOAD = 321;
inline constexpr int ID_APPLY = 322;

// General page.
inline constexpr int ID_BACKUP_EXTENSION = 360;   // edit, lower case
inline constexpr int ID_BACKUP = 361;             // "Save before update, ..."
inline constexpr int ID_PROMPT = 362;             // "Prompt before update"
inline constexpr int ID_PROMPT_ON_ERRORS = 363;   // "only if errors occurred"
inline constexpr int ID_TAB_STEP = 364;           // "Tab Stops:"
inline constexpr int ID_USE_TABS = 365;
inline constexpr int ID_USE_SPACES = 366;

// Language page, C ids; add the page's offset.
inline constexpr int ID_FILE_SELECTION = 400;     // in the properties window itself
inline constexpr int ID_INDENT_BLOCK = 401;
inline constexpr int ID_INDENT_SWITCH = 402;
inline constexpr int ID_INDENT_CASE = 403;
inline constexpr int ID_INDENT_LABELS = 404;      // check box
inline constexpr int ID_LABEL_NUMBER = 405;
inline constexpr int ID_LABEL_RELATIVE = 406;     // radio "relative by"
inline constexpr int ID_LABEL_ABSOLUTE = 407;     // radio "absolute to column"
inline constexpr int ID_INDENT_COMMENTS = 408;    // check box
inline constexpr int ID_ALIGN_TRAILING = 409;     // check box
inline constexpr int ID_COMMENT_CONT = 410;
inline constexpr int ID_INDENT_ELSE_IF = 411;     // check box "Indent if after else"
inline constexpr int ID_BLOCK_DELIM = 412;
inline constexpr int ID_ALIGN_BRACKETS = 413;     // check box
inline constexpr int ID_STATEMENT_CONT = 414;
inline constexpr int ID_SWITCH_BLOCK_DELIM = 415;
inline constexpr int ID_FLAT_NAMESPACES = 420;       // check box: FlatNamespaces (C page only)
inline constexpr int ID_DECLARATION_HEADERS = 421;   // check box: DeclarationHeaders
inline constexpr int ID_KEEP_CONTINUATION = 422;     // check box: KeepContinuation
inline constexpr int ID_BLOCKS_FROM_STATEMENT = 423; // check box: BlocksFromStatement
inline constexpr int ID_MACRO_BODIES = 424;          // check box: MacroBodies (C page only)
inline constexpr int ID_KEEP_COMMENT_SHAPE = 425;    // check box: KeepCommentShape
inline constexpr int ID_KEEP_TRAILING_GAPS = 426;    // check box: KeepTrailingGaps
inline constexpr int ID_PREVIEW = 418;            // in the properties window itself
inline constexpr int ID_PAGE_SCROLL = 419;        // in the properties window itself

// ---- Page model ----------------------------------------------------------------

// A group box with id MARKER_FIRST + MARKER_STEP * k marks page k; the marker
// of k = 4 ("MAX") starts the band every page shows.
inline constexpr int MARKER_FIRST = 359;
inline constexpr int MARKER_STEP = 40;
inline constexpr int MARKER_MAX = 519;
inline constexpr int PAGE_SCHEME_SIZE = 4;
inline constexpr int TAB_CAPTION_MAX = 19;        // characters of a marker's caption taken

inline constexpr int PAGE_GENERAL = 0;            // page kinds
inline constexpr int PAGE_C = 1;
inline constexpr int PAGE_BASIC = 2;
inline constexpr int PAGE_JAVA = 3;

// One entry of the page table.
struct PageEntry {
    int marker;   // id of the page's marker group box
    int offset;   // added to the C ids for this page's controls
    int kind;     // PAGE_*; a language page edits profile slot kind - 1
};

// Every page the scheme provides for, in tab order. Visual Basic has no
// marker in the template, so it never gets a tab.
inline constexpr PageEntry PAGE_SCHEME[PAGE_SCHEME_SIZE] = {
    {359, -1, PAGE_GENERAL},
    {399, 0, PAGE_C},
    {439, 40, PAGE_BASIC},
    {479, 80, PAGE_JAVA},
};

constexpr bool is_language_page(int kind) { return kind > PAGE_GENERAL; }
constexpr int profile_slot(int kind) { return kind - 1; }

// k when `id` is the marker of page k (0..4, "MAX" included), else -1.
constexpr int marker_page(int id)
{
    if (id < MARKER_FIRST || id > MARKER_MAX || (id - MARKER_FIRST) % MARKER_STEP != 0) return -1;
    return (id - MARKER_FIRST) / MARKER_STEP;
}

// Template of a language page's sub-dialog; null for a kind without one.
const char* sub_dialog_template(int kind);

// Decides which of the properties window's children are shown while the
// page of `current_marker` is current. `ids` are the children's ids in
// window order from the "General" marker on. A marker is always hidden and
// decides for the windows after it: shown for the current page's marker and
// for "MAX", hidden otherwise; the tab control shows itself and what follows.
void page_visibility(const int* ids, std::size_t count, int current_marker, bool* shown);

// ---- Scrolling and keys -----------------------------------------------------------

// Scroll codes (the values of the window system's SB_ codes).
inline constexpr int SCROLL_LINE_UP = 0;
inline constexpr int SCROLL_LINE_DOWN = 1;
inline constexpr int SCROLL_PAGE_UP = 2;
inline constexpr int SCROLL_PAGE_DOWN = 3;
inline constexpr int SCROLL_THUMB_POSITION = 4;   // thumb released: nothing
inline constexpr int SCROLL_THUMB_TRACK = 5;      // thumb dragged
inline constexpr int SCROLL_LINE_PIXELS = 8;

// A page's scroll bar, in pixels.
struct PageScroll {
    int position;   // 0 <= position <= range_end - page (or 0 when the page is taller)
    int range_end;  // the marker's height
    int page;       // the scroll bar's own height
};

// The step a scroll code asks for, cut to keep the position in range; 0 means
// nothing moves. `track` is the thumb's track position.
int scroll_step(int code, int track, const PageScroll& scroll);

inline constexpr int KEY_LEFT = 0x25;   // VK_LEFT
inline constexpr int KEY_RIGHT = 0x27;  // VK_RIGHT

// The tab a key selects on the tab control, or -1 when it selects none.
int tab_after_key(int key, int current, int count);

// ---- Number fields ---------------------------------------------------------------

struct NumberText {
    bool valid;      // blanks, an optional sign, decimal digits, blanks; fits 32 bits
    std::int32_t value;  // 0 when not valid
};

NumberText read_number(std::string_view text);

// The tab stop text enables the two radio buttons when it reads as a number
// other than 0.
bool tab_text_enables_radios(std::string_view text);

// ---- Controls ---------------------------------------------------------------------

// The controls of the properties window and its sub-dialogs, by id.
class PageControls {
public:
    virtual ~PageControls() = default;
    virtual bool checked(int id) const = 0;
    virtual void set_checked(int id, bool on) = 0;
    // At most `max_chars` characters of the control's text; 0: all of it.
    virtual std::string text(int id, std::size_t max_chars) const = 0;
    virtual void set_text(int id, const std::string& text) = 0;
    virtual void enable(int id, bool on) = 0;
};

inline constexpr std::size_t BACKUP_EXTENSION_TAKEN = 17;  // characters read from 360

// "absolute to column" shows columns counted from 1 and stores column - 1 in
// six bits; 0 would wrap into all eight bits (indented, relative, -1), so it
// is taken as 1, the first column.
inline constexpr int LABEL_ABSOLUTE_FIRST = 1;
inline constexpr int LABEL_NUMBER_MIN = -31;
inline constexpr int LABEL_NUMBER_MAX = 31;
inline constexpr int STATEMENT_CONT_MAX = 127;
inline constexpr std::uint8_t COMMENT_NOT_INDENTED = 128;   // what unchecking "Indent comments" stores

// The number the label field shows for an IndentLabel code, and the bits 0-5
// it stores for a number (relative: the low six bits; absolute: column - 1).
int label_number(std::uint8_t indent_label);
std::uint8_t label_code(int number, bool indented, bool relative);

// The General page from the live settings; a TabStep of 0 clears UseTabs.
void fill_general_page(PageControls& controls);
// The General page into the live settings.
void read_back_general_page(PageControls& controls);

// A language page from its profile: the filter text, then the indentation
// controls and their enabling.
void fill_language_page(PageControls& controls, const PageEntry& page);

// A language page into its profile. A "File Selection" text that differs from
// the live filter replaces the language's file patterns, renews the Explorer
// entries and becomes the filter; the result is then true, and the caller
// drops the file dialog's cached filter list.
bool read_back_language_page(PageControls& controls, const PageEntry& page);

// Click rules: 363 enabled exactly when 362 is checked; the label number and
// radio buttons when "Indent labels" is checked; "Align trailing comments",
// "Trailing comments keep their gaps" and the comment field when "Indent
// comments" is checked; the radio buttons by the tab stop text.
void update_prompt_controls(PageControls& controls);
void update_label_controls(PageControls& controls, int offset);
void update_comment_controls(PageControls& controls, int offset);
void update_tab_radios(PageControls& controls);

// ---- Reload and preview -------------------------------------------------------------

// The general options and the three profiles back to the built-in values
// (filters owned copies of the defaults), then group 1 of the settings file
// over them, which also renews the file patterns and Explorer entries.
void reload_properties();

inline constexpr const char* SAMPLE_NAME = "preview";

// The folder (ending with its separator) followed by "preview" and ".c" or
// ".java"; empty for a kind without a sample.
std::string sample_file_path(const char* program_folder, int kind);

// Runs the pipeline in capture mode on the sample of a language page and
// hands back the captured text (empty when the sample could not be read:
// the pipeline has then reported it in the log). The output mode is put back.
std::string run_preview(const char* program_folder, int kind);

// The captured text for a multi-line edit: every line end a CR LF pair.
std::string preview_pane_text(std::string_view captured);

}  // namespace verno::settings
