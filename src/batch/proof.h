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
// A digest groups its stream into groups of 32 consecutive bytes (the last
// one may be short and is kept as it is), so the result does not depend on
// how the stream was cut into blocks nor, for the digest of the kept bytes,
// on where the blanks between them stood. The stream is classified 64 bytes
// at a time into masks of blanks, CRs and LFs (SSE2 compares where the
// compiler targets SSE2, word-wide bit tricks elsewhere), and the line ends
// are counted from the masks. The kept bytes go to a stage, from which they
// are digested a group at a time: packed by a byte shuffle where the
// processor has SSSE3, else each run between blanks copied whole with
// 16-byte moves.
//
// State record: Proof (with its two digests, StreamDigest).
// Operations:
//   Proof::feed           the next bytes of the stream
//   Proof::feed_runs      the same, always by copying runs (feed without SSSE3; tests)
//   Proof::feed_portable  the same, always by the path without SSE2 (for tests)
//   Proof::same_text      the kept bytes and the line ends agree
//   Proof::same_bytes     every byte agrees
//   StreamDigest::add     bytes to a digest

#include <cstddef>
#include <cstdint>

namespace verno::batch {

inline constexpr std::size_t DIGEST_GROUP = 32;  // bytes mixed at once: one word into each lane

// A digest of a byte sequence: four 64-bit lanes, lane k over the words
// 4i + k of eight bytes, the bytes of the group not yet complete, and the
// count of bytes. Each step of a lane is a bijection of the lane for a
// given word, so a change confined to one word is always seen.
struct StreamDigest {
    std::uint64_t lanes[4] = {0x243F6A8885A308D3u, 0x13198A2E03707344u,  // digits of pi
                              0xA4093822299F31D0u, 0x082EFA98EC4E6C89u};
    std::uint64_t count = 0;                      // bytes added
    unsigned char pending[DIGEST_GROUP] = {};     // the first count % DIGEST_GROUP bytes of the incomplete group

    void add(const unsigned char* bytes, std::size_t n);
    bool operator==(const StreamDigest& other) const;

private:
    static void mix(std::uint64_t (&lane)[4], const unsigned char* group);
};

inline constexpr std::size_t PROOF_STAGE = 4096;  // kept bytes gathered before they are digested
inline constexpr std::size_t PROOF_BLOCK = 64;    // bytes classified at once
// Room past the stage's end: a run of a block may start at its last byte and
// is moved 16 bytes at a time.
inline constexpr std::size_t PROOF_STAGE_SLACK = PROOF_BLOCK + 16;

struct Proof {
    StreamDigest kept;              // bytes other than blanks and line ends, up to the staged ones
    StreamDigest full;              // every byte
    std::uint64_t line_ends = 0;    // CR LF, LF and lone CR, each once
    bool after_cr = false;          // the last byte fed was a CR
    std::uint32_t staged = 0;       // kept bytes in stage, not yet in `kept`: below PROOF_STAGE between calls
    unsigned char stage[PROOF_STAGE + PROOF_STAGE_SLACK];

    void feed(const unsigned char* bytes, std::size_t n);
    void feed_runs(const unsigned char* bytes, std::size_t n);
    void feed_portable(const unsigned char* bytes, std::size_t n);
    bool same_text(const Proof& other) const;
    bool same_bytes(const Proof& other) const { return full == other.full; }

private:
    StreamDigest kept_digest() const;  // `kept` with the staged bytes
};

}  // namespace verno::batch
