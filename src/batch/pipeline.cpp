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

#include <cassert>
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

const FormatterEntry* formatter_of(int type_index)
{
    const char* name = file_type_name(type_index);
    if (!name) return nullptr;
    for (const FormatterEntry& f : formatter_table)
        if (std::strcmp(f.type_name, name) == 0) return f.format ? &f : nullptr;
    return nullptr;
}

// ---- Proof --------------------------------------------------------------------

// A running account of a byte stream: digests of every byte and of the bytes
// other than space, tab, CR and LF, and the line ends (CR LF, LF and a lone
// CR each count once).
struct Proof {
    static constexpr std::uint64_t FNV_OFFSET = 14695981039346656037ull;
    static constexpr std::uint64_t FNV_PRIME = 1099511628211ull;

    std::uint64_t essential = FNV_OFFSET;  // bytes other than blanks and line ends
    std::uint64_t essential_count = 0;
    std::uint64_t full = FNV_OFFSET;       // every byte
    std::uint64_t full_count = 0;
    std::uint64_t line_ends = 0;
    bool after_cr = false;                 // the last byte was a CR

    void feed(const unsigned char* p, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned char c = p[i];
            full = (full ^ c) * FNV_PRIME;
            if (c == '\r') {
                ++line_ends;
                after_cr = true;
                continue;
            }
            if (c == '\n') {
                if (!after_cr) ++line_ends;
                after_cr = false;
                continue;
            }
            after_cr = false;
            if (c == ' ' || c == '\t') continue;
            essential = (essential ^ c) * FNV_PRIME;
            ++essential_count;
        }
        full_count += n;
    }

    bool same_text(const Proof& other) const
    {
        return essential == other.essential && essential_count == other.essential_count &&
               line_ends == other.line_ends;
    }
    bool same_bytes(const Proof& other) const { return full == other.full && full_count == other.full_count; }
};

// ---- Streams of one call ----------------------------------------------------------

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

// One call at a time: the streams are process-wide, as is the run.
SourceInput source_input;
TextOutput text_output;
engine::FormatRun run;
LogReportSink report_log;

