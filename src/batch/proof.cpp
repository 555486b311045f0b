// Proof of a formatted text.
//
// Invariants:
//  1. A digest depends on its byte sequence only: add_word is exactly
//     add_byte of its eight bytes, lowest first, whatever pending_bits is
//     (StreamDigest::add_word).
//  2. The stage holds the kept bytes not yet digested, in order; digesting
//     them later changes nothing, by 1. (feed, kept_digest)
//  3. feed gives the same account for any cutting of the stream into
//     blocks: the only state carried between bytes is the digests' pending
//     bytes, the stage and after_cr (feed).
#include "batch/proof.h"

#include <bit>
#include <cstring>

namespace verno::batch {

namespace {

constexpr std::uint64_t ONES = 0x0101010101010101u;
constexpr std::uint64_t HIGHS = 0x8080808080808080u;

// Eight bytes as a word, the first in the lowest bits, on any host.
std::uint64_t load_word(const unsigned char* p)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    } else {
        std::uint64_t w = 0;
        for (int i = 7; i >= 0; --i) w = (w << 8) | p[i];
        return w;
    }
}

constexpr std::uint64_t LOW_SEVENS = 0x7F7F7F7F7F7F7F7Fu;

// The high bit of every byte of w that equals c, and no other bit.
constexpr std::uint64_t bytes_equal(std::uint64_t w, unsigned char c)
{
    const std::uint64_t x = w ^ (ONES * c);
    return ~(((x & LOW_SEVENS) + LOW_SEVENS) | x | LOW_SEVENS);
}

// How many bytes have their high bit set in w (which holds only high bits).
constexpr std::uint64_t high_bits(std::uint64_t w) { return ((w >> 7) * ONES) >> 56; }

}  // namespace

void Proof::feed(const unsigned char* bytes, std::size_t n)
{
    // Branch-free per byte: whether a byte is kept follows the text, which
    // no branch predictor learns.
    std::uint64_t ends = line_ends;
    bool cr_last = after_cr;
    std::uint32_t at = staged;
    const unsigned char* p = bytes;
    const unsigned char* const end = bytes + n;
    while (p != end) {
        // A piece that fills the stage at most.
        const std::size_t room = PROOF_STAGE - at;
        const unsigned char* const piece_end = static_cast<std::size_t>(end - p) > room ? p + room : end;
        for (; piece_end - p >= 8; p += 8) {
            const std::uint64_t w = load_word(p);
            full.add_word(w);
            const std::uint64_t cr = bytes_equal(w, '\r');
            const std::uint64_t lf = bytes_equal(w, '\n');
            const std::uint64_t kept_ones = (~(bytes_equal(w, ' ') | bytes_equal(w, '\t') | cr | lf) >> 7) & ONES;
            // Every byte is written where the kept ones end; the end moves
            // on past the kept ones only.
            for (int i = 0; i < 8; ++i) {
                stage[at] = p[i];
                at += static_cast<std::uint32_t>((kept_ones >> (8 * i)) & 1);
            }
            // Each CR and each LF ends a line, but an LF right after a CR
            // (in this word or at the end of the one before) only with it.
            const std::uint64_t pairs = lf & ((cr << 8) | (cr_last ? 0x80u : 0u));
            ends += high_bits(cr) + high_bits(lf) - high_bits(pairs);
            cr_last = (cr >> 63) != 0;
        }
        for (; p != piece_end; ++p) {
            const unsigned char c = *p;
            full.add_byte(c);
            if (c == '\r') {
                ++ends;
                cr_last = true;
                continue;
            }
            if (c == '\n') {
                if (!cr_last) ++ends;
            } else if (c != ' ' && c != '\t') {
                stage[at++] = c;
            }
            cr_last = false;
        }
        if (at < PROOF_STAGE) continue;
        // The stage is full: its words to the digest, the rest to its front.
        std::uint32_t i = 0;
        for (; at - i >= 8; i += 8) kept.add_word(load_word(stage + i));
        std::memmove(stage, stage + i, at - i);
        at -= i;
    }
    staged = at;
    line_ends = ends;
    after_cr = cr_last;
}

StreamDigest Proof::kept_digest() const
{
    StreamDigest d = kept;
    std::uint32_t i = 0;
    for (; staged - i >= 8; i += 8) d.add_word(load_word(stage + i));
    for (; i < staged; ++i) d.add_byte(stage[i]);
    return d;
}

bool Proof::same_text(const Proof& other) const
{
    return line_ends == other.line_ends && kept_digest() == other.kept_digest();
}

}  // namespace verno::batch
