// verno: the console front end.
//
// The start-up sequence of the desktop program without its window: the
// message tables, the file type table, the general settings, the starting
// directory, then the command line through the common parser, and the batch
// run with the log on standard output and questions on the terminal.
#include "batch/batch_run.h"
#include "batch/cmdline.h"
#include "batch/filetypes.h"
#include "batch/message_sinks.h"
#include "batch/messages.h"
#include "batch/options_table.h"
#include "batch/pipeline.h"
#include "cli/console.h"
#include "cli/detect.h"
#include "cli/diagnostics.h"
#include "cli/diff.h"
#include "cli/editorconfig.h"
#include "cli/filter.h"
#include "engine/profile.h"
#include "settings/location.h"
#include "settings/presets.h"
#include "settings/profile_io.h"
#include "settings/project_settings.h"
#include "settings/settings_file.h"
#include "shell/context_menu.h"
#include "shell/install_log.h"
#include "support/fs.h"
#include "support/memory.h"
#include "support/version.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace verno::cli {

namespace {

constexpr const char* USAGE =
    "usage: verno [options] file-specifications...\n"
    "\n"
    "Re-indents C, C++, C# and Java source files in place. Only blanks change;\n"
    "the old file is kept under a backup name (prog.c -> prog.$c).\n"
    "\n"
    "A file specification is a path with wildcards, several separated by \";\":\n"
    "  verno -ack:0 \"src/*.c;src/*.h\"        every .c and .h file of src\n"
    "  verno -ack:0 -s \"*.cpp\"                also in all subdirectories\n"
    "  verno -ack:0 \"src/*/test/*.c\"          wildcard directories\n"
    "Quote specifications so that the shell leaves the wildcards alone.\n"
    "\n"
    "Options (case-insensitive):\n"
    "  -ack:N      0 never ask, 1 ask for files with errors, 2 ask for every file (default)\n"
    "  -ack        ask before every file is replaced\n"
    "  -bak, -bak:0  keep (default) or do not keep backup files\n"
    "  -s, -s:N    search subdirectories, down to N levels (99)\n"
    "  -x:PATTERNS exclude files (\"*.inc\") or directories (\"*/gen/\") from later specifications;\n"
    "              -x alone clears the exclusions\n"
    "  -dir:PATHS  starting directories for the specifications after it (\";\" repeats them)\n"
    "  -a, -a:LIST attribute filter: + take, - skip, ! require; r h s a n (read-only,\n"
    "              hidden, system, archive, normal); hidden files are skipped by default\n"
    "  -c:FILE     read more arguments from a command file\n"
    "  -oem, -ebcdic, -cc:NAME  character set of the following arguments\n"
    "\n"
    "Console options:\n"
    "  -filter:NAME  format standard input as a file named NAME to standard output\n"
    "                (the input comes back unchanged if it cannot be formatted)\n"
    "  -check        change nothing; list the files whose text would change (exit 1)\n"
    "  -diff         change nothing; write a unified diff of every file that would\n"
    "                change to standard output, the log to standard error (exit 1)\n"
    "  -diag:gcc     also every fault as \"path:line:column: error: text\" on standard error\n"
    "  -j:N          format on N threads (1 to 64; default: one per core, or [General]\n"
    "                Jobs=N of VERNO.ini); the log and the questions keep the files' order\n"
    "  -uninst       remove the Explorer entries that the install log names, and end\n"
    "  -style:NAME   format with a named style preset instead of VERNO.ini's profile;\n"
    "                -style alone lists the presets with their values\n"
    "  -detect       change nothing; print the profile that fits the named files best,\n"
    "                as a .verno.ini, with the share of lines it would still change\n"
    "  -project:0    ignore .verno.ini project files and .editorconfig files\n"
    "  -help, -version\n"
    "\n"
    "Project settings: the nearest .verno.ini in a file's directory or above it\n"
    "(same layout as VERNO.ini) sets its profile and tab settings; then .editorconfig\n"
    "(indent_style, indent_size, tab_width), then -style, then VERNO.ini.\n"
    "\n"
    "Exit status: 0 every file done and no error line; 1 error lines, files not\n"
    "updated or none found; 2 invalid command line; 3 memory exhausted.\n";

constexpr const char* NO_TERMINAL_TEXT =
    "verno: no terminal to ask whether to replace the file; stopped before changing it.\n"
    "verno: -ack:0 runs without questions.\n";

// What the console options asked for.
struct ConsoleRequest {
    bool help = false;
    bool version = false;
    bool check = false;
    bool diff = false;                 // -diff: check mode, the changes as unified diffs
    bool diag_gcc = false;             // -diag:gcc: the faults as compiler lines on standard error
    std::string bad_diag;              // the value of a -diag: that names no known format
    int jobs = 0;                      // -j:N; 0: the settings file's Jobs, else one per core
    bool uninstall = false;            // -uninst: remove the logged registry keys and end
    bool filter = false;
    std::string filter_name;           // the NAME of -filter:NAME
    bool list_styles = false;          // -style alone
    std::string style;                 // the NAME of -style:NAME
    bool detect = false;               // -detect
    bool project = true;               // -project:0 clears: no project files, no EditorConfig
    std::vector<std::string> rest;     // arguments for the common parser
};

// An argument in the platform's separators: the part after an option's
// colon, or the whole of a file argument.
std::string native(const std::string& argument)
{
    if (argument.empty() || !batch::is_option_start(static_cast<unsigned char>(argument[0])))
        return native_argument(argument.c_str());
    const std::size_t colon = argument.find(':');
    if (colon == std::string::npos) return argument;
    return argument.substr(0, colon + 1) + native_argument(argument.c_str() + colon + 1);
}

// A thread count from 1 to MAX_WORKERS in decimal, or 0.
int thread_count(const std::string& text)
{
    if (text.empty() || text.size() > 3) return 0;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= batch::MAX_WORKERS ? n : 0;
}

bool set_flag(bool& flag)
{
    flag = true;
    return true;
}

using Value = const std::string&;

// The options whose handling takes more than one statement.
bool diagnostics_format(ConsoleRequest& r, Value format)
{
    if (format == "gcc" || format == "GCC")
        r.diag_gcc = true;
    else
        r.bad_diag = format.empty() ? "(none)" : format;
    return true;
}

bool job_count(ConsoleRequest& r, Value n)
{
    r.jobs = thread_count(n);
    return r.jobs != 0;
}

bool filter_named(ConsoleRequest& r, Value name)
{
    r.filter_name = name;
    return set_flag(r.filter);
}

bool style_named(ConsoleRequest& r, Value name)
{
    r.style = name;
    return true;
}

bool project_files(ConsoleRequest& r, Value on)
{
    if (on != "0" && on != "1") return false;
    r.project = on == "1";
    return true;
}

// The console's own options, taken before the common parser sees the rest.
const batch::OptionRow<ConsoleRequest> CONSOLE_OPTION_ROWS[] = {
    {"help", batch::OptionMatch::word, [](ConsoleRequest& r, Value) { return set_flag(r.help); }},
    {"h", batch::OptionMatch::word, [](ConsoleRequest& r, Value) { return set_flag(r.help); }},
    {"?", batch::OptionMatch::word, [](ConsoleRequest& r, Value) { return set_flag(r.help); }},
    {"version", batch::OptionMatch::word, [](ConsoleRequest& r, Value) { return set_flag(r.version); }},
    {"check", batch::OptionMatch::word, [](ConsoleRequest& r, Value) { return set_flag(r.check); }},
    {"diff", batch::OptionMatch::word, [](ConsoleRequest& r, Value) { return set_flag(r.diff); }},
    {"diag", batch::OptionMatch::value, &diagnostics_format},
    {"j", batch::OptionMatch::value, &job_count},
    {"uninst", batch::OptionMatch::word, [](ConsoleRequest& r, Value) { return set_flag(r.uninstall); }},
    {"filter", batch::OptionMatch::value, &filter_named},
    {"style", batch::OptionMatch::word, [](ConsoleRequest& r, Value) { return set_flag(r.list_styles); }},
    {"style", batch::OptionMatch::value, &style_named},
    {"detect", batch::OptionMatch::word, [](ConsoleRequest& r, Value) { return set_flag(r.detect); }},
    {"project", batch::OptionMatch::value, &project_files},
};

// The word a console row is matched against: an option's word, or that of a
// GNU long form (written exactly so); empty, which no row has, for any other
// argument.
std::string console_word(const std::string& argument)
{
    if (argument == "--help" || argument == "--version") return argument.substr(2);
    if (argument.size() < 2 || !batch::is_option_start(static_cast<unsigned char>(argument[0]))) return {};
    return batch::option_word(argument);
}

ConsoleRequest take_console_options(int argc, char** argv)
{
    ConsoleRequest r;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::string value;
        const batch::OptionRow<ConsoleRequest>* row = batch::match_option(CONSOLE_OPTION_ROWS, console_word(a), value);
        // A row that refuses its value leaves the argument to the batch's
        // parser, which reports it as an invalid option.
        if (!row || !row->handle(r, value)) r.rest.push_back(native(a));
    }
    return r;
}

