// -filter:NAME.
//
// Invariants, each with the function that keeps it:
//  1. Standard output receives either the whole formatted text or the whole
//     input unchanged, never a part with status 0. (give_back, deliver)
//  2. The input is kept until the output is complete: standard input itself
//     when it is a regular file, else a temporary copy. (keep_input)
//  3. Every failed read or write is an error line and status 1; only memory
//     exhaustion gives 3, after the input went back. (run_filter,
//     give_back_at_exit)
//  4. No temporary file stays behind: each is unnamed at once where the
//     system allows it, else deleted on every way out. (run_filter,
//     give_back_at_exit)
#include "cli/filter.h"

#include "batch/filetypes.h"
#include "batch/message_sinks.h"
#include "batch/messages.h"
#include "batch/pipeline.h"
#include "batch/search.h"
#include "cli/console.h"
#include "cli/diagnostics.h"
#include "support/memory.h"

#include <cstdio>
#include <cstring>

namespace verno::cli {

namespace {

using support::FsHandle;

constexpr const char* READ_ERROR_TEXT = "verno: standard input could not be read\n";
constexpr const char* WRITE_ERROR_TEXT = "verno: standard output could not be written\n";
constexpr const char* KEEP_ERROR_TEXT =
    "verno: no room to keep standard input for formatting; it is passed through unchanged\n";
constexpr const char* ROOM_ERROR_TEXT =
    "verno: no room for the formatted text; the input is given back unchanged\n";
constexpr const char* LOST_TEXT = "verno: the input could not be given back\n";
constexpr int EXIT_LOST = 3;

constexpr std::uint32_t COPY_BLOCK = 65536;

// A temporary file of the filter.
struct TempFile {
    FsHandle handle = -1;
    char path[batch::PATH_BUFFER_SIZE] = {};
    bool named = false;   // its name is still on disk
};

struct FilterState {
    FsHandle input = -1;            // standard input
    FsHandle output = -1;           // standard output
    FsHandle source = -1;           // the kept input: standard input or spool.handle
    std::int64_t source_start = 0;  // where the input begins in source
    TempFile spool;                 // the copy of an input that cannot seek
    TempFile formatted;             // the formatted text
    bool output_started = false;    // bytes went to standard output
    unsigned char block[COPY_BLOCK];
};

// Reached by the memory-exhaustion hook, which must not allocate.
FilterState* active = nullptr;

void close_temp(TempFile& t)
{
    if (t.handle >= 0) support::fs_close(t.handle);
    t.handle = -1;
    if (t.named) support::fs_delete(t.path);
    t.named = false;
}

bool open_temp(TempFile& t)
{
    const std::string near = temp_directory() + "x";
    t.handle = batch::create_temp_file_near(near.c_str(), t.path, sizeof t.path);
    if (t.handle < 0) return false;
    t.named = !drop_temp_name(t.path);
    return true;
}

// Writes all of `n` bytes to standard output.
bool write_out(FilterState& f, const unsigned char* bytes, std::uint32_t n)
{
    f.output_started = f.output_started || n > 0;
    return n == 0 || support::fs_write(f.output, bytes, n) == static_cast<int>(n);
}

// A read of standard input; a pipe whose writer closed reads as its end.
int read_input(FsHandle h, unsigned char* block, std::uint32_t n)
{
    const int got = support::fs_read(h, block, n);
    return got == -support::FS_EPIPE ? 0 : got;
}

// Copies `from` (from its current position) to standard output: 0, or the
// message of what failed. The system moves the bytes where it can; what it
// leaves goes through the copy block.
const char* copy_out(FilterState& f, FsHandle from)
{
    std::uint64_t sent = 0;
    const bool all_sent = send_rest(from, f.output, sent);
    f.output_started = f.output_started || sent > 0;
    if (all_sent) return nullptr;
    for (;;) {
        const int n = read_input(from, f.block, COPY_BLOCK);
        if (n < 0) return READ_ERROR_TEXT;
        if (n == 0) return nullptr;
        if (!write_out(f, f.block, static_cast<std::uint32_t>(n))) return WRITE_ERROR_TEXT;
    }
}

// The input unchanged to standard output (invariant 1).
const char* give_back(FilterState& f)
{
    if (support::fs_seek(f.source, f.source_start, 0) < 0) return LOST_TEXT;
    return copy_out(f, f.source);
}

// Runs inside memory_error: the input goes back if nothing was written yet.
void give_back_at_exit()
{
    FilterState* f = active;
    if (!f) return;
    active = nullptr;
    if (!f->output_started && f->source >= 0 && support::fs_seek(f->source, f->source_start, 0) >= 0) {
        for (int n; (n = read_input(f->source, f->block, COPY_BLOCK)) > 0;)
            if (support::fs_write(f->output, f->block, static_cast<std::uint32_t>(n)) != n) break;
    }
    if (f->spool.named) support::fs_delete(f->spool.path);
    if (f->formatted.named) support::fs_delete(f->formatted.path);
    f->spool.named = f->formatted.named = false;
}

// What cannot be kept is passed through: the bytes copied so far, the block
// that did not fit and the rest of standard input.
int pass_through(FilterState& f, std::uint32_t pending)
{
    std::fputs(KEEP_ERROR_TEXT, stderr);
    static unsigned char held[COPY_BLOCK];
    std::memcpy(held, f.block, pending);
    if (support::fs_seek(f.spool.handle, 0, 0) < 0 || copy_out(f, f.spool.handle) != nullptr ||
        !write_out(f, held, pending) || copy_out(f, f.input) != nullptr) {
        std::fputs(LOST_TEXT, stderr);
        return EXIT_LOST;
    }
    return EXIT_NOT_DONE;
}

// Invariant 2: the source the formatter reads and the output can be taken
// from again. 0 when kept; otherwise the exit status, its message written.
int keep_input(FilterState& f)
{
    support::FsFileId id{};
    const std::int64_t here = support::fs_seek(f.input, 0, 1);
    if (here >= 0 && support::fs_handle_id(f.input, &id) == 0) {
        f.source = f.input;
        f.source_start = here;
        return 0;
    }
    if (!open_temp(f.spool)) return pass_through(f, 0);
    for (;;) {
        const int n = read_input(f.input, f.block, COPY_BLOCK);
        if (n < 0) {
            std::fputs(READ_ERROR_TEXT, stderr);
            return EXIT_NOT_DONE;
        }
        if (n == 0) break;
        const int written = support::fs_write(f.spool.handle, f.block, static_cast<std::uint32_t>(n));
        if (written != n) {
            // Keep what fits of the block in order: the copy holds a prefix of the input.
            const std::uint32_t kept = written > 0 ? static_cast<std::uint32_t>(written) : 0;
            std::memmove(f.block, f.block + kept, static_cast<std::size_t>(n) - kept);
            return pass_through(f, static_cast<std::uint32_t>(n) - kept);
        }
    }
    f.source = f.spool.handle;
    f.source_start = 0;
    return support::fs_seek(f.source, 0, 0) < 0 ? (std::fputs(READ_ERROR_TEXT, stderr), EXIT_NOT_DONE) : 0;
}

// The input back unchanged after `why`: status 1, or 3 when it is lost.
int give_back_after(FilterState& f, const char* why)
{
    if (why) std::fputs(why, stderr);
    if (const char* failure = give_back(f)) {
        std::fputs(failure, stderr);
        return f.output_started ? EXIT_LOST : EXIT_NOT_DONE;
    }
    return EXIT_NOT_DONE;
}

// The formatted text to standard output.
int deliver(FilterState& f, bool clean)
{
    if (support::fs_seek(f.formatted.handle, 0, 0) < 0) return give_back_after(f, ROOM_ERROR_TEXT);
    if (const char* failure = copy_out(f, f.formatted.handle)) {
        std::fputs(failure, stderr);
        return EXIT_NOT_DONE;
    }
    return clean ? EXIT_DONE : EXIT_NOT_DONE;
}

int type_of(const std::string& name)
{
    char absolute[batch::PATH_BUFFER_SIZE];
    if (support::fs_full_path(name.c_str(), absolute, sizeof absolute) < 0) return batch::TYPE_NONE;
    return batch::classify_file(absolute).type;
}

// The full path of the named file (its project settings apply); empty when there is none.
std::string full_path_of(const std::string& name)
{
    char absolute[batch::PATH_BUFFER_SIZE];
    if (support::fs_full_path(name.c_str(), absolute, sizeof absolute) < 0) return std::string();
    return absolute;
}

}  // namespace

int run_filter(const std::string& name, bool diag_gcc)
{
    set_binary_stdio();
    static FilterState f;  // holds a copy block: not on the stack; one run per process
    f.input = standard_input_handle();
    f.output = standard_output_handle();
    if (f.input < 0 || f.output < 0) {
        std::fputs(f.input < 0 ? READ_ERROR_TEXT : WRITE_ERROR_TEXT, stderr);
        return EXIT_NOT_DONE;
    }
    active = &f;
    support::memory_at_error(&give_back_at_exit);

    int status = keep_input(f);
    if (status == 0) {
        batch::ConsoleSink sink(nullptr, stderr, stderr);
        DiagnosticSink diagnostics(sink, stderr, false);
        diagnostics.fixed_label = name;
        batch::ScopedMessageSink scope(diag_gcc ? static_cast<batch::MessageSink&>(diagnostics) : sink);
        if (!open_temp(f.formatted)) {
            status = give_back_after(f, ROOM_ERROR_TEXT);
        } else {
            const std::string path = full_path_of(name);
            const batch::StreamResult r = batch::beautify_handles(type_of(name), f.source, f.formatted.handle,
                                                                  path.empty() ? name.c_str() : path.c_str());
            if (r.read_failed) {
                std::fputs(READ_ERROR_TEXT, stderr);
                status = EXIT_NOT_DONE;
            } else if (r.write_failed) {
                status = give_back_after(f, ROOM_ERROR_TEXT);
            } else if (!r.formatted) {
                status = give_back_after(f, nullptr);
            } else {
                status = deliver(f, batch::error_count() == 0);
            }
        }
    }
    support::memory_remove_at_error(&give_back_at_exit);
    active = nullptr;
    close_temp(f.spool);
    close_temp(f.formatted);
    return status;
}

}  // namespace verno::cli
