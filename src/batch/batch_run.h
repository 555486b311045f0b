#pragma once
// Batch run: every file that the file specifications of one parse name.
//
// Takes the specifications in turn from the batch state, asks the file search
// for their files, hands each to beautify_file, stops at Cancel, reports a
// specification without files ("no files found") and, at the end, files
// found but not done (the "some files were not updated" box).
//
// No state record of its own: the run works on the batch state (cmdline.h);
// its counters live for one run and are handed back in BatchRunCounts.
// Operations:
//   run_batch   the whole batch; 1 if any error line was written, else 0
#include "batch/cmdline.h"

namespace verno::batch {

// Counters of one run, for the caller that wants them (the console's summary).
struct BatchRunCounts {
    unsigned found = 0;        // files yielded by the search
    unsigned done = 0;         // pipeline result 0
    unsigned error_lines = 0;  // error lines of all files and of the run itself
};

// Runs the batch described by the batch state. Returns 1 if any error line was
// written during the run (a specification without files included), else 0.
int run_batch(BatchState& state, BatchRunCounts* counts = nullptr);

}  // namespace verno::batch
