/*
 * Turns the entry list into a sequence of file paths, one per call, without recursion.
 * next_file_spec consumes option entries up to the next specification, expands it with the
 * starting directory, pushes the start level and gathers the exclusions in force. next_file then
 * works on the top of the level stack: it lists a directory's files, hands them out, lists the
 * subdirectories and pushes them one at a time. Both share BatchState, where the stack holds the
 * position between calls, so next_file is called until it returns false before the next
 * specification is taken. long_path stands apart and only respells a path.
 */
#include "batch/search.h"

#include "batch/batch_state.h"
#include "batch/messages.h"
#include "batch/wildcard.h"
#include "support/fs.h"
#include "support/text.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <utility>

namespace verno::batch {

namespace {

using support::FsFind;

Text make_text(const std::string& s) { return Text::adopt(support::mem_dup(s.data(), s.size())); }
// An unset Text reads as an empty string here, so callers can join or compare paths without
// testing for null first.
std::string str(const Text& t) { return t ? std::string(t.get()) : std::string(); }

bool has_wildcard(const char* begin, const char* end)
{
    for (const char* p = begin; p != end; ++p)
        if (*p == '*' || *p == '?') return true;
    return false;
}

// Case-insensitive order (byte order of the upper-case folds); names equal
// but for case keep a fixed order by their bytes.
bool name_before(const Text& a, const Text& b)
{
    const int c = support::text_compare_nocase(a.get(), b.get());
    // The tie-break by bytes makes the order total: "A.c" and "a.c" in one directory come out in
    // the same order however the listing returned them.
    return c != 0 ? c < 0 : std::strcmp(a.get(), b.get()) < 0;
}

void sort_names(PoolVector<Text>& names) { std::sort(names.begin(), names.end(), name_before); }

// The attributes of a listing entry with "normal" added when it has none of
// read-only, hidden and system.
std::uint8_t filter_attributes(std::uint32_t attributes)
{
    auto a = static_cast<std::uint8_t>(attributes & 0x3F);
    // With this bit added, an entry without any of the three attributes can also be selected or
    // rejected by the two mask tests in list_files.
    if (!(a & (ATTR_READ_ONLY | ATTR_HIDDEN | ATTR_SYSTEM))) a |= ATTR_NORMAL;
    return a;
}

// A path that does not fit the path buffer is skipped, never cut; the
// directory it lies in is named once in an error line.
bool fits(SearchState& search, SearchLevel& level, const char* directory, std::size_t path_length)
{
    // The length leaves out the terminator, so a path of PATH_BUFFER_SIZE - 1 characters still
    // fits and one of exactly PATH_BUFFER_SIZE does not.
    if (path_length < PATH_BUFFER_SIZE) return true;
    ++search.skipped_long;
    // The counter above takes in each skipped path, while this flag belongs to the level, so a
    // directory with many overlong names gives one message.
    if (!level.long_reported) {
        level.long_reported = true;
        log_error(message_text(ReportMessage::invalid_pathname), directory);
    }
    return false;
}

// ---- Exclusions ---------------------------------------------------------------

bool exclusion_drive_applies(const Exclusion& x, const char* drive)
{
    // An exclusion without a drive applies whatever the drive of the path.
    return !(x.flags & SPEC_DRIVE) || std::strcmp(x.drive, drive) == 0;
}

// The first exclusion that applies decides. If both sides have a directory, the directories must
// match, and a name in the exclusion must match as well: directory /a/ with name *.bak drops
// /a/x.bak but keeps /b/x.bak.
bool file_excluded(const SearchState& search, const char* path)
{
    if (search.exclusions.empty()) return false;
    SpecParts parts;
    const int flags = split_spec(path, parts);
    if (flags & SPEC_TOO_LONG) return false;
    for (const Exclusion& x : search.exclusions) {
        if (!exclusion_drive_applies(x, parts.drive)) continue;
        const bool x_dir = (x.flags & SPEC_DIRECTORY) != 0;
        const bool f_dir = (flags & SPEC_DIRECTORY) != 0;
        if (x_dir && f_dir && wildcard_match(parts.directory, x.directory.get()) != WILD_MATCH) continue;
        if (x.flags & SPEC_NAME) {
            if (wildcard_match(parts.name, x.name.get()) != WILD_MATCH) continue;
        } else if (!(x_dir && f_dir)) {
            // Without a name the exclusion can hit a file only through its directory, so it is
            // passed over when no directories were compared above.
            continue;
        }
        return true;
    }
    return false;
}

// Takes the path with its closing separator, as the descend phase builds it. A hit prunes the
// whole subtree, because no level is pushed for it. The start directory itself is not put to this
// test.
bool directory_excluded(const SearchState& search, const std::string& path)
{
    if (search.exclusions.empty()) return false;
    SpecParts parts;
    const int flags = split_spec(path.c_str(), parts);
    if (flags & SPEC_TOO_LONG) return false;
    for (const Exclusion& x : search.exclusions) {
        // An exclusion with a name concerns files, so the directory must still be entered;
        // file_excluded applies it to the files one by one.
        if (x.flags & SPEC_NAME) continue;
        if (!exclusion_drive_applies(x, parts.drive)) continue;
        if ((x.flags & SPEC_DIRECTORY) && wildcard_match(parts.directory, x.directory.get()) != WILD_MATCH) continue;
        return true;
    }
    return false;
}

// ---- Links and special files ------------------------------------------------------

// A file link is taken only when its target lies below the starting
// directory: a wildcard never reaches outside the tree the user pointed at.
bool link_inside_root(const SearchState& search, const std::string& path)
{
    char real[SPEC_PART_SIZE * 2];
    // A target that cannot be resolved counts as outside, and so does every target when the root
    // itself could not be resolved and is empty.
    if (support::fs_real_path(path.c_str(), real, sizeof real) < 0) return false;
    const std::string root = str(search.root);
    if (root.empty()) return false;
    const std::size_t n = root.size();
    // The target must be longer than the root to lie below it; this also ensures that n characters
    // are there to compare. The root ends in a separator, so with root /data/ (n = 6) the target
    // /data/x passes, but /data2/x differs at the sixth character.
    if (std::strlen(real) <= n) return false;
    return path_rules.drives ? support::text_compare_nocase(std::string(real, n).c_str(), root.c_str()) == 0
                             : std::strncmp(real, root.c_str(), n) == 0;
}

// Whether a listed file is handed out; a skipped one gets its name line and
// the reason.
bool file_entry_taken(const SearchState& search, const SearchLevel& level, const support::FsFindEntry& e)
{
    if (!e.special && !e.link) return true;
    const std::string path = str(level.directory) + e.name;
    // Tested before the link rule, so a special file is refused even when the user named it
    // outright.
    if (e.special) {
        log_text("%s\n", path.c_str());
        log_text("%s", message_text(BatchMessage::not_regular_file));
        return false;
    }
    // A file named without wildcards in the start directory was asked for explicitly, so its link
    // is followed wherever it leads. Anything found through a wildcard or in a deeper level must
    // pass link_inside_root.
    const bool found_by_search = search.name_wildcard || level.depth != 0;
    if (!found_by_search || link_inside_root(search, path)) return true;
    log_text("%s\n", path.c_str());
    log_text("%s", message_text(BatchMessage::link_outside_start));
    return false;
}

// A directory entry the search may descend into: never a link (an alias or
// a loop would yield files twice), never "." or "..".
bool is_subdirectory(const support::FsFindEntry& e)
{
    if (!(e.attributes & support::FS_ATTR_DIRECTORY) || e.link) return false;
    return std::strcmp(e.name, ".") != 0 && std::strcmp(e.name, "..") != 0;
}

// ---- Levels ---------------------------------------------------------------------

void push_level(SearchState& search, std::string directory, int depth)
{
    auto& stack = search.stack;
    // Growing the vector moves the levels, so a reference to a level taken before this call must
    // not be used after it.
    if (stack.size() == stack.capacity())
        stack.reserve(stack.empty() ? SEARCH_STACK_INITIAL : stack.size() + SEARCH_STACK_GROWTH);
    SearchLevel level;
    level.directory = make_text(directory);
    level.depth = depth;
    stack.push_back(std::move(level));
}

// The directory pattern of the specification, drive included.
std::string spec_directory_pattern(const SearchState& search)
{
    // The paths of the levels carry the drive too, so pattern and path can be compared as whole
    // strings.
    return std::string(search.spec_drive) + str(search.spec_directory);
}

// Phase fresh: the files of the level that pass the attribute filter and
// match the specification's name, sorted.
void list_files(BatchState& state, SearchLevel& level)
{
    SearchState& search = state.search;
    std::string name = str(search.spec_name);
    const std::size_t star = name.find('*');
    // Cutting after the first star can only widen the listing; wildcard_match below applies the
    // full name. For "ab*c?.txt" the listing asks for "ab*", and "*.c" becomes "*", which also
    // lets the subdirectories be collected in the same pass.
    if (star != std::string::npos) name.resize(star + 1);  // the listing is a coarse filter
    const std::string pattern = str(level.directory) + name;

    level.names.clear();
    level.ids.clear();
    level.next = 0;
    // A listing of every entry also names the subdirectories, which the
    // directories' phase then takes from it instead of listing again.
    const bool subdirs_too = name == "*" && level.depth >= 0 && level.depth < state.levels;
    level.subdirs.clear();
    // Kept apart from the list itself, so that a directory found to have no subdirectories is not
    // listed a second time.
    level.subdirs_listed = subdirs_too;
    // Name and identity are sorted as pairs and split afterwards, so names[i] and ids[i] describe
    // the same file.
    PoolVector<std::pair<Text, ListedId>> listed;
    FsFind find{};
    for (int rc = support::fs_find_first(pattern.c_str(), &find); rc == 0; rc = support::fs_find_next(&find)) {
        const auto& e = find.entry;
        // Must come before the next line, which drops directories. The attribute and name filters
        // are for files and do not limit the descent.
        if (subdirs_too && is_subdirectory(e)) level.subdirs.push_back(Text::adopt(support::mem_dup_string(e.name)));
        if (e.attributes & (support::FS_ATTR_DIRECTORY | support::FS_ATTR_VOLUME)) continue;
        const std::uint8_t a = filter_attributes(e.attributes);
        if (a & state.attr_excluded) continue;
        // All required bits must be present, whereas one excluded bit is enough to drop the file
        // above.
        if ((a & state.attr_required) != state.attr_required) continue;
        if (wildcard_match(e.name, search.spec_name.get()) != WILD_MATCH) continue;
        // Last of the tests because it may log: a special file or link that the filters reject
        // anyway gets no message.
        if (!file_entry_taken(search, level, e)) continue;
        listed.emplace_back(Text::adopt(support::mem_dup_string(e.name)), ListedId{e.has_id, e.volume, e.index});
    }
    support::fs_find_close(&find);
    std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return name_before(a.first, b.first); });
    level.names.reserve(listed.size());
    level.ids.reserve(listed.size());
    for (auto& [name, id] : listed) {
        level.names.push_back(std::move(name));
        level.ids.push_back(id);
    }
}