void prepare_input(const unsigned char* memory, std::size_t size)
{
    SourceInput& in = source_input;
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

void prepare_output(FsHandle handle, std::string* memory)
{
    TextOutput& out = text_output;
    out.stream.start = out.stream.next = out.buffer;
    out.stream.end = out.buffer + BLOCK_SIZE;
    out.stream.drain = &drain_text_output;
    out.handle = handle;
    out.memory = memory;
    out.proof = Proof();
}

// ---- Files of one call, and the cleanup at memory exhaustion ----------------------

// What a call holds open, kept where the memory-exhaustion hook can reach it
// without allocating.
struct HeldFiles {
    FsHandle source = -1;            // the source file, open for reading
    FsHandle temp = -1;              // the temporary file, open for writing
    support::FsFileId source_id{};   // the source as it was opened
    bool temp_exists = false;        // the temporary file is on disk under temp_path
    bool attributes_carried = false; // the temporary file has the source's attributes
    char temp_path[PATH_BUFFER_SIZE] = {};
    bool hook_installed = false;
};

HeldFiles held;

void close_source()
{
    if (held.source >= 0) support::fs_close(held.source);
    held.source = -1;
    source_input.handle = -1;
}

// Closes the temporary file; false when closing failed (a lost write).
bool close_temp()
{
    bool ok = true;
    if (held.temp >= 0) ok = support::fs_close(held.temp) >= 0;
    held.temp = -1;
    text_output.handle = -1;
    return ok;
}

void discard_temp()
{
    close_temp();
    if (held.temp_exists) support::fs_delete(held.temp_path);
    held.temp_exists = false;
}

// Runs inside memory_error: closes and deletes without allocating.
void release_files_at_exit()
{
    if (held.source >= 0) support::fs_close(held.source);
    if (held.temp >= 0) support::fs_close(held.temp);
    held.source = held.temp = -1;
    if (held.temp_exists) support::fs_delete(held.temp_path);
    held.temp_exists = false;
}

// The files of one beautify_file call; every way out closes them and deletes
// a temporary file that was not renamed into the source's place.
struct Job {
    Job()
    {
        if (!held.hook_installed) held.hook_installed = support::memory_at_error(&release_files_at_exit);
    }
    ~Job()
    {
        close_source();
        discard_temp();
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
};

// ---- Messages -------------------------------------------------------------------

void error_line(int report) { log_error("%s", message_text(REPORT_TABLE, report)); }
void not_updated() { log_text("%s", message_text(REPORT_TABLE, R_FILE_NOT_UPDATED)); }

// R1 and R2: the outcome of every failed step after the temporary file exists.
int access_failure()
{
    error_line(R_ACCESS_ERROR);
    not_updated();
    return BEAUTIFY_FAILED;
}

// ---- Steps --------------------------------------------------------------------------

// Step 2: the type of the file, or null when it has no formatter.
const FormatterEntry* classify(const char* path, int* type_index, int* charset)
{
    char absolute[SPEC_PART_SIZE];
    if (support::fs_full_path(path, absolute, sizeof absolute) < 0) return nullptr;
    const FileClass c = classify_file(absolute);
    if (c.type == TYPE_NONE) return nullptr;
    *type_index = c.type;
    *charset = c.charset;
    return formatter_of(c.type);
}

// Step 4: opens the source and reads its first block ahead. 0, R1 (cannot be
// opened or read) or R11 (wide text). With `trust_size` the reads stop at the
// size the open saw (the replacement checks that it still holds).
int open_source(const char* path, bool trust_size)
{
    prepare_input(nullptr, 0);
    const FsHandle h = support::fs_open_read(path, support::FS_READ | support::FS_SHARE_READ, &held.source_id);
    if (h < 0) return R_ACCESS_ERROR;
    held.source = h;
    SourceInput& in = source_input;
    in.handle = h;
    in.sized = trust_size;
    in.unread = held.source_id.size;
    while (in.head < WIDE_TEXT_PROBE && !(in.sized && in.unread == 0)) {
        const int n = support::fs_read(h, in.buffer + in.head, static_cast<std::uint32_t>(BLOCK_SIZE - in.head));
        if (n < 0) return R_ACCESS_ERROR;
        if (n == 0) break;
        note_read(in, n);
        in.head += static_cast<std::size_t>(n);
    }
    if (is_wide_text(in.buffer, in.head)) return R_INVALID_FILE_TYPE;
    return 0;  // the reader gets the read-ahead block first (and the proof with it)
}

// Local date and time as seconds since 1970 (the counter's seed).
std::uint32_t local_seconds()
{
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
bool find_temp_name(const char* source, char* out, std::size_t capacity, FsHandle* created)
{
    char full[SPEC_PART_SIZE];
    if (support::fs_full_path(source, full, sizeof full) < 0) {
        const char fallback[] = {'.', path_rules.separator, 'x', '\0'};
        if (support::fs_full_path(fallback, full, sizeof full) < 0) return false;
    }
    const char* last = std::strrchr(full, path_rules.separator);
    const std::string directory(full, last ? static_cast<std::size_t>(last - full) + 1 : 0);

    std::uint32_t& counter = pipeline_state.temp_counter;
    counter = counter == 0 ? local_seconds() : counter + 1;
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

// Step 5: the temporary file, created exclusively beside the source.
bool create_temp_file(const char* path)
{
    sweep_stale_temp_files(path);
    FsHandle h = -1;
    if (!find_temp_name(path, held.temp_path, sizeof held.temp_path, &h)) return false;
    held.temp = h;
    held.temp_exists = true;
    return true;
}

// Step 6: the formatter from the prepared input into the prepared sinks.
void run_formatter(const FormatterEntry& f)
{
    engine::set_input(run.reader, &source_input.stream);
    run.profile = &engine::profile_state.profiles[f.profile_slot];
    run.tabs = engine::tab_settings();
    run.word_chars = word_chars_of_current_type();
    run.reports = &report_log;
    int (*format)(engine::FormatRun&) = pipeline_state.formatter_override ? pipeline_state.formatter_override : f.format;
    format(run);
    engine::finish_output(run);
    engine::set_input(run.reader, nullptr);
    engine::set_output_stream(run, nullptr);
}

// Step 7: closing the temporary file; a failure counts as a write failure.
bool finish_temp_file() { return close_temp() && !run.writer.write_failed; }

// The formatter read the whole input: a replacement never cuts a file short.
bool read_whole_input() { return source_input.ended && !source_input.failed; }

// Invariant 5: the formatted text differs from the input in blanks and line
// ends only.
bool prove() { return source_input.proof.same_text(text_output.proof); }

bool same_path(const char* a, const char* b)
{
    return path_rules.drives ? support::text_compare_nocase(a, b) == 0 : std::strcmp(a, b) == 0;
}

// Step 11: the source exists and may be written.
bool source_writable(const detail::SourceNow& now, bool found) { return found && now.writable; }

// The path still names the file that was read, unchanged since it was
// opened: a save made while the file was formatted is never overwritten.
bool still_the_file_read(const detail::SourceNow& now) { return support::fs_same_version(now.id, held.source_id); }

bool written_as_backup(const support::FsFileId& id)
{
    for (const support::FsFileId& b : pipeline_state.backups_written)
        if (support::fs_same_version(b, id)) return true;  // an inode used again is another file
    return false;
}

// What is under the backup name before the replacement.
enum class BackupSlot { free, taken, directory };

// An existing file under the backup name may be replaced only when it is
// no source file and no backup this run made; false after the line that
// says why. `slot` tells the replacement what it will find there.
bool backup_allowed(const char* backup, BackupSlot* slot)
{
    support::FsStatus st{};
    *slot = BackupSlot::free;
    if (support::fs_status(backup, &st) < 0) return true;
    *slot = (st.mode & support::FS_MODE_DIRECTORY) ? BackupSlot::directory : BackupSlot::taken;
    support::FsFileId id{};
    if (support::fs_file_id(backup, &id) == 0 && written_as_backup(id)) {
        log_error(BACKUP_TAKEN_TEXT, backup);
        return false;
    }
    char absolute[SPEC_PART_SIZE];
    if (support::fs_full_path(backup, absolute, sizeof absolute) >= 0 &&
        formatter_of(classify_file(absolute).type) != nullptr) {
        log_error(BACKUP_OVER_SOURCE_TEXT, backup);
        return false;
    }
    return true;
}

// The backup is the old file under a second name (a hard link or a rename
// keeps its identity): what the source path named just before.
void note_backup_written(const support::FsFileId& old_file) { pipeline_state.backups_written.push_back(old_file); }

// Step 12: the temporary file in the source's place, the old text under the
// backup name when one is given. False on failure; the source is unchanged.
bool replace_source(const char* path, const char* backup, BackupSlot slot, const detail::SourceNow& now)
{
    if (backup) {
        if (slot == BackupSlot::directory) return false;
        if (slot == BackupSlot::taken && support::fs_delete(backup) < 0) return false;
        if (detail::replace_file_with_backup(held.temp_path, path, backup, now) < 0) return false;
    } else if (detail::replace_file(held.temp_path, path, now) < 0) {
        return false;
    }
    held.temp_exists = false;  // it is the source now
    return true;
}

// Step 10: the question, when the prompt mode asks for it. The answer, or
// ANSWER_YES when no question is due.
bool question_due()
{
    const int ack = batch_options.Ack;
    return (ack & ACK_ALWAYS) || ((ack & ACK_ON_ERRORS) && error_count() != 0);
}

int ask_before_replacing(const char* path)
{
    if (!question_due()) return ANSWER_YES;
    attention_begin();
    const int answer = question_box(ACK_QUESTION_BOX_YNAC, message_text(BATCH_TABLE, B_WRITE_UPDATES), path);
    attention_end();
    if (answer == ANSWER_ALL) batch_options.Ack = ACK_NEVER;
    return answer;
}

// The whole call for one mode; `changed` reports check mode's finding.
int run_pipeline(const char* path, unsigned mode, bool* changed)
{
    const bool to_file = (mode & OUTPUT_TO_FILE) != 0;
    const bool to_capture = (mode & OUTPUT_TO_CAPTURE) != 0;
    const bool to_check = (mode & OUTPUT_TO_CHECK) != 0;

    // 1.
    reset_error_count();
    if (to_file) log_text("%s\n", path);
    if (to_capture)
        engine::start_capture(run);
    else
        engine::release_capture(run);

    // 2, 3.
    int type_index = TYPE_NONE;
    int charset = CHARSET_NONE;
    const FormatterEntry* formatter = classify(path, &type_index, &charset);
    if (!formatter) {
        error_line(R_INVALID_FILE_TYPE);
        return BEAUTIFY_FAILED;
    }
    select_file_type(type_index);
    select_charset(charset);

    Job job;
    // 4.
    if (const int report = open_source(path, to_file)) {
        error_line(report);
        return BEAUTIFY_FAILED;
    }
    // 5.
    if (to_file && !create_temp_file(path)) {
        error_line(R_OUTPUT_NOT_CREATED);
        return BEAUTIFY_FAILED;
    }

    // 6. Check mode keeps both texts only for an observer of the changes.
    std::string old_text, new_text;
    const bool keep_texts = to_check && pipeline_state.text_changed;
    if (keep_texts) source_input.copy = &old_text;
    prepare_output(held.temp, keep_texts ? &new_text : nullptr);
    engine::set_output_stream(run, to_file || to_check ? &text_output.stream : nullptr);
    run_formatter(*formatter);
    source_input.copy = nullptr;
    const bool read_failed = source_input.failed;
    close_source();
    if (to_capture && !to_check) return BEAUTIFY_DONE;

    // 7, 8. Without a question the attributes go onto the open file, which
    // then needs no change by name. With one they wait for the answer: until
    // then the temporary file keeps the private mode by which a later run
    // knows a leftover of a killed one. A file the console leaves needs none.
    const bool unchanged = source_input.proof.same_bytes(text_output.proof);
    const bool may_replace = to_file && !(pipeline_state.leave_unchanged && unchanged);
    bool attributes_kept = true;
    held.attributes_carried = false;
    if (may_replace && !question_due()) {
        attributes_kept = detail::carry_attributes(held.temp, held.temp_path, held.source_id) == 0;
        held.attributes_carried = true;
    }
    if (to_file && !finish_temp_file()) {
        error_line(R_DISK_FULL);
        not_updated();
        return BEAUTIFY_FAILED;
    }
    if (read_failed) return access_failure();
    if (!read_whole_input() || !prove()) {
        log_error("%s", PROOF_FAILED_TEXT);
        not_updated();
        return BEAUTIFY_FAILED;
    }
    if (to_check) {
        *changed = !source_input.proof.same_bytes(text_output.proof);
        if (*changed && keep_texts) pipeline_state.text_changed({path, old_text, new_text});
        return BEAUTIFY_DONE;
    }
    if (!may_replace) return BEAUTIFY_DONE;  // nothing to write: the file keeps its time, inode and no backup

    // 9.
    char backup[PATH_BUFFER_SIZE];
    const bool backups = batch_options.Backup != 0;
    if (backups && (!make_backup_name(path, batch_options.BackupExtension, backup, sizeof backup) ||
                    same_path(backup, path)))
        return access_failure();  // a backup that would be the file itself is no backup
    BackupSlot slot = BackupSlot::free;
    if (backups && !backup_allowed(backup, &slot)) {
        not_updated();
        return BEAUTIFY_FAILED;
    }

    // 10, 13.
    const int answer = ask_before_replacing(path);
    if (answer == ANSWER_NO || answer == ANSWER_CANCEL) {
        not_updated();
        return answer == ANSWER_CANCEL ? BEAUTIFY_CANCELLED : BEAUTIFY_DONE;
    }

    // 11, 12.
    if (attributes_kept && !held.attributes_carried)
        attributes_kept = detail::carry_attributes(-1, held.temp_path, held.source_id) == 0;
    detail::SourceNow now;
    const bool found = detail::examine_source(path, &now) == 0;
    if (!attributes_kept || !source_writable(now, found)) return access_failure();
    if (!still_the_file_read(now)) {
        log_error("%s", FILE_CHANGED_TEXT);
        not_updated();
        return BEAUTIFY_FAILED;
    }
    if (!replace_source(path, backups ? backup : nullptr, slot, now)) return access_failure();
    if (backups) note_backup_written(now.id);
    return BEAUTIFY_DONE;
}

// Check mode: the file's reports are held back and shown under its name only
// when there is something to say, so that the listing names just the files
// that would change or have faults.
int check_file(const char* path)
{
    CaptureSink capture;
    bool changed = false;
    int result;
    {
        ScopedMessageSink scope(capture);
        result = run_pipeline(path, OUTPUT_TO_CHECK, &changed);
    }
    reset_error_count();
    if (changed) ++pipeline_state.check_changed;
    if (changed || !capture.entries.empty()) {
        log_text("%s\n", path);
        for (const CaptureSink::Entry& e : capture.entries) {
            if (e.kind == LogKind::error)
                log_error("%s", e.text.c_str());
            else
                log_text("%s", e.text.c_str());
        }
        if (changed) log_text("%s", WOULD_CHANGE_TEXT);
    }
    for (const std::string& box : capture.boxes) message_box("%s", box.c_str());
    return result;
}

}  // namespace

// ---- Interface ------------------------------------------------------------------------

void begin_batch_files()
{
    pipeline_state.backups_written.clear();
    pipeline_state.swept_directory[0] = '\0';
}

void install_termination_cleanup() { detail::install_termination_cleanup(&release_files_at_exit); }

engine::FormatRun& pipeline_run() { return run; }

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

namespace {

// The file a call works on, for the reports' observers; cleared on every way out.
struct CurrentFile {
    explicit CurrentFile(const char* path) { pipeline_state.current_file = path; }
    ~CurrentFile() { pipeline_state.current_file = nullptr; }
    CurrentFile(const CurrentFile&) = delete;
    CurrentFile& operator=(const CurrentFile&) = delete;
};

}  // namespace

int beautify_file(const char* path)
{
    reset_error_count();
    if (!path) return BEAUTIFY_DONE;
    const CurrentFile current(path);
    const unsigned mode = pipeline_state.output_mode;
    if (mode & OUTPUT_TO_CHECK) return check_file(path);
    bool changed = false;
    return run_pipeline(path, mode, &changed);
}

TextResult beautify_text(int type_index, const char* data, std::size_t size, std::string& out)
{
    TextResult result;
    reset_error_count();
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const FormatterEntry* formatter = formatter_of(type_index);
    if (!formatter || is_wide_text(bytes, size < WIDE_TEXT_PROBE ? size : WIDE_TEXT_PROBE)) {
        error_line(R_INVALID_FILE_TYPE);
        out.assign(data, size);
        return result;
    }
    select_file_type(type_index);
    select_charset(file_type_state.types[type_index].charset);
    engine::release_capture(run);

    std::string formatted;
    prepare_input(bytes, size);
    prepare_output(-1, &formatted);
    engine::set_output_stream(run, &text_output.stream);
    run_formatter(*formatter);
    if (run.writer.write_failed || !read_whole_input() || !prove()) {
        log_error("%s", PROOF_FAILED_TEXT);
        out.assign(data, size);
        return result;
    }
    result.formatted = true;
    result.changed = !source_input.proof.same_bytes(text_output.proof);
    out = std::move(formatted);
    return result;
}

StreamResult beautify_handles(int type_index, FsHandle input, FsHandle output)
{
    StreamResult result;
    reset_error_count();
    prepare_input(nullptr, 0);
    SourceInput& in = source_input;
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
        error_line(R_INVALID_FILE_TYPE);
        in.handle = -1;
        return result;
    }
    select_file_type(type_index);
    select_charset(file_type_state.types[type_index].charset);
    engine::release_capture(run);

    prepare_output(output, nullptr);
    engine::set_output_stream(run, &text_output.stream);
    run_formatter(*formatter);
    in.handle = -1;
    text_output.handle = -1;
    result.read_failed = in.failed;
    result.write_failed = run.writer.write_failed;
    if (result.read_failed || result.write_failed) return result;
    if (!read_whole_input() || !prove()) {
        log_error("%s", PROOF_FAILED_TEXT);
        return result;
    }
    result.formatted = true;
    result.changed = !in.proof.same_bytes(text_output.proof);
    return result;
}

FsHandle create_temp_file_near(const char* near, char* out, std::size_t capacity)
{
    FsHandle h = -1;
    if (!find_temp_name(near, out, capacity, &h)) return -support::FS_EACCES;
    return h;
}

bool make_temp_name(const char* source, char* out, std::size_t capacity)
{
    return find_temp_name(source, out, capacity, nullptr);
}

bool make_backup_name(const char* source, const char* pattern, char* out, std::size_t capacity)
{
    // Drive and directory: up to the last separator; the extension: from the
    // last dot of the name, the dot included.
    const char* last = std::strrchr(source, path_rules.separator);
    const char* name = last ? last + 1 : source;
    if (!last && path_rules.drives && source[0] && source[1] == ':') name = source + 2;
    const char* dot = std::strrchr(name, '.');
    const std::string stem(source, dot ? dot : name + std::strlen(name));
    const std::string old_extension = dot ? dot : "";

    std::string extension;
    for (const char* p = pattern; *p && extension.size() < BACKUP_EXTENSION_ROOM; ++p) {
        if (*p != '\\') {
            extension.push_back(*p);
            continue;
        }
        if (!p[1]) break;  // a backslash at the very end ends the pattern
        ++p;
        if (*p >= '1' && *p <= '9') {
            const auto k = static_cast<std::size_t>(*p - '0');
            if (k < old_extension.size()) extension.push_back(old_extension[k]);
        }
    }
    const std::string backup = stem + extension;
    if (backup.size() >= capacity) return false;
    std::memcpy(out, backup.c_str(), backup.size() + 1);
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
