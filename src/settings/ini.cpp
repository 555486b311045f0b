// INI text reader and writer; the numbered rules are in ini.h.
#include "settings/ini.h"

#include <cassert>
#include <vector>

namespace verno::settings {

namespace {

// One line of the text: [begin, end) is its content, [end, next) its line end.
struct Line {
    std::size_t begin;
    std::size_t end;
    std::size_t next;
};

bool is_blank(char c) { return static_cast<unsigned char>(c) <= 32; }

char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

std::vector<Line> split_lines(std::string_view text)
{
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        Line line{pos, pos, pos};
        while (line.end < text.size() && text[line.end] != '\n' && text[line.end] != '\r') ++line.end;
        line.next = line.end;
        if (line.next < text.size() && text[line.next] == '\r') ++line.next;
        if (line.next < text.size() && text[line.next] == '\n') ++line.next;
        lines.push_back(line);
        pos = line.next;
    }
    return lines;
}

std::string_view content(std::string_view text, const Line& line)
{
    return text.substr(line.begin, line.end - line.begin);
}

// The section name of a section line (rule 1), or nothing.
std::optional<std::string_view> section_name(std::string_view line)
{
    line = trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    const auto close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return trim(line.substr(1, close - 1));
}

bool is_comment(std::string_view line)
{
    line = trim(line);
    return !line.empty() && (line.front() == ';' || line.front() == '#');
}

// The key name of a key line, or nothing; *value receives the text after "=".
std::optional<std::string_view> key_name(std::string_view line, std::string_view* value)
{
    if (is_comment(line)) return std::nullopt;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    *value = line.substr(equals + 1);
    return trim(line.substr(0, equals));
}

// Where a section and a key stand in the lines of a text.
struct Place {
    std::size_t header = SIZE_MAX;      // index of the section line
    std::size_t last_filled = SIZE_MAX; // last non-blank line of the section
    std::size_t key = SIZE_MAX;         // index of the key line
    std::string_view value;             // raw value text of the key line
};

Place find_place(std::string_view text, const std::vector<Line>& lines, std::string_view section,
                 std::string_view key)
{
    Place place;
    bool inside = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = content(text, lines[i]);
        if (const auto name = section_name(line)) {
            if (inside) break;  // the first section of the name ends here
            inside = same_name(*name, section);
            if (inside) place.header = place.last_filled = i;
            continue;
        }
        if (!inside) continue;
        if (!trim(line).empty()) place.last_filled = i;
        std::string_view value;
        if (place.key == SIZE_MAX) {
            if (const auto name = key_name(line, &value); name && same_name(*name, key)) {
                place.key = i;
                place.value = value;
            }
        }
    }
    return place;
}

std::string line_end_of(std::string_view text, const std::vector<Line>& lines)
{
    for (const Line& line : lines)
        if (line.next > line.end) return std::string(text.substr(line.end, line.next - line.end));
    return "\n";
}

}  // namespace

std::optional<std::string> ini_read(std::string_view text, std::string_view section,
                                    std::string_view key)
{
    const std::vector<Line> lines = split_lines(text);
    const Place place = find_place(text, lines, section, key);
    if (place.key == SIZE_MAX) return std::nullopt;
    return std::string(trim(place.value));
}

bool ini_write(std::string& text, std::string_view section, std::string_view key, const char* value)
{
    const std::vector<Line> lines = split_lines(text);
    const Place place = find_place(text, lines, section, key);
    if (value == nullptr) {
        if (place.key == SIZE_MAX) return false;
        const Line& line = lines[place.key];
        text.erase(line.begin, line.next - line.begin);
        return true;
    }

    std::string_view one_line(value);
    one_line = one_line.substr(0, one_line.find_first_of("\r\n"));  // rule 7
    const std::string eol = line_end_of(text, lines);
    std::string key_line;
    key_line.append(key).append("=").append(one_line);

    if (place.key != SIZE_MAX) {
        const Line& line = lines[place.key];
        if (content(text, line) == key_line) return false;
        text.replace(line.begin, line.end - line.begin, key_line);
        return true;
    }
    if (place.header != SIZE_MAX) {
        assert(place.last_filled != SIZE_MAX);
        const Line& after = lines[place.last_filled];
        // The last line of a text may lack its line end: give it one first.
        std::size_t at = after.next;
        std::string insert = key_line + eol;
        if (after.next == after.end) insert = eol + key_line;
        text.insert(at, insert);
        return true;
    }
    std::string block;
    if (!text.empty()) {
        const Line& last = lines.back();
        if (last.next == last.end) block += eol;             // close an unfinished last line
        if (!trim(content(text, last)).empty()) block += eol; // blank line between sections
    }
    block.append("[").append(section).append("]").append(eol);
    block.append(key_line).append(eol);
    text += block;
    return true;
}

}  // namespace verno::settings
