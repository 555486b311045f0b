// Per-file pipeline.
//
// Invariants, each with the function that keeps it:
//  1. A source file is only ever replaced whole, by a complete new version:
//     the new text is a temporary file that was closed without a write
//     failure and passed the proof before anything is renamed.
//     (finish_temp_file, prove, replace_source)
//  2. The original is complete on disk at every instant: the source path
//     names either the complete old text or the complete new one; with
//     backups on, the old file gets its backup name before the replacement
//     (a second name on POSIX) or in the same step (Windows), and a failed
//     replacement gives the source its old text back. (replace_source)
//  3. No temporary file is left behind: every way out of a call deletes it
//     unless it was renamed into place, and memory exhaustion or a signal,
//     which end the process, delete it through the cleanup hooks. After a
//     kill nothing can run: the next run in that directory removes the
//     leftover, and only a leftover of ours that no process holds.
//     (~Job, release_files_at_exit, sweep_stale_temp_files)
//  4. The temporary file never takes over an existing name: it is created
//     exclusively, and a name taken meanwhile counts as taken. (find_temp_name)
//  5. Only spaces, tabs and line ends may differ between the input and the
//     formatted text: digests of the other bytes and the line counts of both
//     must agree, and the whole input must have been read, else the source
//     stays as it is. (prove, read_whole_input)
//  6. Wide text (a UTF-16 or UTF-32 byte-order mark, zero bytes) is never
//     formatted: byte by byte it would be destroyed. (open_source)
//  7. The Java profile is the active one for exactly the Java formatter's
//     call. (run_formatter)
//  8. Every way out closes the source and the temporary file. (~Job)
//  9. Only the file that was read is replaced: the path must still name the
//     same file, of the same size and modification time, just before the
//     replacement; a save made meanwhile wins. (still_the_file_read)
// 10. A backup never replaces a source file (a file of a type with a
//     formatter) nor a backup this batch run made. (backup_allowed)
// 11. Only regular files are opened, without blocking. (fs_open)
#include "batch/pipeline.h"

#include "batch/filetypes.h"
#include "batch/message_sinks.h"
#include "batch/messages.h"
#include "batch/pipeline_platform.h"
#include "batch/proof.h"
#include "batch/search.h"
#include "batch/wildcard.h"
#include "engine/c_format.h"
#include "engine/java_format.h"
#include "engine/profile.h"
#include "engine/reader.h"
#include "engine/writer.h"
#include "support/fs.h"
#include "support/memory.h"
#include "support/text.h"

#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <algorithm>
#include <vector>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace verno::batch {

PipelineState pipeline_state;

