#include "batch/batch_run.h"

#include "batch/messages.h"
#include "batch/pipeline.h"
#include "batch/search.h"
#include "support/fs.h"

#include <cstdio>
#include <functional>
#include <set>
#include <tuple>

namespace verno::batch {

namespace {

// Error lines written by one step of the run (the search reports paths it
// skips; the pipeline resets the count at the start of every file).
template <class Step>
auto counting(unsigned& error_lines, Step&& step)
{
    reset_error_count();
    auto result = step();
    error_lines += static_cast<unsigned>(error_count());
    return result;
}

// The files this run has met, by volume and index: before formatting and
// after (the replacement is a new file), so that a second name of one file
// (another specification, a name differing in case, a hard link) never
// formats it twice and never turns its backup into formatted text.
struct SeenKey {
    std::uint64_t volume;
    std::uint64_t index;
    bool operator<(const SeenKey& o) const { return std::tie(volume, index) < std::tie(o.volume, o.index); }
};
using SeenFiles = std::set<SeenKey, std::less<SeenKey>, support::PoolAllocator<SeenKey>>;

// False when the file was met before; a path without an identity (gone,
// special) goes on to the pipeline, which reports it.
bool first_meeting(SeenFiles& seen, const char* path)
{
    support::FsFileId id{};
    if (support::fs_file_id(path, &id) < 0) return true;
    return seen.insert(SeenKey{id.volume, id.index}).second;
}

void remember(SeenFiles& seen, const char* path)
{
    support::FsFileId id{};
    if (support::fs_file_id(path, &id) == 0) seen.insert(SeenKey{id.volume, id.index});
}

// One file found by the search: absolute, in its long form, through the pipeline.
int process_file(BatchState& state)
{
    char absolute[PATH_BUFFER_SIZE];
    char spelled[PATH_BUFFER_SIZE];
    if (support::fs_full_path(state.path, absolute, sizeof absolute) < 0) {
        log_error(message_text(ReportMessage::invalid_pathname), state.path);
        return BEAUTIFY_FAILED;
    }
    if (!long_path(absolute, spelled, sizeof spelled)) std::snprintf(spelled, sizeof spelled, "%s", absolute);
    return beautify_file(spelled);
}

}  // namespace

int run_batch(BatchState& state, BatchRunCounts* out)
{
    // Nothing specified, nothing to do.
    if (state.spec_count == 0) return 0;

    // A fresh run: no stop, no search, no error of a file before.
    state.stop = false;
    state.cancelled = false;
    reset_search(state);
    reset_error_count();
    if (pipeline_state.profiles.run_started) pipeline_state.profiles.run_started();
    BatchRunCounts counts;
    SeenFiles seen;
    begin_batch_files();

    // Every specification, every file it names, until Cancel.
    while (counting(counts.error_lines, [&] { return next_file_spec(state); })) {
        unsigned found_here = 0;
        while (counting(counts.error_lines, [&] { return next_file(state); })) {
            if (!first_meeting(seen, state.path)) {
                ++found_here;  // found, and done already
                continue;
            }
            ++counts.found;
            ++found_here;
            const int result = counting(counts.error_lines, [&] { return process_file(state); });
            remember(seen, state.path);
            if (result == BEAUTIFY_DONE) ++counts.done;
            if (result == BEAUTIFY_CANCELLED) {
                state.stop = true;
                state.cancelled = true;
            }
        }
        if (found_here == 0 && !state.cancelled) {
            const Text& expanded = state.search.expanded;
            log_error(message_text(BatchMessage::no_files_found), expanded ? expanded.get() : "");
            ++counts.error_lines;
        }
    }

    // Files found but not done are told once, in a box.
    if (counts.found != counts.done) {
        attention_begin();
        message_box("%s", message_text(ReportMessage::some_files_not_updated));
        attention_end();
    }
    if (out) *out = counts;

    // The result: 1 when any error line was written.
    return counts.error_lines > 0 ? 1 : 0;
}

}  // namespace verno::batch
