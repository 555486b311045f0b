#pragma once
// Formatting run: everything one formatted file needs, in one record.
//
// A run holds its configuration (the profile, the tab settings, the word
// characters of the file's type, the report sink) and its current state (the
// reader, the line writer and the formatter's state, with a stack of its own
// for directive lines). Every step of the
// engine takes the run by reference and touches nothing process-wide besides
// the memory blocks, so several runs can exist at once, one per thread.
//
// The formatter's state is the run's base: the steps reach its fields
// directly (run.levels, run.current_indent), and the reader and the writer as
// members (run.reader, run.writer). A run may be used for file after file;
// its pending texts and its capture buffer are kept between files.
//
// Before the entry (format_c_file, format_java_file) the caller sets the
// configuration and names the input (set_input) and the sinks
// (set_output_stream, start_capture); the entry reports through `reports` and
// returns how many faults it reported.
//
// State record: FormatRun.
// Operations:
//   configure_run    profile, tab settings and word characters from the process-wide settings
//   release_run      gives the run's memory blocks back
//   report_fault     a fault to the run's sink, counted
//   reset_reader     the reader at the start of a file, the byte-order mark copied
//   set_output_stream, finish_output, start_capture, release_capture   the run's sinks

#include <cstdint>

#include "engine/output.h"
#include "engine/profile.h"
#include "engine/reader.h"
#include "engine/report.h"
#include "engine/state.h"
#include "engine/words.h"

namespace verno::engine {

struct FormatRun : FormatterState {
    // Configuration: set before the entry, read only by the steps.
    const IndentProfile* profile = &active_profile();  // the indentation settings; never null
    TabSettings tabs = tab_settings();                 // TabStep and UseTabs of the run
    WordChars word_chars = default_word_chars();        // identifier characters of the file's type
    ReportSink* reports = nullptr;                      // where faults go; null: counted only
    bool csharp = false;                                // the C formatter reads C# (the caller knows the name)

    // Current state.
    ReaderState reader{};            // the input side
    WriterState writer{};            // the output side
    std::int32_t report_count = 0;   // faults reported since the entry began

    // The formatter's state for directive lines, after everything else so
    // that the fields the steps read most keep their places in the record.
    LevelStack line_levels{};        // a directive line's own stack: exchanged with `levels` while the
                                     // line is read, so that the code's stack waits untouched (kept across files)
    std::int32_t directive_trailing_column = -1;        // trailing_column when the directive line began
    std::int32_t directive_trailing_input_column = -1;  // and its trailing_input_column
};

// Profile and tab settings from the process-wide settings (the active slot),
// and the default word characters; the rest of the run is left as it is.
void configure_run(FormatRun& run);

// Gives back the pending texts, the capture buffer and the stacks.
void release_run(FormatRun& run);

// Counts the fault and hands it to the run's sink.
void report_fault(FormatRun& run, const Report& report);

// Start of a file: the reader started (start_reader) with the run's TabStep,
// write_failed cleared, and a UTF-8 byte-order mark at the start of the input
// written to the output sinks.
void reset_reader(FormatRun& run);

// The run's sinks (output.h): the stream for the next file, its last drain
// (write_failed is final after it), the capture buffer of the preview.
inline void set_output_stream(FormatRun& run, OutputStream* stream) { set_output_stream(run.writer, stream); }
inline bool finish_output(FormatRun& run) { return finish_output(run.writer); }
inline void start_capture(FormatRun& run) { start_capture(run.writer); }
inline void release_capture(FormatRun& run) { release_capture(run.writer); }

}  // namespace verno::engine
