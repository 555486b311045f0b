// Style detection: coordinate descent over the profile, scored by the lines
// that would change.
//
// Invariants:
//   1. No file is written: sources are read whole into memory, formatted
//      into strings, and compared there. (read_source, evaluate)
//   2. A candidate replaces the current profile only when it changes fewer
//      lines, so every round ends at least as good as it began and the
//      search stops. (descend)
//   3. Each distinct candidate is formatted at most once. (Search::score)
#include "cli/detect.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "batch/filetypes.h"
#include "batch/message_sinks.h"
#include "batch/messages.h"
#include "batch/pipeline.h"
#include "batch/search.h"
#include "engine/c_format.h"
#include "engine/java_format.h"
#include "engine/run.h"
#include "settings/presets.h"
#include "settings/settings_file.h"
#include "support/fs.h"

namespace verno::cli {

namespace {

using engine::IndentProfile;
using settings::ProfileSet;

// The languages detection knows: file type, profile slot, formatter.
struct Language {
    const char* type_name;     // file type name of the type table
    int type;                  // its index
    int slot;
    int (*format)(engine::FormatRun& run);
    const char* title;
};

// One row for each detectable language. run_detect matches files by `type_name` and uses the row's
// index for its list of sources; the first row is also the fallback of language_of_slot.
constexpr Language languages[] = {
    {"C", batch::TYPE_C, engine::PROFILE_C, &engine::format_c_file, "C/C++/C#"},
    {"JAVA", batch::TYPE_JAVA, engine::PROFILE_JAVA, &engine::format_java_file, "Java"},
};

const Language& language_of_slot(int slot)
{
    for (const Language& l : languages)
        if (l.slot == slot) return l;
    return languages[0];
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// ---- Sampling ---------------------------------------------------------------------

// Whole files spread evenly over the input, up to `budget` bytes (at least one file).
std::vector<const DetectSource*> sample(const std::vector<DetectSource>& sources, std::size_t budget)
{
    std::size_t total = 0;
    for (const DetectSource& s : sources) total += s.text.size();
    std::vector<const DetectSource*> picked;
    if (total <= budget) {
        for (const DetectSource& s : sources) picked.push_back(&s);
        return picked;
    }
    // The ratio of input to budget, rounded up: 10 MB against 1 MB gives 10, so the first pass
    // takes files 0, 10, 20 and so on. While budget is left, further passes start at 1, 2 and up;
    // each start covers other indexes, so no file is picked twice.
    const std::size_t stride = (total + budget - 1) / budget;
    std::size_t bytes = 0;
    for (std::size_t start = 0; start < stride && bytes < budget; ++start)
        for (std::size_t i = start; i < sources.size() && bytes < budget; i += stride) {
            // A file that would overrun the budget is passed over, and smaller ones after it may
            // still fit. The first file is taken whatever its size, so one large file can be the
            // whole sample.
            if (!picked.empty() && bytes + sources[i].text.size() > budget) continue;
            picked.push_back(&sources[i]);
            bytes += sources[i].text.size();
        }
    return picked;
}

std::size_t bytes_of(const std::vector<const DetectSource*>& files)
{
    std::size_t n = 0;
    for (const DetectSource* f : files) n += f->text.size();
    return n;
}

// ---- Scoring ----------------------------------------------------------------------

// Formats `files` with the profile of `slot` in `set`; the lines they change.
LineCount evaluate(const std::vector<const DetectSource*>& files, const Language& language, const ProfileSet& set,
                   const engine::WordChars& word_chars)
{
    LineCount total;
    engine::FormatRun run;
    run.profile = &set.profiles[language.slot];
    run.tabs = set.tabs;
    run.word_chars = word_chars;
    run.reports = nullptr;
    for (const DetectSource* f : files) {
        engine::MemoryInput in;
        engine::open_memory_input(in, f->text.data(), f->text.size());
        engine::set_input(run.reader, &in.stream);
        engine::StringOutput out;
        engine::open_string_output(out);
        engine::set_output_stream(run, &out.stream);
        language.format(run);
        engine::finish_output(run);
        // `in` and `out` end with this iteration while `run` lives on for the next file, so both
        // are detached here lest it keep pointers to dead objects.
        engine::set_input(run.reader, nullptr);
        engine::set_output_stream(run, nullptr);
        const LineCount c = count_changed_lines(f->text, engine::string_output_text(out));
        total.lines += c.lines;
        total.changed += c.changed;
    }
    engine::release_run(run);
    return total;
}

// A profile set's identity for the search: the bytes of the slot's keys and
// the tab settings.
std::string identity(const ProfileSet& set, int slot)
{
    // One byte per key in table order, then two for the tabs, so the strings of one slot have
    // equal length and need no separators. Other slots can be left out because evaluate uses only
    // this slot and the tabs.
    std::string key;
    IndentProfile p = set.profiles[slot];
    for (const settings::ProfileKeyInfo* k = settings::profile_section_keys(slot); k->key != nullptr; ++k)
        key.push_back(static_cast<char>(k->field(p)));
    key.push_back(static_cast<char>(set.tabs.step));
    key.push_back(set.tabs.use_tabs ? 1 : 0);
    return key;
}

// The state of one language's search. detect_profile scores the presets through the same object
// that descend uses, so both share `known`. `language` is a reference and `files` holds pointers
// into the caller's sources, so both must outlive it.
struct Search {
    const Language& language;
    std::vector<const DetectSource*> files;
    engine::WordChars word_chars;
    std::map<std::string, LineCount> known;
    unsigned evaluations = 0;

    LineCount score(const ProfileSet& set)
    {
        const std::string key = identity(set, language.slot);
        if (const auto it = known.find(key); it != known.end()) return it->second;
        ++evaluations;
        return known[key] = evaluate(files, language, set, word_chars);
    }
};

// ---- Candidates -------------------------------------------------------------------

std::int8_t at_least_one(int n) { return static_cast<std::int8_t>(n < 1 ? 1 : n); }

// A relative label placement with the signed offset (-32..31).
std::uint8_t relative_label(int offset)
{
    // Converting to unsigned first makes a negative offset wrap, so the mask keeps its low two's
    // complement bits: -4 becomes 0xFFFFFFFC and then loses everything above the mask.
    return static_cast<std::uint8_t>(engine::LABEL_INDENTED | engine::LABEL_RELATIVE |
                                     (static_cast<unsigned>(offset) & engine::LABEL_OFFSET_MASK));
}

using Candidates = std::vector<ProfileSet>;

// Each group of fields the search varies together, given the current set.
using Dimension = void (*)(const ProfileSet& current, int slot, Candidates& out);

void tab_candidates(const ProfileSet& current, int, Candidates& out)
{
    for (const std::int8_t step : {8, 4, 2})
        for (const bool tabs : {true, false}) {
            ProfileSet c = current;
            c.tabs = engine::TabSettings{step, tabs};
            out.push_back(c);
        }
}

// The block step, alone and with the switch stepping along; each also with
// tabs switched, since a step and the tabs that write it often change only
// together (8 columns in spaces is no better than 3 until both move).
void block_candidates(const ProfileSet& current, int slot, Candidates& out)
{
    for (const int b : {2, 3, 4, 8})
        for (const bool toggle_tabs : {false, true}) {
            ProfileSet c = current;
            if (toggle_tabs) c.tabs.use_tabs = !c.tabs.use_tabs;
            c.profiles[slot].IndentBlock = static_cast<std::int8_t>(b);
            out.push_back(c);
            // The switch steps with the block, case labels keep their place.
            IndentProfile& p = c.profiles[slot];
            // Tested before IndentSwitch changes, since it compares the old pair: switch 4 with
            // case -4 puts case under the switch, and block step 8 then gives 8 and -8. Any other
            // IndentCase stays as it is. `p` refers into `c`, whose first version has already been
            // copied to `out`.
            const bool case_on_switch = p.IndentCase == -p.IndentSwitch;
            p.IndentSwitch = static_cast<std::int8_t>(b);
            if (case_on_switch) p.IndentCase = static_cast<std::int8_t>(-b);
            out.push_back(c);
        }
}

void switch_candidates(const ProfileSet& current, int slot, Candidates& out)
{
    const int b = current.profiles[slot].IndentBlock;
    // A block step of 4 gives switch steps 4, 8, 2 and 6. A block step of 1 makes b / 2 zero,
    // which the range check drops.
    for (const int s : {b, 2 * b, b / 2, b + b / 2}) {
        if (s < 1 || s > 32) continue;
        // An offset of -s puts case on the switch's own column. For b = 4 and s = 8 the first four
        // values are -8, -4, 0 and -4: on the switch, halfway, the full step, and one block step
        // in. Repeated values cost no formatting, as Search::score finds them in `known`.
        for (const int c : {-s, -s / 2, 0, b - s, static_cast<int>(current.profiles[slot].IndentCase)}) {
            ProfileSet next = current;
            next.profiles[slot].IndentSwitch = at_least_one(s);
            next.profiles[slot].IndentCase = static_cast<std::int8_t>(c);
            out.push_back(next);
        }
    }
}

void delimiter_candidates(const ProfileSet& current, int slot, Candidates& out)
{
    const int b = current.profiles[slot].IndentBlock;
    // For b = 4 this gives 0, 2, 2 and 4. Both delimiter fields get the same value, so a profile
    // in which they differ can only come from the starting set.
    for (const int d : {0, 2, b / 2, b}) {
        ProfileSet c = current;
        c.profiles[slot].IndentBlockDelim = static_cast<std::int8_t>(d);
        c.profiles[slot].IndentSwitchBlockDelim = static_cast<std::int8_t>(d);
        out.push_back(c);
    }
}

void continuation_candidates(const ProfileSet& current, int slot, Candidates& out)
{
    const int b = current.profiles[slot].IndentBlock;
    for (const int amount : {b, 2 * b, 3 * b, 2, 3, 4, 6, 8})
        for (const std::uint8_t align : {std::uint8_t{0}, engine::CONT_NO_BRACKET_ALIGN}) {
            // The amount shares one byte with the alignment flag, so a value above
            // CONT_INDENT_MASK would not fit its part of the byte and is left out.
            if (amount < 0 || amount > engine::CONT_INDENT_MASK) continue;
            ProfileSet c = current;
            c.profiles[slot].IndentStatementCont = static_cast<std::uint8_t>(amount | align);
            out.push_back(c);
        }
}

void label_candidates(const ProfileSet& current, int slot, Candidates& out)
{
    const int b = current.profiles[slot].IndentBlock;
    for (const std::uint8_t label : {engine::LABEL_INDENTED, relative_label(-b), relative_label(0),
                                     engine::DEFAULT_INDENT_LABEL, std::uint8_t{0}}) {
        ProfileSet c = current;
        c.profiles[slot].IndentLabel = label;
        out.push_back(c);
    }
}

void comment_candidates(const ProfileSet& current, int slot, Candidates& out)
{
    for (const std::uint8_t comment : {std::uint8_t{3}, std::uint8_t{1}, engine::COMMENT_KEEP_GAP})
        for (const int cont : {1, 2, 3, 4}) {
            ProfileSet c = current;
            c.profiles[slot].IndentComment = comment;
            c.profiles[slot].IndentCommentCont = static_cast<std::int8_t>(cont);
            out.push_back(c);
        }
}

void elsif_candidates(const ProfileSet& current, int slot, Candidates& out)
{
    for (const std::int8_t e : {1, 0}) {
        ProfileSet c = current;
        c.profiles[slot].IndentElsif = e;
        out.push_back(c);
    }
}

// The modern-code choices, each on or off, for those the key table has.
void choice_candidates(const ProfileSet& current, int slot, Candidates& out)
{
    static const char* const choices[] = {"FlatNamespaces", "DeclarationHeaders", "KeepContinuation",
                                          "BlocksFromStatement", "MacroBodies", "KeepCommentShape",
                                          "KeepTrailingGaps"};
    // A name that the slot's key table lacks adds no candidate. Each candidate changes a single
    // choice, so two choices that both help are adopted in different rounds.
    for (const char* name : choices)
        for (const settings::ProfileKeyInfo* k = settings::profile_section_keys(slot); k->key != nullptr; ++k) {
            if (std::strcmp(k->key, name) != 0) continue;
            for (const std::uint8_t v : {std::uint8_t{0}, std::uint8_t{1}}) {
                ProfileSet c = current;
                k->field(c.profiles[slot]) = v;
                out.push_back(c);
            }
        }
}

// The order matters: the switch, delimiter, continuation and label candidates derive values from
// IndentBlock, so the block step is chosen before them in each round.
constexpr Dimension dimensions[] = {
    &tab_candidates,      &block_candidates,   &switch_candidates,  &delimiter_candidates,
    &continuation_candidates, &label_candidates, &comment_candidates, &elsif_candidates,
    &choice_candidates,
};

constexpr int MAX_ROUNDS = 4;

// The coordinate descent from `start`: each dimension's best candidate in
// turn, until a round finds nothing better.
ProfileSet descend(Search& search, ProfileSet start)
{
    ProfileSet current = start;
    LineCount best = search.score(current);
    for (int round = 0; round < MAX_ROUNDS && best.changed > 0; ++round) {
        bool improved = false;
        for (const Dimension dimension : dimensions) {
            Candidates candidates;
            // All candidates are built from the set as it stood before this dimension. A winner
            // replaces `current` as a whole, and a later, better candidate does not contain the
            // earlier one's change, so a dimension contributes one candidate per round. The next
            // dimension then builds on that winner.
            dimension(current, search.language.slot, candidates);
            for (const ProfileSet& c : candidates) {
                const LineCount s = search.score(c);
                if (s.changed < best.changed) {
                    current = c;
                    best = s;
                    improved = true;
                }
            }
        }
        // With `current` unchanged, another round would build the same candidates and find them
        // all in `known`, so it could not improve anything.
        if (!improved) break;
    }
    return current;
}

// ---- Reading the sources ------------------------------------------------------------

bool read_source(const char* path, std::string* text)
{
    const support::FsHandle h = support::fs_open(path, support::FS_READ | support::FS_SHARE_READ);
    if (h < 0) return false;
    char chunk[65536];
    int n;
    while ((n = support::fs_read(h, chunk, sizeof chunk)) > 0) text->append(chunk, static_cast<std::size_t>(n));
    support::fs_close(h);
    // The loop ends with 0 at the end of the file and with a negative value after an error. After
    // an error `text` may hold the part read so far, so the caller has to drop it.
    return n == 0;
}

std::string percent(std::uint64_t part, std::uint64_t whole)
{
    char buffer[32];
    // A measurement without lines gives 0.0 % instead of a division by zero; 1 of 8 gives 12.5 %.
    std::snprintf(buffer, sizeof buffer, "%.1f %%", whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
    return buffer;
}

std::string megabytes(std::size_t bytes)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return buffer;
}

}  // namespace

LineCount count_changed_lines(std::string_view input, std::string_view output)
{
    LineCount count;
    std::size_t i = 0;
    std::size_t o = 0;
    while (i < input.size()) {
        const std::size_t in_end = std::min(input.find('\n', i), input.size());
        // Once the output has run out, out_end stays at its size and `o` beyond its last line, so
        // every further non-blank input line counts as changed.
        const std::size_t out_end = o < output.size() ? std::min(output.find('\n', o), output.size()) : output.size();
        std::size_t a = i;
        while (a < in_end && (is_blank(input[a]) || input[a] == '\r')) ++a;
        // The scan above also skips a carriage return, so a line holding only blanks and CR LF
        // counts as blank. Blank lines are not counted but still advance both positions, which
        // keeps the pairing in step.
        if (a < in_end) {
            ++count.lines;
            std::size_t b = o;
            while (b < out_end && is_blank(output[b])) ++b;
            // The end test must come first, because substr throws when `o` lies beyond the
            // output's size.
            if (o >= output.size() || input.substr(i, a - i) != output.substr(o, b - o)) ++count.changed;
        }
        i = in_end + 1;
        o = out_end + 1;
    }
    return count;
}

DetectResult detect_profile(const std::vector<DetectSource>& sources, int slot, const ProfileSet& base,
                            const DetectLimits& limits)
{
    const Language& language = language_of_slot(slot);
    const int type = language.type;
    // The type has to be selected before word_chars_of_current_type is called below, since that
    // goes by the current type. The selection is shared batch state and is not restored on return.
    batch::select_file_type(type);
    batch::select_charset(batch::file_type_state.types[type].charset);

    DetectResult result;
    result.slot = slot;
    result.files = sources.size();
    for (const DetectSource& s : sources) result.bytes += s.text.size();

    Search search{language, sample(sources, limits.search_budget), batch::word_chars_of_current_type(), {}, 0};
    result.searched_files = search.files.size();
    result.searched_bytes = bytes_of(search.files);

    // The best preset is the start; ties keep the earlier one.
    ProfileSet start = base;
    // Starts at the largest possible count, so the first preset is accepted even if it changes
    // every line. Without any preset, `start` stays `base` and `result.preset` stays null.
    LineCount best{0, ~std::uint64_t{0}};
    for (const settings::Preset* p = settings::presets(); p->name != nullptr; ++p) {
        const ProfileSet candidate = settings::preset_profile_set(*p, base);
        const LineCount s = search.score(candidate);
        if (s.changed < best.changed) {
            best = s;
            start = candidate;
            result.preset = p->name;
        }
    }
    result.set = descend(search, start);

    std::vector<const DetectSource*> measured = sample(sources, limits.measure_budget);
    result.measured_files = measured.size();
    result.measured_bytes = bytes_of(measured);
    // The winner was scored during the search, so with equal file counts its score comes from
    // `known`. Otherwise the larger sample is formatted once more outside Search, which
    // `evaluations` does not include.
    result.measured = measured.size() == search.files.size() ? search.score(result.set)
                                                             : evaluate(measured, language, result.set, search.word_chars);
    result.evaluations = search.evaluations;
    return result;
}

std::string detection_text(const std::vector<DetectResult>& results)
{
    std::string text = "; profile detected by verno -detect\n";
    ProfileSet combined = settings::default_profile_set();
    unsigned slots = 0;
    std::uint64_t most_lines = 0;
    for (const DetectResult& r : results) {
        // Only the detected slot is taken from each result; the other slots keep their defaults.
        // `slots` collects one bit per detected slot for profile_set_text, so slot 1 adds the
        // value 2.
        combined.profiles[r.slot] = r.set.profiles[r.slot];
        slots |= 1u << r.slot;
        // At equal counts the later result supplies the tabs. As most_lines starts at 0, even a
        // first result without any lines sets them.
        if (r.measured.lines >= most_lines) {
            most_lines = r.measured.lines;
            combined.tabs = r.set.tabs;
        }
        const Language& language = language_of_slot(r.slot);
        char line[512];
        std::snprintf(line, sizeof line,
                      "; %s: %zu files, %llu non-blank lines measured; this profile still changes %llu of them (%s)\n",
                      language.title, r.files, static_cast<unsigned long long>(r.measured.lines),
                      static_cast<unsigned long long>(r.measured.changed),
                      percent(r.measured.changed, r.measured.lines).c_str());
        text += line;
        if (r.preset) text += std::string(";   closest preset: ") + r.preset + "\n";
        if (r.searched_files < r.files) {
            std::snprintf(line, sizeof line, ";   sampled: searched on %zu of %zu files (%s of %s)\n", r.searched_files,
                          r.files, megabytes(r.searched_bytes).c_str(), megabytes(r.bytes).c_str());
            text += line;
        }
        if (r.measured_files < r.files) {
            std::snprintf(line, sizeof line, ";   sampled: measured on %zu of %zu files (%s of %s)\n", r.measured_files,
                          r.files, megabytes(r.measured_bytes).c_str(), megabytes(r.bytes).c_str());
            text += line;
        }
        if (r.set.tabs.step != combined.tabs.step || r.set.tabs.use_tabs != combined.tabs.use_tabs) {
            std::snprintf(line, sizeof line, ";   its own tab settings would be UseTabs=%d TabStep=%d\n",
                          r.set.tabs.use_tabs ? 1 : 0, r.set.tabs.step);
            text += line;
        }
    }
    text += "\n";
    text += settings::profile_set_text(combined, nullptr, slots);
    return text;
}

int run_detect(batch::BatchState& state, const DetectLimits& limits)
{
    // The log goes to standard error: standard output is the settings text.
    batch::ConsoleSink sink(nullptr, stderr, stderr);
    // Installed before the command line is parsed, so that messages from parsing go to standard
    // error as well.
    batch::ScopedMessageSink scope(sink);
    if (batch::expand_command_files(state) != 0 || batch::parse_arguments(state) != 0) return 2;
    if (state.spec_count == 0) {
        std::fputs("verno: -detect needs file specifications\n", stderr);
        return 2;
    }
    // Indexed like `languages`. The lists are filled completely before detect_profile runs; its
    // samples hold pointers to their elements, which a growing vector would invalidate.
    std::vector<DetectSource> by_language[std::size(languages)];
    bool failed = false;
    batch::reset_search(state);
    while (batch::next_file_spec(state)) {
        while (batch::next_file(state)) {
            char absolute[batch::PATH_BUFFER_SIZE];
            if (support::fs_full_path(state.path, absolute, sizeof absolute) < 0) continue;
            const batch::FileClass c = batch::classify_file(absolute);
            const char* name = batch::file_type_name(c.type);
            for (std::size_t l = 0; l < std::size(languages); ++l) {
                if (!name || std::strcmp(name, languages[l].type_name) != 0) continue;
                DetectSource source{state.path, {}};
                if (!read_source(absolute, &source.text)) {
                    std::fprintf(stderr, "verno: %s cannot be read\n", state.path);
                    // An unreadable file does not end the detection: the remaining files are still
                    // used and the text is printed, but the exit status becomes 1.
                    failed = true;
                    break;
                }
                const auto* head = reinterpret_cast<const unsigned char*>(source.text.data());
                // Wide text is left out without counting as a failure. The probe length is capped
                // at the file's size, so a short file is not read past its end.
                if (batch::is_wide_text(head, std::min(source.text.size(), batch::WIDE_TEXT_PROBE))) break;
                by_language[l].push_back(std::move(source));
            }
        }
    }
    std::vector<DetectResult> results;
    const ProfileSet base = settings::current_profile_set();
    for (std::size_t l = 0; l < std::size(languages); ++l)
        if (!by_language[l].empty()) results.push_back(detect_profile(by_language[l], languages[l].slot, base, limits));
    if (results.empty()) {
        std::fputs("verno: -detect found no C, C++, C# or Java files\n", stderr);
        return 1;
    }
    const std::string text = detection_text(results);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return failed ? 1 : 0;
}

}  // namespace verno::cli
