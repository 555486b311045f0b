// Kill test: a batch over 2,000 files runs in a child process that is killed
// with SIGKILL at random moments (25 with backups on, 25 with them off).
// After each kill every source holds its old text or its new text complete
// and none is missing (with backups on, a replaced file's backup holds the
// old text); then the next run over the same tree completes normally and
// leaves every file formatted.
//
// A moment is a file drawn at random (fixed seed) plus a random part of the
// time one file takes: the child reports each finished file through a pipe,
// so every kill falls inside the batch however loaded the machine is, and
// nothing about time is asserted.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <tuple>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "batch_fixture.h"
#include "batch/filetypes.h"
#include "batch/message_sinks.h"
#include "batch/messages.h"
#include "batch/pipeline.h"
#include "batch/search.h"
#include "engine/profile.h"
#include "support/fs.h"

namespace verno::batch {
namespace {

// The tree of the test, on a memory file system where there is one: a kill
// loses no page cache, so /dev/shm proves the same as a disk, and 2,000
// replacements by rename cost no journal flushes there.
class KillTree {
public:
    KillTree()
    {
        std::random_device seed;
        const std::filesystem::path base =
            access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
        root_ = base / ("verno-kill-" + std::to_string(seed()) + "-" + std::to_string(seed()));
        std::filesystem::create_directories(root_);
        root_text_ = root_.string() + "/";
    }
    ~KillTree()
    {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    KillTree(const KillTree&) = delete;
    KillTree& operator=(const KillTree&) = delete;

    const std::string& root() const { return root_text_; }
    std::string path(const std::string& relative) const { return root_text_ + relative; }
    void file(const std::string& relative, const std::string& content) const
    {
        testing::write_whole_file(path(relative), content);
    }
    std::string read(const std::string& relative) const { return testing::read_whole_file(path(relative)); }
    bool exists(const std::string& relative) const
    {
        std::error_code ec;
        return std::filesystem::exists(path(relative), ec);
    }
    // Temporary files ("~ve....tmp") anywhere in the tree.
    std::vector<std::string> temp_files() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root_)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("~ve", 0) == 0) out.push_back(e.path().string());
        }
        return out;
    }

private:
    std::filesystem::path root_;
    std::string root_text_;
};

constexpr int FILES = 2000;
constexpr int FOLDERS = 20;
constexpr int KILLS_PER_MODE = 25;

// Templates of the sources; file i takes template i % count.
const std::vector<std::string> TEMPLATES = {
    "int main()\n{\nif (x)\ny();\nreturn 0;\n}\n",
    "static int f(int a)\n{\n   switch (a) {\n   case 1: return 2;\n   }\n   return a;\n}\n",
    "struct s {\r\nint a;\r\n  char *b;\r\n};\r\n",
    "#if X\nint a;\n#else\n    int b;\n#endif\nvoid g(void)\n{\nfor (;;)\nbreak;\n}\n",
    "/* comment\n  continued */\nint h()\n{\n      return 1; // trailing\n}\n",
    "int broken()\n{\nreturn 0;\n}\n}\n",
};

class QuietSink : public MessageSink {
public:
    void append_log(std::string_view, LogKind) override {}
    void show_message(std::string_view) override {}
    Answer ask_question(BoxKind, std::string_view) override { return Answer::cancel; }
};

std::string format_text(const std::string& text)
{
    std::string out;
    const TextResult r = beautify_text(TYPE_C, text.data(), text.size(), out);
    EXPECT_TRUE(r.formatted);
    return out;
}

class KillTest : public ::testing::TestWithParam<std::tuple<bool, int>> {
protected:
    bool backups() const { return std::get<0>(GetParam()); }
    int workers() const { return std::get<1>(GetParam()); }

    void SetUp() override
    {
        testing::reset_batch_globals();
        batch_options.Ack = ACK_NEVER;
        batch_options.Backup = backups() ? 1 : 0;
        for (int i = 0; i < FILES; ++i) {
            names.push_back("d" + std::to_string(i % FOLDERS) + "/f" + std::to_string(i) + ".c");
            paths.push_back(tree.path(names.back()));
        }
        for (const std::string& t : TEMPLATES) {
            once.push_back(format_text(t));
            twice.push_back(format_text(once.back()));
        }
    }
    void TearDown() override { batch_options = BatchOptions(); }

    const std::string& old_text(int i) const { return TEMPLATES[i % TEMPLATES.size()]; }
    const std::string& new_text(int i) const { return once[i % TEMPLATES.size()]; }

    std::string backup_of(int i) const
    {
        char out[PATH_BUFFER_SIZE];
        EXPECT_TRUE(make_backup_name(paths[i].c_str(), batch_options.BackupExtension, out, sizeof out));
        return out;
    }

    // Every source back to its old text; no backups, no temporary files.
    void reset_tree()
    {
        for (int i = 0; i < FILES; ++i) {
            tree.file(names[i], old_text(i));
            std::remove(backup_of(i).c_str());
        }
        for (const std::string& t : tree.temp_files()) std::remove(t.c_str());
    }

    void run_batch_here()
    {
        QuietSink quiet;
        ScopedMessageSink scope(quiet);
        run_files([](int) {});
    }

