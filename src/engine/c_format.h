#pragma once
// C formatter: re-indents C, C++ and C# text and reports its structure faults.
//
// The formatter reads the source reader to its end, one line at a time, and
// hands each line to the line writer with its code column computed from the
// level stack: braces, brackets, keyword bodies, case labels, strings,
// comments and pre-processor conditionals. It does not parse: the handful of
// keywords of words.h and the characters decide. Every fault goes to the
// run's report sink and processing goes on; every input line
// gives exactly one output line with the same characters apart from
// whitespace.
//
// Before the call the caller has configured the run (run.h): its profile, tab
// settings, the word characters of the file's type and its report sink, and
// named the input (set_input), the output stream or none (set_output_stream)
// and the capture buffer or none.
//
// State record: the FormatRun it is given (its formatter state, scan.h).
// Operations:
//   format_c_file     the entry: the whole file; result the error count
// Internal steps (c_format.cpp, in the order of a line): the start-of-line
// handling, words, end_statement, open_brace, close_brace, open_bracket,
// close_bracket, strings, line continuation, inline assembler. The steps the
// Java formatter shares (the line loop, keyword actions, bodies, labels,
// pre-processor lines, the file's start and end) are in statements.h, with
// the values that differ in c_rules.

#include "engine/run.h"

namespace verno::engine {

// Formats the whole input to the output sinks; returns the error count of
// the file (the number of faults reported).
int format_c_file(FormatRun& run);

}  // namespace verno::engine
