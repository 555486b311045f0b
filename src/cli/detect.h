#pragma once
// Style detection: which profile leaves a set of sources most as they are.
//
// The sources are formatted in memory with candidate profiles and compared
// with themselves line by line by their leading whitespace; the profile that
// changes the fewest non-blank lines wins. The search starts from the best
// preset and then improves one group of fields at a time (tabs, block step,
// switch and case, brace offsets, continuation, labels, comments, else-if,
// each modern-code choice the engine knows) until a whole round changes
// nothing: a coordinate descent, never the full product. Ties keep what is
// there, so a tree written in a preset comes back as that preset.
//
// Large inputs are sampled: the search runs on at most search_budget bytes
// and the final share on at most measure_budget bytes, whole files spread
// over the input; the result says when it sampled. No file is written.
//
// State records: DetectSource (one file's text), DetectLimits, DetectResult.
// Operations:
//   count_changed_lines   non-blank lines whose leading whitespace differs
//   detect_profile        the search for one language
//   detection_text        the results as the text of a .verno.ini
//   run_detect            -detect FILESPECS: read, detect, print

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "batch/cmdline.h"
#include "settings/project_settings.h"

namespace verno::cli {

struct DetectSource {
    std::string path;
    std::string text;
};

struct DetectLimits {
    std::size_t search_budget = 1u << 20;   // bytes formatted per candidate
    std::size_t measure_budget = 16u << 20; // bytes of the final measurement
};

// Lines of a measurement: non-blank input lines, and those that change.
struct LineCount {
    std::uint64_t lines = 0;
    std::uint64_t changed = 0;
};

struct DetectResult {
    int slot = 0;                       // engine::PROFILE_C or PROFILE_JAVA
    settings::ProfileSet set{};         // the winning profile set
    const char* preset = nullptr;       // the preset the search started from
    LineCount measured;                 // the winner on the measured files
    std::size_t files = 0;              // files of the language
    std::size_t bytes = 0;
    std::size_t searched_files = 0;     // files in the search sample
    std::size_t searched_bytes = 0;
    std::size_t measured_files = 0;     // files in the final measurement
    std::size_t measured_bytes = 0;
    unsigned evaluations = 0;           // candidate profiles formatted
};

// Non-blank lines of `input`, and those whose leading blanks differ in
// `output` (the formatter keeps the line count; a missing line counts as changed).
LineCount count_changed_lines(std::string_view input, std::string_view output);

// Searches the profile of `slot` for `sources` (all of that language),
// starting from `base` for what no preset or candidate sets.
DetectResult detect_profile(const std::vector<DetectSource>& sources, int slot, const settings::ProfileSet& base,
                            const DetectLimits& limits = {});

// The results as a .verno.ini text: every key of each detected language,
// the tab settings of the language with more lines, and comment lines with
// the share of lines still changed and any sampling.
std::string detection_text(const std::vector<DetectResult>& results);

// -detect: the files the specifications of `state` name, by language; prints
// the text to standard output. Exit status as the console's.
int run_detect(batch::BatchState& state, const DetectLimits& limits = {});

}  // namespace verno::cli