    // The files in order, on this thread or formatted ahead by workers;
    // `finished(i)` after the turn of file i.
    template <class Finished>
    void run_files(Finished&& finished)
    {
        if (workers() == 1) {
            for (int i = 0; i < FILES; ++i) {
                beautify_file(paths[i].c_str());
                finished(i);
            }
            return;
        }
        begin_batch_run(workers());
        std::deque<int> tickets;
        int next = 0;
        for (int i = 0; i < FILES; ++i) {
            int t = submit_file(paths[i].c_str());
            while (t < 0) {
                finish_submitted(tickets.front());
                tickets.pop_front();
                finished(next++);
                t = submit_file(paths[i].c_str());
            }
            tickets.push_back(t);
        }
        for (int t : tickets) {
            finish_submitted(t);
            finished(next++);
        }
        end_batch_run();
    }

    // The batch in a child process, killed `delay` after it finished `done`
    // files (unless it ends first).
    void run_batch_killed(int done, std::chrono::microseconds delay)
    {
        int progress[2];
        ASSERT_EQ(pipe(progress), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(progress[0]);
            QuietSink quiet;
            install_message_sink(&quiet);
            run_files([&](int) {
                const char tick = 1;
                if (write(progress[1], &tick, 1) != 1) _exit(1);
            });
            _exit(0);
        }
        close(progress[1]);
        char tick;
        for (int i = 0; i < done && read(progress[0], &tick, 1) == 1; ++i) {
        }
        std::this_thread::sleep_for(delay);
        kill(pid, SIGKILL);
        close(progress[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }

    // After a kill: whole files only. Returns what each file holds now.
    std::vector<std::string> expect_whole_files(int round)
    {
        std::vector<std::string> now(FILES);
        for (int i = 0; i < FILES; ++i) {
            if (!tree.exists(names[i])) {
                ADD_FAILURE() << "round " << round << ": " << names[i] << " is missing";
                continue;
            }
            now[i] = tree.read(names[i]);
            const bool is_old = now[i] == old_text(i);
            const bool is_new = now[i] == new_text(i);
            EXPECT_TRUE(is_old || is_new) << "round " << round << ": " << names[i] << " is cut or mixed";
            if (backups() && is_new && !is_old) {
                const std::string backup = backup_of(i).substr(tree.root().size());
                EXPECT_TRUE(tree.exists(backup) && tree.read(backup) == old_text(i))
                    << "round " << round << ": " << names[i] << " replaced without its backup";
            }
        }
        return now;
    }

    QuietSink quiet;                  // the formatter's reports of the templates
    ScopedMessageSink scope{quiet};
    KillTree tree;
    std::vector<std::string> names;  // relative, "/" separated
    std::vector<std::string> paths;  // absolute
    std::vector<std::string> once;   // each template formatted
    std::vector<std::string> twice;  // each template formatted twice
};

TEST_P(KillTest, EveryFileWholeAfterSigkill)
{
    // One uninterrupted run: every file formatted, and the time one file takes.
    reset_tree();
    const auto begin = std::chrono::steady_clock::now();
    run_batch_here();
    const auto per_file = std::chrono::duration_cast<std::chrono::microseconds>(
        (std::chrono::steady_clock::now() - begin) / FILES);
    for (int i = 0; i < FILES; ++i) ASSERT_EQ(tree.read(names[i]), new_text(i)) << names[i];

    std::mt19937 random((backups() ? 8101 : 8102) + 10 * workers());
    std::uniform_int_distribution<int> file(0, FILES - 1);
    std::uniform_int_distribution<long long> within(0, 2 * per_file.count() + 1);
    for (int round = 0; round < KILLS_PER_MODE; ++round) {
        reset_tree();
        const int done = file(random);
        run_batch_killed(done, std::chrono::microseconds(within(random)));
        const std::vector<std::string> before = expect_whole_files(round);
        if (::testing::Test::HasFailure()) return;
        for (int i = 0; i < done; ++i)
            ASSERT_EQ(before[i], new_text(i)) << "round " << round << ": finished before the kill, " << names[i];

        // The next run over the same tree: whatever the kill left, it completes.
        run_batch_here();
        for (int i = 0; i < FILES; ++i) {
            const std::size_t t = i % TEMPLATES.size();
            const std::string& expected = before[i] == old_text(i) ? once[t] : twice[t];
            ASSERT_EQ(tree.read(names[i]), expected) << "round " << round << ": next run, " << names[i];
        }
        // One temporary file per file in hand: one, or as many as the workers format ahead.
        const std::size_t in_hand = workers() == 1 ? 1 : 2 * static_cast<std::size_t>(workers());
        EXPECT_LE(tree.temp_files().size(), in_hand) << "round " << round << ": a kill leaves the files in hand at most";
    }
}

INSTANTIATE_TEST_SUITE_P(Backups, KillTest,
                         ::testing::Combine(::testing::Values(true, false), ::testing::Values(1, 4)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, int>>& info) {
                             return std::string(std::get<0>(info.param) ? "On" : "Off") +
                                    (std::get<1>(info.param) == 1 ? "" : "Workers");
                         });

}  // namespace
}  // namespace verno::batch
