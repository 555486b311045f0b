#include "batch/cmdline.h"

#include "batch/filetypes.h"
#include "batch/messages.h"
#include "batch/options_table.h"
#include "batch/pipeline.h"
#include "batch/streams.h"
#include "batch/wildcard.h"
#include "support/fs.h"
#include "support/text.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace verno::batch {

namespace {

// Our own text: a command file that names itself, directly or through others.
constexpr const char* NESTING_TEXT = "\tcommand files nested too deeply: %s\n";

Text make_text(const char* bytes, std::size_t n) { return Text::adopt(support::mem_dup(bytes, n)); }
Text make_text(const char* text) { return make_text(text, std::strlen(text)); }

bool is_blank(unsigned char c) { return c <= 32; }

// The argument converted from the command-line character set to ANSI.
std::string to_ansi_from(int charset, const char* text)
{
    std::string s(text);
    const unsigned char* table = (charset > 0 && charset < CHARSET_COUNT) ? charsets[charset].to_ansi : nullptr;
    if (table)
        for (char& c : s) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    return s;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A decimal value: false unless it is digits only, at least one, no sign: a
// value outside an option's grammar is an invalid option, never a silent
// default.
bool decimal_value(const std::string& digits, long* n)
{
    if (digits.empty() || digits.size() > 9) return false;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    *n = std::strtol(digits.c_str(), nullptr, 10);
    return true;
}

// An attribute list holds only the modes and the attribute letters.
bool is_attribute_list(const std::string& list)
{
    return list.find_first_not_of("+-!ahnrs") == std::string::npos;
}

// Splits `list` at ";" and hands each trimmed, non-empty part to `part`.
template <class Part>
void for_each_part(const std::string& list, Part&& part)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t semi = list.find(';', start);
        std::string piece = list.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        support::text_trim(piece.data());
        piece.resize(std::strlen(piece.c_str()));
        if (!piece.empty()) part(piece);
        if (semi == std::string::npos) return;
        start = semi + 1;
    }
}

void add_entry(BatchState& state, EntryKind kind, std::uint8_t flags, Text text)
{
    // The list doubles: grown by a fixed step, every growth leaves a freed
    // block between the entries' texts that the next, larger list cannot
    // use, and a few thousand specifications would fill the allocator.
    if (state.entries.size() == state.entries.capacity())
        state.entries.reserve(state.entries.size() < ENTRY_GROWTH ? ENTRY_GROWTH : 2 * state.entries.size());
    Entry e;
    e.kind = kind;
    e.flags = flags;
    e.text = std::move(text);
    state.entries.push_back(std::move(e));
}

// ---- Command files ------------------------------------------------------------

