// Proof of a formatted text.
//
// Invariants:
//  1. A digest depends on its byte sequence only: add groups the bytes by
//     their place in the stream, whatever the calls that brought them
//     (StreamDigest::add).
//  2. The stage holds the kept bytes not yet digested, in order; digesting
//     them later changes nothing, by 1. (account_block, account_packed,
//     kept_digest)
//  3. feed gives the same account for any cutting of the stream into
//     blocks: the only state carried between bytes is the digests' pending
//     bytes, the stage and after_cr (feed_with).
//  4. Every classification gives the same masks: bit i of a mask stands for
//     byte i of the block (classify_portable, classify_sse2, classify_ssse3).
#include "batch/proof.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// The byte shuffle of SSSE3 (with POPCNT), chosen at run time where the
// processor has them.
#define VERNO_PROOF_SSSE3 1
#include <tmmintrin.h>
#endif
#endif

namespace verno::batch {

namespace {

constexpr std::uint64_t ONES = 0x0101010101010101u;
constexpr std::uint64_t LOW_SEVENS = 0x7F7F7F7F7F7F7F7Fu;
constexpr std::uint64_t MIX_FACTOR = 0x9E3779B97F4A7C15u;  // odd: the product is a bijection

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

std::uint64_t count_bits(std::uint64_t x)
{
#if defined(__POPCNT__)
    return static_cast<std::uint64_t>(std::popcount(x));
#else
    // Without the instruction the library call costs more than this.
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return (x * ONES) >> 56;
#endif
}

// The place of the lowest set bit of x, which is not 0.
std::size_t lowest_bit(std::uint64_t x)
{
#if defined(__GNUC__)
    return static_cast<std::size_t>(__builtin_ctzll(x));
#else
    return static_cast<std::size_t>(std::countr_zero(x));
#endif
}

// Which bytes of a block are blanks (space, tab, CR, LF), CRs and LFs: bit i
// for byte i.
struct BlockMasks {
    std::uint64_t blank;
    std::uint64_t cr;
    std::uint64_t lf;
};

// The high bit of every byte of w that equals c, and no other bit.
constexpr std::uint64_t bytes_equal(std::uint64_t w, unsigned char c)
{
    const std::uint64_t x = w ^ (ONES * c);
    return ~(((x & LOW_SEVENS) + LOW_SEVENS) | x | LOW_SEVENS);
}

// The high bits of the eight bytes of h (which holds only high bits) as
// bits 0..7: the product's terms fall on distinct bits, so nothing carries.
constexpr std::uint64_t high_bits_mask(std::uint64_t h) { return ((h >> 7) * 0x0102040810204080u) >> 56; }

BlockMasks classify_portable(const unsigned char* block)
{
    BlockMasks m{0, 0, 0};
    for (unsigned i = 0; i < PROOF_BLOCK / 8; ++i) {
        const std::uint64_t w = load_word(block + 8 * i);
        const std::uint64_t cr = bytes_equal(w, '\r');
        const std::uint64_t lf = bytes_equal(w, '\n');
        const std::uint64_t blank = bytes_equal(w, ' ') | bytes_equal(w, '\t') | cr | lf;
        m.blank |= high_bits_mask(blank) << (8 * i);
        m.cr |= high_bits_mask(cr) << (8 * i);
        m.lf |= high_bits_mask(lf) << (8 * i);
    }
    return m;
}

#if defined(__SSE2__)
BlockMasks classify_sse2(const unsigned char* block)
{
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    BlockMasks m{0, 0, 0};
    for (unsigned i = 0; i < PROOF_BLOCK / 16; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
        const __m128i is_cr = _mm_cmpeq_epi8(v, cr);
        const __m128i is_lf = _mm_cmpeq_epi8(v, lf);
        const __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, tab)),
                                           _mm_or_si128(is_cr, is_lf));
        const unsigned shift = 16 * i;
        m.blank |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(blank))) << shift;
        m.cr |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(is_cr))) << shift;
        m.lf |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(is_lf))) << shift;
    }
    return m;
}
#endif

// The running account of one call of feed.
struct FeedState {
    Proof& proof;
    std::uint64_t ends;
    std::uint64_t cr_before;  // 1 when the byte before the block is a CR
    std::uint32_t at;         // kept bytes in the stage
};

#if defined(__GNUC__)
#define VERNO_INLINE [[gnu::always_inline]] inline
#else
#define VERNO_INLINE inline
#endif

// Each CR and each LF of a block ends a line, but an LF right after a CR
// only with it.
VERNO_INLINE void count_line_ends(FeedState& s, std::uint64_t cr, std::uint64_t lf)
{
    s.ends += count_bits(cr | (lf & ~((cr << 1) | s.cr_before)));
    s.cr_before = cr >> (PROOF_BLOCK - 1);
}

