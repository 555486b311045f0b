#pragma once
// Runs the Java formatter on a text in memory, as the pipeline does: the JAVA
// file type selected, the Java profile in the active slot. Gives the output,
// the error lines and the count.
#include <gtest/gtest.h>

#include <string>

#include "batch/filetypes.h"
#include "batch/message_sinks.h"
#include "batch/messages.h"
#include "engine/java_format.h"
#include "engine/profile.h"
#include "engine/reader.h"
#include "engine/writer.h"

namespace verno::engine::java_testing {

struct Formatted {
    std::string output;   // bytes written to the output stream
    std::string log;      // every log text, joined
    int errors = 0;       // the formatter's result
    int error_lines = 0;  // texts sent by log_error
};

// `chunk` as for open_memory_input: 0 whole, n blocks of n bytes. The Java
// slot is made active for the run, so a test sets up profile slot PROFILE_JAVA.
inline Formatted format_java(const std::string& input, std::size_t chunk = 0)
{
    batch::select_message_tables();
    batch::build_type_tables();
    batch::select_file_type(batch::TYPE_JAVA);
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
    {
        ScopedActiveProfile java(PROFILE_JAVA);
        r.errors = format_java_file();
    }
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
        at_start = c == '\n' || c == '\r';
        out += c;
    }
    return out;
}

// The Java profile slot, for a case's setup.
inline IndentProfile& java_profile() { return profile_state.profiles[PROFILE_JAVA]; }

// One table case: the input, the exact output and the exact log.
struct Case {
    const char* name;
    std::string input;
    std::string output;
    std::string log;
    void (*setup)() = nullptr;   // changes to the Java profile before the run
};

// Runs a case whole, byte by byte and in blocks of 7: the reader's block
// boundaries must change nothing. Indentation with spaces only, so the
// expected texts read as they look.
inline void expect_case(const Case& c)
{
    for (std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
        reset_profiles();
        profile_state.UseTabs = false;
        if (c.setup) c.setup();
        const Formatted r = format_java(c.input, chunk);
        EXPECT_EQ(r.output, c.output) << c.name << " (chunk " << chunk << ")";
        EXPECT_EQ(r.log, c.log) << c.name << " (chunk " << chunk << ")";
        EXPECT_EQ(r.errors, r.error_lines) << c.name;
        reset_profiles();
    }
}

}  // namespace verno::engine::java_testing
