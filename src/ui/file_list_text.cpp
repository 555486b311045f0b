/*
 * Converts between paths, the zero-separated buffers of the file dialog and the quoted text of the
 * file list box, holding no state between calls. Paths are taken apart by split_path, buffers are
 * walked with next_string. The list made by build_filter_list is read back by number through
 * filter_pattern, and that pattern can serve decide_custom_filter as the one to compare with.
 * Returned views point into the caller's buffer, which must outlive them.
 */
#include "ui/file_list_text.h"

#include <cassert>

#include "support/charclass.h"

namespace verno::ui {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Drive ("C:" or empty), directory with its trailing separator, and the rest
// (name and extension) of a path, split as the Windows runtime splits one.
struct PathParts {
    std::string_view drive;
    std::string_view directory;
    std::string_view file;
};

PathParts split_path(std::string_view path)
{
    PathParts parts;
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive = path.substr(0, 2);
        path.remove_prefix(2);
    }
    // cut ends just past the last separator, so "C:\a\b.c" gives "C:", "\a\" and "b.c"; without a
    // separator it stays 0 and the whole rest is the file.
    std::size_t cut = 0;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (is_separator(path[i])) cut = i + 1;
    parts.directory = path.substr(0, cut);
    parts.file = path.substr(cut);
    return parts;
}

std::string quoted(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

bool equal_folded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (support::char_fold_lower(static_cast<unsigned char>(a[i])) !=
            support::char_fold_lower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The zero-terminated string at `pos`; pos moves past its terminator.
std::string_view next_string(std::string_view buffer, std::size_t& pos)
{
    // After an unterminated last string pos is one past the size, so this test also keeps find and
    // substr within range on the next call.
    if (pos >= buffer.size()) return {};
    const auto end = buffer.find('\0', pos);
    const auto stop = end == std::string_view::npos ? buffer.size() : end;
    const auto s = buffer.substr(pos, stop - pos);
    pos = stop + 1;
    return s;
}

}  // namespace

std::string drop_text(const std::vector<std::string>& paths)
{
    if (paths.size() == 1) return quoted(paths.front());
    std::string text;
    std::string previous_drive;
    std::string previous_directory;
    for (const auto& path : paths) {
        const auto parts = split_path(path);
        // C:\a\x.c, C:\a\y.c and D:\z.c give /dir:"C:\a" "x.c" "y.c" /dir:"D:\" "z.c": the folder
        // is written again only when it changes.
        if (parts.drive != previous_drive || parts.directory != previous_directory) {
            previous_drive.assign(parts.drive);
            previous_directory.assign(parts.directory);
            auto directory = parts.directory;
            // A lone "\" is the root and has to stay, or "D:\" would shrink to "D:", which means
            // the current directory of that drive.
            if (directory.size() > 1) directory.remove_suffix(1);
            if (!text.empty()) text += ' ';
            text += "/dir:";
            text += quoted(std::string{parts.drive} + std::string{directory});
        }
        text += ' ';
        text += quoted(parts.file);
    }
    return text;
}

void append_filter_entry(std::string& list, std::string_view filter_text)
{
    const auto open = filter_text.find('(');
    // A text without brackets takes no number, so if the C text is skipped the Java entry becomes
    // entry 1.
    if (open == std::string_view::npos) return;
    const auto close = filter_text.find(')', open + 1);
    if (close == std::string_view::npos) return;
    list.append(filter_text);
    list += '\0';
    list.append(filter_text.substr(open + 1, close - open - 1));
    list += '\0';
}

std::string build_filter_list(std::string_view c_filter, std::string_view java_filter)
{
    std::string list;
    append_filter_entry(list, c_filter);
    append_filter_entry(list, java_filter);
    list += '\0';
    if (list.size() == 1) list += '\0';  // an empty list still ends in two zeros
    return list;
}

std::string_view filter_pattern(std::string_view list, int index)
{
    std::size_t pos = 0;
    // An index below 1 never enters the loop; a larger one leaves it at the match or at the empty
    // display that ends the list.
    for (int i = 1; index >= 1; ++i) {
        const auto display = next_string(list, pos);
        if (display.empty()) return {};
        const auto pattern = next_string(list, pos);
        if (i == index) return pattern;
    }
    return {};
}

CustomFilter decide_custom_filter(std::string_view previous, int filter_index,
                                  std::string_view in_effect,
                                  std::string_view selected_pattern)
{
    // Index 0 means the custom filter itself was selected, so it is rebuilt from in_effect even
    // when the pattern did not change.
    if (filter_index > 0 && (in_effect.empty() || equal_folded(in_effect, selected_pattern)))
        return {std::string{previous}, filter_index, false};
    std::string text = "Custom(";
    text += in_effect;
    text += ')';
    text += '\0';
    text += in_effect;
    text += '\0';
    // The text takes twice the pattern plus 10 characters: 8 for "Custom(" and ")", 2 for the
    // zeros. That leaves 42 of the capacity's 52 spare.
    assert(text.size() <= custom_filter_capacity(in_effect));
    return {std::move(text), 0, true};
}

Selection read_selection(std::string_view buffer)
{
    Selection selection;
    std::size_t pos = 0;
    const auto first = next_string(buffer, pos);
    if (first.empty()) return selection;
    const auto second = next_string(buffer, pos);
    if (second.empty()) {
        // One file with its full path.
        selection.file_list_text = quoted(first);
        const auto parts = split_path(first);
        std::string folder{parts.drive};
        folder += parts.directory;
        // "C:\src\" loses its separator, while "C:\", at 3 characters, keeps it and remains a
        // root.
        if (folder.size() > 3 && is_separator(folder.back())) folder.pop_back();
        selection.initial_directory = std::move(folder);
        selection.count = 1;
        return selection;
    }
    // A folder followed by the names.
    selection.file_list_text = "/dir:" + quoted(first);
    selection.initial_directory.assign(first);
    // The strings "C:\src", "a.c" and "b.c" give /dir:"C:\src" "a.c" "b.c" and a count of 2; the
    // empty string after them stops the loop.
    for (auto name = second; !name.empty(); name = next_string(buffer, pos)) {
        selection.file_list_text += ' ';
        selection.file_list_text += quoted(name);
        ++selection.count;
    }
    return selection;
}

}  // namespace verno::ui