namespace {

using support::FsHandle;

// ---- Formatters ---------------------------------------------------------------

// The one place where a file type meets its formatter; a type that is not
// listed (BASIC) has none and gives R11.
struct FormatterEntry {
    const char* type_name;  // file type name of the table
    int (*format)(engine::FormatRun& run);  // entry of the formatter; null: none
    int profile_slot;       // the profile made active for the call
};

const FormatterEntry formatter_table[] = {
    {"C", &engine::format_c_file, engine::PROFILE_C},
    {"JAVA", &engine::format_java_file, engine::PROFILE_JAVA},
};

// One file type covers C, C++ and C#: the name's extension tells the C
// formatter whether it reads C# (no name: not C#).
bool is_csharp_name(const char* name)
{
    if (!name) return false;
    const std::size_t n = std::strlen(name);
    return n >= 3 && support::text_compare_nocase(name + n - 3, ".cs") == 0;
}

const FormatterEntry* formatter_of(int type_index)
{
    const char* name = file_type_name(type_index);
    if (!name) return nullptr;
    for (const FormatterEntry& f : formatter_table)
        if (std::strcmp(f.type_name, name) == 0) return f.format ? &f : nullptr;
    return nullptr;
}

// ---- Streams of one formatting ------------------------------------------------------

constexpr std::size_t BLOCK_SIZE = 65536;

// The formatter's input: a file read in blocks, or bytes in memory; the
// first block is read ahead for the wide-text check.
struct SourceInput {
    engine::InputStream stream;         // first member: the reader's view
    FsHandle handle = -1;               // the source file, or -1
    const unsigned char* memory = nullptr;  // bytes in memory (beautify_text)
    std::size_t memory_size = 0;
    std::size_t head = 0;               // bytes read ahead into buffer, not yet handed out
    bool sized = false;                 // the file's size is known: no read after its last byte
    std::uint64_t unread = 0;           // with sized: bytes of the file not yet read
    bool ended = false;                 // the end of the input was handed out: all of it was read
    bool failed = false;                // a read failed: the input is incomplete
    std::string* copy = nullptr;        // when set, every byte handed out is appended here
    Proof proof;
    unsigned char buffer[BLOCK_SIZE];
};

// A file that grows after it was opened ends at its opened size here; the
// replacement then refuses it, as its size and time no longer match.
void note_read(SourceInput& in, std::ptrdiff_t n)
{
    if (!in.sized || n <= 0) return;
    const auto got = static_cast<std::uint64_t>(n);
    in.unread = got < in.unread ? in.unread - got : 0;
}

std::ptrdiff_t read_source_block(engine::InputStream& self, const unsigned char*& block)
{
    auto& in = reinterpret_cast<SourceInput&>(self);
    std::ptrdiff_t n = 0;
    if (in.head > 0) {
        n = static_cast<std::ptrdiff_t>(in.head);
        in.head = 0;
        block = in.buffer;
    } else if (in.memory) {
        n = static_cast<std::ptrdiff_t>(in.memory_size);
        block = in.memory;
        in.memory = nullptr;
    } else if (in.handle >= 0 && !(in.sized && in.unread == 0)) {
        n = support::fs_read(in.handle, in.buffer, BLOCK_SIZE);
        block = in.buffer;
        note_read(in, n);
    }
    if (n > 0) in.proof.feed(block, static_cast<std::size_t>(n));
    if (n > 0 && in.copy) in.copy->append(reinterpret_cast<const char*>(block), static_cast<std::size_t>(n));
    if (n == 0) in.ended = true;
    if (n < 0) in.failed = true;
    return n;
}

// The formatter's output: the temporary file, a string, or nothing (check
// mode), with the proof's account of every byte.
struct TextOutput {
    engine::OutputStream stream;        // first member: the writer's view
    FsHandle handle = -1;               // the temporary file, or -1
    std::string* memory = nullptr;      // or a string
    Proof proof;
    unsigned char buffer[BLOCK_SIZE];
};

bool drain_text_output(engine::OutputStream& self)
{
    auto& out = reinterpret_cast<TextOutput&>(self);
    const auto n = static_cast<std::size_t>(self.next - self.start);
    out.proof.feed(self.start, n);
    bool ok = true;
    if (out.handle >= 0) {
        const int written = support::fs_write(out.handle, self.start, static_cast<std::uint32_t>(n));
        ok = written >= 0 && static_cast<std::size_t>(written) == n;
    } else if (out.memory) {
        out.memory->append(reinterpret_cast<const char*>(self.start), n);
    }
    self.next = self.start;
    return ok;
}

// ---- Formatting threads ---------------------------------------------------------------

// What a file's call holds open, kept where the cleanup of a signal or of
// memory exhaustion can reach it without allocating: in the worker that
// formats the file, or in a slot of its own when the temporary file waits
// for the file's turn.
struct HeldFiles {
    FsHandle source = -1;            // the source file, open for reading
    FsHandle temp = -1;              // the temporary file, open for writing
    std::atomic<bool> temp_exists{false};  // the temporary file is on disk under temp_path
    std::atomic<bool> creating{false};     // between the temporary file's creation and temp_exists
    bool attributes_carried = false; // the temporary file has the source's attributes
    char temp_path[PATH_BUFFER_SIZE] = {};
};

void clear_held(HeldFiles& held)
{
    held.source = held.temp = -1;
    held.temp_exists = false;
    held.attributes_carried = false;
    held.temp_path[0] = '\0';
}

// What one formatting thread holds: its streams, its run and its own
// temporary-name counter. The calls on the caller's thread (a serial batch,
// the preview, the filter) use the serial worker, whose counter is the
// pipeline state's.
struct FormatWorker {
    SourceInput input;
    TextOutput output;
    engine::FormatRun run;
    HeldFiles held;                     // the files of the file it formats, unless that file has a slot of its own
    std::uint32_t counter = 0;          // temporary-name counter of a pool worker
    std::uint32_t counter_offset = 0;   // keeps the workers' names apart when they reseed
};

FormatWorker serial_worker;
LogReportSink report_log;

std::uint32_t& temp_counter_of(FormatWorker& w)
{
    return &w == &serial_worker ? pipeline_state.temp_counter : w.counter;
}

void prepare_input(FormatWorker& w, const unsigned char* memory, std::size_t size)
{
    SourceInput& in = w.input;
    in.stream.read_block = &read_source_block;
    in.handle = -1;
    in.memory = memory;
    in.memory_size = size;
    in.head = 0;
    in.sized = false;
    in.unread = 0;
    in.ended = false;
    in.failed = false;
    in.copy = nullptr;
    in.proof = Proof();
}

void prepare_output(FormatWorker& w, FsHandle handle, std::string* memory)
{
    TextOutput& out = w.output;
    out.stream.start = out.stream.next = out.buffer;
    out.stream.end = out.buffer + BLOCK_SIZE;
    out.stream.drain = &drain_text_output;
    out.handle = handle;
    out.memory = memory;
    out.proof = Proof();
}

// ---- A file's log -----------------------------------------------------------------------

// One line of a file's log kept while the file is formatted ahead.
struct LogEvent {
    enum class Kind { text, error, report, box };
    Kind kind;
    std::string text;           // text and error: the formatted text; report: its word
    engine::Report report{};    // report: the engine's report (word re-pointed at replay)
    bool has_word = false;
    bool placed = false;                // error: it points at line, column (in `file` when not empty)
    std::int32_t line = 0, column = 0;
    std::string file{};
};

// Where a file's log goes while it is formatted: straight to the message
// log (on the caller's thread), or kept until the file's turn (a worker).
struct FileLog {
    bool live = true;
    std::vector<LogEvent> events;   // kept lines, in order
    int errors = 0;                 // error lines of the file so far, kept or not
};

void file_log_v(FileLog& log, LogEvent::Kind kind, const char* format, va_list args)
{
    if (kind == LogEvent::Kind::error) ++log.errors;
    if (log.live) {
        if (kind == LogEvent::Kind::error)
            log_error_v(format, args);
        else
            log_text_v(format, args);
        return;
    }
    char text[LOG_TEXT_MAX + 1];  // cut as the log cuts it
    const int n = std::vsnprintf(text, sizeof text, format, args);
    const std::size_t length = n < 0 ? 0 : static_cast<std::size_t>(n < LOG_TEXT_MAX ? n : LOG_TEXT_MAX);
    log.events.push_back(LogEvent{kind, std::string(text, length)});
}

void file_text(FileLog& log, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    file_log_v(log, LogEvent::Kind::text, format, args);
    va_end(args);
}

void file_error(FileLog& log, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    file_log_v(log, LogEvent::Kind::error, format, args);
    va_end(args);
}

// The error lines of the file so far (a worker never reads the log's count).
int file_errors(const FileLog& log) { return log.errors; }

// The engine's reports of one file: error lines of the log, or kept.
class FileReportSink final : public engine::ReportSink {
public:
    FileLog* log = nullptr;
    void report(const engine::Report& r) override
    {
        if (log->live) {
            ++log->errors;
            report_log.report(r);
            return;
        }
        LogEvent e{LogEvent::Kind::report, r.word ? r.word : "", r, r.word != nullptr};
        e.report.word = nullptr;  // valid during the call only
        ++log->errors;
        log->events.push_back(std::move(e));
    }
};

// The kept lines into the message log, in order and counted as the
// running file's errors; the log is live afterwards.
void replay(FileLog& log)
{
    for (const LogEvent& e : log.events) {
        switch (e.kind) {
        case LogEvent::Kind::text:
            log_text("%s", e.text.c_str());
            break;
        case LogEvent::Kind::error:
            if (e.placed)
                log_report(LogPosition{e.line, e.column, e.file}, "%s", e.text.c_str());
            else
                log_error("%s", e.text.c_str());
            break;
        case LogEvent::Kind::box:
            message_box("%s", e.text.c_str());
            break;
        case LogEvent::Kind::report: {
            engine::Report r = e.report;
            if (e.has_word) r.word = e.text.c_str();
            report_log.report(r);
            break;
        }
        }
    }
    log.events.clear();
    log.live = true;  // the count stays: the file's lines so far
}

// ---- Files of one call, and the cleanup at memory exhaustion ----------------------

// One file on its way: set up by the caller, formatted (here or on a
// worker), finished in order by the caller.
struct FileJob {
    std::string path;                       // absolute
    unsigned mode = OUTPUT_TO_FILE;
    const FormatterEntry* formatter = nullptr;  // null: the file's type has none
    engine::WordChars word_chars{};         // of the file's type, taken by the caller
    FileLog log;
    FileReportSink reports;
    HeldFiles* held = nullptr;              // its open files; null while no one formats it
    support::FsFileId source_id{};          // the source as it was opened (or met, when handed in)
    bool has_id = false;                    // source_id names the file
    bool finished = false;                  // the formatting decided the result
    int result = BEAUTIFY_DONE;             // with finished
    bool changed = false;                   // check mode: the text would change
    bool replaced = false;                  // the new text took the source's place
    bool admitted = false;                  // the batch run let it in before it was handed to a worker
    bool tail_ahead = false;                // the worker replaces it too: no question can come, no shared backup name
    int ack = ACK_NEVER;                    // the prompt mode when it was handed in (a worker never reads the options)
    bool csharp = false;                    // the name tells the C formatter it reads C#
    FileProfile profile{};                  // the profile hooks' choice for the file, with `chosen`
    bool chosen = false;
    bool refused = false;                   // the profile hooks refused the file
    std::vector<LogEvent> hook_lines;       // what the hooks said when it was handed in: after the name line
    std::string old_text, new_text;         // check mode with an observer of the changes
    std::uint64_t directory_run = 0;        // files handed in one after the other from one directory share it
    std::atomic<bool> ready{false};         // a worker finished formatting it
    bool in_use = false;                    // the slot holds a submitted file
    int held_slot = -1;                     // its slot of held_slots, or -1
};

// The serial call's job; the files formatted ahead have theirs in the
// ahead-jobs table.
FileJob serial_job;
bool cleanup_installed = false;

// The files of jobs whose temporary file waits for the file's turn (a
// question, a backup name shared with an earlier file): 2 * workers at most,
// which bounds the temporary files in hand.
constexpr int HELD_SLOTS = 2 * MAX_WORKERS;
HeldFiles held_slots[HELD_SLOTS];
bool held_slot_used[HELD_SLOTS] = {};  // the caller's thread only

// The pool workers, where the cleanup finds their files; filled once each.
FormatWorker* worker_table[MAX_WORKERS] = {};
std::atomic<int> worker_table_size{0};

void close_source(FileJob& job, FormatWorker& w)
{
    if (job.held->source >= 0) support::fs_close(job.held->source);
    job.held->source = -1;
    w.input.handle = -1;
}

// Closes the temporary file; false when closing failed (a lost write).
bool close_temp(HeldFiles& held)
{
    bool ok = true;
    if (held.temp >= 0) ok = support::fs_close(held.temp) >= 0;
    held.temp = -1;
    return ok;
}

void discard_temp(HeldFiles& held)
{
    close_temp(held);
    if (held.temp_exists) support::fs_delete(held.temp_path);
    held.temp_exists = false;
}

// Set when the cleanup of a signal or of memory exhaustion has begun: from
// then on no temporary file is created, so none can appear behind its back.
std::atomic<bool> terminating{false};

// Waits, boundedly, until no one is between creating a temporary file and
// recording it. The creator runs on another thread (the workers do not take
// the signals), except when the cleanup interrupted its own thread: the
// bound keeps that case from hanging.
void await_creations(HeldFiles& held)
{
    for (int turns = 0; held.creating.load() && turns < 100000; ++turns) std::this_thread::yield();
}

// Closes one record's files and deletes its temporary file, without allocating.
void release_held_at_exit(HeldFiles& held)
{
    await_creations(held);
    if (held.source >= 0) support::fs_close(held.source);
    if (held.temp >= 0) support::fs_close(held.temp);
    held.source = held.temp = -1;
    if (held.temp_exists) support::fs_delete(held.temp_path);
    held.temp_exists = false;
}

// Runs inside memory_error or a signal, on any thread: closes and deletes
// every file's temporary file without allocating.
void release_files_at_exit()
{
    terminating.store(true);
    release_held_at_exit(serial_worker.held);
    for (HeldFiles& held : held_slots) release_held_at_exit(held);
    const int workers = worker_table_size.load(std::memory_order_acquire);
    for (int i = 0; i < workers; ++i) release_held_at_exit(worker_table[i]->held);
}

void install_cleanup_once()
{
    if (!cleanup_installed) cleanup_installed = support::memory_at_error(&release_files_at_exit);
}

// `held`: where its open files are kept, or null until a worker takes it.
void reset_job(FileJob& job, const char* path, unsigned mode, HeldFiles* held)
{
    job.path.assign(path);
    job.mode = mode;
    job.formatter = nullptr;
    job.log.live = true;
    job.log.events.clear();
    job.log.errors = 0;
    job.reports.log = &job.log;
    job.held = held;
    if (held) clear_held(*held);
    job.source_id = {};
    job.has_id = job.finished = job.changed = job.replaced = job.admitted = job.tail_ahead = false;
    job.result = BEAUTIFY_DONE;
    job.ack = batch_options.Ack;
    job.csharp = false;
    job.chosen = job.refused = false;
    job.hook_lines.clear();
    job.old_text.clear();
    job.new_text.clear();
    job.ready = false;
}

// ---- Messages -------------------------------------------------------------------

void error_line(FileLog& log, ReportMessage report) { file_error(log, "%s", message_text(report)); }
void not_updated(FileLog& log) { file_text(log, "%s", message_text(ReportMessage::file_not_updated)); }

// R1 and R2: the outcome of every failed step after the temporary file exists.
int access_failure(FileLog& log)
{
    error_line(log, ReportMessage::access_error);
    not_updated(log);
    return BEAUTIFY_FAILED;
}

// ---- The files a batch run has met -------------------------------------------------

// By volume and index: before formatting and after (the replacement is a
// new file), so that a second name of one file (another specification, a
// name differing in case, a hard link) never formats it twice and never
// turns its backup into formatted text.
struct SeenKey {
    std::uint64_t volume;
    std::uint64_t index;
    bool operator==(const SeenKey& o) const { return volume == o.volume && index == o.index; }
};

// A set of keys in one table (open addressing, linear probing): an
// insertion or a look is one short probe with no allocation, and clearing
// keeps the table for the next run instead of freeing a node per key.
// Plain heap memory, not the pools: a worker adds what the caller's thread clears.
class KeySet {
public:
    // False when the key is there already.
    bool insert(const SeenKey& key)
    {
        if ((count_ + 1) * 4 > slots_.size() * 3) grow();
        std::size_t i = home(key);
        for (; slots_[i].used; i = (i + 1) & mask()) {
            if (slots_[i].key == key) return false;
        }
        slots_[i] = Slot{key, true};
        ++count_;
        return true;
    }

