#pragma once
// Runs the Java formatter on a text in memory, as the pipeline does: the JAVA
// file type selected, the Java profile in the active slot. Gives the output,
// the error lines and the count. The shared parts are in format_harness.h.
#include <string>

#include "engine/format_harness.h"
#include "engine/java_format.h"

namespace verno::engine::java_testing {

using testing::Case;
using testing::expect_only_whitespace_changed;
using testing::expect_survives;
using testing::fixtures;
using testing::Formatted;
using testing::lines;
using testing::read_file;
using testing::strip_indentation;
using testing::visible_lines;

// `chunk` as for open_memory_input: 0 whole, n blocks of n bytes. The run
// reads the Java slot, so a test sets up profile slot PROFILE_JAVA.
inline Formatted format_java(const std::string& input, std::size_t chunk = 0)
{
    return testing::run_formatter(input, chunk, batch::TYPE_JAVA, PROFILE_JAVA, format_java_file);
}

// The Java profile slot, for a case's setup.
inline IndentProfile& java_profile() { return profile_state.profiles[PROFILE_JAVA]; }

// A table case run through the Java formatter; its setup changes the Java
// profile.
inline void expect_case(const Case& c) { testing::expect_case_with(c, format_java); }

}  // namespace verno::engine::java_testing
