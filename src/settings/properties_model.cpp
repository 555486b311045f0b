#include "settings/properties_model.h"

#include <cassert>
#include <climits>
#include <cstring>

#include "batch/filetypes.h"
#include "batch/options.h"
#include "engine/profile.h"
#include "settings/profile_fields.h"
#include "settings/settings_file.h"
#include "support/memory.h"

namespace verno::settings {

namespace {

using engine::IndentProfile;
using engine::profile_state;

constexpr bool is_blank(char c) { return static_cast<unsigned char>(c) <= 32; }

// The profile fields are signed 8-bit: a number keeps its low 8 bits.
constexpr std::int8_t low_byte(std::int32_t n) { return static_cast<std::int8_t>(static_cast<std::uint8_t>(n & 0xFF)); }

constexpr int clamp(int n, int low, int high) { return n < low ? low : (n > high ? high : n); }

std::string signed_text(int n) { return std::to_string(n); }

// A number field as the setting takes it: text that is no number reads as 0.
std::int32_t number_of(const PageControls& controls, int id) { return read_number(controls.text(id, 0)).value; }

IndentProfile& page_profile(const PageEntry& page)
{
    assert(is_language_page(page.kind));
    return profile_state.profiles[profile_slot(page.kind)];
}

}  // namespace

// ---- Page model ------------------------------------------------------------------

const char* sub_dialog_template(int kind)
{
    switch (kind) {
    case PAGE_C: return "OPTION_WINDOW_INDENT_C";
    case PAGE_JAVA: return "OPTION_WINDOW_INDENT_JAVA";
    default: return nullptr;
    }
}

void page_visibility(const int* ids, std::size_t count, int current_marker, bool* shown)
{
    bool show = true;  // only until the first marker, which the walk starts at
    for (std::size_t i = 0; i < count; ++i) {
        const int id = ids[i];
        if (marker_page(id) >= 0) {
            show = id == current_marker || id == MARKER_MAX;
            shown[i] = false;
        } else if (id == ID_TAB_CONTROL) {
            show = true;
            shown[i] = true;
        } else {
            shown[i] = show;
        }
    }
}

// ---- Scrolling and keys --------------------------------------------------------------

int scroll_step(int code, int track, const PageScroll& scroll)
{
    int step = 0;
    switch (code) {
    case SCROLL_LINE_UP: step = -SCROLL_LINE_PIXELS; break;
    case SCROLL_LINE_DOWN: step = SCROLL_LINE_PIXELS; break;
    case SCROLL_PAGE_UP: step = -scroll.page; break;
    case SCROLL_PAGE_DOWN: step = scroll.page; break;
    case SCROLL_THUMB_TRACK: step = track - scroll.position; break;
    default: return 0;
    }
    // Cut the step so that the position stays within 0 .. end - page; a page
    // taller than the range leaves only 0.
    int last = scroll.range_end - scroll.page;
    if (last < 0) last = 0;
    const int target = clamp(scroll.position + step, 0, last);
    return target - scroll.position;
}

int tab_after_key(int key, int current, int count)
{
    if (key == KEY_LEFT && current > 0) return current - 1;
    if (key == KEY_RIGHT && current + 1 < count) return current + 1;
    return -1;
}

// ---- Number fields ----------------------------------------------------------------------

NumberText read_number(std::string_view text)
{
    const NumberText none{false, 0};
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    const std::size_t digits_from = i;
    long long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT32_MAX) + 1) return none;
        ++i;
    }
    if (i == digits_from) return none;
    while (i < text.size() && is_blank(text[i])) ++i;
    if (i != text.size()) return none;
    if (negative) value = -value;
    if (value > INT32_MAX) return none;
    return {true, static_cast<std::int32_t>(value)};
}

bool tab_text_enables_radios(std::string_view text) { return read_number(text).value != 0; }

// ---- Labels -------------------------------------------------------------------------------