    bool contains(const SeenKey& key) const
    {
        if (slots_.empty()) return false;
        for (std::size_t i = home(key); slots_[i].used; i = (i + 1) & mask())
            if (slots_[i].key == key) return true;
        return false;
    }

    // Removes the key; the keys after it in its probe run move up, so that
    // no look ever stops at a hole before its key.
    void erase(const SeenKey& key)
    {
        if (slots_.empty()) return;
        std::size_t i = home(key);
        for (; slots_[i].used; i = (i + 1) & mask())
            if (slots_[i].key == key) break;
        if (!slots_[i].used) return;
        for (std::size_t j = (i + 1) & mask(); slots_[j].used; j = (j + 1) & mask()) {
            const std::size_t k = home(slots_[j].key);
            // The key at j may fill the hole at i unless its home lies in (i, j].
            const bool home_between = i <= j ? (i < k && k <= j) : (i < k || k <= j);
            if (home_between) continue;
            slots_[i] = slots_[j];
            i = j;
        }
        slots_[i].used = false;
        --count_;
    }

    void clear()
    {
        if (count_ != 0) std::fill(slots_.begin(), slots_.end(), Slot{});
        count_ = 0;
    }

private:
    struct Slot {
        SeenKey key{};
        bool used = false;
    };
    std::vector<Slot> slots_;  // a power of two in size, at most three quarters used
    std::size_t count_ = 0;

