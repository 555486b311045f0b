// Formatting run.
#include "engine/run.h"

namespace verno::engine {

void configure_run(FormatRun& run)
{
    // The run keeps a pointer, not a copy, so the profile must outlive its use here.
    run.profile = &active_profile();
    run.tabs = tab_settings();
    run.word_chars = default_word_chars();
}

void release_run(FormatRun& run)
{
    for (TextBuffer* t : {&run.writer.code_text, &run.writer.blank_text, &run.writer.comment_text, &run.kept_blanks})
        text_release(*t);
    release_capture(run);
    release_levels(run.levels);
    // Directive lines exchange this stack with `levels`, so either may hold the larger block and
    // both are released.
    release_levels(run.line_levels);
    release_directives(run);
}

void reset_reader(FormatRun& run)
{
    static constexpr unsigned char byte_order_mark[3] = {0xEF, 0xBB, 0xBF};
    start_reader(run.reader, run.tabs.step);
    // Cleared before the mark goes out, so that clearing cannot wipe a failure from that write.
    clear_write_failure(run.writer);
    if (run.reader.byte_order_mark) write_raw(run.writer, byte_order_mark, 3);
}

void report_fault(FormatRun& run, const Report& report)
{
    ++run.report_count;
    if (run.reports) run.reports->report(report);
}

}  // namespace verno::engine