// Phase list_dirs: the subdirectories to descend into, sorted.
void list_directories(BatchState& state, SearchLevel& level)
{
    SearchState& search = state.search;
    const std::string directory = str(level.directory);
    const std::string pattern = directory + "*";
    const std::string spec_dir = spec_directory_pattern(search);

    // The files are done by now, so names and next are used again for the subdirectories. The ids
    // are left alone, as the descend phase does not read them.
    level.names.clear();
    level.next = 0;
    // Only list_files sets this flag, and it is not run for a level at DEPTH_PATTERN, so the
    // pattern test below is not needed for these names.
    if (level.subdirs_listed) {
        level.names = std::move(level.subdirs);
        level.subdirs = PoolVector<Text>();
        level.subdirs_listed = false;
        sort_names(level.names);
        return;
    }
    FsFind find{};
    for (int rc = support::fs_find_first(pattern.c_str(), &find); rc == 0; rc = support::fs_find_next(&find)) {
        const auto& e = find.entry;
        if (!is_subdirectory(e)) continue;
        if (level.depth == DEPTH_PATTERN) {
            const std::string path = directory + e.name + path_rules.separator;
            if (wildcard_match(path.c_str(), spec_dir.c_str()) > 0) continue;  // 0 or -1: can still match
        }
        level.names.push_back(Text::adopt(support::mem_dup_string(e.name)));
    }
    support::fs_find_close(&find);
    sort_names(level.names);
}

