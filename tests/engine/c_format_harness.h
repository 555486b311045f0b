#pragma once
// Runs the C formatter on a text in memory: the output, the error lines and
// the count, with the built-in profile unless a test changes it first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/filetypes.h"
#include "batch/message_sinks.h"
#include "batch/messages.h"
#include "engine/c_format.h"
#include "engine/profile.h"
#include "engine/reader.h"
#include "engine/writer.h"

namespace verno::engine::testing {

struct Formatted {
    std::string output;   // bytes written to the output stream
    std::string log;      // every log text, joined
    int errors = 0;       // the formatter's result
    int error_lines = 0;  // texts sent by log_error
};

// `chunk` as for open_memory_input: 0 whole, n blocks of n bytes.
inline Formatted format_c(const std::string& input, std::size_t chunk = 0)
{
    batch::select_message_tables();
    batch::build_type_tables();
    batch::select_file_type(batch::TYPE_C);
    batch::select_charset(batch::CHARSET_ANSI);
    batch::CaptureSink sink;
    batch::ScopedMessageSink scoped(sink);
    batch::reset_error_count();

    MemoryInput in;
    open_memory_input(in, input.data(), input.size(), chunk);
    set_input(&in.stream);
    StringOutput out;
    open_string_output(out);
    set_output_stream(&out.stream);
    release_capture();

    Formatted r;
    r.errors = format_c_file();
    r.output = string_output_text(out);
    r.log = sink.log;
    r.error_lines = sink.error_lines();
    set_output_stream(nullptr);
    set_input(nullptr);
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

// The input with every line's leading blanks removed (the mess-up test).
inline std::string strip_indentation(const std::string& text)
{
    std::string out;
    bool at_start = true;
    for (char c : text) {
        if (at_start && (c == ' ' || c == '\t')) continue;
        at_start = c == '\n';
        out += c;
    }
    return out;
}

}  // namespace verno::engine::testing

namespace verno::engine::testing {

// One table case: the input, the exact output and the exact log.
struct Case {
    const char* name;
    std::string input;
    std::string output;
    std::string log;
    void (*setup)() = nullptr;   // profile changes before the run
};

// Runs a case whole, byte by byte and in blocks of 7: the reader's block
// boundaries must change nothing.
inline void expect_case(const Case& c)
{
    for (std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
        reset_profiles();
        profile_state.UseTabs = false;
        if (c.setup) c.setup();
        const Formatted r = format_c(c.input, chunk);
        EXPECT_EQ(r.output, c.output) << c.name << " (chunk " << chunk << ")";
        EXPECT_EQ(r.log, c.log) << c.name << " (chunk " << chunk << ")";
        EXPECT_EQ(r.errors, r.error_lines) << c.name;
        reset_profiles();
    }
}

}  // namespace verno::engine::testing