// The console leaves a file whose text would not change untouched (its
// time, inode and no backup), as formatters on the command line do;
// "[General] RewriteUnchanged=1" in VERNO.ini brings back the window
// program's way, which rewrites and backs up every file.
constexpr const char* REWRITE_UNCHANGED_KEY = "RewriteUnchanged";

bool rewrite_unchanged()
{
    char value[8];
    const std::string file = settings::settings_file_path();
    if (settings::read_profile_string(settings::SECTION_GENERAL, REWRITE_UNCHANGED_KEY, value, sizeof value,
                                      file.c_str()) == 0)
        return false;
    return settings::read_settings_integer(value) != 0;
}

// Threads of the batch run: -j:N, else "[General] Jobs=N" of VERNO.ini,
// else one per core. One thread is the serial run, file after file.
constexpr const char* JOBS_KEY = "Jobs";

int batch_threads(int requested)
{
    if (requested > 0) return requested;
    char value[8];
    const std::string file = settings::settings_file_path();
    if (settings::read_profile_string(settings::SECTION_GENERAL, JOBS_KEY, value, sizeof value, file.c_str()) > 0) {
        const int n = thread_count(value);
        if (n > 0) return n;
    }
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores == 0) return 1;
    return cores < static_cast<unsigned>(batch::MAX_WORKERS) ? static_cast<int>(cores) : batch::MAX_WORKERS;
}

