#pragma once
// Runs the C formatter on a text in memory: the output, the error lines and
// the count, with the built-in profile unless a test changes it first. The
// shared parts are in format_harness.h.
#include <string>

#include "engine/c_format.h"
#include "engine/format_harness.h"

namespace verno::engine::testing {

// `chunk` as for open_memory_input: 0 whole, n blocks of n bytes.
inline Formatted format_c(const std::string& input, std::size_t chunk = 0)
{
    return run_formatter(input, chunk, batch::TYPE_C, PROFILE_C, format_c_file);
}

// A table case run through the C formatter.
inline void expect_case(const Case& c) { expect_case_with(c, format_c); }

// The C formatter told that it reads a C# file, as the pipeline tells it for
// a name ending in ".cs".
inline Formatted format_csharp(const std::string& input, std::size_t chunk = 0)
{
    return run_formatter(input, chunk, batch::TYPE_C, PROFILE_C, [](FormatRun& run) {
        run.csharp = true;
        return format_c_file(run);
    });
}

inline void expect_csharp_case(const Case& c) { expect_case_with(c, format_csharp); }

}  // namespace verno::engine::testing