// The program's directory, from argument 0 (with its separator), or "".
std::string program_directory(const BatchState& state)
{
    if (state.arguments.empty() || !state.arguments[0]) return {};
    std::string path = state.arguments[0].get();
    std::size_t cut = path.find_last_of(path_rules.separator == '/' ? "/" : "\\/:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool is_plain_file(const char* path, std::uint64_t* size)
{
    support::FsStatus st{};
    if (support::fs_status(path, &st) < 0) return false;
    if (st.mode & support::FS_MODE_DIRECTORY) return false;
    *size = st.size;
    return true;
}

// Finds the command file: the path itself, else (for a bare name) the name in
// the program's directory. Empty when none exists.
std::string find_command_file(const BatchState& state, const char* path, std::uint64_t* size)
{
    if (is_plain_file(path, size)) return path;
    const int flags = split_spec(path, nullptr, nullptr, nullptr);
    if (flags & (SPEC_DRIVE | SPEC_DIRECTORY | SPEC_TOO_LONG)) return {};
    const std::string other = program_directory(state) + path;
    if (!other.empty() && other != path && is_plain_file(other.c_str(), size)) return other;
    return {};
}

// The tokens of a command file, or false when it cannot be had.
bool read_command_file(const std::string& path, std::uint64_t size, PoolVector<Text>& tokens)
{
    if (size > COMMAND_FILE_MAX) return false;
    Stream* s = stream_open(path.c_str(), "rb");
    if (!s) return false;
    char buffer[COMMAND_FILE_MAX];
    const int got = stream_read(buffer, static_cast<std::uint32_t>(size), s);
    stream_close(s);
    tokenize_text(buffer, got > 0 ? static_cast<std::size_t>(got) : 0, tokens);
    return true;
}

// ---- The parse ----------------------------------------------------------------

struct Parser {
    BatchState& state;
    int charset = CHARSET_ANSI;   // command-line character set of the parse
    bool errors = false;          // an error line was reported
    // The (argument, part) pairs reported: a "dir:" list reads the arguments
    // after it again, and each bad part is reported once, however often read.
    PoolVector<std::pair<std::size_t, std::string>> reported{};

    void report_once(std::size_t index, ReportMessage message, const char* text)
    {
        errors = true;
        for (const auto& r : reported)
            if (r.first == index && r.second == text) return;
        reported.emplace_back(index, text);
        log_error(message_text(message), text);
    }

    void file_specs(std::size_t index, const std::string& list)
    {
        for_each_part(list, [&](const std::string& part) {
            const int flags = split_spec(part.c_str(), nullptr, nullptr, nullptr);
            if ((flags & SPEC_TOO_LONG) || !(flags & SPEC_NAME)) {
                report_once(index, ReportMessage::invalid_pathname, part.c_str());
                return;
            }
            add_entry(state, EntryKind::file_spec, static_cast<std::uint8_t>(flags), make_text(part.c_str()));
            ++state.spec_count;
        });
    }

    void exclusions(std::size_t index, const std::string& list)
    {
        for_each_part(list, [&](const std::string& part) {
            const int flags = split_spec(part.c_str(), nullptr, nullptr, nullptr);
            if (flags & SPEC_TOO_LONG) {
                report_once(index, ReportMessage::invalid_pathname, part.c_str());
                return;
            }
            add_entry(state, EntryKind::exclusion, static_cast<std::uint8_t>(flags), make_text(part.c_str()));
        });
    }

    void attributes(const std::string& list)
    {
        enum { include, exclude, require } mode = include;
        for (char c : list) {
            std::uint8_t bit = 0;
            switch (c) {
            case '+': mode = include; continue;
            case '-': mode = exclude; continue;
            case '!': mode = require; continue;
            case 'a': bit = ATTR_ARCHIVE; break;
            case 'h': bit = ATTR_HIDDEN; break;
            case 'n': bit = ATTR_NORMAL; break;
            case 'r': bit = ATTR_READ_ONLY; break;
            case 's': bit = ATTR_SYSTEM; break;
            default: continue;
            }
            switch (mode) {
            case include:
                state.attr_required &= static_cast<std::uint8_t>(~bit);
                state.attr_excluded &= static_cast<std::uint8_t>(~bit);
                break;
            case exclude:
                state.attr_excluded |= bit;
                state.attr_required &= static_cast<std::uint8_t>(~bit);
                break;
            case require:
                state.attr_required |= bit;
                state.attr_excluded &= static_cast<std::uint8_t>(~bit);
                break;
            }
        }
    }

    void levels(long n)
    {
        if (n < 0 || n > LEVELS_MAX) n = LEVELS_MAX;
        state.levels = static_cast<std::int16_t>(n);
        add_entry(state, EntryKind::levels, static_cast<std::uint8_t>(n), Text());
    }

    // The paths of a "dir:" argument, each one a starting-directory entry or
    // a report; an empty list holds no path.
    PoolVector<std::string> dir_paths(std::size_t index, const std::string& argument, const std::string& list)
    {
        PoolVector<std::string> paths;
        char expanded[ENV_TEXT_MAX + 1];
        if (!expand_environment(list.c_str(), expanded, sizeof expanded)) {
            report_once(index, ReportMessage::invalid_pathname, argument.c_str());
            return paths;
        }
        for_each_part(expanded, [&](const std::string& part) { paths.push_back(part); });
        return paths;
    }

    void dir_entry(std::size_t index, const std::string& argument, const std::string& path)
    {
        if (split_spec(path.c_str(), nullptr, nullptr, nullptr) & SPEC_TOO_LONG) {
            report_once(index, ReportMessage::invalid_pathname, argument.c_str());
            return;
        }
        add_entry(state, EntryKind::start_dir, 0, make_text(path.c_str()));
    }

    // A "dir:" with several paths repeats everything after it once per path.
    // Kept as an explicit stack of the "dir:" arguments being repeated, so
    // that nested lists never recurse.
    struct Repeat {
        std::size_t index;                 // the "dir:" argument
        std::string argument;              // as written (for reports)
        PoolVector<std::string> paths;     // its paths
        std::size_t next = 0;              // the path in force
    };

    // The argument being read: its index and its text as written (for reports).
    std::size_t index = 0;
    std::string written{};
    PoolVector<Repeat> repeats{};         // the "dir:" arguments being repeated, innermost last

    // One "dir:" argument: the first of its paths is in force from here on.
    void dir_list(const std::string& list)
    {
        Repeat r{index, written, dir_paths(index, written, list)};
        if (r.paths.empty()) return;
        dir_entry(index, written, r.paths[0]);
        repeats.push_back(std::move(r));
    }

    bool option(const std::string& word);

    void run()
    {
        const std::size_t count = state.arguments.size();
        reported.clear();
        repeats.clear();
        std::size_t i = 1;
        for (;;) {
            for (; i < count; ++i) {
                index = i;
                written = state.arguments[i] ? state.arguments[i].get() : "";
                const std::string argument = to_ansi_from(charset, written.c_str());
                if (argument.empty() || !is_option_start(static_cast<unsigned char>(argument[0]))) {
                    file_specs(i, argument);
                    continue;
                }
                if (!option(option_word(argument))) report_once(i, ReportMessage::invalid_option, written.c_str());
            }
            // End of the arguments: the innermost "dir:" takes its next path.
            bool resumed = false;
            while (!repeats.empty()) {
                Repeat& r = repeats.back();
                if (++r.next < r.paths.size()) {
                    dir_entry(r.index, r.argument, r.paths[r.next]);
                    i = r.index + 1;
                    resumed = true;
                    break;
                }
                repeats.pop_back();
            }
            if (!resumed) break;
        }
    }
};

bool set_charset(Parser& p, int id)
{
    p.charset = id;
    return true;
}

bool add_option_entry(Parser& p, EntryKind kind)
{
    add_entry(p.state, kind, 0, Text());
    return true;
}

using Value = const std::string&;

// The options whose handling takes more than one statement.
bool attributes_cleared(Parser& p, Value)
{
    p.state.attr_required = 0;
    p.state.attr_excluded = 0;
    return true;
}

bool attribute_list(Parser& p, Value list)
{
    if (!is_attribute_list(list)) return false;
    p.attributes(list);
    return true;
}

bool ack_always(Parser&, Value)
{
    batch_options.Ack = ACK_ALWAYS;
    return true;
}

bool ack_mode(Parser&, Value digits)
{
    long mode = 0;
    if (!decimal_value(digits, &mode) || mode > ACK_ALWAYS) return false;
    batch_options.Ack = static_cast<std::int8_t>(mode);
    return true;
}

bool backup_on(Parser&, Value)
{
    batch_options.Backup = 1;
    return true;
}

bool backup_flag(Parser&, Value digits)
{
    long on = 0;
    if (!decimal_value(digits, &on)) return false;
    batch_options.Backup = on != 0 ? 1 : 0;
    return true;
}

bool charset_named(Parser& p, Value name)
{
    const int id = find_charset(name.c_str());
    return id != CHARSET_NONE && set_charset(p, id);
}

bool directory_list(Parser& p, Value list)
{
    p.dir_list(list);
    return true;
}

bool uninstall_seen(Parser& p, Value)
{
    p.state.uninstall_seen = true;
    return true;
}

bool handover_refused(Parser& p, Value)
{
    p.state.handover_allowed = false;
    return true;
}

bool short_names(Parser&, Value)
{
    support::fs_set_long_names(false);
    return true;
}

bool all_levels(Parser& p, Value)
{
    p.levels(LEVELS_MAX);
    return true;
}

bool level_count(Parser& p, Value digits)
{
    long n = 0;
    if (!decimal_value(digits, &n)) return false;
    p.levels(n);
    return true;
}

bool exclusion_list(Parser& p, Value list)
{
    p.exclusions(p.index, list);
    return true;
}

// The options of the command line, in the order they are tried.
const OptionRow<Parser> BATCH_OPTION_ROWS[] = {
    {"a", OptionMatch::word, &attributes_cleared},
    {"a", OptionMatch::value, &attribute_list},
    {"ack", OptionMatch::word, &ack_always},
    {"ack", OptionMatch::value, &ack_mode},
    // The "ansi" option's effect is left open; it switches back to ANSI, the
    // counterpart of "oem" and "ebcdic".
    {"ansi", OptionMatch::word, [](Parser& p, Value) { return set_charset(p, CHARSET_ANSI); }},
    {"bak", OptionMatch::word, &backup_on},
    {"bak", OptionMatch::value, &backup_flag},
    {"cc", OptionMatch::value, &charset_named},
    {"comment", OptionMatch::value, [](Parser&, Value) { return true; }},
    {"dir", OptionMatch::word, [](Parser& p, Value) { return add_option_entry(p, EntryKind::no_start_dir); }},
    {"dir", OptionMatch::value, &directory_list},
    {"ebcdic", OptionMatch::prefix, [](Parser& p, Value) { return set_charset(p, CHARSET_EBCDIC); }},
    {"uninst", OptionMatch::word, &uninstall_seen},
    {"mp", OptionMatch::word, &handover_refused},
    {"nolfn", OptionMatch::word, &short_names},
    {"oem", OptionMatch::prefix, [](Parser& p, Value) { return set_charset(p, CHARSET_OEM); }},
    {"s", OptionMatch::word, &all_levels},
    {"s", OptionMatch::value, &level_count},
    {"x", OptionMatch::word, [](Parser& p, Value) { return add_option_entry(p, EntryKind::clear_exclusions); }},
    {"xn", OptionMatch::word, [](Parser& p, Value) { return add_option_entry(p, EntryKind::clear_exclusions); }},
    {"x", OptionMatch::value, &exclusion_list},
};

// One option word; false for an invalid option.
bool Parser::option(const std::string& word)
{
    std::string value;
    const OptionRow<Parser>* row = match_option(BATCH_OPTION_ROWS, word, value);
    return row && row->handle(*this, value);
}

}  // namespace

// ---- Entries of the main window ----------------------------------------------------

void add_levels_entry(BatchState& state, int levels)
{
    if (levels < 0) levels = 0;
    if (levels > LEVELS_MAX) levels = LEVELS_MAX;
    add_entry(state, EntryKind::levels, static_cast<std::uint8_t>(levels), Text());
}

// ---- Stages -------------------------------------------------------------------------

void tokenize_text(const char* text, std::size_t length, PoolVector<Text>& tokens)
{
    std::string token;
    std::size_t i = 0;
    while (i < length) {
        while (i < length && is_blank(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= length) break;
        token.clear();
        while (i < length && !is_blank(static_cast<unsigned char>(text[i]))) {
            const char c = text[i++];
            if (c != '"' && c != '`') {
                token.push_back(c);
                continue;
            }
            // A quoted stretch: separators are ordinary, the quote doubled is itself.
            while (i < length) {
                if (text[i] == c) {
                    if (i + 1 < length && text[i + 1] == c) {
                        token.push_back(c);
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                token.push_back(text[i++]);
            }
        }
        tokens.push_back(make_text(token.data(), token.size()));
    }
}

int tokenize(BatchState& state)
{
    if (state.command_text) tokenize_text(state.command_text.get(), std::strlen(state.command_text.get()), state.arguments);
    return 0;
}

namespace {

// A command file being expanded: its path and the file it was named in.
struct Expansion {
    std::string path;
    int parent;   // index of the naming file's expansion, -1: the command line
    int depth;    // command files it lies inside, itself included
};

// True if `path` is already being expanded on the chain that ends at `at`:
// a file that names itself, directly or through others, would otherwise be
// read again on every level and multiply the arguments.
bool on_chain(const PoolVector<Expansion>& expansions, int at, const std::string& path)
{
    for (; at >= 0; at = expansions[static_cast<std::size_t>(at)].parent)
        if (expansions[static_cast<std::size_t>(at)].path == path) return true;
    return false;
}

}  // namespace

int expand_command_files(BatchState& state)
{
    int charset = CHARSET_ANSI;
    // For each argument, the expansion it came from (-1: the command line).
    PoolVector<int> origin(state.arguments.size(), -1);
    PoolVector<Expansion> expansions;
    for (std::size_t i = 0; i < state.arguments.size();) {
        const char* written = state.arguments[i] ? state.arguments[i].get() : "";
        const std::string argument = to_ansi_from(charset, written);
        if (argument.empty() || !is_option_start(static_cast<unsigned char>(argument[0]))) {
            ++i;
            continue;
        }
        const std::string word = option_word(argument);
        if (starts_with(word, "cc:")) {
            const int id = find_charset(word.c_str() + 3);
            charset = id == CHARSET_NONE ? CHARSET_ANSI : id;
            ++i;
            continue;
        }
        if (!starts_with(word, "c:")) {
            ++i;
            continue;
        }
        const int from = origin[i];
        const int depth = from < 0 ? 0 : expansions[static_cast<std::size_t>(from)].depth;
        if (depth >= COMMAND_FILE_DEPTH_MAX) {
            log_error(NESTING_TEXT, written);
            ++i;
            continue;
        }
        char path[ENV_TEXT_MAX + 1];
        std::uint64_t size = 0;
        std::string found;
        PoolVector<Text> tokens;
        if (expand_environment(word.c_str() + 2, path, sizeof path)) found = find_command_file(state, path, &size);
        if (!found.empty() && on_chain(expansions, from, found)) {
            log_error(NESTING_TEXT, written);
            ++i;
            continue;
        }
        if (found.empty() || !read_command_file(found, size, tokens)) {
            log_error("%s", message_text(ReportMessage::file_not_updated));
            ++i;
            continue;
        }
        // The tokens stand in the option's place and are examined next.
        expansions.push_back(Expansion{found, from, depth + 1});
        const int inner = static_cast<int>(expansions.size()) - 1;
        state.arguments.erase(state.arguments.begin() + static_cast<std::ptrdiff_t>(i));
        origin.erase(origin.begin() + static_cast<std::ptrdiff_t>(i));
        state.arguments.insert(state.arguments.begin() + static_cast<std::ptrdiff_t>(i),
                               std::make_move_iterator(tokens.begin()), std::make_move_iterator(tokens.end()));
        origin.insert(origin.begin() + static_cast<std::ptrdiff_t>(i), tokens.size(), inner);
    }
    return 0;
}

int parse_arguments(BatchState& state)
{
    Parser parser{state};
    parser.run();
    return parser.errors ? 1 : 0;
}

bool expand_environment(const char* text, char* out, std::size_t capacity)
{
    const std::size_t length = std::strlen(text);
    const std::size_t limit = capacity == 0 ? 0 : std::min(capacity - 1, ENV_TEXT_MAX);
    auto unexpanded = [&] {
        if (capacity == 0) return false;
        const std::size_t n = std::min(length, capacity - 1);
        std::memcpy(out, text, n);
        out[n] = '\0';
        return false;
    };
    if (length > limit) return unexpanded();

    std::string result;
    for (std::size_t i = 0; i < length;) {
        const char* close = text[i] == '%' ? std::strchr(text + i + 1, '%') : nullptr;
        if (!close) {
            result.push_back(text[i++]);
            continue;
        }
        const std::string name(text + i + 1, close);
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value)
            result += value;
        else
            result.append(text + i, close + 1);  // not set: stays as written
        i = static_cast<std::size_t>(close - text) + 1;
        if (result.size() > limit) return unexpanded();
    }
    std::memcpy(out, result.c_str(), result.size() + 1);
    return true;
}

}  // namespace verno::batch
