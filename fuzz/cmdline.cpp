// The three command-line stages on arbitrary text: tokenize, command-file
// expansion and parse. The input is split into a command-line text and the
// content of a command file "c.txt" that lives in a folder of the fuzzer's
// own on a memory file system (/dev/shm where there is one), so "-c:c.txt"
// in either part names it; a command file may name itself. Checked besides
// no crash and no hang: the parse's result is 0 or 1, the entries are of
// the known kinds, and a second run of the same text gives the same entries.
#include "batch/cmdline.h"
#include "batch/filetypes.h"
#include "batch/messages.h"
#include "batch/pipeline.h"
#include "support/fs.h"
#include "support/memory.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace verno;
using namespace verno::batch;

class QuietSink : public MessageSink {
public:
    void append_log(std::string_view, LogKind) override {}
    void show_message(std::string_view) override {}
    Answer ask_question(BoxKind, std::string_view) override { return Answer::cancel; }
};

QuietSink sink;
BatchState* state = nullptr;

// The input being run, written out if the allocator ends the program, so
// that an exhausting input can be replayed.
const std::uint8_t* current_data = nullptr;
std::size_t current_size = 0;

void keep_exhausting_input()
{
    const char* path = std::getenv("VERNO_FUZZ_EXHAUSTED");
    if (path == nullptr || current_data == nullptr) return;
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    if (write(fd, current_data, current_size) < 0) {}
    close(fd);
}

constexpr int SKIPPED = -100;

// "dir:" lists multiply: each one repeats every argument after it once per
// path, so a few lists of a few paths soon make millions of entries, which
// fill the allocator; it then ends the program as designed (exit code 3).
// That end is no fault to find, so expanded arguments that could make more
// entries than a person's command line does are passed over. The estimate
// (every path of every list times every part of every argument) never falls
// short of the real count.
bool multiplies_too_much()
{
    double product = 1, parts = 0;
    for (const Text& argument : state->arguments) {
        const char* text = argument ? argument.get() : "";
        double n = 1;
        for (const char* p = text; *p; ++p)
            if (*p == ';') ++n;
        parts += n;
        if ((text[0] == '-' || text[0] == '/') && (text[1] | 0x20) == 'd' && (text[2] | 0x20) == 'i' &&
            (text[3] | 0x20) == 'r' && text[3] != 0 && text[4] == ':')
            product *= n;
    }
    return product * parts > 50000;
}

std::vector<std::string> run_stages(const std::string& text, int* result)
{
    clean_batch_state(*state);
    batch_options = BatchOptions();
    state->command_text = Text::adopt(support::mem_dup_string(text.c_str()));
    if (tokenize(*state) != 0 || expand_command_files(*state) != 0) std::abort();
    if (multiplies_too_much()) {
        *result = SKIPPED;
        return {};
    }
    *result = parse_arguments(*state);
    std::vector<std::string> entries;
    for (const Entry& e : state->entries) {
        if (e.kind < EntryKind::file_spec || e.kind > EntryKind::clear_exclusions) std::abort();
        entries.push_back(std::to_string(static_cast<int>(e.kind)) + ":" + std::to_string(e.flags) + ":" + (e.text ? e.text.get() : ""));
    }
    // The parse may switch short names off ("nolfn"); the next input starts afresh.
    support::fs_set_long_names(true);
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    select_message_tables();
    build_type_tables();
    install_message_sink(&sink);
    support::memory_at_error(&keep_exhausting_input);
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    std::string dir = std::string(base) + "/verno-fuzz-cmdline-" + std::to_string(getpid());
    if (mkdir(dir.c_str(), 0700) != 0 || chdir(dir.c_str()) != 0) std::abort();
    setenv("VERNO_FUZZ", "x.c;-bak:0", 1);
    state = create_batch_state();
    state->arguments.push_back(Text::adopt(support::mem_dup_string("verno")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    current_data = data;
    current_size = size;
    FuzzedDataProvider in(data, size);
    const std::string command = in.ConsumeRandomLengthString(1024);
    const std::string file = in.ConsumeRemainingBytesAsString();
    if (std::FILE* f = std::fopen("c.txt", "wb")) {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    // The token rules on their own, on the raw bytes (zeros included).
    PoolVector<Text> tokens;
    tokenize_text(command.data(), command.size(), tokens);

    int first = 0, second = 0;
    const std::vector<std::string> a = run_stages(command, &first);
    const std::vector<std::string> b = run_stages(command, &second);
    if (first == SKIPPED && second == SKIPPED) return 0;
    if (first < 0 || first > 1 || first != second || a != b) std::abort();
    return 0;
}
