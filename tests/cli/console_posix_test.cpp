// The console tool against what a careful and an unlucky user meets on
// POSIX: full disks, closed and odd standard streams, memory limits, settings
// files that are no files, signals, leftovers of killed runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_tree.h"
#include "support/address_sanitizer.h"
#include "support/small_disk_posix.h"
#include "run_tool.h"

namespace verno::cli {
namespace {

using batch::testing::BatchTree;
using testing::slurp;

const std::string MESSY = "int main()\n{\nif (x)\ny();\nreturn 0;\n}\n";
const std::string TIDY = "int main()\n{\n   if (x)\n      y();\n   return 0;\n}\n";

// How one run is wired.
struct Wiring {
    std::string stdin_path;          // empty: standard input closed
    std::string stdout_path;         // empty: standard output closed
    std::string cwd = "/";
    rlim_t address_limit = 0;        // bytes of address space; 0: none
    int time_bound = 60;             // seconds before the run counts as hung
    int signal_number = 0;           // sent once `signal_when` returns true
    std::function<bool()> signal_when;
};

struct Outcome {
    bool hung = false;
    int status = -1;                 // exit status; -1 when ended by a signal
    int signal_number = 0;           // the signal that ended it
    std::string err;
};

Outcome run_wired(const std::vector<std::string>& args, const Wiring& w)
{
    Outcome o;
    const std::string tool = testing::tool_path();
    char scratch[] = "/tmp/verno-wired-XXXXXX";
    if (tool.empty() || !mkdtemp(scratch)) return o;
    const std::string err = std::string(scratch) + "/err";
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        if (chdir(w.cwd.c_str()) != 0) _exit(126);
        // Each stream opened above the standard numbers, then moved into place.
        const int fd_err = fcntl(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), F_DUPFD, 10);
        const int fd_in = w.stdin_path.empty() ? -1 : fcntl(open(w.stdin_path.c_str(), O_RDONLY), F_DUPFD, 10);
        const int fd_out = w.stdout_path.empty()
                               ? -1
                               : fcntl(open(w.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), F_DUPFD, 10);
        for (const auto& [from, to] : {std::pair{fd_in, 0}, std::pair{fd_out, 1}, std::pair{fd_err, 2}}) {
            if (from < 0) close(to);
            else dup2(from, to);
        }
        if (w.address_limit) {
            rlimit limit{w.address_limit, w.address_limit};
            setrlimit(RLIMIT_AS, &limit);
        }
        execv(tool.c_str(), argv.data());
        _exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(w.time_bound);
    bool signalled = false;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            o.hung = true;
            break;
        }
        if (w.signal_number && !signalled && w.signal_when && w.signal_when()) {
            kill(pid, w.signal_number);
            signalled = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(status)) o.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) o.signal_number = WTERMSIG(status);
    o.err = slurp(err);
    std::filesystem::remove_all(scratch);
    return o;
}

// A C text of about `bytes` bytes (34 a function) that needs re-indenting, or its formatted form.
std::string big_text(std::size_t bytes, bool tidy = false)
{
    std::string text;
    const char* body = tidy ? "()\n{\n   if (x)\n      y();\n   return 0;\n}\n" : "()\n{\nif (x)\ny();\nreturn 0;\n}\n";
    for (std::size_t i = 0; i < bytes / 34; ++i) text += "int f" + std::to_string(i) + body;
    return text;
}

class ConsolePosixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (testing::tool_path().empty()) FAIL() << "the console tool is not built next to the tests";
        setenv("XDG_CONFIG_HOME", config.root().c_str(), 1);
    }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    Wiring in_tree() const
    {
        Wiring w;
        w.cwd = tree.root();
        w.stdin_path = "/dev/null";
        w.stdout_path = "/dev/null";
        return w;
    }

    BatchTree config;
    BatchTree tree;
};

