#pragma once
// Byte scans in groups: the readers' and the writer's searches for the few
// bytes that end a run of ordinary text.
//
// Where the machine has SSE2, groups of sixteen bytes are compared with each
// wanted byte at once, and the mask of the matches gives the first. Else,
// and for what is left of a short range, a group of eight bytes is tested
// for each wanted byte with the zero-byte test of a word, with no branch per
// byte. Within the group that holds one, the lowest flagged byte is the
// first in memory on a little-endian machine (the test never flags a byte
// below the first true one); elsewhere the group is searched byte by byte.
// The end of a range is read as the last whole group of it, never past it.
//
// Operations:
//   find_first_of<B...>   the first of the bytes B... in a range, or its end
//   copy_until_of<B...>   a range copied up to the first of the bytes B...
//   holds_byte<B>         whether a range holds the byte B
//   blank_run             the spaces and tabs at the start of a range
//   letter_run16          the ASCII letters, digits and underscores leading 16 bytes
//   tab_newline_stops64   the tabs and newlines (bytes 0x08..0x0B) of 64 bytes, as a mask

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define VERNO_BYTE_SCAN_SSE2 1
#else
#define VERNO_BYTE_SCAN_SSE2 0
#endif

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

// The high bit of each byte of v that is not zero, exactly.
constexpr std::uint64_t nonzero_bytes(std::uint64_t v)
{
    return (((v & ~HIGHS) + ~HIGHS) | v) & HIGHS;
}

inline std::uint64_t load8(const unsigned char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline constexpr bool LITTLE_ENDIAN_WORDS = std::endian::native == std::endian::little;

// The index of the first flagged byte of a non-zero mask of high bits.
inline std::size_t first_flagged(std::uint64_t mask)
{
    return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
}

#if VERNO_BYTE_SCAN_SSE2
// Groups of sixteen where the machine has SSE2 (every x86-64): one compare
// per wanted byte and a mask with one bit per byte, bit i for byte i.
inline __m128i load16(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

template <unsigned char First, unsigned char... Rest>
inline unsigned vector_mask(__m128i v)
{
    __m128i m = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(First)));
    ((m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(Rest))))), ...);
    return static_cast<unsigned>(_mm_movemask_epi8(m));
}
#endif

// Bytes `copy_until_of` may store past the ones it copies.
inline constexpr std::size_t COPY_SLACK = 16;

}  // namespace byte_scan_detail

// The first byte of [p, end) that is one of B..., or end.
template <unsigned char... B>
inline const unsigned char* find_first_of(const unsigned char* p, const unsigned char* end)
{
    using namespace byte_scan_detail;
    const unsigned char* const start = p;
#if VERNO_BYTE_SCAN_SSE2
    while (end - p >= 16) {
        const unsigned mask = vector_mask<B...>(load16(p));
        if (mask) return p + std::countr_zero(mask);
        p += 16;
    }
    if (p != end && end - start >= 16) {
        // The last few bytes as the top of the group that ends the range.
        const unsigned mask = vector_mask<B...>(load16(end - 16)) >> (16 - (end - p));
        return mask ? p + std::countr_zero(mask) : end;
    }
#endif
    while (end - p >= 8) {
        const std::uint64_t found = (holds<B>(load8(p)) | ...);
        if (found) {
            if constexpr (LITTLE_ENDIAN_WORDS) return p + first_flagged(found);
            break;
        }
        p += 8;
    }
    if constexpr (LITTLE_ENDIAN_WORDS) {
        // The last few bytes as the top of the word that ends with the
        // range, when the range is that long: no byte loop.
        const std::size_t rest = static_cast<std::size_t>(end - p);
        if (rest > 0 && rest < 8 && end - start >= 8) {
            const std::uint64_t found = (holds<B>(load8(end - 8)) | ...) >> (8 * (8 - rest));
            return found ? p + first_flagged(found) : end;
        }
    }
    while (p != end && ((*p != B) && ...)) ++p;
    return p;
}

// Copies the bytes of [p, end) to `to` up to the first that is one of B...,
// and returns how many it copied (end - p when none is there). The copy moves
// whole groups: `to` must have room for (end - p) + COPY_SLACK bytes, and the
// bytes stored past the count are left as they fall (free room the caller
// overwrites). Little-endian machines only (LITTLE_ENDIAN_WORDS).
template <unsigned char... B>
inline std::size_t copy_until_of(unsigned char* to, const unsigned char* p, const unsigned char* end)
{
    using namespace byte_scan_detail;
    const unsigned char* const start = p;
#if VERNO_BYTE_SCAN_SSE2
    while (end - p >= 16) {
        const __m128i v = load16(p);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + (p - start)), v);
        const unsigned mask = vector_mask<B...>(v);
        if (mask) return static_cast<std::size_t>(p - start) + static_cast<std::size_t>(std::countr_zero(mask));
        p += 16;
    }
    if (p != end && end - start >= 16) {
        const std::size_t rest = static_cast<std::size_t>(end - p);
        const __m128i v = load16(end - 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + (end - 16 - start)), v);
        const unsigned mask = vector_mask<B...>(v) >> (16 - rest);
        return static_cast<std::size_t>(p - start) + (mask ? static_cast<std::size_t>(std::countr_zero(mask)) : rest);
    }