void pop_level(SearchState& search)
{
    assert(!search.stack.empty());
    // Destroys the level, so the caller must leave its reference alone afterwards; next_file goes
    // straight back to the loop and takes the new top.
    search.stack.pop_back();
}

// Applies one option entry of the entry list.
void apply_entry(BatchState& state, const Entry& e)
{
    switch (e.kind) {
    case EntryKind::start_dir:
        if (e.text) set_start_directory(state, e.text.get());
        break;
    case EntryKind::no_start_dir:
        // With both strings empty, expand_spec sees no starting directory and leaves later
        // specifications as they are.
        state.start_drive[0] = '\0';
        state.start_directory[0] = '\0';
        break;
    case EntryKind::levels:
        state.levels = e.flags;
        break;
    case EntryKind::file_spec:
    case EntryKind::exclusion:
    case EntryKind::clear_exclusions:
        break;  // a specification is searched, exclusions gathered for it
    }
}

// The specification with the starting drive and directory applied.
std::string expand_spec(const BatchState& state, const char* text, SpecParts& parts, int& flags)
{
    // The parts and flags handed back describe the text before expansion; next_file_spec splits
    // the expanded result again for the search.
    flags = split_spec(text, parts);
    std::string drive = parts.drive;
    std::string directory = parts.directory;
    const bool start_set = state.start_drive[0] || state.start_directory[0];
    // With start drive D: and start directory \work\, "a\x.txt" becomes D:\work\a\x.txt and
    // "D:x.txt" becomes D:\work\x.txt, while "C:x.txt" stays as it is because the start directory
    // belongs to another drive. An absolute "\a\x.txt" goes to the branch below and becomes
    // D:\a\x.txt.
    if (start_set && !(flags & SPEC_NETWORK) && !(flags & SPEC_ABSOLUTE)) {
        const bool same_drive = !state.start_drive[0] || drive == state.start_drive;
        if (!(flags & SPEC_DRIVE)) {
            drive = state.start_drive;
            directory = std::string(state.start_directory) + directory;
        } else if (same_drive) {
            directory = std::string(state.start_directory) + directory;
        }
    } else if (start_set && !(flags & SPEC_NETWORK) && !(flags & SPEC_DRIVE)) {
        drive = state.start_drive;  // an absolute directory takes the starting drive
    }
    return drive + directory + parts.name;
}

}  // namespace