    std::size_t mask() const { return slots_.size() - 1; }
    std::size_t home(const SeenKey& key) const
    {
        std::uint64_t h = key.index * 0xBF58476D1CE4E5B9ull ^ key.volume;
        h ^= h >> 31;
        h *= 0x94D049BB133111EBull;
        h ^= h >> 29;
        return static_cast<std::size_t>(h) & mask();
    }
    void grow()
    {
        std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
        old.swap(slots_);
        count_ = 0;
        for (const Slot& s : old)
            if (s.used) insert(s.key);
    }
};

// The files met, in parts by identity, each part under a lock of its own:
// the caller's thread and every worker meet files all the time.
struct SeenPart {
    std::mutex lock;
    KeySet files;
};
constexpr std::size_t SEEN_PARTS = 64;

struct BatchFiles {
    bool active = false;              // between begin_batch_run and end_batch_run
    SeenPart seen[SEEN_PARTS];        // a worker adds the files it puts in place
    KeySet backup_names;              // digests of the backup names claimed by files handed in (the caller's thread)
    std::string last_directory;       // of the file handed in last (the caller's thread)
    std::uint64_t directory_runs = 0; // runs of files from one directory handed in so far
    std::mutex backups_lock;          // guards the pipeline state's backups_written
};
BatchFiles batch_files;

SeenPart& seen_part(const SeenKey& key)
{
    const std::uint64_t mixed = (key.index ^ (key.volume << 17)) * 0x9E3779B97F4A7C15ull;
    return batch_files.seen[mixed >> 58];  // the top six bits: one of 64
}
static_assert(SEEN_PARTS == 64);

void forget_all_files()
{
    for (SeenPart& part : batch_files.seen) {
        const std::lock_guard<std::mutex> guard(part.lock);
        part.files.clear();
    }
}

// False when the batch run met the file before; always true outside a run.
bool first_meeting(const support::FsFileId& id)
{
    if (!batch_files.active) return true;
    const SeenKey key{id.volume, id.index};
    SeenPart& part = seen_part(key);
    const std::lock_guard<std::mutex> guard(part.lock);
    return part.files.insert(key);
}

void remember_new_file(const char* path)
{
    support::FsFileId id{};
    if (batch_files.active && support::fs_file_id(path, &id) == 0) first_meeting(id);
}

void forget_file(const support::FsFileId& id)
{
    const SeenKey key{id.volume, id.index};
    SeenPart& part = seen_part(key);
    const std::lock_guard<std::mutex> guard(part.lock);
    part.files.erase(key);
}

// A file formatted on the caller's thread is admitted at once; one formatted
// ahead is admitted at its turn (finish_job), before anything of it shows.
bool admitted_now(FileJob& job)
{
    if (!job.log.live || !job.has_id) return true;
    return first_meeting(job.source_id);
}

// ---- Steps --------------------------------------------------------------------------

// The type of the file, or null when it has no formatter; the type
// and its character set become current.
const FormatterEntry* classify(const char* path)
{
    char absolute[SPEC_PART_SIZE];
    if (support::fs_full_path(path, absolute, sizeof absolute) < 0) return nullptr;
    const FileClass c = classify_file(absolute);
    if (c.type == TYPE_NONE) return nullptr;
    select_file_type(c.type);
    select_charset(c.charset);
    return formatter_of(c.type);
}

// Opens the source and reads its first block ahead. Nothing, access_error
// (cannot be opened or read) or invalid_file_type (wide text). With
// `trust_size` the reads stop at the size the open saw (the replacement
// checks that it still holds).
std::optional<ReportMessage> open_source(FileJob& job, FormatWorker& w, bool trust_size)
{
    prepare_input(w, nullptr, 0);
    HeldFiles& held = *job.held;
    const FsHandle h = support::fs_open_read(job.path.c_str(), support::FS_READ | support::FS_SHARE_READ, &job.source_id);
    if (h < 0) return ReportMessage::access_error;
    held.source = h;
    job.has_id = true;
    SourceInput& in = w.input;
    in.handle = h;
    in.sized = trust_size;
    in.unread = job.source_id.size;
    while (in.head < WIDE_TEXT_PROBE && !(in.sized && in.unread == 0)) {
        const int n = support::fs_read(h, in.buffer + in.head, static_cast<std::uint32_t>(BLOCK_SIZE - in.head));
        if (n < 0) return ReportMessage::access_error;
        if (n == 0) break;
        note_read(in, n);
        in.head += static_cast<std::size_t>(n);
    }
    if (is_wide_text(in.buffer, in.head)) return ReportMessage::invalid_file_type;
    return std::nullopt;  // the reader gets the read-ahead block first (and the proof with it)
}

// Local date and time as seconds since 1970 (the counter's seed). The C
// library's local time is one buffer per process: one caller at a time.
std::uint32_t local_seconds()
{
    static std::mutex clock_lock;
    const std::lock_guard<std::mutex> guard(clock_lock);
    if (pipeline_state.clock_seconds) return pipeline_state.clock_seconds();
    const std::time_t now = std::time(nullptr);
    const std::tm* t = std::localtime(&now);
    if (!t) return static_cast<std::uint32_t>(now);
    // Days from the civil date (proleptic Gregorian), without the platform's time zone calls.
    const int y = t->tm_year + 1900 - (t->tm_mon < 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int m = t->tm_mon + 1;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + t->tm_mday - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = static_cast<long long>(era) * 146097 + doe - 719468;
    return static_cast<std::uint32_t>(days * 86400 + t->tm_hour * 3600 + t->tm_min * 60 + t->tm_sec);
}

// The temporary names beside `source`, tried in counter order. With
// `created` set, each free name is created exclusively, and one taken in the
// meantime counts as taken.
bool find_temp_name(const char* source, char* out, std::size_t capacity, FsHandle* created, FormatWorker& w)
{
    char full[SPEC_PART_SIZE];
    if (support::fs_full_path(source, full, sizeof full) < 0) {
        const char fallback[] = {'.', path_rules.separator, 'x', '\0'};
        if (support::fs_full_path(fallback, full, sizeof full) < 0) return false;
    }
    const char* last = std::strrchr(full, path_rules.separator);
    const std::string directory(full, last ? static_cast<std::size_t>(last - full) + 1 : 0);

    std::uint32_t& counter = temp_counter_of(w);
    counter = counter == 0 ? local_seconds() + w.counter_offset : counter + 1;
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (std::uint32_t attempt = 0; attempt < TEMP_NAME_ATTEMPTS; ++attempt, ++counter) {
        std::uint32_t n = counter & 0x7FFFFFFF;
        if (n < TEMP_NAME_FLOOR) n |= TEMP_NAME_FLOOR;
        char name[] = "~vexxxxx.tmp";
        for (int i = 7; i >= 3; --i) {
            name[i] = digits[n % 36];
            n /= 36;
        }
        const std::string path = directory + name;
        if (path.size() >= capacity) return false;
        if (!created) {
            support::FsStatus st{};
            if (support::fs_status(path.c_str(), &st) == 0) continue;
        } else {  // the exclusive creation is the probe
            const FsHandle h = detail::create_new_file(path.c_str());
            if (h == -support::FS_EEXIST) continue;
            if (h < 0) return false;
            *created = h;
        }
        if (attempt != 0) counter = 0;
        std::memcpy(out, path.c_str(), path.size() + 1);
        return true;
    }
    return false;
}

// Once per directory in a row of files: the leftovers of killed runs go.
// On the caller's thread only (before a file is handed to a worker).
void sweep_stale_temp_files(const char* path)
{
    char full[SPEC_PART_SIZE];
    if (support::fs_full_path(path, full, sizeof full) < 0) return;
    char* last = std::strrchr(full, path_rules.separator);
    if (!last) return;
    last[1] = '\0';
    if (std::strcmp(full, pipeline_state.swept_directory) == 0) return;
    std::snprintf(pipeline_state.swept_directory, sizeof pipeline_state.swept_directory, "%s", full);
    detail::remove_stale_temp_files(full);
}

// The temporary file, created exclusively beside the source.
// Creation and record are one step for the cleanup: it waits for a
// creation under way, and none begins once it has started (the order of the
// two flags makes one side see the other).
bool create_temp_file(FileJob& job, FormatWorker& w)
{
    HeldFiles& held = *job.held;
    held.creating.store(true);
    if (terminating.load()) {
        held.creating.store(false);
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));  // the process is ending
    }
    FsHandle h = -1;
    const bool found = find_temp_name(job.path.c_str(), held.temp_path, sizeof held.temp_path, &h, w);
    if (found) {
        held.temp = h;
        held.temp_exists = true;
    }
    held.creating.store(false);
    return found;
}

// The formatter from the prepared input into the prepared sinks.
void run_formatter(FileJob& job, FormatWorker& w)
{
    engine::FormatRun& run = w.run;
    engine::set_input(run.reader, &w.input.stream);
    run.profile = job.chosen ? &job.profile.profile : &engine::profile_state.profiles[job.formatter->profile_slot];
    run.tabs = job.chosen ? job.profile.tabs : engine::tab_settings();
    run.csharp = job.csharp;
    run.word_chars = job.word_chars;
    run.reports = &job.reports;
    int (*format)(engine::FormatRun&) =
        pipeline_state.formatter_override ? pipeline_state.formatter_override : job.formatter->format;
    format(run);
    engine::finish_output(run);
    engine::set_input(run.reader, nullptr);
    engine::set_output_stream(run, nullptr);
}

// Closing the temporary file; a failure counts as a write failure.
bool finish_temp_file(FileJob& job, FormatWorker& w) { return close_temp(*job.held) && !w.run.writer.write_failed; }

// The formatter read the whole input: a replacement never cuts a file short.
bool read_whole_input(const FormatWorker& w) { return w.input.ended && !w.input.failed; }

// Invariant 5: the formatted text differs from the input in blanks and line
// ends only.
bool prove(const FormatWorker& w) { return w.input.proof.same_text(w.output.proof); }

bool same_path(const char* a, const char* b)
{
    return path_rules.drives ? support::text_compare_nocase(a, b) == 0 : std::strcmp(a, b) == 0;
}

// The source exists and may be written.
bool source_writable(const detail::SourceNow& now, bool found) { return found && now.writable; }

// The path still names the file that was read, unchanged since it was
// opened: a save made while the file was formatted is never overwritten.
bool still_the_file_read(const detail::SourceNow& now, const support::FsFileId& read)
{
    return support::fs_same_version(now.id, read);
}

bool written_as_backup(const support::FsFileId& id)
{
    const std::lock_guard<std::mutex> guard(batch_files.backups_lock);
    for (const support::FsFileId& b : pipeline_state.backups_written)
        if (support::fs_same_version(b, id)) return true;  // an inode used again is another file
    return false;
}

// What is under the backup name before the replacement.
enum class BackupSlot { free, taken, directory };

// An existing file under the backup name may be replaced only when it is
// no source file and no backup this run made; false after the line that
// says why. `slot` tells the replacement what it will find there.
bool backup_allowed(FileLog& log, const char* backup, BackupSlot* slot)
{
    support::FsStatus st{};
    *slot = BackupSlot::free;
    if (support::fs_status(backup, &st) < 0) return true;
    *slot = (st.mode & support::FS_MODE_DIRECTORY) ? BackupSlot::directory : BackupSlot::taken;
    support::FsFileId id{};
    if (support::fs_file_id(backup, &id) == 0 && written_as_backup(id)) {
        file_error(log, message_text(BatchMessage::backup_taken), backup);
        return false;
    }
    char absolute[SPEC_PART_SIZE];
    if (support::fs_full_path(backup, absolute, sizeof absolute) >= 0 &&
        formatter_of(classify_file(absolute).type) != nullptr) {
        file_error(log, message_text(BatchMessage::backup_over_source), backup);
        return false;
    }
    return true;
}

// The backup is the old file under a second name (a hard link or a rename
// keeps its identity): what the source path named just before.
void note_backup_written(const support::FsFileId& old_file)
{
    const std::lock_guard<std::mutex> guard(batch_files.backups_lock);
    pipeline_state.backups_written.push_back(old_file);
}

// The temporary file in the source's place, the old text under the
// backup name when one is given. False on failure; the source is unchanged.
bool replace_source(FileJob& job, const char* backup, BackupSlot slot, const detail::SourceNow& now)
{
    HeldFiles& held = *job.held;
    if (backup) {
        if (slot == BackupSlot::directory) return false;
        if (slot == BackupSlot::taken && support::fs_delete(backup) < 0) return false;
        if (detail::replace_file_with_backup(held.temp_path, job.path.c_str(), backup, now) < 0) return false;
    } else if (detail::replace_file(held.temp_path, job.path.c_str(), now) < 0) {
        return false;
    }
    held.temp_exists = false;  // it is the source now
    return true;
}

