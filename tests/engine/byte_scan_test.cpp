// Byte scans in groups of eight or sixteen: the same answers as a plain loop
// over the bytes, for every start and length a group boundary can cut, with
// the wanted bytes first, last, repeated and next to bytes one above them
// (the zero-byte test borrows across such neighbours).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/byte_scan.h"

namespace verno::engine {
namespace {

// Texts over a small alphabet of stop bytes, blanks and their neighbours.
std::vector<std::string> sample_texts()
{
    std::vector<std::string> texts = {
        "abcdefghijklmnopqrstuvwxyz0123456789",
        "        \t\t  \t        x",
        "/\\\r\n0]\x0E\x0B!",
        std::string(40, ' ') + "\t",
    };
    const char alphabet[] = {' ', '\t', '!', '\n', '\v', '\r', '\x0E', '/', '0', '\\', ']', 'a'};
    std::uint32_t seed = 12345;
    for (int t = 0; t < 24; ++t) {
        std::string text;
        for (int i = 0; i < 48; ++i) {
            seed = seed * 1103515245u + 12345u;
            // Mostly ordinary bytes, so that long runs occur.
            const std::uint32_t pick = (seed >> 16) % 40;
            text += pick < sizeof alphabet ? alphabet[pick] : 'a';
        }
        texts.push_back(text);
    }
    return texts;
}

TEST(ByteScanTest, ScansAgreeWithAPlainLoopForEveryRange)
{
    for (const std::string& text : sample_texts()) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        for (std::size_t start = 0; start <= text.size(); ++start) {
            for (std::size_t n = 0; start + n <= text.size(); ++n) {
                const unsigned char* p = bytes + start;
                const std::string where = testing::PrintToString(text.substr(start, n));

                std::size_t stop = 0;
                while (stop < n && p[stop] != '\r' && p[stop] != '\n' && p[stop] != '\\' && p[stop] != '/') ++stop;
                const unsigned char* found = find_first_of<'\r', '\n', '\\', '/'>(p, p + n);
                EXPECT_EQ(found - p, static_cast<std::ptrdiff_t>(stop)) << where;

                std::size_t blanks = 0;
                bool tabs = false;
                while (blanks < n && (p[blanks] == ' ' || p[blanks] == '\t')) tabs |= p[blanks++] == '\t';
                bool found_tabs = !tabs;
                EXPECT_EQ(blank_run(p, n, found_tabs), blanks) << where;
                EXPECT_EQ(found_tabs, tabs) << where;

                EXPECT_EQ(holds_byte<'\t'>(p, n), std::string(text, start, n).find('\t') != std::string::npos)
                    << where;

                // The copy stops where the scan for its bytes stops, and
                // stores nothing beyond the room it is promised.
                std::size_t plain = 0;
                while (plain < n && p[plain] != '\t' && p[plain] != '\n') ++plain;
                std::vector<unsigned char> to(n + byte_scan_detail::COPY_SLACK + 8, '#');
                const std::size_t copied = copy_until_of<'\t', '\n'>(to.data(), p, p + n);
                EXPECT_EQ(copied, plain) << where;
                EXPECT_EQ(std::string(to.begin(), to.begin() + static_cast<std::ptrdiff_t>(copied)),
                          text.substr(start, plain))
                    << where;
                for (std::size_t i = n + byte_scan_detail::COPY_SLACK; i < to.size(); ++i)
                    EXPECT_EQ(to[i], '#') << where;
            }
        }
    }
}

}  // namespace
}  // namespace verno::engine