#endif
    while (end - p >= 8) {
        const std::uint64_t v = load8(p);
        std::memcpy(to + (p - start), &v, 8);
        const std::uint64_t found = (holds<B>(v) | ...);
        if (found) return static_cast<std::size_t>(p - start) + first_flagged(found);
        p += 8;
    }
    const std::size_t rest = static_cast<std::size_t>(end - p);
    if (rest == 0) return static_cast<std::size_t>(end - start);
    if (end - start >= 8) {
        // The last few bytes as the top of the word that ends the range.
        const std::uint64_t v = load8(end - 8);
        std::memcpy(to + (end - 8 - start), &v, 8);
        const std::uint64_t found = (holds<B>(v) | ...) >> (8 * (8 - rest));
        return static_cast<std::size_t>(p - start) + (found ? first_flagged(found) : rest);
    }
    std::size_t i = static_cast<std::size_t>(p - start);
    while (start + i != end && ((start[i] != B) && ...)) {
        to[i] = start[i];
        ++i;
    }
    return i;
}

// Whether [p, p + n) holds the byte B. (The last group of a range at least
// a group long is the one that ends it, overlapping the one before: the
// question is only whether, not where.)
template <unsigned char B>
inline bool holds_byte(const unsigned char* p, std::size_t n)
{
    using namespace byte_scan_detail;
    std::size_t i = 0;
#if VERNO_BYTE_SCAN_SSE2
    if (n >= 16) {
        for (; i + 16 <= n; i += 16)
            if (vector_mask<B>(load16(p + i))) return true;
        return i < n && vector_mask<B>(load16(p + n - 16)) != 0;
    }
#endif
    if (n >= 8) {
        for (; i + 8 <= n; i += 8)
            if (holds<B>(load8(p + i))) return true;
        return i < n && holds<B>(load8(p + n - 8)) != 0;
    }
    for (; i < n; ++i)
        if (p[i] == B) return true;
    return false;
}

// The length of the run of spaces and tabs at the start of [p, p + n);
// `tabs` tells whether a tab is among them.
inline std::size_t blank_run(const unsigned char* p, std::size_t n, bool& tabs)
{
    using namespace byte_scan_detail;
    std::size_t k = 0;
    std::uint64_t tab_bytes = 0;
#if VERNO_BYTE_SCAN_SSE2
    unsigned tab_bits = 0;
    for (; k + 16 <= n; k += 16) {
        const __m128i v = load16(p + k);
        const unsigned tab_mask = vector_mask<'\t'>(v);
        const unsigned other = ~(vector_mask<' '>(v) | tab_mask) & 0xFFFFu;
        if (other) {
            // Only the tabs before the first other byte count.
            const unsigned i = static_cast<unsigned>(std::countr_zero(other));
            tabs = (tab_bits | (tab_mask & ((1u << i) - 1))) != 0;
            return k + i;
        }
        tab_bits |= tab_mask;
    }
    tab_bytes = tab_bits != 0 ? HIGHS : 0;  // (only whether there was one counts)
#endif
    if constexpr (LITTLE_ENDIAN_WORDS) {
        for (; k + 8 <= n; k += 8) {
            const std::uint64_t v = load8(p + k);
            const std::uint64_t not_tab = nonzero_bytes(v ^ (ONES * '\t'));
            const std::uint64_t other = nonzero_bytes(v ^ (ONES * ' ')) & not_tab;
            if (other) {
                // Only the tabs before the first other byte count.
                const std::size_t i = first_flagged(other);
                tab_bytes |= ~not_tab & HIGHS & ((std::uint64_t{1} << (8 * i)) - 1);
                tabs = tab_bytes != 0;
                return k + i;
            }
            tab_bytes |= ~not_tab & HIGHS;
        }
    }
    bool tab_seen = tab_bytes != 0;
    for (; k < n && (p[k] == ' ' || p[k] == '\t'); ++k) tab_seen |= p[k] == '\t';
    tabs = tab_seen;
    return k;
}

// How many of the 16 bytes `b` are ASCII letters, digits or underscores
// before the first that is none (16: all are). Each range is one signed
// compare after moving it to the bottom of the signed bytes.
#if VERNO_BYTE_SCAN_SSE2
inline std::size_t letter_run16(__m128i b)
{
    const __m128i lower = _mm_or_si128(b, _mm_set1_epi8(0x20));
    const __m128i letter = _mm_cmplt_epi8(_mm_add_epi8(lower, _mm_set1_epi8(static_cast<char>(0x80 - 'a'))),
                                          _mm_set1_epi8(static_cast<char>(-128 + 26)));
    const __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(b, _mm_set1_epi8(static_cast<char>(0x80 - '0'))),
                                         _mm_set1_epi8(static_cast<char>(-128 + 10)));
    const __m128i under = _mm_cmpeq_epi8(b, _mm_set1_epi8('_'));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), under)));
    return static_cast<std::size_t>(__builtin_ctz(~mask));  // (bit 16 of ~mask is set)
}

// The bytes 0x08..0x0B of the 64 bytes at p (tab and newline among them,
// found by one compare a group), one bit each, bit i for p[i]; with Copy
// the 64 bytes are stored at `to` on the way. The caller makes sure 64
// bytes may be read at p (and written at `to`).
template <bool Copy>
inline std::uint64_t tab_newline_stops64(const unsigned char* p, unsigned char* to)
{
    static_assert('\t' == 0x09 && '\n' == 0x0A);
    const __m128i low = _mm_set1_epi8(static_cast<char>(0xFC));
    const __m128i eight = _mm_set1_epi8(0x08);
    std::uint64_t stops = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        if constexpr (Copy) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16 * i), v);
        const __m128i found = _mm_cmpeq_epi8(_mm_and_si128(v, low), eight);
        stops |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(found))) << (16 * i);
    }
    return stops;
}
#endif

}  // namespace verno::engine