// Whether the prompt mode asks about a file with `errors` error lines.
bool question_due(int ack, int errors)
{
    switch (ask_level(ack)) {
    case AskLevel::never: return false;
    case AskLevel::on_errors: return errors != 0;
    case AskLevel::always: return true;
    }
    return true;
}

// The question, when due. The answer, or Answer::yes when no question is due.
Answer ask_before_replacing(const FileLog& log, int ack, const char* path)
{
    if (!question_due(ack, file_errors(log))) return Answer::yes;
    attention_begin();
    const Answer answer = question_box(BoxKind::question_ynac, message_text(BatchMessage::write_updates), path);
    attention_end();
    if (answer == Answer::all) batch_options.Ack = ACK_NEVER;
    return answer;
}

// The name line that heads a file's part of the log (not in check mode,
// which names only the files it has something to say about).
void name_line(FileJob& job)
{
    if (job.mode & OUTPUT_TO_FILE) file_text(job.log, "%s\n", job.path.c_str());
}

int replace_in_order(FileJob& job);

// Whether the profile hooks choose this file's profile (the preview shows
// the profile being edited, never a project's).
bool profile_hooks_apply(bool to_capture) { return !to_capture && pipeline_state.profiles.for_file != nullptr; }

// Asks the profile hooks for the file's profile, on the caller's thread;
// false when the file must not be formatted (the hook has said why).
bool choose_profile(FileJob& job)
{
    job.chosen = false;
    if (!job.formatter || !pipeline_state.profiles.for_file) return true;
    if (!pipeline_state.profiles.for_file(job.path.c_str(), job.formatter->profile_slot, &job.profile)) return false;
    job.chosen = true;
    return true;
}

// The lines a sink receives, as a file's kept log events.
class EventSink final : public MessageSink {
public:
    explicit EventSink(std::vector<LogEvent>& events) : events_(events) {}
    void append_log(std::string_view text, LogKind kind) override
    {
        events_.push_back(
            LogEvent{kind == LogKind::error ? LogEvent::Kind::error : LogEvent::Kind::text, std::string(text)});
    }
    void append_report(std::string_view text, const LogPosition& where) override
    {
        LogEvent e{LogEvent::Kind::error, std::string(text)};
        e.placed = true;
        e.line = where.line;
        e.column = where.column;
        e.file = where.file;
        events_.push_back(std::move(e));
    }
    void show_message(std::string_view text) override { events_.push_back(LogEvent{LogEvent::Kind::box, std::string(text)}); }
    Answer ask_question(BoxKind, std::string_view) override { return Answer::cancel; }

private:
    std::vector<LogEvent>& events_;
};

// On any thread: everything up to the proof, with the log kept
// or live. Leaves the job finished with its result, or pending with its
// temporary file for the steps that must run in order.
void format_file(FileJob& job, FormatWorker& w)
{
    const bool to_file = (job.mode & OUTPUT_TO_FILE) != 0;
    const bool to_capture = (job.mode & OUTPUT_TO_CAPTURE) != 0;
    const bool to_check = (job.mode & OUTPUT_TO_CHECK) != 0;
    FileLog& log = job.log;
    HeldFiles& held = *job.held;
    auto finish = [&](int result) {
        close_source(job, w);
        discard_temp(held);
        job.finished = true;
        job.result = result;
    };

    // Opening the source. A file that cannot be opened still has a name the
    // run may have met before.
    if (to_capture)
        engine::start_capture(w.run);
    else
        engine::release_capture(w.run);
    // The profile hooks speak after the name line, and a file they refuse
    // is not opened: on this thread they are asked after the name line (the
    // file let in by its name first), for a worker when it was handed in.
    std::optional<ReportMessage> report;
    bool refused = job.refused;
    if (job.log.live && job.formatter && profile_hooks_apply(to_capture)) {
        // Opened first, which shows nothing, for the identity that lets it in.
        report = open_source(job, w, to_file);
        if (report && !job.has_id) job.has_id = support::fs_file_id(job.path.c_str(), &job.source_id) == 0;
        if (!admitted_now(job)) return finish(BEAUTIFY_SEEN);
        name_line(job);
        refused = !choose_profile(job);
    } else {
        if (!job.formatter)
            report = ReportMessage::invalid_file_type;
        else if (!refused)
            report = open_source(job, w, to_file);
        if ((refused || report) && !job.has_id) job.has_id = support::fs_file_id(job.path.c_str(), &job.source_id) == 0;
        if (!admitted_now(job)) return finish(BEAUTIFY_SEEN);
        name_line(job);
        for (LogEvent& e : job.hook_lines) {
            if (e.kind == LogEvent::Kind::error) ++log.errors;
            log.events.push_back(std::move(e));
        }
    }
    if (refused) {
        if (to_file) not_updated(log);
        return finish(BEAUTIFY_FAILED);
    }
    if (report) {
        error_line(log, *report);
        return finish(BEAUTIFY_FAILED);
    }
    // The temporary file beside the source.
    if (to_file && !create_temp_file(job, w)) {
        error_line(log, ReportMessage::output_not_created);
        return finish(BEAUTIFY_FAILED);
    }

    // Formatting into it. Check mode keeps both texts only for an observer of the changes.
    const bool keep_texts = to_check && pipeline_state.text_changed;
    if (keep_texts) w.input.copy = &job.old_text;
    prepare_output(w, held.temp, keep_texts ? &job.new_text : nullptr);
    w.output.handle = held.temp;
    engine::set_output_stream(w.run, to_file || to_check ? &w.output.stream : nullptr);
    run_formatter(job, w);
    w.input.copy = nullptr;
    w.output.handle = -1;
    const bool read_failed = w.input.failed;
    close_source(job, w);
    if (to_capture && !to_check) return finish(BEAUTIFY_DONE);

    // The source's attributes and the proof. Without a question the attributes go onto the open file, which
    // then needs no change by name. With one they wait for the answer: until
    // then the temporary file keeps the private mode by which a later run
    // knows a leftover of a killed one. A file the console leaves needs none.
    const bool unchanged = w.input.proof.same_bytes(w.output.proof);
    const bool may_replace = to_file && !(pipeline_state.leave_unchanged && unchanged);
    bool attributes_kept = true;
    if (may_replace && !question_due(job.ack, file_errors(log))) {
        attributes_kept = detail::carry_attributes(held.temp, held.temp_path, job.source_id) == 0;
        held.attributes_carried = true;
    }
    if (to_file && !finish_temp_file(job, w)) {
        error_line(log, ReportMessage::disk_full);
        not_updated(log);
        return finish(BEAUTIFY_FAILED);
    }
    if (read_failed) return finish(access_failure(log));
    if (!read_whole_input(w) || !prove(w)) {
        file_error(log, "%s", PROOF_FAILED_TEXT);
        not_updated(log);
        return finish(BEAUTIFY_FAILED);
    }
    if (to_check) {
        job.changed = !unchanged;
        return finish(BEAUTIFY_DONE);
    }
    if (!may_replace) return finish(BEAUTIFY_DONE);  // nothing to write: the file keeps its time, inode and no backup
    if (!attributes_kept) return finish(access_failure(log));
    // Pending: the backup, the question and the replacement come in order,
    // unless nothing of them depends on the files before this one.
    if (job.tail_ahead) finish(replace_in_order(job));
}

