#pragma once
// What the C and the Java formatter tests share: a formatter run on a text in
// memory (output, error lines, count), table cases run in several chunk sizes,
// and the invariant that only whitespace changes. The per-language harnesses
// (c_format_harness.h, java_format_harness.h) say how their formatter runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "batch/filetypes.h"
#include "batch/message_sinks.h"
#include "batch/messages.h"
#include "batch/pipeline.h"
#include "engine/run.h"

namespace verno::engine::testing {

struct Formatted {
    std::string output;   // bytes written to the output stream
    std::string log;      // every log text, joined
    int errors = 0;       // the formatter's result
    int error_lines = 0;  // texts sent by log_error
};

// Runs `format` (returns the error count) on `input` with the file type
// `file_type` current and profile slot `slot`, as the pipeline does: the
// reports go to the log. `chunk` as for open_memory_input: 0 whole, n blocks
// of n bytes. `run` is the caller's, as a pipeline worker keeps one for
// file after file; run_formatter takes a fresh one.
template <class Format>
Formatted run_formatter_on(FormatRun& run, const std::string& input, std::size_t chunk, int file_type, int slot,
                           Format format)
{
    batch::select_message_tables();
    batch::build_type_tables();
    batch::select_file_type(file_type);
    batch::select_charset(batch::CHARSET_ANSI);
    batch::CaptureSink sink;
    batch::ScopedMessageSink scoped(sink);
    batch::reset_error_count();

    batch::LogReportSink reports;
    run.profile = &profile_state.profiles[slot];
    run.tabs = tab_settings();
    run.word_chars = batch::word_chars_of_current_type();
    run.reports = &reports;

    MemoryInput in;
    open_memory_input(in, input.data(), input.size(), chunk);
    set_input(run.reader, &in.stream);
    StringOutput out;
    open_string_output(out);
    set_output_stream(run, &out.stream);

    Formatted r;
    r.errors = format(run);
    r.output = string_output_text(out);
    r.log = sink.log;
    r.error_lines = sink.error_lines();
    run.reports = nullptr;
    return r;
}

template <class Format>
Formatted run_formatter(const std::string& input, std::size_t chunk, int file_type, int slot, Format format)
{
    FormatRun run;
    Formatted r = run_formatter_on(run, input, chunk, file_type, slot, format);
    release_run(run);
    return r;
}

// Joins lines with "\n" after each.
inline std::string lines(std::initializer_list<const char*> list)
{
    std::string s;
    for (const char* l : list) {
        s += l;
        s += '\n';
    }
    return s;
}

// The input with every line's leading blanks removed (the mess-up test); a
// line begins after LF or a lone CR.
inline std::string strip_indentation(const std::string& text)
{
    std::string out;
    bool at_start = true;
    for (char c : text) {
        if (at_start && (c == ' ' || c == '\t')) continue;
        at_start = c == '\n' || c == '\r';
        out += c;
    }
    return out;
}

// One table case: the input, the exact output and the exact log.
struct Case {
    const char* name;
    std::string input;
    std::string output;
    std::string log;
    void (*setup)() = nullptr;   // profile changes before the run
};

// Runs a case through `format(input, chunk)` whole, byte by byte and in
// blocks of 7: the reader's block boundaries must change nothing.
// Indentation with spaces only, so the expected texts read as they look.
template <class Format>
void expect_case_with(const Case& c, Format format)
{
    for (std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
        reset_profiles();
        profile_state.UseTabs = false;
        if (c.setup) c.setup();
        const Formatted r = format(c.input, chunk);
        EXPECT_EQ(r.output, c.output) << c.name << " (chunk " << chunk << ")";
        EXPECT_EQ(r.log, c.log) << c.name << " (chunk " << chunk << ")";
        EXPECT_EQ(r.errors, r.error_lines) << c.name;
        reset_profiles();
    }
}

// ---- Whole files ------------------------------------------------------------------------

inline std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// tests/fixtures, as VERNO_FIXTURES names it.
inline std::filesystem::path fixtures()
{
    const char* dir = std::getenv("VERNO_FIXTURES");
    return dir ? std::filesystem::path(dir) : std::filesystem::path("tests/fixtures");
}

// The lines of a text, split at CR LF, LF and lone CR, with their blanks
// (spaces, tabs) removed: what must survive formatting unchanged.
inline std::vector<std::string> visible_lines(const std::string& text)
{
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.emplace_back();
        } else if (c != ' ' && c != '\t') {
            out.back() += c;
        }
    }
    return out;
}

// Only blanks changed, and every line stayed a line of its own. Reports the
// first difference only; returns whether it held, for callers that count.
inline bool expect_only_whitespace_changed(const std::string& input, const std::string& output,
                                           const std::string& name)
{
    const auto in = visible_lines(input);
    const auto out = visible_lines(output);
    EXPECT_EQ(in.size(), out.size()) << name << ": line count";
    if (in.size() != out.size()) return false;
    for (std::size_t i = 0; i < in.size(); ++i) {
        EXPECT_EQ(in[i], out[i]) << name << ": line " << i + 1;
        if (in[i] != out[i]) return false;
    }
    return true;
}

// Input of any shape, broken input too: the formatter run through
// `format(input, chunk)` finishes, only whitespace changes, and byte by byte
// it gives the same output as whole.
template <class Format>
void expect_survives(const std::string& input, Format format)
{
    const Formatted r = format(input, 0);
    expect_only_whitespace_changed(input, r.output, input);
    EXPECT_EQ(format(input, 1).output, r.output) << input;
}

}  // namespace verno::engine::testing
