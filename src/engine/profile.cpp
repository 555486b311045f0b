/*
 * Holds the process-wide indentation settings and the operations that reset, compare and swap
 * them. One constexpr builder supplies the values both for the static initialiser and for later
 * resets, so the two cannot drift apart. Each slot owns its FileFilter text, so a reset releases
 * it, while a swap hands it over with the rest of the record.
 */
#include "engine/profile.h"

#include <utility>

#include "support/memory.h"

namespace verno::engine {

namespace {

constexpr IndentProfile built_in_profile(int slot)
{
    // Values are matched to fields by position, so this list must follow the declaration order of
    // IndentProfile. Only PROFILE_BASIC differs: its comment continuation is 2 where other slots
    // get 3.
    return IndentProfile{
        nullptr,
        DEFAULT_INDENT_BLOCK,
        DEFAULT_INDENT_SWITCH,
        DEFAULT_INDENT_CASE,
        DEFAULT_INDENT_LABEL,
        DEFAULT_INDENT_ELSIF,
        DEFAULT_INDENT_BLOCK_DELIM,
        DEFAULT_INDENT_SWITCH_BLOCK_DELIM,
        0,
        DEFAULT_INDENT_STATEMENT_CONT,
        DEFAULT_INDENT_COMMENT,
        slot == PROFILE_BASIC ? DEFAULT_INDENT_COMMENT_CONT_BASIC : DEFAULT_INDENT_COMMENT_CONT,
        0,
        0, 0, 0, 0, 0, 0, 0,  // the choices: all off
    };
}

}  // namespace

// Constant-initialised, so the formatters read the built-in profile even
// before the settings are loaded (tests, the console filter).
ProfileState profile_state = {
    {built_in_profile(PROFILE_C), built_in_profile(PROFILE_BASIC), built_in_profile(PROFILE_JAVA)},
    DEFAULT_TAB_STEP,
    DEFAULT_USE_TABS,
};

IndentProfile default_profile(int slot) { return built_in_profile(slot); }

void reset_profiles()
{
    for (int slot = 0; slot < PROFILE_SLOTS; ++slot) {
        IndentProfile& p = profile_state.profiles[slot];
        // Must come before the assignment below, which overwrites the slot with a null FileFilter
        // and would lose the only pointer to the text.
        p.FileFilter = support::mem_release(p.FileFilter);
        p = built_in_profile(slot);
    }
    profile_state.TabStep = DEFAULT_TAB_STEP;
    profile_state.UseTabs = DEFAULT_USE_TABS;
}

// Profiles that differ only in FileFilter count as equal. A field added to IndentProfile must be
// added here too, or its changes go unnoticed.
bool same_indentation(const IndentProfile& a, const IndentProfile& b)
{
    // Field by field rather than memcmp: the record may carry padding.
    return a.IndentBlock == b.IndentBlock && a.IndentSwitch == b.IndentSwitch && a.IndentCase == b.IndentCase &&
           a.IndentLabel == b.IndentLabel && a.IndentElsif == b.IndentElsif &&
           a.IndentBlockDelim == b.IndentBlockDelim && a.IndentSwitchBlockDelim == b.IndentSwitchBlockDelim &&
           a.reserved1 == b.reserved1 && a.IndentStatementCont == b.IndentStatementCont &&
           a.IndentComment == b.IndentComment && a.IndentCommentCont == b.IndentCommentCont &&
           a.reserved2 == b.reserved2 && a.FlatNamespaces == b.FlatNamespaces &&
           a.DeclarationHeaders == b.DeclarationHeaders && a.KeepContinuation == b.KeepContinuation &&
           a.BlocksFromStatement == b.BlocksFromStatement && a.MacroBodies == b.MacroBodies &&
           a.KeepCommentShape == b.KeepCommentShape && a.KeepTrailingGaps == b.KeepTrailingGaps;
}

// Swapping the same pair twice restores both slots, which ScopedActiveProfile relies on. Indices
// are not checked: both must lie in 0 to PROFILE_SLOTS - 1.
void swap_profile_slots(int a, int b)
{
    if (a == b) return;
    std::swap(profile_state.profiles[a], profile_state.profiles[b]);
}

}  // namespace verno::engine