// The backup, the question and the replacement, on the caller's thread in
// the files' order, the log live.
int replace_in_order(FileJob& job)
{
    FileLog& log = job.log;
    HeldFiles& held = *job.held;
    // The backup name, and whether it may be taken.
    char backup[PATH_BUFFER_SIZE];
    const bool backups = batch_options.Backup != 0;
    if (backups && (!make_backup_name(job.path.c_str(), batch_options.BackupExtension, backup, sizeof backup) ||
                    same_path(backup, job.path.c_str())))
        return access_failure(log);  // a backup that would be the file itself is no backup
    BackupSlot slot = BackupSlot::free;
    if (backups && !backup_allowed(log, backup, &slot)) {
        not_updated(log);
        return BEAUTIFY_FAILED;
    }

    // The question, where the prompt mode asks one.
    const Answer answer = ask_before_replacing(log, job.tail_ahead ? job.ack : batch_options.Ack, job.path.c_str());
    if (answer == Answer::no || answer == Answer::cancel) {
        not_updated(log);
        return answer == Answer::cancel ? BEAUTIFY_CANCELLED : BEAUTIFY_DONE;
    }

    // The attributes, where the question kept them back, and a last look at the
    // source: it must still be writable and still the file that was read.
    bool attributes_kept = true;
    if (!held.attributes_carried) attributes_kept = detail::carry_attributes(-1, held.temp_path, job.source_id) == 0;
    detail::SourceNow now;
    const bool found = detail::examine_source(job.path.c_str(), &now) == 0;
    if (!attributes_kept || !source_writable(now, found)) return access_failure(log);
    if (!still_the_file_read(now, job.source_id)) {
        file_error(log, "%s", message_text(BatchMessage::file_changed));
        not_updated(log);
        return BEAUTIFY_FAILED;
    }
    // On a worker the new file is a file the run has met before it takes the
    // name: the caller's thread may look at that name any moment.
    support::FsFileId new_file{};
    const bool announce = job.tail_ahead && support::fs_file_id(held.temp_path, &new_file) == 0;
    if (announce) first_meeting(new_file);
    if (!replace_source(job, backups ? backup : nullptr, slot, now)) {
        if (announce) forget_file(new_file);
        return access_failure(log);
    }
    if (backups) note_backup_written(now.id);
    job.replaced = true;
    return BEAUTIFY_DONE;
}

// Check mode's finish: the file's reports are shown under its name only
// when there is something to say, so that the listing names just the files
// that would change or have faults.
int finish_check(FileJob& job)
{
    if (job.changed && pipeline_state.text_changed)
        pipeline_state.text_changed({job.path.c_str(), job.old_text, job.new_text});
    if (job.changed) ++pipeline_state.check_changed;
    if (job.changed || !job.log.events.empty()) {
        log_text("%s\n", job.path.c_str());
        replay(job.log);
        if (job.changed) log_text("%s", WOULD_CHANGE_TEXT);
    }
    return job.result;
}

// The file a call works on, for the reports' observers; cleared on every way out.
struct CurrentFile {
    explicit CurrentFile(const char* path) { pipeline_state.current_file = path; }
    ~CurrentFile() { pipeline_state.current_file = nullptr; }
    CurrentFile(const CurrentFile&) = delete;
    CurrentFile& operator=(const CurrentFile&) = delete;
};

// The rest of a formatted file on the caller's thread, in order: its kept
// log, then the steps that ask and replace. Frees nothing but its files.
int finish_job(FileJob& job)
{
    if (!job.log.live) reset_error_count();  // a live log counted the file's lines as they came
    const CurrentFile current(job.path.c_str());
    int result;
    if (job.finished && job.result == BEAUTIFY_SEEN) {
        result = BEAUTIFY_SEEN;  // refused when it was handed in
    } else if (!job.log.live && !job.admitted && job.has_id && !first_meeting(job.source_id)) {
        result = BEAUTIFY_SEEN;  // a second name of a file this run has formatted: nothing shows
    } else if (job.mode & OUTPUT_TO_CHECK) {
        result = finish_check(job);
    } else {
        replay(job.log);
        result = job.finished ? job.result : replace_in_order(job);
    }
    if (job.held) discard_temp(*job.held);
    if (job.replaced && !job.tail_ahead) remember_new_file(job.path.c_str());
    return result;
}

struct WordCharsCache {
    int type = TYPE_NONE;        // the type they belong to; TYPE_NONE: none kept
    engine::WordChars chars{};
};
WordCharsCache word_chars_cache;

// Takes the file's type on the caller's thread: the type tables and their
// current type are the process's.
void classify_job(FileJob& job)
{
    job.formatter = classify(job.path.c_str());
    // The word characters of a type, worked out once per batch run (the
    // type tables do not change during one).
    WordCharsCache& cache = word_chars_cache;
    if (!batch_files.active || file_type_state.current_type != cache.type) {
        cache.chars = word_chars_of_current_type();
        cache.type = batch_files.active ? file_type_state.current_type : TYPE_NONE;
    }
    job.word_chars = cache.chars;
    job.csharp = is_csharp_name(job.path.c_str());
}

// For a worker: the profile hooks asked now, on the caller's thread, their
// lines kept for the file's turn.
void choose_profile_ahead(FileJob& job)
{
    if (!job.formatter || !profile_hooks_apply(false)) return;
    EventSink keep(job.hook_lines);
    ScopedMessageSink scope(keep);
    job.refused = !choose_profile(job);
}

// ---- Worker threads -------------------------------------------------------------------

// Files handed to the workers wait in runs, a run being the files of one
// directory handed in one after the other. A worker takes the oldest file
// of the oldest run no other worker is in, else the oldest file waiting: so
// the workers spread over directories, each creating, linking and renaming
// where no other one does (the kernel locks a directory for each of these),
// and a file whose turn comes soon never waits behind later ones.
struct DirectoryRun {
    std::uint64_t id = 0;
    std::deque<FileJob*> files;   // handed in and not yet taken, oldest first
    int formatting = 0;           // workers on a file of it now
};

struct WorkerPool {
    std::mutex lock;
    std::condition_variable work;    // a file was queued
    std::condition_variable ready;   // the file the caller's thread waits for was formatted
    std::list<DirectoryRun> runs;    // oldest first; a run goes when it has no file left and no worker in it
    std::size_t waiting = 0;         // files in the runs
    const FileJob* awaited = nullptr;  // the file the caller's thread waits for, or null
    std::vector<FormatWorker*> workers;  // never freed: their threads live as long as the process
};

// Never freed: it outlives every static destructor its threads might race.
WorkerPool* pool_instance = nullptr;

WorkerPool& pool()
{
    if (!pool_instance) {
        pool_instance = new WorkerPool;
        // A forked child keeps the pool's memory but none of its threads.
        detail::on_fork_child([] {
            pool_instance = new WorkerPool;
            worker_table_size.store(0, std::memory_order_release);
        });
    }
    return *pool_instance;
}

// The run a worker takes its next file from; under the pool's lock, with a
// file waiting. Runs with a worker in them are at most one per worker, so
// the look stops early.
std::list<DirectoryRun>::iterator run_to_take(WorkerPool& p)
{
    auto oldest = p.runs.end();
    for (auto it = p.runs.begin(); it != p.runs.end(); ++it) {
        if (it->files.empty()) continue;
        if (it->formatting == 0) return it;
        if (oldest == p.runs.end()) oldest = it;
    }
    return oldest;
}

void queue_job(FileJob& job)
{
    WorkerPool& p = pool();
    {
        const std::lock_guard<std::mutex> guard(p.lock);
        if (p.runs.empty() || p.runs.back().id != job.directory_run) {
            p.runs.emplace_back();
            p.runs.back().id = job.directory_run;
        }
        p.runs.back().files.push_back(&job);
        ++p.waiting;
    }
    p.work.notify_one();
}

// One look at the pool per file: the file formatted is marked ready and
// the next one taken under the same lock.
void worker_loop(FormatWorker* w)
{
    detail::leave_termination_signals();  // the cleanup runs on a thread that creates no file in the meantime
    WorkerPool& p = pool();
    std::unique_lock<std::mutex> guard(p.lock);
    for (;;) {
        p.work.wait(guard, [&] { return p.waiting > 0; });
        const auto run = run_to_take(p);
        FileJob* job = run->files.front();
        run->files.pop_front();
        --p.waiting;
        ++run->formatting;  // keeps the run while this worker is in it
        guard.unlock();
        // A file without a slot of its own is finished here, its files
        // closed: the worker's record serves its next file.
        const bool own_held = job->held == nullptr;
        if (own_held) {
            clear_held(w->held);
            job->held = &w->held;
        }
        try {
            format_file(*job, *w);
        } catch (const std::bad_alloc&) {
            support::memory_error(support::MEM_ERR_ALLOC);  // the standard containers ran out: the same stop
        }
        if (own_held) {
            assert(job->finished);
            job->held = nullptr;
        }
        guard.lock();
        if (--run->formatting == 0 && run->files.empty()) p.runs.erase(run);
        job->ready.store(true, std::memory_order_release);
        if (p.awaited == job) {
            guard.unlock();  // the caller's thread wakes to a free lock
            p.ready.notify_one();
            guard.lock();
        }
    }
}

