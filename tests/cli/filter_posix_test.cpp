// The filter's transfer inside the system: it sends a file's rest from its
// position on, and where it cannot, it leaves the position where a copy
// through memory must go on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "cli/filter.h"

namespace verno::cli {
namespace {

// A file unnamed at once, holding `text`.
int temp_with(const std::string& text)
{
    char name[] = "/tmp/verno-send-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return -1;
    unlink(name);
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return -1;
    return fd;
}

std::string contents(int fd)
{
    std::string text;
    char block[4096];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) text.append(block, static_cast<std::size_t>(n));
    return text;
}

TEST(FilterSend, SendsTheRestFromThePosition)
{
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
    const int from = temp_with(text);
    const int to = temp_with("");
    ASSERT_GE(from, 0);
    ASSERT_GE(to, 0);
    ASSERT_EQ(lseek(from, 100, SEEK_SET), 100);
    std::uint64_t sent = 0;
    if (!send_rest(from, to, sent)) {
        // No transfer inside this system: nothing may have moved.
        EXPECT_EQ(sent, 0u);
        EXPECT_EQ(lseek(from, 0, SEEK_CUR), 100);
    } else {
        EXPECT_EQ(sent, text.size() - 100);
        EXPECT_TRUE(contents(to) == text.substr(100));
        EXPECT_EQ(lseek(from, 0, SEEK_CUR), static_cast<off_t>(text.size()));
    }
    close(from);
    close(to);
}

// Out of a pipe nothing can be sent: false, and every byte still to be read.
TEST(FilterSend, LeavesAPipeToTheCopy)
{
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    ASSERT_EQ(write(pipe_ends[1], "abc", 3), 3);
    close(pipe_ends[1]);
    const int to = temp_with("");
    ASSERT_GE(to, 0);
    std::uint64_t sent = 0;
    const bool all = send_rest(pipe_ends[0], to, sent);
    char rest[8] = {};
    const ssize_t n = read(pipe_ends[0], rest, sizeof rest);
    if (!all) {
        EXPECT_EQ(sent, 0u);
        EXPECT_EQ(std::string(rest, n > 0 ? static_cast<std::size_t>(n) : 0), "abc");
    } else {
        EXPECT_EQ(contents(to), "abc");
    }
    close(pipe_ends[0]);
    close(to);
}

}  // namespace
}  // namespace verno::cli