// ---- Operations -------------------------------------------------------------------

void reset_search(BatchState& state) { clear_search_state(state.search); }

// Returns false only when no specification is left. True does not promise a file: an overlong
// specification also gives true, with an empty stack, so next_file ends at once and the caller can
// go on to the next one.
bool next_file_spec(BatchState& state)
{
    reset_search(state);
    auto& entries = state.entries;

    // Apply the option entries up to the next unconsumed specification.
    std::size_t spec = entries.size();
    // The scan starts from the front each time, and the consumed marks keep options from being
    // applied twice. For levels 2, spec A, levels 5, spec B, the first call applies 2 and stops at
    // A; the second passes over both and applies 5 before B.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Entry& e = entries[i];
        if (e.kind == EntryKind::file_spec) {
            if (e.consumed) continue;
            spec = i;
            break;
        }
        // Exclusions are neither applied nor marked here, since the loop at the end gathers them
        // anew for each specification.
        if (e.kind == EntryKind::exclusion || e.kind == EntryKind::clear_exclusions || e.consumed) continue;
        apply_entry(state, e);
        e.consumed = true;
    }
    if (spec == entries.size()) {
        entries.clear();
        entries.shrink_to_fit();
        return false;
    }

    // The expanded specification.
    Entry& e = entries[spec];
    e.consumed = true;
    SearchState& search = state.search;
    SpecParts parts;
    int flags = 0;
    const std::string expanded = expand_spec(state, e.text.get(), parts, flags);
    search.expanded = make_text(expanded);
    search.active = true;

    SpecParts full;
    // Split again because the expansion may have added a drive and directories that the first
    // split did not see.
    search.spec_flags = split_spec(expanded.c_str(), full);
    if ((search.spec_flags & SPEC_TOO_LONG) || expanded.size() >= PATH_BUFFER_SIZE) {
        // Too long with the starting directory in front: nothing is searched.
        log_error(message_text(ReportMessage::invalid_pathname), expanded.c_str());
        return true;
    }
    std::memcpy(search.spec_drive, full.drive, sizeof full.drive);
    search.spec_directory = make_text(full.directory);
    search.spec_name = make_text(full.name);

    // The start directory: the components up to the first with a wildcard.
    const char* dir = full.directory;
    const char* cut = dir;
    bool pattern = false;
    for (const char* p = dir; *p;) {
        const char* sep = std::strchr(p, path_rules.separator);
        const char* end = sep ? sep + 1 : p + std::strlen(p);
        if (has_wildcard(p, end)) {
            pattern = true;
            break;
        }
        cut = end;
        p = end;
    }
    const std::string start = std::string(full.drive) + std::string(dir, cut);
    push_level(search, start, pattern ? DEPTH_PATTERN : 0);
    search.name_wildcard = has_wildcard(full.name, full.name + std::strlen(full.name));
    char real[SPEC_PART_SIZE * 2];
    // An empty start means the current directory. If this fails, search.root stays unset and
    // link_inside_root refuses the links that it is asked about.
    if (support::fs_real_path(start.empty() ? "." : start.c_str(), real, sizeof real) >= 0) {
        std::string root = real;
        // The closing separator makes the prefix test in link_inside_root end on a whole
        // component.
        if (root.empty() || root.back() != path_rules.separator) root.push_back(path_rules.separator);
        search.root = make_text(root);
    }

    // The exclusions before this specification, after the last clear.
    for (std::size_t i = 0; i < spec; ++i) {
        const Entry& x = entries[i];
        if (x.kind == EntryKind::clear_exclusions) {
            // Only exclusions after the last clear remain: for exclusion x, clear, exclusion y and
            // then the specification, y alone is in force.
            search.exclusions.clear();
        } else if (x.kind == EntryKind::exclusion && x.text) {
            Exclusion rec;
            SpecParts xp;
            rec.flags = split_spec(x.text.get(), xp);
            if (rec.flags & SPEC_TOO_LONG) continue;
            std::memcpy(rec.drive, xp.drive, sizeof xp.drive);
            rec.directory = make_text(xp.directory);
            rec.name = make_text(xp.name);
            search.exclusions.push_back(std::move(rec));
        }
    }
    return true;
}

