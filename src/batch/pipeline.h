#pragma once
// Per-file pipeline: one source file through the whole job.
//
// beautify_file classifies the file, runs its formatter from the file into a
// temporary file beside it, proves that only blanks and tabs changed, asks
// when the prompt mode says so, keeps the old file under its backup name when
// backups are on, and puts the new text in the file's place. Every outcome is
// reported in the message log. In preview mode (to_capture) the formatted text
// is collected in the writer's capture buffer and no file is touched.
//
// State record: PipelineState (pipeline_state); the pipeline reads Backup,
// BackupExtension and Ack of batch_options (batch/options.h).
// Operations:
//   beautify_file       one file; BEAUTIFY_DONE, BEAUTIFY_FAILED, BEAUTIFY_CANCELLED
//   beautify_text       bytes in memory as a file of a type (the console filter)
//   begin_batch_run / end_batch_run   a batch run's frame: files met once, workers
//   submit_file, finish_submitted, drop_submitted   files formatted ahead, finished in order
//   make_temp_name      a free "~vexxxxx.tmp" name beside a file
//   make_backup_name    the backup path by the extension pattern
//   set_attention_hooks how the pipeline and the batch run reach the main window
//   attention_begin / attention_end   around a box the user must see
#include "batch/messages.h"
#include "batch/search.h"
#include "support/fs.h"
#include "batch/options.h"
#include "engine/run.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace verno::batch {

// ---- Output modes and results ---------------------------------------------------

inline constexpr unsigned OUTPUT_TO_FILE = 1;     // name line, temporary file, replacement
inline constexpr unsigned OUTPUT_TO_CAPTURE = 2;  // preview: the capture buffer, no file touched
inline constexpr unsigned OUTPUT_TO_CHECK = 4;    // -check: format into memory, report a change

inline constexpr int BEAUTIFY_DONE = 0;       // replaced, skipped by No, or preview/check done
inline constexpr int BEAUTIFY_FAILED = 1;     // the file is not updated
inline constexpr int BEAUTIFY_CANCELLED = 2;  // the user chose Cancel: the batch stops
inline constexpr int BEAUTIFY_SEEN = 3;       // a batch run met the file before: nothing done, nothing logged

// Our own texts (not in the catalogue: they report the safety checks).
// The formatted text differs from the input in more than blanks and line ends.
inline constexpr const char* PROOF_FAILED_TEXT =
    "\tinternal check failed: formatting changed more than blanks; file left unchanged\n";
// Check mode: the file's text would change.
inline constexpr const char* WOULD_CHANGE_TEXT = "\twould be re-indented\n";

// How the pipeline and the batch run make the user see a box: the window
// front end shows, restores and raises the main window and suspends its busy
// cursor; the console has nothing to do. Null members do nothing.
// The hooks may carry the front end's state with them (a capturing lambda).
struct AttentionHooks {
    std::function<void()> bring_forward;   // main window visible, restored, in front
    std::function<void()> suspend_busy;    // normal cursor while the box is open
    std::function<void()> resume_busy;     // busy cursor again
    std::function<void()> pump;            // while the batch waits for its workers: the message loop
};

// Check mode's account of a file whose text would change: both texts whole.
struct ChangedText {
    const char* path;               // as beautify_file got it (absolute)
    std::string_view old_text;      // the file's bytes
    std::string_view new_text;      // the formatted bytes
};

// The profile one source is formatted with, when the layer above chooses it
// per file (project settings): the batch knows no settings files.
struct FileProfile {
    engine::IndentProfile profile;  // FileFilter unused (null)
    engine::TabSettings tabs;
};

// How the layer above chooses a source's profile. Null members: every file
// takes the process-wide profile of its slot, as without project settings.
struct ProfileHooks {
    // A batch run begins: whatever was read for an earlier run may be stale.
    void (*run_started)() = nullptr;
    // The profile of `slot` for the source at `path` (absolute) into *out.
    // False: the file must not be formatted; the hook has written the error
    // line that says why.
    bool (*for_file)(const char* path, int slot, FileProfile* out) = nullptr;
};

inline constexpr std::uint32_t TEMP_NAME_ATTEMPTS = 99;
inline constexpr int MAX_WORKERS = 64;  // formatting threads of a batch run at most
inline constexpr std::uint32_t TEMP_NAME_FLOOR = 0x11111111;  // n has at least five base-36 digits

struct PipelineState {
    unsigned output_mode = OUTPUT_TO_FILE;   // read at the start of every call
    std::uint32_t temp_counter = 0;          // temporary-name counter; 0 until first use
    AttentionHooks attention;                // installed by the window front end
    ProfileHooks profiles;                   // installed by the front end with project settings
    std::uint32_t check_changed = 0;         // check mode: files whose text would change
    bool leave_unchanged = false;            // a file whose text would not change is not touched (console)
    int workers = 1;                         // threads a batch run formats on; 1: the serial run
    int files_ahead_per_worker = 128;        // files a run may have in hand per worker (batch_files_ahead)
    std::vector<support::FsFileId> backups_written;  // backups this batch run made; none is ever replaced (locked: workers add)
    char swept_directory[PATH_BUFFER_SIZE] = {};    // the last directory cleared of stale temporary files
    // Check mode: when set, both texts of every file that would change are
    // kept in memory and handed here (the console's diff).
    void (*text_changed)(const ChangedText& change) = nullptr;
    const char* current_file = nullptr;      // the path of the running beautify_file call; null between files
    // Test seams: seeds the counter instead of the local time, and runs in
    // place of the formatter of every type that has one, when non-null.
    std::uint32_t (*clock_seconds)() = nullptr;
    int (*formatter_override)(engine::FormatRun& run) = nullptr;
};