// Starts threads until `count` exist; they stay for later runs. A system
// that gives no more threads leaves fewer: the number there is.
int ensure_workers(int count)
{
    WorkerPool& p = pool();
    while (static_cast<int>(p.workers.size()) < count) {
        auto* w = new FormatWorker;
        w->counter_offset = static_cast<std::uint32_t>(p.workers.size() + 1) * 0x10000u;
        try {
            std::thread(worker_loop, w).detach();
        } catch (const std::system_error&) {
            delete w;
            break;
        }
        worker_table[p.workers.size()] = w;
        worker_table_size.store(static_cast<int>(p.workers.size() + 1), std::memory_order_release);
        p.workers.push_back(w);
    }
    return static_cast<int>(p.workers.size());
}

// The counters of workers that have none yet, from one look at the clock
// here rather than one by each worker at its first file (the clock is one
// caller at a time).
void seed_worker_counters(int count)
{
    WorkerPool& p = pool();
    std::uint32_t seed = 0;
    for (int i = 0; i < count; ++i) {
        FormatWorker& w = *p.workers[static_cast<std::size_t>(i)];
        if (w.counter != 0) continue;
        if (seed == 0) seed = local_seconds();
        w.counter = seed + w.counter_offset - 1;  // the next name is seed + offset, as the worker would take
    }
}

// Only the file awaited wakes this thread: one wake per wait, not per file.
void wait_until_ready(FileJob& job)
{
    if (job.ready.load(std::memory_order_acquire)) return;
    WorkerPool& p = pool();
    std::unique_lock<std::mutex> guard(p.lock);
    p.awaited = &job;
    while (!job.ready.load(std::memory_order_acquire)) {
        if (!pipeline_state.attention.pump) {
            p.ready.wait(guard);
            continue;
        }
        // The window front end keeps its message loop going while it waits.
        p.ready.wait_for(guard, std::chrono::milliseconds(30));
        guard.unlock();
        pipeline_state.attention.pump();
        guard.lock();
    }
    p.awaited = nullptr;
}

// Files formatted ahead: a file finished by its worker keeps only its log
// until its turn, so many may be in hand (pipeline_state.files_ahead_per_worker
// per worker: enough that the workers find directories of their own); one
// whose temporary file waits for its turn takes a held slot, of which
// 2 * workers are in use at most.
int batch_worker_count = 1;  // of the batch run in progress
int files_in_hand = 0;       // submitted and not yet finished or dropped
int held_in_hand = 0;        // of them, with a held slot

// The jobs of files in hand, by ticket; made when first needed, kept for later runs.
std::vector<std::unique_ptr<FileJob>> ahead_jobs;
std::vector<int> free_tickets;

int files_ahead_bound()
{
    const int per_worker = pipeline_state.files_ahead_per_worker < 1 ? 1 : pipeline_state.files_ahead_per_worker;
    return per_worker * batch_worker_count;
}

int take_ticket()
{
    if (free_tickets.empty()) {
        ahead_jobs.push_back(std::make_unique<FileJob>());
        return static_cast<int>(ahead_jobs.size() - 1);
    }
    const int ticket = free_tickets.back();
    free_tickets.pop_back();
    return ticket;
}

HeldFiles* take_held_slot(FileJob& job)
{
    for (int i = 0; i < HELD_SLOTS; ++i) {
        if (held_slot_used[i]) continue;
        held_slot_used[i] = true;
        job.held_slot = i;
        ++held_in_hand;
        return &held_slots[i];
    }
    return nullptr;  // not reached: held_in_hand stays below HELD_SLOTS
}

void give_back(int ticket)
{
    FileJob& job = *ahead_jobs[static_cast<std::size_t>(ticket)];
    if (job.held_slot >= 0) {
        held_slot_used[job.held_slot] = false;
        job.held_slot = -1;
        --held_in_hand;
    }
    job.held = nullptr;
    job.in_use = false;
    --files_in_hand;
    free_tickets.push_back(ticket);
}

}  // namespace

// ---- Interface ------------------------------------------------------------------------

void begin_batch_files()
{
    pipeline_state.backups_written.clear();
    pipeline_state.swept_directory[0] = '\0';
}

void begin_batch_run(int workers)
{
    begin_batch_files();
    forget_all_files();
    batch_files.backup_names.clear();
    batch_files.last_directory.clear();
    word_chars_cache.type = TYPE_NONE;
    batch_files.active = true;
    batch_worker_count = workers < 1 ? 1 : workers > MAX_WORKERS ? MAX_WORKERS : workers;
    install_cleanup_once();
    if (batch_worker_count > 1) {
        const int there = ensure_workers(batch_worker_count);
        if (there < batch_worker_count) batch_worker_count = there < 2 ? 1 : there;
        if (batch_worker_count > 1) seed_worker_counters(batch_worker_count);
    }
}

void end_batch_run()
{
    batch_files.active = false;
    forget_all_files();
    batch_files.backup_names.clear();
    batch_worker_count = 1;
}

int batch_workers() { return batch_worker_count; }

int batch_files_ahead() { return batch_worker_count > 1 ? files_ahead_bound() : 1; }

namespace {

// The key of the backup name of `path` among the run's backup names: a
// digest of the name (folded to lower case where names ignore case); false
// when the name cannot be made. Two names with one digest only keep the
// later file's replacement in order, which is always allowed.
bool backup_key(const char* path, SeenKey& key)
{
    char backup[PATH_BUFFER_SIZE];
    if (!make_backup_name(path, batch_options.BackupExtension, backup, sizeof backup)) return false;
    std::uint64_t a = 0xCBF29CE484222325ull, b = 0x84222325CBF29CE4ull;
    std::size_t length = 0;
    for (const char* p = backup; *p; ++p, ++length) {
        auto c = static_cast<unsigned char>(*p);
        if (path_rules.drives) c = fold_lower(c);
        a = (a ^ c) * 0x100000001B3ull;
        b = (b + c) * 0x9E3779B97F4A7C15ull;
        b ^= b >> 27;
    }
    key = SeenKey{a, b ^ length};
    return true;
}

// Whether a worker may finish the file whole, replacement included: no
// question can come, and its backup name is not one an earlier file of the
// run has (the backup step then does not depend on the files before it).
// Looks only; `*key` is the backup name to claim, when there is one.
bool may_finish_ahead(const char* path, unsigned mode, SeenKey& key, bool& has_key)
{
    has_key = false;
    if (mode != OUTPUT_TO_FILE || ask_level(batch_options.Ack) != AskLevel::never) return false;
    if (batch_options.Backup == 0) return true;
    has_key = backup_key(path, key);
    return has_key && !batch_files.backup_names.contains(key);
}

// Check mode without an observer of the changes keeps nothing of a file but its log.
bool keeps_only_its_log(unsigned mode) { return mode == OUTPUT_TO_CHECK && !pipeline_state.text_changed; }

// The run of files from one directory that `path` belongs to, in the order handed in.
std::uint64_t directory_run_of(const char* path)
{
    const char* last = std::strrchr(path, path_rules.separator);
    const std::size_t length = last ? static_cast<std::size_t>(last - path) : 0;
    std::string& directory = batch_files.last_directory;
    if (directory.size() != length || directory.compare(0, length, path, length) != 0) {
        directory.assign(path, length);
        ++batch_files.directory_runs;
    }
    return batch_files.directory_runs;
}

}  // namespace

int submit_file(const char* path, const ListedId& listed)
{
    // Bounds the memory and the temporary files in hand; the checks change
    // nothing, so that the same file may be handed in again after a refusal.
    const unsigned mode = pipeline_state.output_mode;
    SeenKey backup{};
    bool has_backup = false;
    const bool finish_ahead = may_finish_ahead(path, mode, backup, has_backup);
    const bool needs_held = !finish_ahead && !keeps_only_its_log(mode);
    if (files_in_hand >= files_ahead_bound()) return -1;
    if (needs_held && held_in_hand >= 2 * batch_worker_count) return -1;
    const int ticket = take_ticket();
    FileJob& job = *ahead_jobs[static_cast<std::size_t>(ticket)];
    reset_job(job, path, mode, needs_held ? take_held_slot(job) : nullptr);
    job.in_use = true;
    ++files_in_hand;
    job.log.live = false;
    // Let in here, in order, so that a file the workers put in place is
    // never handed in again by a second name.
    job.admitted = true;
    if (listed.known) {
        job.source_id.volume = listed.volume;
        job.source_id.index = listed.index;
        job.has_id = true;
    } else {
        job.has_id = support::fs_file_id(job.path.c_str(), &job.source_id) == 0;
    }
    if (job.has_id && !first_meeting(job.source_id)) {
        job.finished = true;
        job.result = BEAUTIFY_SEEN;
        job.ready = true;
        return ticket;
    }
    job.has_id = false;  // the open takes it again, as the file is then
    classify_job(job);
    choose_profile_ahead(job);
    job.tail_ahead = finish_ahead;
    if (finish_ahead && has_backup) batch_files.backup_names.insert(backup);
    if (job.mode & OUTPUT_TO_FILE) sweep_stale_temp_files(job.path.c_str());
    job.directory_run = directory_run_of(job.path.c_str());
    queue_job(job);
    return ticket;
}