int label_number(std::uint8_t indent_label)
{
    int six = indent_label & engine::LABEL_OFFSET_MASK;
    if ((indent_label & engine::LABEL_RELATIVE) == 0) six += 1;  // absolute: shown from 1
    // The six bits hold a signed offset: its sign bit makes it negative.
    constexpr int six_bit_sign = 0x20;
    return (six & six_bit_sign) ? six - 2 * six_bit_sign : six;
}

std::uint8_t label_code(int number, bool indented, bool relative)
{
    int n = clamp(number, LABEL_NUMBER_MIN, LABEL_NUMBER_MAX);
    int bits = n & engine::LABEL_OFFSET_MASK;
    if (!relative) {
        if (n == 0) n = LABEL_ABSOLUTE_FIRST;
        bits = (n & engine::LABEL_OFFSET_MASK) - 1;
    }
    assert(bits >= 0 && bits <= engine::LABEL_OFFSET_MASK);
    std::uint8_t code = static_cast<std::uint8_t>(bits);
    if (relative) code |= engine::LABEL_RELATIVE;
    if (indented) code |= engine::LABEL_INDENTED;
    return code;
}

// ---- Enabling ---------------------------------------------------------------------------------

void update_prompt_controls(PageControls& controls)
{
    controls.enable(ID_PROMPT_ON_ERRORS, controls.checked(ID_PROMPT));
}

void update_label_controls(PageControls& controls, int offset)
{
    const bool on = controls.checked(ID_INDENT_LABELS + offset);
    controls.enable(ID_LABEL_RELATIVE + offset, on);
    controls.enable(ID_LABEL_ABSOLUTE + offset, on);
    controls.enable(ID_LABEL_NUMBER + offset, on);
}

void update_comment_controls(PageControls& controls, int offset)
{
    const bool on = controls.checked(ID_INDENT_COMMENTS + offset);
    controls.enable(ID_ALIGN_TRAILING + offset, on);
    controls.enable(ID_KEEP_TRAILING_GAPS + offset, on);  // it places indented comments only
    controls.enable(ID_COMMENT_CONT + offset, on);
}

namespace {

void enable_tab_radios(PageControls& controls, bool on)
{
    controls.enable(ID_USE_TABS, on);
    controls.enable(ID_USE_SPACES, on);
}

}  // namespace

void update_tab_radios(PageControls& controls)
{
    enable_tab_radios(controls, tab_text_enables_radios(controls.text(ID_TAB_STEP, 0)));
}

// ---- General page ---------------------------------------------------------------------------

void fill_general_page(PageControls& controls)
{
    const batch::BatchOptions& g = general_settings.options;
    controls.set_checked(ID_BACKUP, g.Backup != 0);
    const char* extension = g.BackupExtension;
    if (*extension == '.') ++extension;
    controls.set_text(ID_BACKUP_EXTENSION, extension);

    controls.set_checked(ID_PROMPT, g.Ack != 0);
    controls.set_checked(ID_PROMPT_ON_ERRORS, (g.Ack & batch::ACK_ON_ERRORS) != 0);
    update_prompt_controls(controls);

    // The one change Fill makes: no tabs while the tab stop is 0.
    if (profile_state.TabStep == 0) profile_state.UseTabs = false;
    controls.set_text(ID_TAB_STEP, std::to_string(static_cast<std::uint8_t>(profile_state.TabStep)));
    controls.set_checked(ID_USE_TABS, profile_state.UseTabs);
    controls.set_checked(ID_USE_SPACES, !profile_state.UseTabs);
    enable_tab_radios(controls, profile_state.TabStep != 0);
}