// Every failed read or write of the filter is an error and status 1; a
// script that moves its output over the input on success loses nothing.
TEST_F(ConsolePosixTest, FilterReportsEveryFailedReadOrWrite)
{
    tree.file("valid.c", MESSY);
    tree.dir("folder");
    const struct {
        const char* label;
        std::string in;
        std::string out;
    } rows[] = {
        {"full output", tree.path("valid.c"), "/dev/full"},
        {"directory input", tree.path("folder"), tree.path("out.c")},
        {"closed input", "", tree.path("out.c")},
        {"closed output", tree.path("valid.c"), ""},
    };
    for (const auto& row : rows) {
        Wiring w;
        w.stdin_path = row.in;
        w.stdout_path = row.out;
        const Outcome o = run_wired({"-filter:x.c"}, w);
        EXPECT_EQ(o.status, 1) << row.label << ": " << o.err;
        EXPECT_NE(o.err.find("verno: standard"), std::string::npos) << row.label << ": " << o.err;
    }
    EXPECT_EQ(tree.read("valid.c"), MESSY);
}

using verno::testing::SmallDisk;

// A full disk cut the output short with status 0. Output on the full disk
// is an error; temporary files on it give the input back unchanged.
TEST_F(ConsolePosixTest, FilterOnAFullDisk)
{
    SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "no small file system could be mounted";
    const std::string text = big_text(200u << 10);
    tree.file("in.c", text);
    Wiring w;
    w.stdin_path = tree.path("in.c");
    w.stdout_path = disk.path("out.c");
    Outcome o = run_wired({"-filter:x.c"}, w);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("standard output could not be written"), std::string::npos) << o.err;

    std::remove(disk.path("out.c").c_str());
    setenv("TMPDIR", disk.path("").c_str(), 1);
    w.stdout_path = tree.path("out.c");
    o = run_wired({"-filter:x.c"}, w);
    unsetenv("TMPDIR");
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_TRUE(tree.read("out.c") == text) << "the input unchanged";
    EXPECT_NE(o.err.find("no room"), std::string::npos) << o.err;
}

// The filter streams as the batch does: an input several times larger than
// the address space still left comes out formatted, from a pipe or a file.
TEST_F(ConsolePosixTest, FilterStreamsUnderAMemoryLimit)
{
    if (verno::testing::under_address_sanitizer) GTEST_SKIP() << "an address-space limit cannot hold the sanitizer's shadow";
    const std::string text = big_text(24u << 20);
    tree.file("big.c", text);
    Wiring w;
    w.stdin_path = tree.path("big.c");
    w.stdout_path = tree.path("out.c");
    w.address_limit = 40u << 20;
    const Outcome o = run_wired({"-filter:x.c"}, w);
    EXPECT_EQ(o.status, 0) << o.err;
    const std::string out = tree.read("out.c");
    EXPECT_TRUE(out == big_text(24u << 20, true)) << "formatted, whole";

    // A pipe cannot seek: the input is kept in a temporary copy, which is gone after.
    const std::string fifo = tree.path("in.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread feeder([&] {
        const int fd = open(fifo.c_str(), O_WRONLY);
        for (std::size_t done = 0; fd >= 0 && done < text.size();) {
            const ssize_t n = write(fd, text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (fd >= 0) close(fd);
    });
    w.stdin_path = fifo;
    const Outcome piped = run_wired({"-filter:x.c"}, w);
    feeder.join();
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(tree.read("out.c"), out);
}

// A settings file that is a FIFO hung the start; one that is a link to
// /dev/zero grew without end. Only a regular file is read as settings.
TEST_F(ConsolePosixTest, SettingsFileMustBeARegularFile)
{
    config.dir("Marrowfieldtech/VERNO");
    const std::string ini = config.path("Marrowfieldtech/VERNO/VERNO.ini");
    for (const char* kind : {"fifo", "zero"}) {
        std::remove(ini.c_str());
        if (std::strcmp(kind, "fifo") == 0)
            ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0);
        else
            ASSERT_EQ(symlink("/dev/zero", ini.c_str()), 0);
        tree.file("a.c", MESSY);
        Wiring w = in_tree();
        w.time_bound = 20;
        // A bound on a regression that grows without end (none under the
        // sanitizer, which needs far more address space for itself).
        if (!verno::testing::under_address_sanitizer) w.address_limit = 512u << 20;
        const Outcome o = run_wired({"-ack:0", "a.c"}, w);
        EXPECT_FALSE(o.hung) << kind;
        EXPECT_EQ(o.status, 0) << kind << ": " << o.err;
        EXPECT_EQ(tree.read("a.c"), TIDY) << kind;
    }
}