// Where the command runs: diff and diagnostic paths are relative to it
// (-dir moves the specifications' start, not the reader's).
std::string current_directory()
{
    char current[batch::START_DIRECTORY_SIZE];
    return support::fs_current_directory(current, sizeof current) > 0 ? std::string(current) : std::string();
}

void report_memory_error(const char* text) { std::fprintf(stderr, "verno: %s\n", text); }

// The start-up steps before the command line: tables, settings, the
// starting directory.
void start_up(batch::BatchState& state, const char* argv0)
{
    support::memory_set_reporter(&report_memory_error);
    batch::select_message_tables();
    batch::build_type_tables();
    settings::prepare_environment(nullptr);
    settings::reset_general_settings();
    settings::find_settings_folders();
    // The user's VERNO.ini steers console runs too; loading the options also
    // sets the type patterns from the profiles' filters.
    shell::context_menu_state.enabled = false;
    settings::load_settings(settings::GROUP_OPTIONS);

    // The batch options are this run's copy of the general options.
    batch::batch_options = settings::general_settings.options;
    const batch::BatchOptions& options = batch::batch_options;
    state.levels = options.SearchDir ? options.SearchDirMax : 0;
    batch::pipeline_state.leave_unchanged = !rewrite_unchanged();
    batch::install_termination_cleanup();

    state.arguments.push_back(batch::Text::adopt(support::mem_dup_string(program_path(argv0).c_str())));
    char current[batch::START_DIRECTORY_SIZE];
    if (support::fs_current_directory(current, sizeof current) > 0) batch::set_start_directory(state, current);
}

// -style: every preset with its values, as the text of a project file.
void list_styles()
{
    for (const settings::Preset* p = settings::presets(); p->name != nullptr; ++p)
        std::printf("%s%s: %s\n%s", p == settings::presets() ? "" : "\n", p->name, p->title, p->text);
}

// -style:NAME: the preset becomes the profile, over what VERNO.ini set.
bool choose_style(const std::string& name)
{
    const settings::Preset* preset = settings::find_preset(name.c_str());
    if (!preset) {
        std::fprintf(stderr, "verno: no style preset \"%s\"; verno -style lists them\n", name.c_str());
        return false;
    }
    settings::apply_preset(*preset);
    return true;
}

