#pragma once
// Indentation profile: the per-language settings that both formatters read.
//
// Three slots, one per file kind with a source-file filter: C / C++ / C# (0),
// Visual Basic (1, read by no formatter), Java / J# (2). The formatters read
// only slot 0, the active profile; for a Java file the pipeline swaps the Java
// profile into slot 0 for exactly the formatter's call (ScopedActiveProfile).
// A formatting run takes its profile and its tab settings from here when it
// starts (run.h); the formatters read only the run's copies.
//
// The field order of IndentProfile is the order of the settings record: it is
// copied and compared as a whole, and every field after FileFilter is compared
// together to tell whether the indentation settings changed.
//
// State record: ProfileState (one process-wide instance, profile_state).
// Operations:
//   default_profile       the built-in profile of a slot
//   reset_profiles        every slot, TabStep and UseTabs back to the built-in values
//   active_profile        slot 0, the profile a run takes by default
//   tab_settings          TabStep and UseTabs as a run takes them
//   next_tab_stop         the column after a tab
//   column_after          the column after a run of bytes, tabs to their stops
//   same_indentation      all fields after FileFilter equal
//   swap_profile_slots    exchanges two slots whole (FileFilter ownership included)
//   ScopedActiveProfile   a slot made active for a scope, slot 0 restored after it
//   continuation_indent, aligns_at_brackets     IndentStatementCont decoded
//   label_column          the column of a goto label by IndentLabel
//
// Limits the formatters rely on: 0 <= TabStep <= 8, and UseTabs is never set
// while TabStep is 0 (the writer then writes spaces only, whatever UseTabs says).

#include <cstdint>

namespace verno::engine {

// ---- Slots -----------------------------------------------------------------

inline constexpr int PROFILE_C = 0;        // C / C++ / C#; also the active slot
inline constexpr int PROFILE_BASIC = 1;    // Visual Basic: kept, never formatted
inline constexpr int PROFILE_JAVA = 2;     // Java / J#
inline constexpr int PROFILE_SLOTS = 3;
inline constexpr int ACTIVE_PROFILE = 0;   // the slot the formatters read

// ---- IndentComment bits ----------------------------------------------------

inline constexpr std::uint8_t COMMENT_INDENT = 0x01;          // bit 0: indent comments
inline constexpr std::uint8_t COMMENT_ALIGN_TRAILING = 0x02;  // bit 1: align trailing comments (with bit 0)
inline constexpr std::uint8_t COMMENT_KEEP_COLUMN = 0x0C;     // bits 2, 3: a comment keeps its input column
inline constexpr std::uint8_t COMMENT_KEEP_GAP = 0x80;        // bit 7: not indented, keeps its input gap

// ---- IndentStatementCont bits ----------------------------------------------

inline constexpr std::uint8_t CONT_INDENT_MASK = 0x7F;        // bits 0-6: continuation indentation
inline constexpr std::uint8_t CONT_NO_BRACKET_ALIGN = 0x80;   // bit 7: no alignment at open brackets

// ---- IndentLabel bits ------------------------------------------------------

inline constexpr std::uint8_t LABEL_INDENTED = 0x80;      // bit 7: labels are placed (clear: input column kept)
inline constexpr std::uint8_t LABEL_RELATIVE = 0x40;      // bit 6: offset from the statement indentation
inline constexpr std::uint8_t LABEL_OFFSET_MASK = 0x3F;   // bits 0-5: signed 6-bit offset (relative)
inline constexpr std::uint8_t LABEL_COLUMN_MASK = 0x1F;   // bits 0-4: 0-based column (absolute)

// ---- Built-in values -------------------------------------------------------

inline constexpr std::int8_t DEFAULT_INDENT_BLOCK = 3;
inline constexpr std::int8_t DEFAULT_INDENT_SWITCH = 3;
inline constexpr std::int8_t DEFAULT_INDENT_CASE = -3;
inline constexpr std::uint8_t DEFAULT_INDENT_LABEL = 0xFD;   // indented, relative, offset -3
inline constexpr std::int8_t DEFAULT_INDENT_ELSIF = 1;
inline constexpr std::int8_t DEFAULT_INDENT_BLOCK_DELIM = 0;
inline constexpr std::int8_t DEFAULT_INDENT_SWITCH_BLOCK_DELIM = 0;
inline constexpr std::uint8_t DEFAULT_INDENT_STATEMENT_CONT = 3;
inline constexpr std::uint8_t DEFAULT_INDENT_COMMENT = 3;    // indent and align trailing comments
inline constexpr std::int8_t DEFAULT_INDENT_COMMENT_CONT = 3;
inline constexpr std::int8_t DEFAULT_INDENT_COMMENT_CONT_BASIC = 2;
inline constexpr std::int8_t DEFAULT_TAB_STEP = 8;
inline constexpr bool DEFAULT_USE_TABS = true;

inline constexpr std::int8_t TAB_STEP_MAX = 8;

// ---- Tab stops -------------------------------------------------------------

// The two general options about tabs, as one formatting run reads them.
struct TabSettings {
    std::int8_t step;   // TabStep: tab width for input columns and indentation, 0..8
    bool use_tabs;      // UseTabs: indentation with tabs where a whole tab fits; never with step 0
};

// The column after a tab that stands at `column`: the next multiple of
// `step`; with step 0 a tab is one column wide. Input columns, output columns
// and padding all count tabs this way.
constexpr std::int32_t next_tab_stop(std::int32_t column, int step)
{
    // (A power of two, as TabStep mostly is, needs no division.)
    if (step > 0 && (step & (step - 1)) == 0 && column >= 0) return (column | (step - 1)) + 1;
    return step > 0 ? (column / step + 1) * step : column + 1;
}

// The column after walking the bytes [from, to) from `column`, tabs by `step`.
inline std::int32_t column_after(std::int32_t column, const unsigned char* from, const unsigned char* to, int step)
{
    for (const unsigned char* b = from; b != to; ++b) column = *b == '\t' ? next_tab_stop(column, step) : column + 1;
    return column;
}

// ---- Records ---------------------------------------------------------------

// One language's indentation settings; fields named as their settings keys.
struct IndentProfile {
    char* FileFilter;                    // owned memory block: open-file dialog filter; null until the settings set it; not read by the formatters
    std::int8_t IndentBlock;             // body of if/else/do/for/while and block content; inner indentation of unaligned brackets
    std::int8_t IndentSwitch;            // statements of a switch body
    std::int8_t IndentCase;              // case / default labels relative to the switch body's statement column
    std::uint8_t IndentLabel;            // goto label placement: LABEL_* bits
    std::int8_t IndentElsif;             // non-zero: an if right after else stays on the else's level
    std::int8_t IndentBlockDelim;        // brace of an if/else/do/for/while body, from the keyword's level
    std::int8_t IndentSwitchBlockDelim;  // brace of a switch body, from the keyword's level
    std::uint8_t reserved1;              // not used; kept for the record's layout
    std::uint8_t IndentStatementCont;    // continuation lines: CONT_* bits
    std::uint8_t IndentComment;          // comment placement: COMMENT_* bits
    std::int8_t IndentCommentCont;       // comment continuation lines, from the comment's start column
    std::uint8_t reserved2;              // not used