void read_back_general_page(PageControls& controls)
{
    batch::BatchOptions& g = general_settings.options;
    g.Backup = controls.checked(ID_BACKUP) ? 1 : 0;
    const std::string extension = controls.text(ID_BACKUP_EXTENSION, BACKUP_EXTENSION_TAKEN);
    assert(extension.size() <= BACKUP_EXTENSION_TAKEN && extension.size() + 2 <= sizeof g.BackupExtension);
    g.BackupExtension[0] = '.';
    std::memcpy(g.BackupExtension + 1, extension.data(), extension.size());
    g.BackupExtension[extension.size() + 1] = 0;

    if (!controls.checked(ID_PROMPT))
        g.Ack = batch::ACK_NEVER;
    else
        g.Ack = controls.checked(ID_PROMPT_ON_ERRORS) ? batch::ACK_ON_ERRORS : batch::ACK_ALWAYS;

    const NumberText tab = read_number(controls.text(ID_TAB_STEP, 0));
    const int tab_step = tab.valid ? clamp(tab.value, 0, engine::TAB_STEP_MAX) : 0;
    profile_state.TabStep = static_cast<std::int8_t>(tab_step);
    bool use_tabs = controls.checked(ID_USE_TABS);
    if (use_tabs && tab_step == 0) {
        controls.set_checked(ID_USE_TABS, false);
        controls.set_checked(ID_USE_SPACES, true);
        use_tabs = false;
    }
    profile_state.UseTabs = use_tabs;
    enable_tab_radios(controls, tab_step != 0);
}

// ---- Language pages ---------------------------------------------------------------------------

