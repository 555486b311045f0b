// Engine throughput: a formatter over files already in memory, output to a
// memory sink, one thread. Loading is not timed; each round formats every
// file once and the best round counts (the machine is shared and noisy).
//
//   engine_bench c|java ROUNDS root ext...
//   prints: files bytes best_seconds mb_per_s output_bytes errors
#include "batch/filetypes.h"
#include "batch/messages.h"
#include "batch/pipeline.h"
#include "engine/c_format.h"
#include "engine/profile.h"
#include "engine/reader.h"
#include "engine/writer.h"
#ifdef VERNO_BENCH_JAVA
#include "engine/java_format.h"
#endif

#include "floor_common.h"

#include <chrono>
#include <string_view>

namespace {

using namespace verno;

// Reports are counted, not shown: the sink costs what a log append costs.
class CountingSink : public batch::MessageSink {
public:
    unsigned long long texts = 0;
    void append_log(std::string_view, batch::LogKind) override { ++texts; }
    void show_message(std::string_view) override { ++texts; }
    batch::Answer ask_question(batch::BoxKind, std::string_view) override { return batch::Answer::cancel; }
};

// A memory sink: the formatted bytes land in one buffer that is kept from
// file to file, so the sink itself never allocates in the timed loop.
struct MemorySink {
    engine::OutputStream stream;  // first member: the writer's view of it
    std::vector<unsigned char> text;
    std::size_t length;
    unsigned char buffer[65536];
};

bool drain_memory(engine::OutputStream& self)
{
    auto& sink = reinterpret_cast<MemorySink&>(self);
    const std::size_t n = static_cast<std::size_t>(self.next - self.start);
    if (sink.text.size() < sink.length + n) sink.text.resize((sink.length + n) * 2);
    std::memcpy(sink.text.data() + sink.length, self.start, n);
    sink.length += n;
    self.next = self.start;
    return true;
}

void open_memory_sink(MemorySink& sink)
{
    sink.stream = {sink.buffer, sink.buffer, sink.buffer + sizeof sink.buffer, &drain_memory};
    sink.length = 0;
}

using Formatter = int (*)(engine::FormatRun& run);

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: engine_bench c|java ROUNDS root ext...\n");
        return 2;
    }
    const std::string_view language = argv[1];
    const int rounds = std::atoi(argv[2]);
    Formatter format = nullptr;
    int type = batch::TYPE_C;
    int slot = engine::PROFILE_C;
    if (language == "c") {
        format = &engine::format_c_file;
    } else if (language == "java") {
#ifdef VERNO_BENCH_JAVA
        format = &engine::format_java_file;
        type = batch::TYPE_JAVA;
        slot = engine::PROFILE_JAVA;
#else
        std::printf("unavailable\n");
        return 3;
#endif
    } else {
        return 2;
    }

    // Load every file; none of this is timed.
    const auto paths = floor_bench::collect_files(argv[3], floor_bench::extensions_from(argc, argv, 4));
    std::vector<std::vector<unsigned char>> files;
    unsigned long long bytes = 0;
    for (const std::string& path : paths) {
        std::vector<unsigned char> data;
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0) return 1;
        const long long n = floor_bench::read_all(fd, data);
        close(fd);
        if (n < 0) return 1;
        bytes += static_cast<unsigned long long>(n);
        files.emplace_back(data.begin(), data.begin() + n);  // exact size: the read buffer is larger
    }

    batch::select_message_tables();
    batch::build_type_tables();
    batch::select_file_type(type);
    batch::select_charset(batch::file_type_state.types[type].charset);
    engine::reset_profiles();
    CountingSink sink;
    batch::ScopedMessageSink scope(sink);
    static engine::FormatRun run;
    batch::LogReportSink reports;
    run.profile = &engine::profile_state.profiles[slot];
    run.tabs = engine::tab_settings();
    run.word_chars = batch::word_chars_of_current_type();
    run.reports = &reports;

    static MemorySink out;
    double best = 1e300;
    unsigned long long output_bytes = 0;
    for (int round = 0; round < rounds; ++round) {
        output_bytes = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const auto& data : files) {
            engine::MemoryInput in;
            engine::open_memory_input(in, data.data(), data.size());
            open_memory_sink(out);
            engine::set_input(run.reader, &in.stream);
            engine::set_output_stream(run, &out.stream);
            batch::reset_error_count();
            format(run);
            engine::finish_output(run);
            output_bytes += out.length;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds < best) best = seconds;
    }
    engine::set_input(run.reader, nullptr);
    engine::set_output_stream(run, nullptr);
    std::printf("%zu %llu %.6f %.1f %llu %llu\n", files.size(), bytes, best, bytes / best / 1e6, output_bytes,
                sink.texts);
    return 0;
}