    // Choices for code that is already well formatted; each 0 (today's
    // placement) or 1. Java reads all but FlatNamespaces and MacroBodies.
    std::uint8_t FlatNamespaces;         // namespace / extern "C" bodies not indented
    std::uint8_t DeclarationHeaders;     // a line after an annotation, attribute, template or return type line starts the declaration
    std::uint8_t KeepContinuation;       // a continuation line keeps its input offset from its statement's first line
    std::uint8_t BlocksFromStatement;    // a brace block inside brackets steps from the line that opens it
    std::uint8_t MacroBodies;            // a multi-line #define body is one block step in, its blocks nest
    std::uint8_t KeepCommentShape;       // a block comment's lines keep their offsets from its first line
    std::uint8_t KeepTrailingGaps;       // with IndentComment's indent bit, a comment after code keeps its input gap
};

// What the formatters read of the settings: the three profiles and the two
// general options about tabs. The settings module loads and stores it.
struct ProfileState {
    IndentProfile profiles[PROFILE_SLOTS];  // slot 0 is the active profile
    std::int8_t TabStep;                    // tab width for input columns and indentation, 0..8
    bool UseTabs;                           // indentation with tabs where a whole tab fits; never with TabStep 0
};

extern ProfileState profile_state;

// ---- Operations ------------------------------------------------------------

// The built-in profile of a slot (FileFilter null: the file type table owns
// the filter texts, and the settings module fills them in).
IndentProfile default_profile(int slot);

// Every slot to its built-in profile, TabStep 8, UseTabs on. Releases the
// FileFilter texts the slots held.
void reset_profiles();

inline IndentProfile& active_profile() { return profile_state.profiles[ACTIVE_PROFILE]; }

// TabStep and UseTabs of the process-wide settings, for a run.
inline TabSettings tab_settings() { return TabSettings{profile_state.TabStep, profile_state.UseTabs}; }

// True when every field after FileFilter is equal (the choices included).
bool same_indentation(const IndentProfile& a, const IndentProfile& b);

// Exchanges two slots whole; each FileFilter moves with its profile.
void swap_profile_slots(int a, int b);

// Makes `slot` the active profile for the guard's lifetime and puts the
// previous slot 0 back afterwards, also on an early return.
class ScopedActiveProfile {
public:
    explicit ScopedActiveProfile(int slot) : slot_(slot) { swap_profile_slots(ACTIVE_PROFILE, slot_); }
    ~ScopedActiveProfile() { swap_profile_slots(ACTIVE_PROFILE, slot_); }
    ScopedActiveProfile(const ScopedActiveProfile&) = delete;
    ScopedActiveProfile& operator=(const ScopedActiveProfile&) = delete;

private:
    int slot_;
};

// Continuation indentation in columns (bits 0-6 of IndentStatementCont).
constexpr int continuation_indent(std::uint8_t statement_cont) { return statement_cont & CONT_INDENT_MASK; }

// Continuation lines align at open brackets while bit 7 is clear.
constexpr bool aligns_at_brackets(std::uint8_t statement_cont) { return (statement_cont & CONT_NO_BRACKET_ALIGN) == 0; }

// Column of a goto label: its input column when labels are not indented;
// current_indent plus the signed 6-bit offset, at least 0, when relative;
// the absolute 0-based column in bits 0-4 otherwise.
constexpr std::int32_t label_column(std::uint8_t indent_label, std::int32_t input_column, std::int32_t current_indent)
{
    if ((indent_label & LABEL_INDENTED) == 0) return input_column;
    if (indent_label & LABEL_RELATIVE) {
        std::int32_t offset = indent_label & LABEL_OFFSET_MASK;
        if (offset & 0x20) offset -= 0x40;  // two's complement of 6 bits
        const std::int32_t column = current_indent + offset;
        return column < 0 ? 0 : column;
    }
    return indent_label & LABEL_COLUMN_MASK;
}

}  // namespace verno::engine
