#pragma once
// The file list texts that the main window builds for its file list box, and
// the pure parts of the file selection dialog, kept free of windows so that
// they are tested natively.
//
// Operations:
//   drop_text              the text for files dropped from the Explorer
//   append_filter_entry    one language's entry of the dialog's filter list
//   build_filter_list      the filter list from the C and the Java filter texts
//   filter_pattern         the pattern of the n-th entry (1-based) of a list
//   decide_custom_filter   keep the previous custom filter or make a new one
//   read_selection         the file list text and next folder of a selection
#include <string>
#include <string_view>
#include <vector>

namespace verno::ui {

// One file: the full path in double quotes. Several: each folder (the drive
// and directory, without the trailing backslash unless it is the root) as a
// "/dir:" option when it differs from the previous file's, followed by the
// quoted names, so that the parser reads each name relative to its folder.
std::string drop_text(const std::vector<std::string>& paths);

// Appends "display\0pattern\0" to `list` when `filter_text` holds "(" and a
// later ")": the display is the whole text, the pattern what the brackets
// enclose. Any other text adds nothing.
void append_filter_entry(std::string& list, std::string_view filter_text);

// The dialog's filter list: the C entry, then the Java entry, then the empty
// string that ends the list (so the result ends in two zero bytes).
std::string build_filter_list(std::string_view c_filter, std::string_view java_filter);

// The pattern of entry `index` (counted from 1) of a zero-separated list of
// display and pattern pairs; empty when there is no such entry.
std::string_view filter_pattern(std::string_view list, int index);

// The custom filter after a run of the dialog.
struct CustomFilter {
    std::string text;   // "display\0pattern\0" as the dialog takes it, or empty
    int filter_index;   // what the next opening selects; 0 is the custom filter
    bool made_new;      // a new custom filter was made from a typed pattern
};

// `previous` is the custom filter text as it was before the dialog ran,
// `in_effect` the pattern the dialog left in the custom filter's second
// string, `selected_pattern` the pattern of entry `filter_index` of the list.
// A positive index with an empty pattern, or one equal to the selected
// entry's without regard to case, keeps the previous filter: nothing new was
// typed. Otherwise "Custom(pattern)" and the pattern become the new filter,
// selected by index 0 at the next opening.
CustomFilter decide_custom_filter(std::string_view previous, int filter_index,
                                  std::string_view in_effect,
                                  std::string_view selected_pattern);

// Room the platform needs for a custom filter of `pattern`.
inline std::size_t custom_filter_capacity(std::string_view pattern)
{
    return 2 * pattern.size() + 52;
}

// What a selection turns into.
struct Selection {
    std::string file_list_text;     // the text for the file list box
    std::string initial_directory;  // the folder the next opening starts in
    int count = 0;                  // files chosen; 0 when none
};

// Reads the dialog's file buffer, a sequence of zero-terminated strings ended
// by an empty one: one full path, or a folder followed by the chosen names.
Selection read_selection(std::string_view buffer);

}  // namespace verno::ui
