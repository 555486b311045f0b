// Proof of a formatted text: what it accepts, what it rejects, and the same
// account however the stream is cut into blocks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "batch/proof.h"

namespace verno::batch {
namespace {

using Feed = void (Proof::*)(const unsigned char*, std::size_t);

// The paths of feed: the one the processor picks, runs copied whole, and
// the one without SSE2.
const struct {
    const char* name;
    Feed feed;
} PATHS[] = {{"best", &Proof::feed}, {"runs", &Proof::feed_runs}, {"portable", &Proof::feed_portable}};

// Each block is fed from a buffer of its own size, so that a read past the
// block meets the sanitizer.
Proof account(const std::string& text, std::size_t chunk = 0, Feed feed = &Proof::feed)
{
    Proof p;
    if (chunk == 0) chunk = text.size() ? text.size() : 1;
    for (std::size_t at = 0; at < text.size(); at += chunk) {
        const std::size_t n = std::min(chunk, text.size() - at);
        const std::vector<unsigned char> block(text.begin() + static_cast<std::ptrdiff_t>(at),
                                               text.begin() + static_cast<std::ptrdiff_t>(at + n));
        (p.*feed)(block.data(), n);
    }
    return p;
}

// What the proof stands for, byte by byte: the text without blanks and line
// ends, and its number of line ends.
std::pair<std::string, int> reference(const std::string& text)
{
    std::string kept;
    int line_ends = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') ++line_ends;
        if (c == '\n' && (i == 0 || text[i - 1] != '\r')) ++line_ends;
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') kept += c;
    }
    return {kept, line_ends};
}

// The letters the random texts are made of: code, blanks and line ends.
constexpr char ALPHABET[] = "ab;{} \t\r\n";

char random_letter(std::mt19937& random) { return ALPHABET[random() % (sizeof ALPHABET - 1)]; }

// `text` with up to two letters changed, removed or inserted.
std::string with_random_edits(std::string text, std::mt19937& random)
{
    const int edits = static_cast<int>(random() % 3);
    for (int e = 0; e < edits && !text.empty(); ++e) {
        const std::size_t at = random() % text.size();
        switch (random() % 3) {
        case 0: text[at] = random_letter(random); break;
        case 1: text.erase(at, 1); break;
        default: text.insert(at, 1, random_letter(random)); break;
        }
    }
    return text;
}

// An input, an output, and whether the proof must take them for the same text.
struct ProofCase {
    const char* name;
    std::string input;
    std::string output;
    bool same_text;
};

TEST(Proof, AcceptsBlanksAndLineEndFormsOnly)
{
    const ProofCase cases[] = {
        {"re-indented", "int main()\n{\nreturn 0;\n}\n", "int main()\n{\n    return 0;\n}\n", true},
        {"tabs for spaces", "if (a)\n        b();\n", "if (a)\n\tb();\n", true},
        {"blanks moved inside a line", "a = b+c;\n", "a =  b + c ;\n", true},
        {"CR LF for LF", "a;\nb;\n", "a;\r\nb;\r\n", true},
        {"lone CR for LF", "a;\nb;", "a;\rb;", true},
        {"long run without blanks", "abcdefghijklmnopqrstuvwxyz0123456789;\n",
         "  abcdefghijklmnopqrstuvwxyz0123456789;\n", true},
        {"a letter changed", "int x = 1;\n", "int x = 2;\n", false},
        {"two letters swapped", "abcdefghijkl\n", "abcdefghikjl\n", false},
        {"a letter dropped", "abcdefghijklmnop\n", "abcdefghijklmno\n", false},
        {"a line end added", "a; b;\n", "a;\nb;\n", false},
        {"a line end dropped", "a;\nb;\n", "a; b;\n", false},
        {"CR LF counted once, CR CR twice", "a\r\nb", "a\r\rb", false},
        {"a blank became a letter", "a b\n", "axb\n", false},
        {"a zero byte is kept", std::string("a\0b\n", 4), "ab\n", false},
    };
    for (const auto& path : PATHS) {
        for (const auto& c : cases) {
            const Proof in = account(c.input, 0, path.feed);
            const Proof out = account(c.output, 0, path.feed);
            EXPECT_EQ(in.same_text(out), c.same_text) << c.name << " " << path.name;
            EXPECT_EQ(in.same_bytes(out), c.input == c.output) << c.name << " " << path.name;
            EXPECT_TRUE(in.same_bytes(account(c.input))) << c.name << " " << path.name;
        }
    }
}

// Texts of more than a block, with the places where a block's account
// meets the next one: a run across the end of a block, runs longer than
// one and two moves, blocks of blanks only, a CR ending a block before its
// LF, and bytes that end within a block.
TEST(Proof, AcceptsAndRejectsAcrossBlocks)
{
    const std::string word70(70, 'w');
    const std::string pad63(63, ' ');
    const ProofCase cases[] = {
        {"run across a block end", pad63 + "abcdefgh;\n" + pad63, "abcdefgh;\n", true},
        {"run longer than a block", "x " + word70 + " y\n", "x" + word70 + "y\n", true},
        {"runs of 16, 17, 32 and 33", std::string(16, 'a') + " " + std::string(17, 'b') + "\t" + std::string(32, 'c') +
                                          " " + std::string(33, 'd') + "\n",
         std::string(16, 'a') + std::string(17, 'b') + std::string(32, 'c') + std::string(33, 'd') + "\n", true},
        {"blank blocks", std::string(200, ' ') + "a" + std::string(200, '\t') + "b", "a b", true},
        {"CR LF across a block end", std::string(63, 'x') + "\r\n" + std::string(40, 'y'),
         std::string(63, 'x') + "\n" + std::string(40, 'y'), true},
        {"CR CR across a block end", std::string(63, 'x') + "\r\r" + std::string(40, 'y'),
         std::string(63, 'x') + "\n" + std::string(40, 'y'), false},
        {"a letter changed in the last block", word70 + word70 + "a", word70 + word70 + "b", false},
        {"a zero byte at the end", word70 + "\n", word70 + std::string("\0\n", 2), false},
        {"a zero byte in the first block", std::string("\0", 1) + word70 + word70, word70 + word70, false},
        {"a letter dropped from a long run", word70 + word70, word70 + std::string(69, 'w'), false},
    };
    for (const auto& path : PATHS) {
        for (const auto& c : cases) {
            for (std::size_t chunk : {0, 1, 7, 64, 65, 80}) {
                const Proof in = account(c.input, chunk, path.feed);
                const Proof out = account(c.output, 0, path.feed);
                EXPECT_EQ(in.same_text(out), c.same_text) << c.name << " " << path.name << " " << chunk;
            }
        }
    }
}

// Every cutting into blocks gives the same account: blocks of one byte to
// more than a word, so that the words of the digests straddle the blocks.
TEST(Proof, SameAccountForEveryCutting)
{
    // (Long enough to fill the stage of kept bytes a few times.)
    std::string text;
    for (int i = 0; i < 600; ++i) text += "  x\t= foo_" + std::to_string(i * 7919) + "(a,b);\r\n\tif (y)\n";
    const Proof whole = account(text);
    for (const auto& path : PATHS) {
        for (std::size_t chunk : {1, 2, 3, 5, 7, 8, 9, 13, 16, 19, 31, 32, 33, 63, 64, 79, 80, 81, 4095, 4096, 4097, 10000}) {
            const Proof cut = account(text, chunk, path.feed);
            EXPECT_TRUE(whole.same_text(cut)) << chunk << " " << path.name;
            EXPECT_TRUE(whole.same_bytes(cut)) << chunk << " " << path.name;
            EXPECT_TRUE(cut.full == whole.full && cut.line_ends == whole.line_ends) << chunk << " " << path.name;
        }
    }
}

// A digest is the same for any cutting of its bytes, and a change of one
// byte anywhere is seen, in a full group or in the incomplete one.
TEST(Proof, DigestOfBytesWhateverTheCutting)
{
    std::string text;
    for (int i = 0; i < 300; ++i) text += static_cast<char>('a' + i % 26);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    StreamDigest whole;
    whole.add(bytes, text.size());
    for (std::size_t chunk : {1, 3, 31, 32, 33, 100}) {
        StreamDigest cut;
        for (std::size_t at = 0; at < text.size(); at += chunk) cut.add(bytes + at, std::min(chunk, text.size() - at));
        EXPECT_TRUE(cut == whole) << chunk;
    }
    for (std::size_t at : {0, 7, 8, 31, 32, 150, 287, 288, 299}) {
        std::string changed = text;
        changed[at] ^= 0x40;
        StreamDigest d;
        d.add(reinterpret_cast<const unsigned char*>(changed.data()), changed.size());
        EXPECT_FALSE(d == whole) << at;
    }
}

// Random texts and random edits: the proof agrees with the byte-by-byte
// comparison of the kept bytes and the line counts, whatever the cutting.
TEST(Proof, AgreesWithTheByteComparison)
{
    std::mt19937 random(17);
    for (int round = 0; round < 3000; ++round) {
        std::string input;
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) input += random_letter(random);
        const std::string output = with_random_edits(input, random);
        const bool expected = reference(input) == reference(output);
        const std::size_t chunk = 1 + random() % 11;
        EXPECT_EQ(account(input, chunk).same_text(account(output)), expected)
            << testing::PrintToString(input) << " -> " << testing::PrintToString(output);
        EXPECT_EQ(account(input).same_bytes(account(output, chunk)), input == output);
    }
}

