#include "batch/batch_run.h"

#include "batch/messages.h"
#include "batch/pipeline.h"
#include "batch/search.h"
#include "support/fs.h"
#include "support/memory.h"
#include "support/scoped_restore.h"

#include <cstdio>
#include <deque>
#include <new>
#include <string>
#include <vector>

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

// A file found by the search: absolute, in its long form.
bool file_path(BatchState& state, char* spelled, std::size_t capacity)
{
    char absolute[PATH_BUFFER_SIZE];
    if (support::fs_full_path(state.path, absolute, sizeof absolute) < 0) {
        log_error(message_text(ReportMessage::invalid_pathname), state.path);
        return false;
    }
    if (!long_path(absolute, spelled, capacity)) std::snprintf(spelled, capacity, "%s", absolute);
    return true;
}

// One file found by the search through the pipeline, on this thread.
int process_file(BatchState& state)
{
    char spelled[PATH_BUFFER_SIZE];
    if (!file_path(state, spelled, sizeof spelled)) return BEAUTIFY_FAILED;
    return beautify_file(spelled);
}

// What a file's turn changes in the counters and the state.
void count_result(BatchState& state, BatchRunCounts& counts, int result)
{
    if (result == BEAUTIFY_SEEN) return;  // found, and done already
    ++counts.found;
    if (result == BEAUTIFY_DONE) ++counts.done;
    if (result == BEAUTIFY_CANCELLED) {
        state.stop = true;
        state.cancelled = true;
    }
}

// The serial run: each file formatted and finished before the next is sought.
void run_serial(BatchState& state, BatchRunCounts& counts)
{
    while (counting(counts.error_lines, [&] { return next_file_spec(state); })) {
        unsigned found_here = 0;
        while (counting(counts.error_lines, [&] { return next_file(state); })) {
            ++found_here;
            count_result(state, counts, counting(counts.error_lines, [&] { return process_file(state); }));
        }
        if (found_here == 0 && !state.cancelled) {
            const Text& expanded = state.search.expanded;
            log_error(message_text(BatchMessage::no_files_found), expanded ? expanded.get() : "");
            ++counts.error_lines;
        }
    }
}

// ---- Formatting ahead ---------------------------------------------------------------

// The search's own lines (skipped paths, a specification without files),
// kept while the files before them are still being formatted.
struct KeptLine {
    LogKind kind;
    std::string text;
    bool box = false;
};

class KeepingSink final : public MessageSink {
public:
    explicit KeepingSink(std::vector<KeptLine>& lines) : lines_(lines) {}
    void append_log(std::string_view text, LogKind kind) override { lines_.push_back({kind, std::string(text)}); }
    void show_message(std::string_view text) override { lines_.push_back({LogKind::plain, std::string(text), true}); }
    Answer ask_question(BoxKind, std::string_view) override { return Answer::cancel; }  // the search asks nothing

private:
    std::vector<KeptLine>& lines_;
};

// One entry of the run's order: a file in the workers' hands, or lines.
struct InOrder {
    int ticket = -1;               // a submitted file, or -1
    std::vector<KeptLine> lines;   // with ticket -1: lines to show at this point
};

void show(const std::vector<KeptLine>& lines)
{
    for (const KeptLine& l : lines) {
        if (l.box)
            message_box("%s", l.text.c_str());
        else if (l.kind == LogKind::error)
            log_error("%s", l.text.c_str());
        else
            log_text("%s", l.text.c_str());
    }
}

// The oldest entry's turn: its lines, or its file finished in order.
void finish_oldest(BatchState& state, BatchRunCounts& counts, std::deque<InOrder>& order)
{
    InOrder entry = std::move(order.front());
    order.pop_front();
    if (entry.ticket < 0) {
        show(entry.lines);  // counted when they were made
        return;
    }
    count_result(state, counts, counting(counts.error_lines, [&] { return finish_submitted(entry.ticket); }));
}

// A search step whose lines wait for their turn.
template <class Step>
bool kept_step(BatchRunCounts& counts, std::deque<InOrder>& order, Step&& step)
{
    std::vector<KeptLine> lines;
    bool more;
    {
        KeepingSink keep(lines);
        ScopedMessageSink scope(keep);
        more = counting(counts.error_lines, step);
    }
    if (!lines.empty()) order.push_back(InOrder{-1, std::move(lines)});
    return more;
}

// Workers format files ahead of the one whose turn it is, as many as the
// pipeline lets in hand; everything the user sees comes in the serial run's
// order.
void run_ahead(BatchState& state, BatchRunCounts& counts)
{
    std::deque<InOrder> order;
    const std::size_t ahead = static_cast<std::size_t>(batch_files_ahead());
    auto make_room = [&] {
        while (!state.cancelled && !order.empty() && order.size() >= ahead) finish_oldest(state, counts, order);
    };
    while (!state.cancelled && kept_step(counts, order, [&] { return next_file_spec(state); })) {
        unsigned found_here = 0;
        while (!state.cancelled && kept_step(counts, order, [&] { return next_file(state); })) {
            ++found_here;
            char spelled[PATH_BUFFER_SIZE];
            bool named = false;
            kept_step(counts, order, [&] { return named = file_path(state, spelled, sizeof spelled); });
            if (!named) {
                ++counts.found;  // found and not done; its line waits in order
                continue;
            }
            make_room();
            int ticket = -1;
            while (!state.cancelled && (ticket = submit_file(spelled, state.search.found)) < 0 && !order.empty())
                finish_oldest(state, counts, order);
            if (state.cancelled) {
                if (ticket >= 0) drop_submitted(ticket);
                break;
            }
            if (ticket < 0) {  // nothing in hand and still no room: this thread formats it
                count_result(state, counts, counting(counts.error_lines, [&] { return beautify_file(spelled); }));
                continue;
            }
            order.push_back(InOrder{ticket, {}});
        }
        if (found_here == 0 && !state.cancelled) {
            const Text& expanded = state.search.expanded;
            std::vector<KeptLine> lines;
            {
                KeepingSink keep(lines);
                ScopedMessageSink scope(keep);
                log_error(message_text(BatchMessage::no_files_found), expanded ? expanded.get() : "");
            }
            ++counts.error_lines;
            order.push_back(InOrder{-1, std::move(lines)});
        }
        make_room();
    }
    while (!order.empty()) {
        if (!state.cancelled) {
            finish_oldest(state, counts, order);
            continue;
        }
        if (order.front().ticket >= 0) drop_submitted(order.front().ticket);  // formatted ahead of a Cancel
        order.pop_front();
    }
}

}  // namespace

int run_batch(BatchState& state, BatchRunCounts* out)
{
    // Nothing specified, nothing to do.
    if (state.spec_count == 0) return 0;

    // One run at a time: a window that keeps its messages going while the
    // workers format may be asked for another, which waits for this one.
    static bool running = false;
    if (running) return 0;
    const support::ScopedRestore<bool> one_run(running);
    running = true;

    // A fresh run: no stop, no search, no error of a file before.
    state.stop = false;
    state.cancelled = false;
    reset_search(state);
    reset_error_count();
    if (pipeline_state.profiles.run_started) pipeline_state.profiles.run_started();
    BatchRunCounts counts;
    begin_batch_run(pipeline_state.workers);

    // Every specification, every file it names, until Cancel: on this
    // thread, or formatted ahead by workers.
    if (batch_workers() > 1) {
        try {
            run_ahead(state, counts);
        } catch (const std::bad_alloc&) {
            support::memory_error(support::MEM_ERR_ALLOC);  // deletes every file's temporary file, exit 3
        }
    } else
        run_serial(state, counts);
    end_batch_run();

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