namespace {

// How a language-page control shows and stores its profile field. Several
// controls may share a field; read back takes the rows in table order, so a
// row that adds bits comes after the row that sets the field.
enum class FieldKind : std::uint8_t {
    number,                // edit: the signed value; a number keeps its low byte
    number_at_least_one,   // edit: as number, 0 or less stored as 1 (invariant 2)
    number_at_least_zero,  // edit: as number, below 0 stored as 0 (invariant 2)
    continuation,          // edit: the continuation indent of the CONT_* bits, 0..127
    bracket_alignment,     // check box: CONT_NO_BRACKET_ALIGN clear
    zero_flag,             // check box: on while the field is 0
    comments_indented,     // check box: COMMENT_INDENT; off stores COMMENT_NOT_INDENTED (invariant 3)
    trailing_aligned,      // check box: COMMENT_ALIGN_TRAILING, taken while comments are indented
    comment_continuation,  // edit: a valid number, taken while comments are indented
    labels_indented,       // check box: LABEL_INDENTED
    labels_relative,       // radio: LABEL_RELATIVE set
    labels_absolute,       // radio: LABEL_RELATIVE clear
    label_number,          // edit: the label's offset; stores the whole code with the label rows
    choice,                // check box: a choice of the profile, 1 while checked, else 0
};

struct FieldControl {
    int id;             // C id; a page adds its offset
    ProfileByte field;  // the profile field it shows and stores
    FieldKind kind;
    bool c_only = false;  // the Java page has no such control, and its field stays as it is
};

// In the order Fill sets them.
constexpr FieldControl language_controls[] = {
    {ID_INDENT_BLOCK, &byte_field<&IndentProfile::IndentBlock>, FieldKind::number_at_least_one},
    {ID_BLOCK_DELIM, &byte_field<&IndentProfile::IndentBlockDelim>, FieldKind::number_at_least_zero},
    {ID_INDENT_SWITCH, &byte_field<&IndentProfile::IndentSwitch>, FieldKind::number_at_least_one},
    {ID_SWITCH_BLOCK_DELIM, &byte_field<&IndentProfile::IndentSwitchBlockDelim>, FieldKind::number_at_least_zero},
    {ID_INDENT_CASE, &byte_field<&IndentProfile::IndentCase>, FieldKind::number},
    {ID_STATEMENT_CONT, &byte_field<&IndentProfile::IndentStatementCont>, FieldKind::continuation},
    {ID_ALIGN_BRACKETS, &byte_field<&IndentProfile::IndentStatementCont>, FieldKind::bracket_alignment},
    {ID_INDENT_ELSE_IF, &byte_field<&IndentProfile::IndentElsif>, FieldKind::zero_flag},
    {ID_INDENT_COMMENTS, &byte_field<&IndentProfile::IndentComment>, FieldKind::comments_indented},
    {ID_ALIGN_TRAILING, &byte_field<&IndentProfile::IndentComment>, FieldKind::trailing_aligned},
    {ID_COMMENT_CONT, &byte_field<&IndentProfile::IndentCommentCont>, FieldKind::comment_continuation},
    {ID_INDENT_LABELS, &byte_field<&IndentProfile::IndentLabel>, FieldKind::labels_indented},
    {ID_LABEL_RELATIVE, &byte_field<&IndentProfile::IndentLabel>, FieldKind::labels_relative},
    {ID_LABEL_ABSOLUTE, &byte_field<&IndentProfile::IndentLabel>, FieldKind::labels_absolute},
    {ID_LABEL_NUMBER, &byte_field<&IndentProfile::IndentLabel>, FieldKind::label_number},
    {ID_FLAT_NAMESPACES, &byte_field<&IndentProfile::FlatNamespaces>, FieldKind::choice, true},
    {ID_DECLARATION_HEADERS, &byte_field<&IndentProfile::DeclarationHeaders>, FieldKind::choice},
    {ID_KEEP_CONTINUATION, &byte_field<&IndentProfile::KeepContinuation>, FieldKind::choice},
    {ID_BLOCKS_FROM_STATEMENT, &byte_field<&IndentProfile::BlocksFromStatement>, FieldKind::choice},
    {ID_MACRO_BODIES, &byte_field<&IndentProfile::MacroBodies>, FieldKind::choice, true},
    {ID_KEEP_COMMENT_SHAPE, &byte_field<&IndentProfile::KeepCommentShape>, FieldKind::choice},
    {ID_KEEP_TRAILING_GAPS, &byte_field<&IndentProfile::KeepTrailingGaps>, FieldKind::choice},
};

// The row has a control on the page.
constexpr bool on_page(const FieldControl& row, const PageEntry& page) { return !row.c_only || page.kind == PAGE_C; }

constexpr std::int8_t as_signed(std::uint8_t byte) { return static_cast<std::int8_t>(byte); }

void fill_control(PageControls& controls, int id, std::uint8_t value, FieldKind kind)
{
    switch (kind) {
    case FieldKind::number:
    case FieldKind::number_at_least_one:
    case FieldKind::number_at_least_zero:
    case FieldKind::comment_continuation: controls.set_text(id, signed_text(as_signed(value))); return;
    case FieldKind::continuation: controls.set_text(id, signed_text(engine::continuation_indent(value))); return;
    case FieldKind::bracket_alignment: controls.set_checked(id, engine::aligns_at_brackets(value)); return;
    case FieldKind::zero_flag: controls.set_checked(id, value == 0); return;
    case FieldKind::comments_indented: controls.set_checked(id, (value & engine::COMMENT_INDENT) != 0); return;
    case FieldKind::trailing_aligned: controls.set_checked(id, (value & engine::COMMENT_ALIGN_TRAILING) != 0); return;
    case FieldKind::labels_indented: controls.set_checked(id, (value & engine::LABEL_INDENTED) != 0); return;
    case FieldKind::labels_relative: controls.set_checked(id, (value & engine::LABEL_RELATIVE) != 0); return;
    case FieldKind::labels_absolute: controls.set_checked(id, (value & engine::LABEL_RELATIVE) == 0); return;
    case FieldKind::label_number: controls.set_text(id, signed_text(label_number(value))); return;
    case FieldKind::choice: controls.set_checked(id, value != 0); return;
    }
}

void read_back_control(const PageControls& controls, int id, int offset, std::uint8_t& field, FieldKind kind)
{
    const bool comments_on = controls.checked(ID_INDENT_COMMENTS + offset);
    switch (kind) {
    case FieldKind::number: field = static_cast<std::uint8_t>(low_byte(number_of(controls, id))); return;
    case FieldKind::number_at_least_one: {
        const std::int8_t n = low_byte(number_of(controls, id));
        field = static_cast<std::uint8_t>(n <= 0 ? 1 : n);
        return;
    }
    case FieldKind::number_at_least_zero: {
        const std::int8_t n = low_byte(number_of(controls, id));
        field = static_cast<std::uint8_t>(n < 0 ? 0 : n);
        return;
    }
    case FieldKind::continuation:
        field = static_cast<std::uint8_t>(clamp(number_of(controls, id), 0, STATEMENT_CONT_MAX));
        return;
    case FieldKind::bracket_alignment:
        if (!controls.checked(id)) field |= engine::CONT_NO_BRACKET_ALIGN;
        return;
    case FieldKind::zero_flag: field = controls.checked(id) ? 0 : 1; return;
    case FieldKind::comments_indented: field = comments_on ? engine::COMMENT_INDENT : COMMENT_NOT_INDENTED; return;
    case FieldKind::trailing_aligned:
        if (comments_on && controls.checked(id)) field |= engine::COMMENT_ALIGN_TRAILING;
        return;
    case FieldKind::comment_continuation: {
        if (!comments_on) return;  // the field is not read while comments are off
        const NumberText n = read_number(controls.text(id, 0));
        if (n.valid) field = static_cast<std::uint8_t>(low_byte(n.value));
        return;
    }
    case FieldKind::labels_indented:
    case FieldKind::labels_relative:
    case FieldKind::labels_absolute: return;  // the number row makes the code from all of them
    case FieldKind::label_number:
        field = label_code(number_of(controls, id), controls.checked(ID_INDENT_LABELS + offset),
                           controls.checked(ID_LABEL_RELATIVE + offset));
        return;
    case FieldKind::choice: field = controls.checked(id) ? 1 : 0; return;
    }
}

// A changed filter: the language's patterns, its Explorer entries, then the
// text itself (always an owned copy, so the old one is released).
void replace_filter(IndentProfile& p, int slot, const std::string& text)
{
    batch::set_type_patterns(slot, text.c_str());
    announce_filter(text.c_str());
    p.FileFilter = support::mem_release(p.FileFilter);
    p.FileFilter = support::mem_dup_string(text.c_str());
}

}  // namespace

