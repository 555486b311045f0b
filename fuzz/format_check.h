#pragma once
// The checks every formatter target makes on one input, besides "no crash,
// no hang" (the fuzzer's own):
//
//   1. Only spaces and tabs change: with every space and tab taken out, the
//      output is the input byte for byte (line ends included).
//   2. The capture buffer holds the stream's text with its tabs expanded
//      (columns counted as the writer counts them).
//   3. Block boundaries change nothing: the same input handed over whole,
//      byte by byte and in chunks of another size gives the same output and
//      the same reports.
//
// The first bytes of the input choose the settings (TabStep, UseTabs and the
// active profile's fields) the way a settings file could; the rest is the text.
#include "batch/filetypes.h"
#include "batch/messages.h"
#include "batch/pipeline.h"
#include "engine/run.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace fuzz {

using namespace verno;

// Reports kept as text, so that two runs can be compared.
class TextSink : public batch::MessageSink {
public:
    std::string log;
    void append_log(std::string_view text, batch::LogKind kind) override
    {
        log += kind == batch::LogKind::error ? "E:" : "T:";
        log += text;
    }
    void show_message(std::string_view text) override
    {
        log += "B:";
        log += text;
    }
    batch::Answer ask_question(batch::BoxKind, std::string_view) override { return batch::Answer::cancel; }
};

struct Run {
    std::string stream;   // what the output stream received
    std::string capture;  // the capture buffer
    std::string log;      // every report
};

inline constexpr std::size_t SETTINGS_BYTES = 12;

// Settings from the first bytes; TabStep within 0..8 and no tabs with TabStep 0,
// the limits the settings module keeps.
inline void apply_settings(const std::uint8_t* b, int slot)
{
    engine::profile_state.TabStep = static_cast<std::int8_t>(b[0] % (engine::TAB_STEP_MAX + 1));
    engine::profile_state.UseTabs = (b[1] & 1) && engine::profile_state.TabStep > 0;
    engine::IndentProfile& p = engine::profile_state.profiles[slot];
    p.IndentBlock = static_cast<std::int8_t>(b[2]);
    p.IndentSwitch = static_cast<std::int8_t>(b[3]);
    p.IndentCase = static_cast<std::int8_t>(b[4]);
    p.IndentLabel = b[5];
    p.IndentElsif = static_cast<std::int8_t>(b[6]);
    p.IndentBlockDelim = static_cast<std::int8_t>(b[7]);
    p.IndentSwitchBlockDelim = static_cast<std::int8_t>(b[8]);
    p.IndentStatementCont = b[9];
    p.IndentComment = b[10];
    p.IndentCommentCont = static_cast<std::int8_t>(b[11]);
}

using Formatter = int (*)(engine::FormatRun& run);

inline Run format_once(Formatter format, int slot, const std::uint8_t* data, std::size_t size, std::size_t chunk)
{
    Run run;
    TextSink sink;
    batch::ScopedMessageSink scope(sink);
    batch::LogReportSink reports;
    engine::FormatRun format_run;
    format_run.profile = &engine::profile_state.profiles[slot];
    format_run.tabs = engine::tab_settings();
    format_run.word_chars = batch::word_chars_of_current_type();
    format_run.reports = &reports;
    engine::MemoryInput in;
    engine::open_memory_input(in, data, size, chunk);
    engine::StringOutput out;
    engine::open_string_output(out);
    engine::start_capture(format_run);
    engine::set_input(format_run.reader, &in.stream);
    engine::set_output_stream(format_run, &out.stream);
    batch::reset_error_count();
    format(format_run);
    engine::finish_output(format_run);
    run.stream = engine::string_output_text(out);
    if (format_run.writer.capture_text)
        run.capture.assign(format_run.writer.capture_text, format_run.writer.capture_length);
    engine::release_run(format_run);
    run.log = std::move(sink.log);
    return run;
}

inline std::string without_blanks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t') out += c;
    return out;
}

// The stream's text as the capture buffer must hold it: tabs to spaces up to
// the next multiple of TabStep (one space with TabStep 0); every CR and LF in
// the output is a line end and starts column 0; the byte-order mark that
// began the input (copied ahead of the text) takes no column. The same three
// bytes that only follow leading blanks are text like any other.
inline std::string expand_tabs(std::string_view text, int step, bool input_has_mark)
{
    std::string out;
    std::size_t i = 0;
    if (input_has_mark && text.substr(0, 3) == "\xEF\xBB\xBF") {
        out.append(text.substr(0, 3));
        i = 3;
    }
    long column = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t') {
            const long next = step > 0 ? (column / step + 1) * step : column + 1;
            out.append(static_cast<std::size_t>(next - column), ' ');
            column = next;
        } else {
            out += c;
            column = (c == '\n' || c == '\r') ? 0 : column + 1;
        }
    }
    return out;
}

[[noreturn]] inline void fail(const char* what, const Run& a, const Run& b)
{
    std::fprintf(stderr, "format check failed: %s\n--- first (%zu bytes)\n%s\n--- second (%zu bytes)\n%s\n", what,
                 a.stream.size(), a.stream.c_str(), b.stream.size(), b.stream.c_str());
    std::abort();
}

// One fuzz input through all three checks; the settings go to profile `slot`,
// the one the formatter reads while it runs.
inline void check_formatter(Formatter format, int type, int slot, const std::uint8_t* data, std::size_t size)
{
    if (size < SETTINGS_BYTES) return;
    batch::select_file_type(type);
    batch::select_charset(batch::file_type_state.types[type].charset);
    engine::reset_profiles();
    apply_settings(data, slot);
    data += SETTINGS_BYTES;
    size -= SETTINGS_BYTES;

    const Run whole = format_once(format, slot, data, size, 0);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (without_blanks(whole.stream) != without_blanks(input)) {
        Run in;
        in.stream.assign(input);
        fail("more than spaces and tabs changed (first: input)", in, whole);
    }
    Run expected = whole;
    expected.stream = expand_tabs(whole.stream, engine::profile_state.TabStep, input.substr(0, 3) == "\xEF\xBB\xBF");
    if (whole.capture != expected.stream) {
        Run cap = whole;
        cap.stream = whole.capture;
        fail("capture differs from the stream with tabs expanded (first: expanded stream)", expected, cap);
    }
    const std::size_t other_chunk = 2 + (size ? data[0] % 61 : 0);
    for (std::size_t chunk : {std::size_t{1}, other_chunk}) {
        const Run part = format_once(format, slot, data, size, chunk);
        if (part.stream != whole.stream) fail("output depends on the chunk size", whole, part);
        if (part.log != whole.log) fail("reports depend on the chunk size", whole, part);
    }
}

inline void init_formatter_target()
{
    batch::select_message_tables();
    batch::build_type_tables();
    engine::reset_profiles();
}

}  // namespace fuzz
