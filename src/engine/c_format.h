#pragma once
// C formatter: re-indents C, C++ and C# text and reports its structure faults.
//
// The formatter reads the source reader to its end, one line at a time, and
// hands each line to the line writer with its code column computed from the
// level stack: braces, brackets, keyword bodies, case labels, strings,
// comments and pre-processor conditionals. It does not parse: the handful of
// keywords of c_keywords.h and the characters decide. Every fault goes to the
// message log through log_error and processing goes on; every input line
// gives exactly one output line with the same characters apart from
// whitespace.
//
// Before the call the caller has named the input (set_input), the output
// stream or none (set_output_stream) and the capture buffer or none, reset
// the error count, selected the file's type (its word characters) and placed
// the right profile in the active slot.
//
// State record: c_state (a FormatterState, c_scan.h), one process-wide.
// Operations:
//   format_c_file     the entry: the whole file; result the error count
// Internal steps (c_format.cpp, in the order of a line): process_line, the
// start-of-line handling, words and keyword actions, settle_if, open_body,
// end_statement, open_brace, close_brace, case_label, handle_colon,
// open_bracket, close_bracket, line continuation, inline assembler,
// process_directive, end_directive_line.

#include "engine/c_scan.h"

namespace verno::engine {

extern FormatterState c_state;

// Formats the whole input to the output sinks; returns the error count of
// the file (the number of faults reported).
int format_c_file();

}  // namespace verno::engine