// The same over texts of several blocks, with long runs and zero bytes,
// for every path of feed: each agrees with the byte comparison and with the
// others, whatever the cutting.
TEST(Proof, PathsAgreeWithTheByteComparisonOverBlocks)
{
    std::mt19937 random(29);
    for (int round = 0; round < 1500; ++round) {
        std::string input;
        const int length = static_cast<int>(random() % 400);
        while (static_cast<int>(input.size()) < length) {
            const unsigned pick = random() % 20;
            if (pick == 0) input += std::string(1 + random() % 40, 'x');       // a long run
            else if (pick == 1) input += std::string(1 + random() % 70, ' ');  // a long gap
            else if (pick == 2) input += '\0';
            else input += random_letter(random);
        }
        const std::string output = with_random_edits(input, random);
        const bool expected = reference(input) == reference(output);
        const std::size_t chunk = 1 + random() % 150;
        const Proof base = account(input);
        for (const auto& path : PATHS) {
            const Proof in = account(input, chunk, path.feed);
            EXPECT_EQ(in.same_text(account(output, 0, path.feed)), expected)
                << path.name << " " << testing::PrintToString(input) << " -> " << testing::PrintToString(output);
            EXPECT_EQ(in.same_bytes(account(output)), input == output) << path.name;
            EXPECT_TRUE(in.same_text(base) && in.same_bytes(base)) << path.name;
            EXPECT_EQ(in.line_ends, static_cast<std::uint64_t>(reference(input).second)) << path.name;
        }
    }
}

}  // namespace
}  // namespace verno::batch
