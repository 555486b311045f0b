// Proof of a formatted text: what it accepts, what it rejects, and the same
// account however the stream is cut into blocks.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "batch/proof.h"

namespace verno::batch {
namespace {

Proof account(const std::string& text, std::size_t chunk = 0)
{
    Proof p;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    if (chunk == 0) chunk = text.size() ? text.size() : 1;
    for (std::size_t at = 0; at < text.size(); at += chunk) p.feed(bytes + at, std::min(chunk, text.size() - at));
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

TEST(Proof, AcceptsBlanksAndLineEndFormsOnly)
{
    const struct {
        const char* name;
        std::string input;
        std::string output;
        bool same_text;
    } cases[] = {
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
    for (const auto& c : cases) {
        EXPECT_EQ(account(c.input).same_text(account(c.output)), c.same_text) << c.name;
        EXPECT_EQ(account(c.input).same_bytes(account(c.output)), c.input == c.output) << c.name;
        EXPECT_TRUE(account(c.input).same_bytes(account(c.input))) << c.name;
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
    for (std::size_t chunk : {1, 2, 3, 5, 7, 8, 9, 13, 16, 19, 4095, 4096, 4097, 10000}) {
        const Proof cut = account(text, chunk);
        EXPECT_TRUE(whole.same_text(cut)) << chunk;
        EXPECT_TRUE(whole.same_bytes(cut)) << chunk;
        EXPECT_TRUE(cut.full == whole.full && cut.line_ends == whole.line_ends) << chunk;
    }
}

// Random texts and random edits: the proof agrees with the byte-by-byte
// comparison of the kept bytes and the line counts, whatever the cutting.
TEST(Proof, AgreesWithTheByteComparison)
{
    std::mt19937 random(17);
    const char alphabet[] = "ab;{} \t\r\n";
    for (int round = 0; round < 3000; ++round) {
        std::string input;
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) input += alphabet[random() % (sizeof alphabet - 1)];
        std::string output = input;
        const int edits = static_cast<int>(random() % 3);
        for (int e = 0; e < edits && !output.empty(); ++e) {
            const std::size_t at = random() % output.size();
            switch (random() % 3) {
            case 0: output[at] = alphabet[random() % (sizeof alphabet - 1)]; break;
            case 1: output.erase(at, 1); break;
            default: output.insert(at, 1, alphabet[random() % (sizeof alphabet - 1)]); break;
            }
        }
        const bool expected = reference(input) == reference(output);
        const std::size_t chunk = 1 + random() % 11;
        EXPECT_EQ(account(input, chunk).same_text(account(output)), expected)
            << testing::PrintToString(input) << " -> " << testing::PrintToString(output);
        EXPECT_EQ(account(input).same_bytes(account(output, chunk)), input == output);
    }
}

}  // namespace
}  // namespace verno::batch