// On true, state.path holds the path and search.found the identity of the file. Each turn of the
// loop advances the top level by one step, and a break from the switch means trying again, so
// files that are skipped never reach the caller. A directory's files come before those of its
// subdirectories.
bool next_file(BatchState& state)
{
    SearchState& search = state.search;
    while (!search.stack.empty()) {
        SearchLevel& level = search.stack.back();
        switch (level.phase) {
        case SearchPhase::fresh:
            // The directory has not matched the whole directory pattern yet, so its own files are
            // not part of the result.
            if (level.depth == DEPTH_PATTERN) {
                level.phase = SearchPhase::list_dirs;
                break;
            }
            list_files(state, level);
            level.phase = level.names.empty() ? SearchPhase::list_dirs : SearchPhase::files;
            break;

        case SearchPhase::files: {
            if (level.next >= level.names.size()) {
                level.phase = SearchPhase::list_dirs;
                break;
            }
            // Put together in place: no string per file on the caller's thread.
            const char* directory = level.directory ? level.directory.get() : "";
            const char* name = level.names[level.next].get();
            // The index moves on before any of the tests below, so a file that is skipped is not
            // met again. The identity is written for skipped files too and is meaningful only once
            // true is returned.
            search.found = level.ids[level.next++];
            // A stop does not unwind the stack here: the remaining names run through without a
            // result, and the later phases then pop the levels.
            if (state.stop) break;
            const std::size_t directory_length = std::strlen(directory);
            const std::size_t name_length = std::strlen(name);
            if (!fits(search, level, directory, directory_length + name_length)) break;
            char path[PATH_BUFFER_SIZE];
            std::memcpy(path, directory, directory_length);
            std::memcpy(path + directory_length, name, name_length + 1);
            // The path is tested in the local buffer, so state.path keeps the last file handed out
            // until another one is accepted.
            if (file_excluded(search, path)) break;
            std::memcpy(state.path, path, directory_length + name_length + 1);
            return true;
        }

        case SearchPhase::list_dirs:
            // With levels 0 only the files of the start directory are taken; with levels 1 its
            // direct subdirectories follow. Levels still matching the directory pattern are not
            // counted against the limit.
            if (state.stop || (level.depth != DEPTH_PATTERN && level.depth >= state.levels)) {
                pop_level(search);
                break;
            }
            list_directories(state, level);
            level.phase = SearchPhase::descend;
            break;

        case SearchPhase::descend: {
            if (level.next >= level.names.size()) {
                pop_level(search);
                break;
            }
            const std::string directory = str(level.directory);
            // Built as a separate string because push_level below may move the level that the
            // pieces come from.
            const std::string path = directory + level.names[level.next++].get() + path_rules.separator;
            if (state.stop) break;
            if (!fits(search, level, directory.c_str(), path.size())) break;
            if (directory_excluded(search, path)) break;
            int depth = level.depth + 1;
            // Counting starts anew at the directory that matches the full pattern: it gets depth 0
            // and its subdirectories 1, 2 and so on, however many components the pattern had.
            if (level.depth == DEPTH_PATTERN)
                depth = wildcard_match(path.c_str(), spec_directory_pattern(search).c_str()) == WILD_MATCH ? 0
                                                                                                   : DEPTH_PATTERN;
            push_level(search, path, depth);  // `level` is not used after this
            break;
        }
        }
    }
    search.stack.clear();
    search.exclusions.clear();
    return false;
}