// A full stage to the digest of the kept bytes.
VERNO_INLINE void drain_stage(FeedState& s, unsigned char* out)
{
    s.at = static_cast<std::uint32_t>(out - s.proof.stage);
    if (s.at >= PROOF_STAGE) {
        s.proof.kept.add(s.proof.stage, s.at);
        s.at = 0;
    }
}

// The bytes of a block that `valid` marks: their line ends counted and each
// run of kept bytes moved to the stage whole. At least PROOF_BLOCK + 16
// bytes are readable from `block`. (Inlined, so that the account stays in
// registers.)
VERNO_INLINE void account_block(FeedState& s, const unsigned char* block, const BlockMasks& m, std::uint64_t valid)
{
    count_line_ends(s, m.cr & valid, m.lf & valid);
    // The runs' first bytes and their last bytes, paired off from the lowest.
    const std::uint64_t kept = ~m.blank & valid;
    std::uint64_t firsts = kept & ~(kept << 1);
    std::uint64_t lasts = kept & ~(kept >> 1);
    unsigned char* out = s.proof.stage + s.at;
    while (firsts != 0) {
        const std::size_t first = lowest_bit(firsts);
        const std::size_t length = lowest_bit(lasts) + 1 - first;
        const unsigned char* const from = block + first;
        std::memcpy(out, from, 16);
        for (std::size_t k = 16; k < length; k += 16) std::memcpy(out + k, from + k, 16);
        out += length;
        firsts &= firsts - 1;
        lasts &= lasts - 1;
    }
    drain_stage(s, out);
}

// `count` blocks from `p`, all bytes valid but those of the last block,
// which `last_valid` marks.
using AccountBlocks = void (*)(FeedState& s, const unsigned char* p, std::size_t count, std::uint64_t last_valid);

template <BlockMasks (*Classify)(const unsigned char*)>
void account_runs(FeedState& s, const unsigned char* p, std::size_t count, std::uint64_t last_valid)
{
    for (std::size_t i = 1; i < count; ++i, p += PROOF_BLOCK) account_block(s, p, Classify(p), ~std::uint64_t{0});
    if (count > 0) account_block(s, p, Classify(p), last_valid);
}

#if defined(VERNO_PROOF_SSSE3)
// Where the kept bytes of eight bytes go: for each mask of kept bytes, their
// places in order (for the low half of a vector and for its high half), and
// their number.
struct PackTable {
    alignas(16) unsigned char low[256][8];
    alignas(16) unsigned char high[256][8];
    unsigned char count[256];
};

constexpr PackTable make_pack_table()
{
    PackTable t{};
    for (unsigned m = 0; m < 256; ++m) {
        unsigned k = 0;
        for (unsigned i = 0; i < 8; ++i) {
            if (((m >> i) & 1) == 0) continue;
            t.low[m][k] = static_cast<unsigned char>(i);
            t.high[m][k] = static_cast<unsigned char>(i + 8);
            ++k;
        }
        t.count[m] = static_cast<unsigned char>(k);
    }
    return t;
}

constexpr PackTable PACK = make_pack_table();

// The classification by byte shuffles: the blank with a byte's low four
// bits, if any, is looked up and compared with the byte (a byte with its
// high bit set looks up 0, which it is not).
[[gnu::target("ssse3"), gnu::always_inline]] inline BlockMasks classify_ssse3(const unsigned char* block)
{
    const __m128i blank_of_low_bits = _mm_setr_epi8(' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', 0, 0, '\r', 0, 0);
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    BlockMasks m{0, 0, 0};
    for (unsigned i = 0; i < PROOF_BLOCK / 16; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
        const __m128i blank = _mm_cmpeq_epi8(_mm_shuffle_epi8(blank_of_low_bits, v), v);
        const unsigned shift = 16 * i;
        m.blank |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(blank))) << shift;
        m.cr |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)))) << shift;
        m.lf |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)))) << shift;
    }
    return m;
}

