#include "cli/diff.h"

#include "batch/filetypes.h"
#include "batch/wildcard.h"

#include <algorithm>
#include <vector>

namespace verno::cli {

DiffOutput diff_output;

namespace {

// Every line with its own end bytes; a last line without "\n" is kept too.
std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::size_t n = nl == std::string_view::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(0, n));
        text.remove_prefix(n);
    }
    return lines;
}

// Lines [old_begin, old_end) of the old text stand where [new_begin, new_end)
// of the new text stand; between two changes the texts agree.
struct Change {
    std::size_t old_begin, old_end;
    std::size_t new_begin, new_end;
};

// The changes between two line lists: common first and last lines are
// skipped; an equally long middle is paired line by line, any other is one
// replaced block.
std::vector<Change> find_changes(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b)
{
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    const std::size_t a_end = a.size() - tail, b_end = b.size() - tail;

    std::vector<Change> changes;
    if (a_end - head != b_end - head) {
        changes.push_back({head, a_end, head, b_end});
        return changes;
    }
    for (std::size_t i = head; i < a_end; ++i) {
        if (a[i] == b[i]) continue;
        if (!changes.empty() && changes.back().old_end == i) {
            ++changes.back().old_end;
            ++changes.back().new_end;
        } else {
            changes.push_back({i, i + 1, i, i + 1});
        }
    }
    return changes;
}

void append_line(std::string& out, char mark, std::string_view line)
{
    out.push_back(mark);
    out.append(line);
    if (line.empty() || line.back() != '\n') out.append("\n\\ No newline at end of file\n");
}

// "start,count" of a hunk side; a count of one is left out and an empty side
// names the line before it, as patch and git expect.
std::string hunk_range(std::size_t begin, std::size_t count)
{
    if (count == 1) return std::to_string(begin + 1);
    return std::to_string(count == 0 ? begin : begin + 1) + "," + std::to_string(count);
}

// One hunk: changes [first, last] with their context.
void append_hunk(std::string& out, const std::vector<std::string_view>& a, const std::vector<std::string_view>& b,
                 const Change* first, const Change* last, std::size_t context)
{
    const std::size_t before = std::min(context, first->old_begin);
    const std::size_t after = std::min(context, a.size() - last->old_end);
    const std::size_t old_begin = first->old_begin - before, old_end = last->old_end + after;
    const std::size_t new_begin = first->new_begin - before, new_end = last->new_end + after;
    out += "@@ -" + hunk_range(old_begin, old_end - old_begin) + " +" + hunk_range(new_begin, new_end - new_begin) +
           " @@\n";
    std::size_t at = old_begin;  // next old line to write
    for (const Change* c = first; c <= last; ++c) {
        for (; at < c->old_begin; ++at) append_line(out, ' ', a[at]);
        for (std::size_t i = c->old_begin; i < c->old_end; ++i) append_line(out, '-', a[i]);
        for (std::size_t i = c->new_begin; i < c->new_end; ++i) append_line(out, '+', b[i]);
        at = c->old_end;
    }
    for (; at < old_end; ++at) append_line(out, ' ', a[at]);
}

std::vector<std::string_view> split_names(std::string_view path, char separator)
{
    std::vector<std::string_view> names;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != separator) continue;
        if (i > start || names.empty()) names.push_back(path.substr(start, i - start));
        start = i + 1;
    }
    return names;
}

bool same_name(std::string_view x, std::string_view y, bool fold_case)
{
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const auto p = static_cast<unsigned char>(x[i]), q = static_cast<unsigned char>(y[i]);
        if (fold_case ? batch::fold_lower(p) != batch::fold_lower(q) : p != q) return false;
    }
    return true;
}

}  // namespace

std::string unified_diff(std::string_view label, std::string_view old_text, std::string_view new_text, int context)
{
    if (old_text == new_text) return {};
    const std::vector<std::string_view> a = split_lines(old_text), b = split_lines(new_text);
    const std::vector<Change> changes = find_changes(a, b);
    const auto ctx = static_cast<std::size_t>(context < 0 ? 0 : context);

    std::string out = "--- a/" + std::string(label) + "\n+++ b/" + std::string(label) + "\n";
    // Changes closer than twice the context share a hunk, so that no line
    // is written twice.
    for (std::size_t i = 0; i < changes.size();) {
        std::size_t j = i;
        while (j + 1 < changes.size() && changes[j + 1].old_begin - changes[j].old_end <= 2 * ctx) ++j;
        append_hunk(out, a, b, &changes[i], &changes[j], ctx);
        i = j + 1;
    }
    return out;
}

std::string diff_label(std::string_view path, std::string_view directory, char separator, bool fold_case)
{
    const std::vector<std::string_view> to = split_names(path, separator), from = split_names(directory, separator);
    std::string label;
    if (to.empty() || from.empty() || !same_name(to[0], from[0], fold_case)) {
        label.assign(path);
    } else {
        std::size_t common = 0;
        while (common < to.size() && common < from.size() && same_name(to[common], from[common], fold_case)) ++common;
        for (std::size_t i = common; i < from.size(); ++i) label += "../";
        for (std::size_t i = common; i < to.size(); ++i) {
            label.append(to[i]);
            if (i + 1 < to.size()) label.push_back('/');
        }
    }
    std::replace(label.begin(), label.end(), separator, '/');
    return label;
}

void start_diff_output(std::string directory, std::FILE* out)
{
    diff_output.directory = std::move(directory);
    diff_output.out = out;
    diff_output.files = 0;
}

void write_changed_text(const batch::ChangedText& change)
{
    const std::string label = diff_label(change.path, diff_output.directory, batch::path_rules.separator,
                                         batch::path_rules.drives);
    const std::string diff = unified_diff(label, change.old_text, change.new_text);
    if (diff.empty()) return;
    ++diff_output.files;
    if (diff_output.out) std::fwrite(diff.data(), 1, diff.size(), diff_output.out);
}

}  // namespace verno::cli
