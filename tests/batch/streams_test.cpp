#include "batch/streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch_tree.h"
#include "support/fs.h"

namespace verno::batch {
namespace {

using testing::BatchTree;

std::string pattern_bytes(std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return s;
}

// Reads the whole stream in pieces of `chunk` bytes.
std::string read_all(Stream* s, std::uint32_t chunk)
{
    std::string out;
    std::vector<char> buffer(chunk);
    for (;;) {
        const int n = stream_read(buffer.data(), chunk, s);
        EXPECT_GE(n, 0);
        if (n <= 0) break;
        out.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return out;
}

class StreamsTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(stream_state.handles_held, 0) << "a test left handles open"; }
    BatchTree tree;
};

// A file of exactly 1 MiB is held whole; one byte more is read through the
// 8 KiB window. Both read back exactly, whatever the piece size.
TEST_F(StreamsTest, WholeBufferUpToOneMebibyteWindowBeyond)
{
    struct Case {
        std::size_t size;
        bool window;
    } cases[] = {{0, false}, {1, false}, {STREAM_WHOLE_MAX, false}, {STREAM_WHOLE_MAX + 1, true}, {3 * 65536 + 17, false}};
    for (const Case& c : cases) {
        const std::string content = pattern_bytes(c.size);
        tree.file("f.bin", content);
        for (std::uint32_t chunk : {1u, 4095u, 8192u, 10000u, 70000u}) {
            if (c.size > 200000 && chunk == 1) continue;  // byte by byte is shown on the small files
            Stream* s = stream_open(tree.path("f.bin").c_str(), "rb");
            ASSERT_NE(s, nullptr);
            EXPECT_EQ((s->header.flags & STREAM_WINDOW) != 0, c.window) << c.size;
            EXPECT_EQ(s->buffer.size, c.window ? STREAM_WINDOW_SIZE : c.size);
            EXPECT_EQ(read_all(s, chunk), content) << c.size << " in pieces of " << chunk;
            stream_close(s);
        }
    }
}

// Once the last byte of a whole-file stream is in memory its handle is
// closed, so the file may be deleted while the stream still serves it.
TEST_F(StreamsTest, WholeFileClosesHandleAfterLastByte)
{
    tree.file("c.txt", "hello world");
    Stream* s = stream_open(tree.path("c.txt").c_str(), "r");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(stream_state.handles_held, 1);
    char five[5];
    ASSERT_EQ(stream_read(five, 5, s), 5);
    EXPECT_EQ(stream_state.handles_held, 0);
    EXPECT_EQ(s->header.flags & STREAM_HOLDS_HANDLE, 0);
    EXPECT_EQ(support::fs_delete(tree.path("c.txt").c_str()), 0);
    EXPECT_FALSE(tree.exists("c.txt"));
    char rest[32];
    ASSERT_EQ(stream_read(rest, sizeof rest, s), 6);
    EXPECT_EQ(std::string(rest, 6), " world");
    EXPECT_EQ(stream_read(rest, sizeof rest, s), 0);
    stream_close(s);
}

// With 13 streams holding handles, a 14th takes the handle of the least
// recently used, which reopens its file when it is read again.
TEST_F(StreamsTest, HandleLimitClosesLeastRecentlyUsedAndReopens)
{
    std::vector<Stream*> streams;
    for (int i = 0; i < STREAM_HANDLE_LIMIT + 1; ++i) {
        tree.file("s" + std::to_string(i), "content " + std::to_string(i));
        streams.push_back(stream_open(tree.path("s" + std::to_string(i)).c_str(), "rb"));
        ASSERT_NE(streams.back(), nullptr);
        EXPECT_LE(stream_state.handles_held, STREAM_HANDLE_LIMIT);
    }
    EXPECT_EQ(stream_state.handles_held, STREAM_HANDLE_LIMIT);
    EXPECT_EQ(streams[0]->header.flags & STREAM_HOLDS_HANDLE, 0) << "the oldest lost its handle";
    for (int i = 1; i <= STREAM_HANDLE_LIMIT; ++i) EXPECT_NE(streams[i]->header.flags & STREAM_HOLDS_HANDLE, 0) << i;

    // Touching stream 1 makes stream 2 the oldest holder; reading stream 0
    // reopens it and takes stream 2's handle.
    char byte;
    ASSERT_EQ(stream_read(&byte, 0, streams[1]), 0);
    EXPECT_EQ(read_all(streams[0], 3), "content 0");
    EXPECT_EQ(streams[2]->header.flags & STREAM_HOLDS_HANDLE, 0);
    EXPECT_NE(streams[1]->header.flags & STREAM_HOLDS_HANDLE, 0);
    EXPECT_EQ(read_all(streams[2], 64), "content 2");
    for (Stream* s : streams) stream_close(s);
}

// A large file read through the window with its handle taken away between
// reads: the reopened handle continues at the right place.
TEST_F(StreamsTest, WindowStreamReopensMidFile)
{
    const std::string content = pattern_bytes(STREAM_WHOLE_MAX + 50000);
    tree.file("big.bin", content);
    tree.file("other", "x");
    Stream* big = stream_open(tree.path("big.bin").c_str(), "rb");
    ASSERT_NE(big, nullptr);
    std::string got;
    std::vector<char> buffer(12345);
    std::vector<Stream*> others;
    for (int round = 0; round < 4; ++round) {
        const int n = stream_read(buffer.data(), static_cast<std::uint32_t>(buffer.size()), big);
        ASSERT_GT(n, 0);
        got.append(buffer.data(), static_cast<std::size_t>(n));
        for (int i = 0; i < STREAM_HANDLE_LIMIT; ++i) others.push_back(stream_open(tree.path("other").c_str(), "r"));
        EXPECT_EQ(big->header.flags & STREAM_HOLDS_HANDLE, 0);
        for (Stream* s : others) stream_close(s);
        others.clear();
    }
    got += read_all(big, 9000);
    EXPECT_EQ(got, content);
    stream_close(big);
}

TEST_F(StreamsTest, OpenFailures)
{
    tree.dir("sub");
    tree.file("f", "x");
    struct Case {
        std::string path;
        const char* mode;
        int error;
    } cases[] = {
        {tree.path("sub"), "rb", STREAM_ENOTFILE},
        {tree.path("missing"), "rb", STREAM_ENOENT},
        {tree.path("f"), "a", STREAM_EIO},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stream_open(c.path.c_str(), c.mode), nullptr) << c.path;
        EXPECT_EQ(stream_state.last_error, c.error) << c.path;
    }
    EXPECT_EQ(stream_state.handles_held, 0);
}

// A platform read that fails during a fill comes back as -3.
TEST_F(StreamsTest, ReadFailureIsReported)
{
    tree.file("f", pattern_bytes(100));
    Stream* s = stream_open(tree.path("f").c_str(), "rb");
    ASSERT_NE(s, nullptr);
    support::fs_fail_nth(support::FS_OP_READ, 1, support::FS_EACCES);
    char buffer[10];
    EXPECT_EQ(stream_read(buffer, sizeof buffer, s), STREAM_EIO);
    support::fs_clear_faults();
    EXPECT_EQ(stream_read(buffer, sizeof buffer, s), 10);
    stream_close(s);
}

}  // namespace
}  // namespace verno::batch