extern PipelineState pipeline_state;

// The formatting run the pipeline's calls use, one at a time: its capture
// buffer holds the preview's text after a call in preview mode.
engine::FormatRun& pipeline_run();

// The identifier characters of the current file type (the word bit of its
// classes); without a selected type the engine's default ones.
engine::WordChars word_chars_of_current_type();

void set_attention_hooks(const AttentionHooks& hooks);
void attention_begin();  // bring_forward, suspend_busy
void attention_end();    // resume_busy

// ---- Operations -----------------------------------------------------------------

// Formats the file at `path` (absolute) by the output mode on the caller's
// thread: BEAUTIFY_*. A null path only resets the error count and returns
// BEAUTIFY_DONE.
int beautify_file(const char* path);

// Forgets the backups of the previous batch run.
void begin_batch_files();

// The batch run's frame (the batch run calls begin first and end last):
// begin_batch_files, and until the end every file reached twice (by another
// name, a hard link, or again after its replacement) is formatted once, the
// second time giving BEAUTIFY_SEEN. With `workers` > 1 that many threads (at
// most MAX_WORKERS; they stay for later runs) format the files handed in by
// submit_file.
void begin_batch_run(int workers);
void end_batch_run();
int batch_workers();  // of the run in progress; 1 outside a run
// The files a run may have in hand at once (submitted, not yet finished):
// a number per worker, never depending on the files' sizes.
int batch_files_ahead();

// Formatting ahead (workers > 1): hands the file at `path` (absolute) to a
// worker in the current output mode, which formats it up to the proof with
// its log held back, and, when no question can come and its backup name is
// its own, replaces it too. -1 when no more may be in hand (finish the
// oldest first): batch_files_ahead files, of them 2 * workers with a
// temporary file waiting for their turn. The log, the question and the
// replacement wait for finish_submitted, which the caller runs in
// submission order: the log, the questions and the replacements are then
// those of the serial run. Files of one directory handed in one after the
// other go to one worker where others are free. `listed`: the identity the
// search's listing gave the file, if any (else it is looked up).
int submit_file(const char* path, const ListedId& listed = ListedId{});
// Waits for the file's formatting and finishes it as beautify_file does: BEAUTIFY_*.
int finish_submitted(int ticket);
// After Cancel: waits, deletes its temporary file, logs nothing.
void drop_submitted(int ticket);

// Makes SIGINT, SIGTERM and SIGHUP (Windows: the console's Ctrl-C, Ctrl-Break
// and close events) delete the temporary file of the file in progress before
// the process ends, as memory exhaustion does. The console installs it.
void install_termination_cleanup();

// Result of beautify_text.
struct TextResult {
    bool formatted = false;  // out holds the formatted text (else the input unchanged)
    bool changed = false;    // the formatted text differs from the input
};

// Formats `size` bytes as a file of type `type_index` (TYPE_C or TYPE_JAVA):
// reports go to the log as error lines, no name line, no file touched. When
// the text cannot be formatted (wide text, no formatter, the proof failed)
// `out` receives the input unchanged and formatted is false. `path`, when
// given, is the file the text stands for: its profile comes through the
// profile hooks as a file's would, and its extension tells the
// language (C#).
TextResult beautify_text(int type_index, const char* data, std::size_t size, std::string& out,
                         const char* path = nullptr);

// Formats the open file `input` (read from its current position to its end)
// as a file of type `type_index` into the open file `output`: the console
// filter's streaming form of beautify_text, with the same reports. When
// formatted is false, `output` holds nothing of use and the caller gives the
// input back; `read_failed` tells a failed read of the input apart. `name`
// as for beautify_text.
struct StreamResult {
    bool formatted = false;
    bool changed = false;
    bool read_failed = false;   // the input could not be read to its end
    bool write_failed = false;  // the output could not be written
};
// `path` as for beautify_text.
StreamResult beautify_handles(int type_index, support::FsHandle input, support::FsHandle output,
                              const char* path = nullptr);

// Creates a free temporary file ("~vexxxxx.tmp") in the directory of `near`
// exclusively, its path into `out`: the handle, or a negated error number.
support::FsHandle create_temp_file_near(const char* near, char* out, std::size_t capacity);

// Writes a free temporary name beside `source` ("~vexxxxx.tmp" in its
// directory) into `out` (capacity bytes). False when none was found.
bool make_temp_name(const char* source, char* out, std::size_t capacity);

// Writes the backup path of `source` by the extension `pattern` into `out`.
// False when it does not fit `capacity`.
bool make_backup_name(const char* source, const char* pattern, char* out, std::size_t capacity);

// True when the first bytes of a file show wide text (a UTF-16 or UTF-32
// byte-order mark, or a zero byte among them): it is never formatted.
bool is_wide_text(const unsigned char* head, std::size_t size);
inline constexpr std::size_t WIDE_TEXT_PROBE = 8192;  // bytes looked at

}  // namespace verno::batch
