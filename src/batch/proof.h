#pragma once
// Proof: the account of a byte stream that shows a formatted text differs
// from its input in blanks and line ends only.
//
// Both streams of a call (the input as read, the output as written) are fed
// through a Proof in blocks of any size. same_text compares what must never
// change: the bytes other than space, tab, CR and LF, in their order, and
// the number of line ends (CR LF, LF and a lone CR each count once).
// same_bytes compares every byte (whether the file changed at all).
//
// Bytes are taken eight at a time: a digest groups its stream into words of
// eight consecutive bytes (the last group may be short), so the result does
// not depend on how the stream was cut into blocks nor, for the digest of
// the kept bytes, on where the blanks between them stood. The kept bytes are
// first gathered into a stage, eight at a time and without a branch per
// byte (whether a byte is a blank follows the text, which no branch
// predictor learns), and digested from there a word at a time; the line
// ends are counted eight at a time too.
//
// State record: Proof (with its two digests, StreamDigest).
// Operations:
//   Proof::feed        the next bytes of the stream
//   Proof::same_text   the kept bytes and the line ends agree
//   Proof::same_bytes  every byte agrees

#include <cstddef>
#include <cstdint>

namespace verno::batch {

// A digest of a byte sequence: two independent 64-bit lanes over its words
// of eight bytes (the first byte in the lowest bits), the bytes of the word
// not yet complete, and the count of bytes.
struct StreamDigest {
    std::uint64_t lane_a = 0x243F6A8885A308D3u;  // first lane (seeded with digits of pi)
    std::uint64_t lane_b = 0x13198A2E03707344u;  // second lane
    std::uint64_t pending = 0;                   // bytes of the incomplete word, the first in the low byte
    std::uint32_t pending_bits = 0;              // 8 times their number: 0..56
    std::uint64_t count = 0;                     // bytes fed

    void add_byte(unsigned char c)
    {
        ++count;
        pending |= static_cast<std::uint64_t>(c) << pending_bits;
        pending_bits += 8;
        if (pending_bits == 64) {
            mix(pending);
            pending = 0;
            pending_bits = 0;
        }
    }
    // Eight bytes at once, the first in the low byte.
    void add_word(std::uint64_t word)
    {
        count += 8;
        if (pending_bits == 0) {
            mix(word);
            return;
        }
        // The pending bytes and the first ones of the word make a word; the
        // rest of it is pending after that.
        mix(pending | (word << pending_bits));
        pending = word >> (64 - pending_bits);
    }
    bool operator==(const StreamDigest&) const = default;

private:
    void mix(std::uint64_t word)
    {
        lane_a = (lane_a ^ word) * 0x9E3779B97F4A7C15u;
        lane_a ^= lane_a >> 32;
        lane_b = (lane_b ^ ((word << 29) | (word >> 35))) * 0xC2B2AE3D27D4EB4Fu;
        lane_b ^= lane_b >> 29;
    }
};

inline constexpr std::size_t PROOF_STAGE = 4096;  // kept bytes gathered before they are digested

struct Proof {
    StreamDigest kept;              // bytes other than blanks and line ends, up to the staged ones
    StreamDigest full;              // every byte
    std::uint64_t line_ends = 0;    // CR LF, LF and lone CR, each once
    bool after_cr = false;          // the last byte fed was a CR
    std::uint32_t staged = 0;       // kept bytes in stage, not yet in `kept`: below PROOF_STAGE between calls
    unsigned char stage[PROOF_STAGE + 16];  // (room for a word written past the end)

    void feed(const unsigned char* bytes, std::size_t n);
    bool same_text(const Proof& other) const;
    bool same_bytes(const Proof& other) const { return full == other.full; }

private:
    StreamDigest kept_digest() const;  // `kept` with the staged bytes
};

}  // namespace verno::batch