// Writes the path with its components spelled as the directory listing gives them. False has two
// outcomes: an empty string when the path itself does not fit, or the unchanged path when only the
// respelled one is too long. With capacity 0 nothing is written.
bool long_path(const char* path, char* out, std::size_t capacity)
{
    if (capacity == 0) return false;
    const std::size_t length = std::strlen(path);
    if (length >= capacity) {
        out[0] = '\0';
        return false;
    }
    if (path_rules.exact_names) {  // no lookups: every component is spelled as stored
        std::memcpy(out, path, length + 1);
        return true;
    }
    std::string result;
    std::size_t i = 0;
    // The drive prefix is copied as written, since it is not a directory entry that could be
    // looked up.
    if (path_rules.drives && support::is_ascii_letter(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        result.append(path, 2);
        i = 2;
    }
    // Both kinds of separator are accepted and copied unchanged, repeated ones included.
    auto is_sep = [](char c) { return c == '\\' || c == '/'; };
    while (i < length) {
        if (is_sep(path[i])) {
            result.push_back(path[i++]);
            continue;
        }
        std::size_t end = i;
        while (end < length && !is_sep(path[end])) ++end;
        const std::string component(path + i, end - i);
        // The lookup takes the path from its beginning up to this component, in the caller's
        // spelling, so it does not depend on the components already replaced.
        const std::string listed_path = std::string(path, end);
        FsFind find{};
        // Wildcards are kept because a lookup would replace them with the first file that matches,
        // and "." and ".." because they are not names to be respelled. A component that is not
        // found is copied too, so the path of a file yet to be created still works.
        if (!has_wildcard(component.data(), component.data() + component.size()) && component != "." &&
            component != ".." && support::fs_find_first(listed_path.c_str(), &find) == 0)
            result += find.entry.name;
        else
            result += component;
        support::fs_find_close(&find);
        i = end;
    }
    if (result.size() >= capacity) {
        // The original is known to fit from the length test at the top, even though the respelled
        // path does not.
        std::memcpy(out, path, length + 1);
        return false;
    }
    std::memcpy(out, result.c_str(), result.size() + 1);
    return true;
}

}  // namespace verno::batch
