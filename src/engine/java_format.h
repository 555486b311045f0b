#pragma once
// Java formatter: re-indents Java and J# text and reports its structure faults.
//
// It is the C formatter's scheme on the same reader, writer, profile, level
// stack, comment reader, string readers and directive stack (c_scan.h); the
// steps where Java behaves differently live in java_format.cpp, which opens
// with the list of those differences. Its state is a FormatterState of its
// own: statement start, label candidate, pending character, keyword class,
// backslash column and the directive stack are never shared with the C
// formatter.
//
// Before the call the caller has named the input (set_input), the output
// stream or none (set_output_stream) and the capture buffer or none, reset
// the error count, selected the file's type (its word characters: "$" is one
// in Java) and made the Java profile the active slot.
//
// State record: java_state (a FormatterState, c_scan.h), one process-wide.
// Tables: java_keywords, java_directives.
// Operations:
//   format_java_file   the entry: the whole file; result the error count

#include "engine/c_keywords.h"
#include "engine/c_scan.h"

namespace verno::engine {

extern FormatterState java_state;

extern const WordTable java_keywords;     // 10 statement keywords, "with" handled as while
extern const WordTable java_directives;   // 13 directive names

// Formats the whole input to the output sinks; returns the error count of
// the file (the number of faults reported).
int format_java_file();

}  // namespace verno::engine