void fill_language_page(PageControls& controls, const PageEntry& page)
{
    IndentProfile& p = page_profile(page);
    const int o = page.offset;
    controls.set_text(ID_FILE_SELECTION + o, p.FileFilter ? p.FileFilter : "");
    for (const FieldControl& row : language_controls)
        if (on_page(row, page)) fill_control(controls, row.id + o, row.field(p), row.kind);
    update_comment_controls(controls, o);
    update_label_controls(controls, o);
}

bool read_back_language_page(PageControls& controls, const PageEntry& page)
{
    IndentProfile& p = page_profile(page);
    const int o = page.offset;

    const std::string filter = controls.text(ID_FILE_SELECTION + o, 0);
    const bool filter_changed = filter != (p.FileFilter ? p.FileFilter : "");
    if (filter_changed) replace_filter(p, profile_slot(page.kind), filter);

    for (const FieldControl& row : language_controls)
        if (on_page(row, page)) read_back_control(controls, row.id + o, o, row.field(p), row.kind);
    return filter_changed;
}

// ---- Reload and preview ------------------------------------------------------------------------

void reload_properties()
{
    reset_options_and_profiles();  // TabStep, UseTabs and each filter an owned default copy
    load_settings(GROUP_OPTIONS);
}

std::string sample_file_path(const char* program_folder, int kind)
{
    const char* extension = kind == PAGE_C ? ".c" : kind == PAGE_JAVA ? ".java" : nullptr;
    if (!extension) return {};
    std::string path = program_folder ? program_folder : "";
    path += SAMPLE_NAME;
    path += extension;
    return path;
}

std::string preview_pane_text(std::string_view captured)
{
    std::string text;
    text.reserve(captured.size() + captured.size() / 16);
    for (std::size_t i = 0; i < captured.size(); ++i) {
        const char c = captured[i];
        if (c == '\r') {
            text += "\r\n";
            if (i + 1 < captured.size() && captured[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            text += "\r\n";
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace verno::settings