// The console leaves a file whose text would not change untouched; the
// settings key brings back the window program's rewrite with its backup.
TEST_F(ConsolePosixTest, UnchangedFilesAreLeftAloneUnlessTheSettingsSayOtherwise)
{
    tree.file("tidy.c", TIDY);
    struct stat before {};
    ASSERT_EQ(stat(tree.path("tidy.c").c_str(), &before), 0);
    Outcome o = run_wired({"-ack:0", "tidy.c"}, in_tree());
    EXPECT_EQ(o.status, 0) << o.err;
    struct stat after {};
    ASSERT_EQ(stat(tree.path("tidy.c").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_FALSE(tree.exists("tidy.$c"));

    config.file("Marrowfieldtech/VERNO/VERNO.ini", "[General]\nRewriteUnchanged=1\n");
    o = run_wired({"-ack:0", "tidy.c"}, in_tree());
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(tree.read("tidy.$c"), TIDY);
}

// SIGINT, SIGTERM and SIGHUP during a run delete the temporary file; the
// source stays whole.
TEST_F(ConsolePosixTest, SignalsLeaveNoTemporaryFile)
{
    const std::string text = big_text(48u << 20);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        tree.file("big.c", text);
        Wiring w = in_tree();
        w.signal_number = sig;
        w.signal_when = [&] { return !tree.temp_files().empty(); };
        const Outcome o = run_wired({"-ack:0", "-bak:0", "big.c"}, w);
        EXPECT_EQ(o.signal_number, sig) << "status " << o.status << ": " << o.err;
        EXPECT_EQ(tree.temp_files(), std::vector<std::string>{});
        const std::string now = tree.read("big.c");
        EXPECT_TRUE(now == text || now.size() > text.size()) << "the source is whole, old or new";
    }
}

// With workers several files are in hand at once: a signal deletes the
// temporary file of every one of them, and every source stays whole.
TEST_F(ConsolePosixTest, SignalsLeaveNoTemporaryFileWithWorkers)
{
    const std::string text = big_text(8u << 20);
    const std::vector<std::string> names = {"a.c", "b.c", "c.c", "d.c", "e.c", "f.c"};
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        for (const std::string& n : names) tree.file(n, text);
        Wiring w = in_tree();
        w.signal_number = sig;
        w.signal_when = [&] { return tree.temp_files().size() >= 2; };
        const Outcome o = run_wired({"-ack:0", "-bak:0", "-j:4", "*.c"}, w);
        EXPECT_EQ(o.signal_number, sig) << "status " << o.status << ": " << o.err;
        EXPECT_EQ(tree.temp_files(), std::vector<std::string>{});
        for (const std::string& n : names) {
            const std::string now = tree.read(n);
            EXPECT_TRUE(now == text || now == big_text(8u << 20, true)) << n << " is whole, old or new";
        }
    }
}

// After SIGKILL nothing runs: the next run over the directory removes the
// leftover of a killed run, and nothing that is not one.
TEST_F(ConsolePosixTest, NextRunRemovesStaleTemporaryFilesOnly)
{
    tree.file("a.c", MESSY);
    const auto make = [&](const std::string& name, mode_t mode, bool old) {
        tree.file(name, "left");
        chmod(tree.path(name).c_str(), mode);
        if (old) {
            utimbuf times{std::time(nullptr) - 3600, std::time(nullptr) - 3600};
            utime(tree.path(name).c_str(), &times);
        }
    };
    make("~veabcde.tmp", 0600, true);   // a killed run's
    make("~veabcdf.tmp", 0644, true);   // not made as we make ours
    make("~veabcdg.tmp", 0600, false);  // too fresh: perhaps just created
    make("~veabcdh.tmp", 0600, true);   // held by a live process
    make("~veabcd.tmp", 0600, true);    // not our pattern
    const int held = open(tree.path("~veabcdh.tmp").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const Outcome o = run_wired({"-ack:0", "a.c"}, in_tree());
    close(held);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(tree.read("a.c"), TIDY);
    std::vector<std::string> left = tree.temp_files();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"~veabcdf.tmp", "~veabcdg.tmp", "~veabcdh.tmp"}));
    EXPECT_TRUE(tree.exists("~veabcd.tmp"));
}

}  // namespace
}  // namespace verno::cli