// Project files and EditorConfig for every file of the run, unless -project:0.
void install_project_settings(const ConsoleRequest& request)
{
    settings::project_settings.enabled = request.project;
    settings::project_settings.editorconfig = editorconfig_lookup();
    settings::install_project_hooks();
}

int run_detect_request(batch::BatchState& state, const ConsoleRequest& request)
{
    for (const std::string& a : request.rest)
        state.arguments.push_back(batch::Text::adopt(support::mem_dup_string(a.c_str())));
    return run_detect(state);
}

int run_files(batch::BatchState& state, const ConsoleRequest& request)
{
    for (const std::string& a : request.rest)
        state.arguments.push_back(batch::Text::adopt(support::mem_dup_string(a.c_str())));

    // With -diff standard output carries the diffs alone, so that it can go
    // straight to patch or git apply; the log moves to standard error.
    batch::ConsoleSink sink(batch::open_terminal(), request.diff ? stderr : stdout, stderr);
    DiagnosticSink diagnostics(sink, stderr);
    diagnostics.directory = current_directory();
    batch::ScopedMessageSink scope(request.diag_gcc ? static_cast<batch::MessageSink&>(diagnostics) : sink);
    // The shell has split the words already: the stages after tokenizing.
    if (batch::expand_command_files(state) != 0 || batch::parse_arguments(state) != 0) return EXIT_INVALID;
    if (state.spec_count == 0) {
        std::fputs("verno: no file specification\n\n", stderr);
        std::fputs(USAGE, stderr);
        return EXIT_INVALID;
    }

    const bool check = request.check || request.diff;
    batch::pipeline_state.output_mode = check ? batch::OUTPUT_TO_CHECK : batch::OUTPUT_TO_FILE;
    batch::pipeline_state.check_changed = 0;
    if (request.diff) {
        set_binary_stdio();  // the diff's line ends are the files' own
        start_diff_output(current_directory(), stdout);
        batch::pipeline_state.text_changed = &write_changed_text;
    }
    batch::pipeline_state.workers = batch_threads(request.jobs);
    batch::BatchRunCounts counts;
    const int result = batch::run_batch(state, &counts);
    batch::pipeline_state.text_changed = nullptr;
    std::fflush(stdout);
    if (sink.question_refused()) {
        std::fputs(NO_TERMINAL_TEXT, stderr);
        return EXIT_NOT_DONE;
    }
    if (result != 0 || counts.found != counts.done) return EXIT_NOT_DONE;
    if (check && batch::pipeline_state.check_changed > 0) return EXIT_NOT_DONE;
    return EXIT_DONE;
}

}  // namespace

int console_main(int argc, char** argv)
{
    const ConsoleRequest request = take_console_options(argc, argv);
    if (request.help) {
        std::fputs(USAGE, stdout);
        return EXIT_DONE;
    }
    if (request.version) {
        std::printf("verno %s (%s)\n", support::program_version, support::program_title);
        std::printf("EditorConfig files: %s\n",
                    editorconfig_available() ? "read" : "not read (built without the EditorConfig library)");
        return EXIT_DONE;
    }
    if (request.list_styles) {
        list_styles();
        return EXIT_DONE;
    }

    if (!request.bad_diag.empty()) {
        std::fprintf(stderr, "verno: -diag: unknown format %s (known: gcc)\n", request.bad_diag.c_str());
        return EXIT_INVALID;
    }

    batch::BatchState* state = batch::create_batch_state();
    batch::batch_state = state;
    start_up(*state, argc > 0 ? argv[0] : "verno");
    install_project_settings(request);
    int status;
    if (!request.style.empty() && !choose_style(request.style)) {
        status = EXIT_INVALID;
    } else if (request.detect) {
        status = run_detect_request(*state, request);
    } else if (request.uninstall) {
        shell::run_uninstall();
        status = EXIT_DONE;
    } else if (request.filter) {
        if (!request.rest.empty() || request.check || request.diff) {
            std::fputs("verno: -filter takes no other arguments\n", stderr);
            status = EXIT_INVALID;
        } else {
            status = run_filter(request.filter_name, request.diag_gcc);
        }
    } else {
        status = run_files(*state, request);
    }
    batch::batch_state = nullptr;
    batch::free_batch_state(state);
    return status;
}

}  // namespace verno::cli

int main(int argc, char** argv) { return verno::cli::console_main(argc, argv); }
