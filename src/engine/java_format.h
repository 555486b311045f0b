#pragma once
// Java formatter: re-indents Java and J# text and reports its structure faults.
//
// It is the C formatter's scheme on the same reader, writer, profile, level
// stack, comment reader, string readers and directive stack (scan.h); the
// steps where Java behaves differently live in java_format.cpp, which opens
// with the list of those differences. It runs its own line loop on the shared
// steps, which takes a plain run of code (words, operators, brackets and
// strings that decide nothing) in one step. Its state is the formatter state of its
// run's: statement start, label candidate, pending character, keyword class,
// backslash column and the directive stack start afresh with every file.
//
// Before the call the caller has configured the run (run.h): the Java
// profile, tab settings, the word characters of the file's type ("$" is one
// in Java) and its report sink, and named the input (set_input), the output
// stream or none (set_output_stream) and the capture buffer or none.
//
// State record: the FormatRun it is given (its formatter state, scan.h).
// Tables: java_keywords, java_directives.
// Operations:
//   format_java_file   the entry: the whole file; result the error count

#include "engine/words.h"
#include "engine/run.h"

namespace verno::engine {

extern const KeywordTable java_keywords;     // 10 statement keywords, "with" handled as while
extern const DirectiveTable java_directives;   // 13 directive names

// Formats the whole input to the output sinks; returns the error count of
// the file (the number of faults reported).
int format_java_file(FormatRun& run);

}  // namespace verno::engine
