// The Java formatter over real Java: a fixed selection of the JDK's own
// sources, when a JDK with its source archive is installed. Only whitespace
// changes, one output line per input line, and no fault is reported on
// code that compiles.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/java_format_harness.h"

extern char** environ;

namespace verno::engine {
namespace {

namespace fs = std::filesystem;

// The source archives of the installed JDKs, in name order.
std::vector<fs::path> source_archives()
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it("/usr/lib/jvm", ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path zip = it->path() / "lib" / "src.zip";
        if (fs::is_regular_file(zip, ec)) found.push_back(zip);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Runs unzip on the archive with the arguments as given (no shell); true
// when it ran and finished with status 0.
bool unzip(const fs::path& archive, const std::string& pattern, const fs::path& into)
{
    const std::string a = archive.string(), d = into.string();
    std::vector<char*> argv = {const_cast<char*>("unzip"), const_cast<char*>("-qq"), const_cast<char*>("-o"),
                               const_cast<char*>(a.c_str()), const_cast<char*>(pattern.c_str()),
                               const_cast<char*>("-d"), const_cast<char*>(d.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "unzip", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The java.util package tree of the newest archive by name: every second
// file in name order, at most 300, so the test stays fast and reads the
// same files on every run on this machine.
TEST(JavaFormatInvariant, JdkSources)
{
    const auto archives = source_archives();
    if (archives.empty()) GTEST_SKIP() << "no JDK source archive under /usr/lib/jvm";
    char pattern[] = "/tmp/verno-jdk-XXXXXX";
    const char* dir = mkdtemp(pattern);
    ASSERT_NE(dir, nullptr);
    const fs::path root = dir;
    if (!unzip(archives.back(), "java.base/java/util/*.java", root)) {
        fs::remove_all(root);
        GTEST_SKIP() << "unzip could not extract java.util from " << archives.back().string();
    }
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".java") files.push_back(it->path());
    std::sort(files.begin(), files.end());
    int checked = 0;
    int with_reports = 0;
    for (std::size_t i = 0; i < files.size() && checked < 300; i += 2, ++checked) {
        const std::string input = java_testing::read_file(files[i]);
        reset_profiles();
        const auto r = java_testing::format_java(input);
        java_testing::expect_only_whitespace_changed(input, r.output, files[i].string());
        if (r.errors) {
            ++with_reports;
            ADD_FAILURE() << files[i].string() << "\n" << r.log;
        }
    }
    fs::remove_all(root, ec);
    EXPECT_GT(checked, 100) << "from " << archives.back().string();
    EXPECT_EQ(with_reports, 0);
}

}  // namespace
}  // namespace verno::engine
