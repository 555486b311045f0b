#pragma once
// Byte scans eight at a time: the readers' and the writer's searches for the
// few bytes that end a run of ordinary text.
//
// A group of eight bytes is tested for each wanted byte with the zero-byte
// test of a word, with no branch per byte; the group that holds one is
// searched byte by byte, so the result does not depend on the byte order.
//
// Operations:
//   find_first_of<B...>   the first of the bytes B... in a range, or its end
//   holds_byte<B>         whether a range holds the byte B

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace verno::engine {

namespace byte_scan_detail {

inline constexpr std::uint64_t ONES = 0x0101010101010101u;
inline constexpr std::uint64_t HIGHS = 0x8080808080808080u;

// Non-zero when some byte of v equals b.
template <unsigned char B>
constexpr std::uint64_t holds(std::uint64_t v)
{
    const std::uint64_t x = v ^ (ONES * B);
    return (x - ONES) & ~x & HIGHS;
}

inline std::uint64_t load8(const unsigned char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

}  // namespace byte_scan_detail

// The first byte of [p, end) that is one of B..., or end.
template <unsigned char... B>
inline const unsigned char* find_first_of(const unsigned char* p, const unsigned char* end)
{
    using namespace byte_scan_detail;
    while (end - p >= 8) {
        const std::uint64_t v = load8(p);
        if ((holds<B>(v) | ...)) break;
        p += 8;
    }
    while (p != end && ((*p != B) && ...)) ++p;
    return p;
}

// Whether [p, p + n) holds the byte B.
template <unsigned char B>
inline bool holds_byte(const unsigned char* p, std::size_t n)
{
    using namespace byte_scan_detail;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        if (holds<B>(load8(p + i))) return true;
    for (; i < n; ++i)
        if (p[i] == B) return true;
    return false;
}

}  // namespace verno::engine