int finish_submitted(int ticket)
{
    FileJob& job = *ahead_jobs[static_cast<std::size_t>(ticket)];
    wait_until_ready(job);
    const int result = finish_job(job);
    give_back(ticket);
    return result;
}

void drop_submitted(int ticket)
{
    FileJob& job = *ahead_jobs[static_cast<std::size_t>(ticket)];
    wait_until_ready(job);
    if (job.held) discard_temp(*job.held);
    give_back(ticket);
}

void install_termination_cleanup() { detail::install_termination_cleanup(&release_files_at_exit); }

engine::FormatRun& pipeline_run() { return serial_worker.run; }

engine::WordChars word_chars_of_current_type()
{
    if (!file_type_state.built || file_type_state.current_type == TYPE_NONE) return engine::default_word_chars();
    engine::WordChars chars{};
    for (int c = 0; c < 256; ++c) chars.is_word[c] = (char_class(static_cast<unsigned char>(c)) & CC_WORD) != 0;
    return chars;
}

void set_attention_hooks(const AttentionHooks& hooks) { pipeline_state.attention = hooks; }

void attention_begin()
{
    const AttentionHooks& h = pipeline_state.attention;
    if (h.bring_forward) h.bring_forward();
    if (h.suspend_busy) h.suspend_busy();
}

void attention_end()
{
    const AttentionHooks& h = pipeline_state.attention;
    if (h.resume_busy) h.resume_busy();
}

int beautify_file(const char* path)
{
    reset_error_count();
    if (!path) return BEAUTIFY_DONE;
    install_cleanup_once();
    const CurrentFile current(path);
    FileJob& job = serial_job;
    reset_job(job, path, pipeline_state.output_mode, &serial_worker.held);
    job.log.live = !(job.mode & OUTPUT_TO_CHECK);  // check mode holds a file's lines back
    classify_job(job);
    if (job.formatter && (job.mode & OUTPUT_TO_FILE)) sweep_stale_temp_files(job.path.c_str());
    format_file(job, serial_worker);
    return finish_job(job);
}

// The calls that format bytes rather than a file (the console filter) use
// the serial worker and the serial slot, with a live log.
// `path` (may be null) is the file the bytes stand for: its profile and
// language as a file's. Null when the profile hooks refuse it.
FileJob* text_job(int type_index, const FormatterEntry* formatter, const char* path)
{
    FileJob& job = serial_job;
    reset_job(job, path ? path : "", 0, &serial_worker.held);
    job.formatter = formatter;
    job.csharp = is_csharp_name(path);
    select_file_type(type_index);
    select_charset(file_type_state.types[type_index].charset);
    job.word_chars = word_chars_of_current_type();
    if (path && !choose_profile(job)) return nullptr;
    engine::release_capture(serial_worker.run);
    return &job;
}

TextResult beautify_text(int type_index, const char* data, std::size_t size, std::string& out, const char* path)
{
    TextResult result;
    reset_error_count();
    FileLog log;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const FormatterEntry* formatter = formatter_of(type_index);
    if (!formatter || is_wide_text(bytes, size < WIDE_TEXT_PROBE ? size : WIDE_TEXT_PROBE)) {
        error_line(log, ReportMessage::invalid_file_type);
        out.assign(data, size);
        return result;
    }
    FileJob* job = text_job(type_index, formatter, path);
    if (!job) {
        out.assign(data, size);
        return result;
    }
    FormatWorker& w = serial_worker;

    std::string formatted;
    prepare_input(w, bytes, size);
    prepare_output(w, -1, &formatted);
    engine::set_output_stream(w.run, &w.output.stream);
    run_formatter(*job, w);
    if (w.run.writer.write_failed || !read_whole_input(w) || !prove(w)) {
        log_error("%s", PROOF_FAILED_TEXT);
        out.assign(data, size);
        return result;
    }
    result.formatted = true;
    result.changed = !w.input.proof.same_bytes(w.output.proof);
    out = std::move(formatted);
    return result;
}

StreamResult beautify_handles(int type_index, FsHandle input, FsHandle output, const char* path)
{
    StreamResult result;
    reset_error_count();
    FileLog log;
    FormatWorker& w = serial_worker;
    prepare_input(w, nullptr, 0);
    SourceInput& in = w.input;
    in.handle = input;
    while (in.head < WIDE_TEXT_PROBE) {
        const int n = support::fs_read(input, in.buffer + in.head, static_cast<std::uint32_t>(BLOCK_SIZE - in.head));
        if (n < 0) {
            result.read_failed = true;
            in.handle = -1;
            return result;
        }
        if (n == 0) break;
        in.head += static_cast<std::size_t>(n);
    }
    const FormatterEntry* formatter = formatter_of(type_index);
    if (!formatter || is_wide_text(in.buffer, in.head)) {
        error_line(log, ReportMessage::invalid_file_type);
        in.handle = -1;
        return result;
    }
    FileJob* job = text_job(type_index, formatter, path);
    if (!job) {
        in.handle = -1;
        return result;
    }

    prepare_output(w, output, nullptr);
    engine::set_output_stream(w.run, &w.output.stream);
    run_formatter(*job, w);
    in.handle = -1;
    w.output.handle = -1;
    result.read_failed = in.failed;
    result.write_failed = w.run.writer.write_failed;
    if (result.read_failed || result.write_failed) return result;
    if (!read_whole_input(w) || !prove(w)) {
        log_error("%s", PROOF_FAILED_TEXT);
        return result;
    }
    result.formatted = true;
    result.changed = !in.proof.same_bytes(w.output.proof);
    return result;
}

FsHandle create_temp_file_near(const char* near, char* out, std::size_t capacity)
{
    FsHandle h = -1;
    if (!find_temp_name(near, out, capacity, &h, serial_worker)) return -support::FS_EACCES;
    return h;
}

bool make_temp_name(const char* source, char* out, std::size_t capacity)
{
    return find_temp_name(source, out, capacity, nullptr, serial_worker);
}

bool make_backup_name(const char* source, const char* pattern, char* out, std::size_t capacity)
{
    // Drive and directory: up to the last separator; the extension: from the
    // last dot of the name, the dot included.
    const char* last = std::strrchr(source, path_rules.separator);
    const char* name = last ? last + 1 : source;
    if (!last && path_rules.drives && source[0] && source[1] == ':') name = source + 2;
    const char* dot = std::strrchr(name, '.');
    const std::size_t stem = static_cast<std::size_t>((dot ? dot : name + std::strlen(name)) - source);
    const std::size_t old_length = dot ? std::strlen(dot) : 0;

    char extension[BACKUP_EXTENSION_ROOM];
    std::size_t length = 0;
    for (const char* p = pattern; *p && length < BACKUP_EXTENSION_ROOM; ++p) {
        if (*p != '\\') {
            extension[length++] = *p;
            continue;
        }
        if (!p[1]) break;  // a backslash at the very end ends the pattern
        ++p;
        if (*p >= '1' && *p <= '9') {
            const auto k = static_cast<std::size_t>(*p - '0');
            if (k < old_length) extension[length++] = dot[k];
        }
    }
    if (stem + length >= capacity) return false;
    std::memmove(out, source, stem);
    std::memcpy(out + stem, extension, length);
    out[stem + length] = '\0';
    return true;
}

bool is_wide_text(const unsigned char* head, std::size_t size)
{
    if (size >= 4 && ((head[0] == 0xFF && head[1] == 0xFE && head[2] == 0 && head[3] == 0) ||
                      (head[0] == 0 && head[1] == 0 && head[2] == 0xFE && head[3] == 0xFF)))
        return true;
    if (size >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF))) return true;
    if (size > WIDE_TEXT_PROBE) size = WIDE_TEXT_PROBE;
    return std::memchr(head, 0, size) != nullptr;
}

}  // namespace verno::batch
