// Style presets: the table, each preset the text of a project file.
//
// Every preset sets every key of both profile sections and the tab settings
// (the preset tests check it against the key table), so a preset is a whole
// profile. The same values serve the C and the Java section: a team picks
// one style for both. The modern-code keys are 0 for today's behaviour and 1
// for the new choice. KeepTrailingGaps is 0 in every preset: each aligns its
// trailing comments, as these styles' own code does.
#include "settings/presets.h"

#include <cassert>

#include "batch/filetypes.h"

namespace verno::settings {

namespace {

// Holds the built-in styles as settings text and turns a chosen one into live profiles. A row is
// found by name, its text goes through the project-file parser, and the result is laid over a copy
// of an existing profile set before it is stored as the process-wide one. The row of nulls must
// stay last, because lookups stop there. FlatNamespaces and MacroBodies stand only in the C
// section. IndentCase counts back from IndentSwitch: linux has 8 - 8 = 0, so case sits on the
// switch's column, while dotnet has 8 - 4 = 4, one level in.
const Preset preset_table[] = {
    {"default", "VERNO's built-in profile: 3 columns, tabs of 8",
        "[General]\n"
        "UseTabs=1\n"
        "TabStep=8\n"
        "\n"
        "[IndentC]\n"
        "IndentComment=3\n"
        "IndentCommentCont=3\n"
        "IndentBlock=3\n"
        "IndentStatementCont=3\n"
        "IndentSwitch=3\n"
        "IndentElsif=1\n"
        "IndentBlockDelim=0\n"
        "IndentSwitchBlockDelim=0\n"
        "IndentLabel=-3\n"
        "IndentCase=-3\n"
        "FlatNamespaces=0\n"
        "DeclarationHeaders=0\n"
        "KeepContinuation=0\n"
        "BlocksFromStatement=0\n"
        "MacroBodies=0\n"
        "KeepCommentShape=0\n"
        "KeepTrailingGaps=0\n"
        "\n"
        "[IndentJava]\n"
        "IndentComment=3\n"
        "IndentCommentCont=3\n"
        "IndentBlock=3\n"
        "IndentStatementCont=3\n"
        "IndentSwitch=3\n"
        "IndentElsif=1\n"
        "IndentBlockDelim=0\n"
        "IndentSwitchBlockDelim=0\n"
        "IndentLabel=-3\n"
        "IndentCase=-3\n"
        "DeclarationHeaders=0\n"
        "KeepContinuation=0\n"
        "BlocksFromStatement=0\n"
        "KeepCommentShape=0\n"
        "KeepTrailingGaps=0\n"},
    {"linux", "Linux kernel: tabs of 8, case on the switch's column, labels at column 0",
        "[General]\n"
        "UseTabs=1\n"
        "TabStep=8\n"
        "\n"
        "[IndentC]\n"
        "IndentComment=3\n"
        "IndentCommentCont=1\n"
        "IndentBlock=8\n"
        "IndentStatementCont=8\n"
        "IndentSwitch=8\n"
        "IndentElsif=1\n"
        "IndentBlockDelim=0\n"
        "IndentSwitchBlockDelim=0\n"
        "IndentLabel=-128\n"
        "IndentCase=-8\n"
        "FlatNamespaces=1\n"
        "DeclarationHeaders=1\n"
        "KeepContinuation=1\n"
        "BlocksFromStatement=0\n"
        "MacroBodies=1\n"
        "KeepCommentShape=1\n"
        "KeepTrailingGaps=0\n"
        "\n"
        "[IndentJava]\n"
        "IndentComment=3\n"
        "IndentCommentCont=1\n"
        "IndentBlock=8\n"
        "IndentStatementCont=8\n"
        "IndentSwitch=8\n"
        "IndentElsif=1\n"
        "IndentBlockDelim=0\n"
        "IndentSwitchBlockDelim=0\n"
        "IndentLabel=-128\n"
        "IndentCase=-8\n"
        "DeclarationHeaders=1\n"
        "KeepContinuation=1\n"
        "BlocksFromStatement=0\n"
        "KeepCommentShape=1\n"
        "KeepTrailingGaps=0\n"},
    {"gnu", "GNU: braces 2 in from their statement, bodies 2 further, tabs of 8",
        "[General]\n"
        "UseTabs=1\n"
        "TabStep=8\n"
        "\n"
        "[IndentC]\n"
        "IndentComment=3\n"
        "IndentCommentCont=3\n"
        "IndentBlock=2\n"
        "IndentStatementCont=2\n"
        "IndentSwitch=4\n"
        "IndentElsif=1\n"
        "IndentBlockDelim=2\n"
        "IndentSwitchBlockDelim=2\n"
        "IndentLabel=-2\n"
        "IndentCase=-2\n"
        "FlatNamespaces=1\n"
        "DeclarationHeaders=1\n"
        "KeepContinuation=1\n"
        "BlocksFromStatement=0\n"
        "MacroBodies=1\n"
        "KeepCommentShape=1\n"
        "KeepTrailingGaps=0\n"
        "\n"
        "[IndentJava]\n"
        "IndentComment=3\n"
        "IndentCommentCont=3\n"
        "IndentBlock=2\n"
        "IndentStatementCont=2\n"
        "IndentSwitch=4\n"
        "IndentElsif=1\n"
        "IndentBlockDelim=2\n"
        "IndentSwitchBlockDelim=2\n"
        "IndentLabel=-2\n"
        "IndentCase=-2\n"
        "DeclarationHeaders=1\n"
        "KeepContinuation=1\n"
        "BlocksFromStatement=0\n"
        "KeepCommentShape=1\n"
        "KeepTrailingGaps=0\n"},
    {"kr4", "K&R with 4 spaces: case on the switch's column",
        "[General]\n"
        "UseTabs=0\n"
        "TabStep=8\n"
        "\n"
        "[IndentC]\n"
        "IndentComment=3\n"
        "IndentCommentCont=1\n"
        "IndentBlock=4\n"
        "IndentStatementCont=4\n"
        "IndentSwitch=4\n"
        "IndentElsif=1\n"
        "IndentBlockDelim=0\n"
        "IndentSwitchBlockDelim=0\n"
        "IndentLabel=-4\n"
        "IndentCase=-4\n"
        "FlatNamespaces=0\n"
        "DeclarationHeaders=1\n"
        "KeepContinuation=0\n"
        "BlocksFromStatement=1\n"
        "MacroBodies=1\n"
        "KeepCommentShape=1\n"
        "KeepTrailingGaps=0\n"
        "\n"
        "[IndentJava]\n"
        "IndentComment=3\n"
        "IndentCommentCont=1\n"
        "IndentBlock=4\n"
        "IndentStatementCont=4\n"
        "IndentSwitch=4\n"
        "IndentElsif=1\n"
        "IndentBlockDelim=0\n"
        "IndentSwitchBlockDelim=0\n"
        "IndentLabel=-4\n"
        "IndentCase=-4\n"
        "DeclarationHeaders=1\n"
        "KeepContinuation=0\n"
        "BlocksFromStatement=1\n"
        "KeepCommentShape=1\n"
        "KeepTrailingGaps=0\n"},
    {"java", "Java / JDK: 4 spaces, continuation 8, case on the switch's column",
        "[General]\n"
        "UseTabs=0\n"
        "TabStep=8\n"
        "\n"
        "[IndentC]\n"
        "IndentComment=3\n"
        "IndentCommentCont=1\n"
        "IndentBlock=4\n"
        "IndentStatementCont=8\n"
        "IndentSwitch=4\n"
        "IndentElsif=1\n"
        "IndentBlockDelim=0\n"
        "IndentSwitchBlockDelim=0\n"
        "IndentLabel=-4\n"
        "IndentCase=-4\n"
        "FlatNamespaces=0\n"
        "DeclarationHeaders=1\n"
        "KeepContinuation=1\n"
        "BlocksFromStatement=1\n"
        "MacroBodies=0\n"
        "KeepCommentShape=1\n"
        "KeepTrailingGaps=0\n"
        "\n"
        "[IndentJava]\n"
        "IndentComment=3\n"
        "IndentCommentCont=1\n"
        "IndentBlock=4\n"
        "IndentStatementCont=8\n"
        "IndentSwitch=4\n"
        "IndentElsif=1\n"
        "IndentBlockDelim=0\n"
        "IndentSwitchBlockDelim=0\n"
        "IndentLabel=-4\n"
        "IndentCase=-4\n"
        "DeclarationHeaders=1\n"
        "KeepContinuation=1\n"
        "BlocksFromStatement=1\n"
        "KeepCommentShape=1\n"
        "KeepTrailingGaps=0\n"},
    {"dotnet", ".NET / C#: 4 spaces, case labels indented inside the switch",
        "[General]\n"
        "UseTabs=0\n"
        "TabStep=8\n"
        "\n"
        "[IndentC]\n"
        "IndentComment=3\n"
        "IndentCommentCont=1\n"
        "IndentBlock=4\n"
        "IndentStatementCont=4\n"
        "IndentSwitch=8\n"
        "IndentElsif=1\n"
        "IndentBlockDelim=0\n"
        "IndentSwitchBlockDelim=0\n"
        "IndentLabel=-4\n"
        "IndentCase=-4\n"
        "FlatNamespaces=0\n"
        "DeclarationHeaders=1\n"
        "KeepContinuation=1\n"
        "BlocksFromStatement=1\n"
        "MacroBodies=0\n"
        "KeepCommentShape=1\n"
        "KeepTrailingGaps=0\n"
        "\n"
        "[IndentJava]\n"
        "IndentComment=3\n"
        "IndentCommentCont=1\n"
        "IndentBlock=4\n"
        "IndentStatementCont=4\n"
        "IndentSwitch=8\n"
        "IndentElsif=1\n"
        "IndentBlockDelim=0\n"
        "IndentSwitchBlockDelim=0\n"
        "IndentLabel=-4\n"
        "IndentCase=-4\n"
        "DeclarationHeaders=1\n"
        "KeepContinuation=1\n"
        "BlocksFromStatement=1\n"
        "KeepCommentShape=1\n"
        "KeepTrailingGaps=0\n"},
    {"cpp-flat", "C++ with namespace bodies not indented: 4 spaces",
        "[General]\n"
        "UseTabs=0\n"
        "TabStep=8\n"
        "\n"
        "[IndentC]\n"
        "IndentComment=3\n"
        "IndentCommentCont=1\n"
        "IndentBlock=4\n"
        "IndentStatementCont=4\n"
        "IndentSwitch=4\n"
        "IndentElsif=1\n"
        "IndentBlockDelim=0\n"
        "IndentSwitchBlockDelim=0\n"
        "IndentLabel=-4\n"
        "IndentCase=-4\n"
        "FlatNamespaces=1\n"
        "DeclarationHeaders=1\n"
        "KeepContinuation=1\n"
        "BlocksFromStatement=1\n"
        "MacroBodies=1\n"
        "KeepCommentShape=1\n"
        "KeepTrailingGaps=0\n"
        "\n"
        "[IndentJava]\n"
        "IndentComment=3\n"
        "IndentCommentCont=1\n"
        "IndentBlock=4\n"
        "IndentStatementCont=4\n"
        "IndentSwitch=4\n"
        "IndentElsif=1\n"
        "IndentBlockDelim=0\n"
        "IndentSwitchBlockDelim=0\n"
        "IndentLabel=-4\n"
        "IndentCase=-4\n"
        "DeclarationHeaders=1\n"
        "KeepContinuation=1\n"
        "BlocksFromStatement=1\n"
        "KeepCommentShape=1\n"
        "KeepTrailingGaps=0\n"},
    {nullptr, nullptr, nullptr},
};

// Compares two names byte by byte after folding both to lower case, so "GNU" finds "gnu". Neither
// pointer may be null, as both are read at once.
bool same_name(const char* a, const char* b)
{
    // The loop ends at the shorter name's terminator. The casts to unsigned char keep bytes above
    // 127 from reaching fold_lower as negative numbers where char is signed.
    for (; *a && *b; ++a, ++b)
        if (batch::fold_lower(static_cast<unsigned char>(*a)) != batch::fold_lower(static_cast<unsigned char>(*b)))
            return false;
    // At least one side is at its terminator here, so equality means both ended together. "java"
    // against "javax" compares 0 with 'x' and fails, which keeps a prefix from matching.
    return *a == *b;
}

}  // namespace

// Hands out the constant table itself: the caller walks it up to the null name and releases
// nothing.
const Preset* presets() { return preset_table; }

// Searches the table in order, so the first of two rows with the same name would win. The result
// points into the constant table and stays valid for the whole run.
const Preset* find_preset(const char* name)
{
    // The null name is tested before the comparison, so the closing row never reaches same_name.
    for (const Preset* p = preset_table; p->name != nullptr; ++p)
        if (same_name(p->name, name)) return p;
    // An unknown or empty name ends here; callers must test for null before they form the
    // reference that the other functions take.
    return nullptr;
}

// Works in two steps, parsing the text and then laying its values over a copy of `base`. `base`
// itself is not changed and nothing is stored, so a caller can take just a part of the result.
ProfileSet preset_profile_set(const Preset& preset, const ProfileSet& base)
{
    ProfileText text;
    TextProblem problem;
    // The call stands outside the assert because a build with NDEBUG drops the assert's whole
    // expression, and the parsing would vanish with it. The cast to void below then keeps `parsed`
    // from being reported as unused.
    const bool parsed = parse_profile_text(preset.text, &text, &problem);
    (void)parsed;
    // The texts are constants of this program, so a parse failure is a mistake in the table and
    // not a user's error to report; `problem` is therefore not read.
    assert(parsed && "a preset is a well-formed settings text");
    // The copy must come before the preset's values are applied: a key the parser ignores then
    // keeps the value from `base`.
    ProfileSet set = base;
    apply_profile_text(text, set);
    return set;
}

// The current set is read first and serves as the base, then the combined set replaces it. Both
// language sections and the tab settings change together.
void apply_preset(const Preset& preset) { store_profile_set(preset_profile_set(preset, current_profile_set())); }

// Changes one language's profile and leaves the others, by building the full preset set and taking
// only two parts from it. `slot` must be a valid index into `profiles`; it is not checked here.
void apply_preset_to_slot(const Preset& preset, int slot)
{
    // A working copy: the process-wide set stays as it was until the store at the end.
    ProfileSet now = current_profile_set();
    const ProfileSet chosen = preset_profile_set(preset, now);
    now.profiles[slot] = chosen.profiles[slot];
    // The set has one tab setting for all slots, so this reaches the other languages too. With
    // linux in one slot, choosing kr4 for another turns UseTabs from 1 to 0 for both.
    now.tabs = chosen.tabs;
    // One store after both assignments puts the new profile and its tab settings in place
    // together.
    store_profile_set(now);
}

}  // namespace verno::settings