// As account_runs, with the kept bytes of each half vector packed by one
// byte shuffle: no branch that depends on the text. (Where the processor
// has SSSE3 and POPCNT.)
[[gnu::target("ssse3,popcnt")]] void account_packed(FeedState& s, const unsigned char* p, std::size_t count,
                                                    std::uint64_t last_valid)
{
    // The account in locals, out of the reach of the stage's stores.
    std::uint64_t ends = s.ends;
    std::uint64_t cr_before = s.cr_before;
    unsigned char* const stage = s.proof.stage;
    unsigned char* out = stage + s.at;
    for (std::size_t i = 0; i < count; ++i, p += PROOF_BLOCK) {
        const std::uint64_t valid = i + 1 < count ? ~std::uint64_t{0} : last_valid;
        const BlockMasks m = classify_ssse3(p);
        // As count_line_ends, by the instruction.
        const std::uint64_t cr = m.cr & valid;
        ends += static_cast<std::uint64_t>(__builtin_popcountll(cr | (m.lf & valid & ~((cr << 1) | cr_before))));
        cr_before = cr >> (PROOF_BLOCK - 1);
        const std::uint64_t kept = ~m.blank & valid;
        for (unsigned k = 0; k < PROOF_BLOCK / 16; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            const auto low = static_cast<unsigned>(kept >> (16 * k)) & 0xFF;
            const auto high = static_cast<unsigned>(kept >> (16 * k + 8)) & 0xFF;
            const __m128i low_order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(PACK.low[low]));
            const __m128i high_order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(PACK.high[high]));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(v, low_order));
            out += PACK.count[low];
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(v, high_order));
            out += PACK.count[high];
        }
        if (out - stage >= static_cast<std::ptrdiff_t>(PROOF_STAGE)) {
            s.proof.kept.add(stage, static_cast<std::size_t>(out - stage));
            out = stage;
        }
    }
    s.at = static_cast<std::uint32_t>(out - stage);
    s.ends = ends;
    s.cr_before = cr_before;
}
#endif

template <AccountBlocks Account>
void feed_with(Proof& proof, const unsigned char* bytes, std::size_t n)
{
    if (n == 0) return;
    proof.full.add(bytes, n);
    FeedState s{proof, proof.line_ends, proof.after_cr ? 1u : 0u, proof.staged};
    // Whole blocks while a run's last 16-byte move stays inside the bytes.
    const std::size_t whole = n < PROOF_BLOCK + 16 ? 0 : (n - 16) / PROOF_BLOCK;
    Account(s, bytes, whole, ~std::uint64_t{0});
    // The last bytes from a copy with room after them; the bytes past the
    // end are not marked valid.
    unsigned char last[2 * PROOF_BLOCK + 16] = {};
    const std::size_t rest = n - whole * PROOF_BLOCK;
    std::memcpy(last, bytes + whole * PROOF_BLOCK, rest);
    const std::size_t tail = rest % PROOF_BLOCK;
    Account(s, last, (rest + PROOF_BLOCK - 1) / PROOF_BLOCK,
            tail == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << tail) - 1);
    proof.line_ends = s.ends;
    proof.staged = s.at;
    proof.after_cr = bytes[n - 1] == '\r';
}

}  // namespace

void StreamDigest::mix(std::uint64_t (&lane)[4], const unsigned char* group)
{
    for (unsigned k = 0; k < 4; ++k) lane[k] = std::rotl((lane[k] ^ load_word(group + 8 * k)) * MIX_FACTOR, 31);
}

void StreamDigest::add(const unsigned char* bytes, std::size_t n)
{
    auto fill = static_cast<std::size_t>(count % DIGEST_GROUP);
    count += n;
    // The lanes in locals: the bytes may alias them, as far as the compiler
    // knows, which would keep them in memory.
    std::uint64_t lane[4] = {lanes[0], lanes[1], lanes[2], lanes[3]};
    if (fill > 0) {
        const std::size_t take = n < DIGEST_GROUP - fill ? n : DIGEST_GROUP - fill;
        std::memcpy(pending + fill, bytes, take);
        bytes += take;
        n -= take;
        if (fill + take < DIGEST_GROUP) return;
        mix(lane, pending);
    }
    for (; n >= DIGEST_GROUP; bytes += DIGEST_GROUP, n -= DIGEST_GROUP) mix(lane, bytes);
    if (n > 0) std::memcpy(pending, bytes, n);
    std::memcpy(lanes, lane, sizeof lanes);
}

bool StreamDigest::operator==(const StreamDigest& other) const
{
    return count == other.count && std::memcmp(lanes, other.lanes, sizeof lanes) == 0 &&
           std::memcmp(pending, other.pending, static_cast<std::size_t>(count % DIGEST_GROUP)) == 0;
}

void Proof::feed(const unsigned char* bytes, std::size_t n)
{
#if defined(VERNO_PROOF_SSSE3)
    static const bool packed = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
    if (packed) return feed_with<account_packed>(*this, bytes, n);
#endif
    feed_runs(bytes, n);
}

void Proof::feed_runs(const unsigned char* bytes, std::size_t n)
{
#if defined(__SSE2__)
    feed_with<account_runs<classify_sse2>>(*this, bytes, n);
#else
    feed_with<account_runs<classify_portable>>(*this, bytes, n);
#endif
}

void Proof::feed_portable(const unsigned char* bytes, std::size_t n)
{
    feed_with<account_runs<classify_portable>>(*this, bytes, n);
}

StreamDigest Proof::kept_digest() const
{
    StreamDigest d = kept;
    d.add(stage, staged);
    return d;
}

bool Proof::same_text(const Proof& other) const
{
    return line_ends == other.line_ends && kept_digest() == other.kept_digest();
}

}  // namespace verno::batch
