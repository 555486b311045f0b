// Keyword and directive tables: every listed word is found with its kind,
// and nothing else is, however close; the word readers at block boundaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/java_format.h"
#include "engine/run.h"
#include "engine/words.h"

namespace verno::engine {
namespace {

// Kind is deduced from the table, so the same helper serves the keyword tables and the directive
// tables. A text that is not listed comes back as the NONE of that kind.
template <class Kind>
Kind find(const WordTable<Kind>& table, const std::string& text)
{
    // The length is passed along with the pointer, so the empty text in NEAR_MISSES is looked up
    // with length 0.
    return lookup_word(table, text.data(), text.size());
}

// Texts that share a length, a first or a last character, or a prefix with
// the words of the tables, and must not be taken for them.
const char* const NEAR_MISSES[] = {"", "i", "f", "iff", "If", "IF", "ef", "elsif", "els", "elses", "do_", "_do",
                                   "fo", "form", "whilst", "swich", "cases", "defaults", "got", "gotos", "__asm__",
                                   "_asm", "typedefs", "structs", "unions", "enums", "ifdefs", "endifs", "defin",
                                   "regions", "endregions", "lines", "elifdefs", "withs", "wit", "ith"};

TEST(WordTables, EveryWordIsFoundWithItsKind)
{
    const std::vector<std::pair<std::string, KeywordClass>> c_words = {
        {"if", KeywordClass::IF},           {"else", KeywordClass::ELSE},
        {"do", KeywordClass::DO},           {"for", KeywordClass::FOR},
        {"while", KeywordClass::WHILE},     {"switch", KeywordClass::SWITCH},
        {"case", KeywordClass::CASE},       {"default", KeywordClass::CASE},
        {"goto", KeywordClass::GOTO},       {"__asm", KeywordClass::ASM},
        {"typedef", KeywordClass::TYPE_DECLARATION}, {"struct", KeywordClass::TYPE_DECLARATION},
        {"union", KeywordClass::TYPE_DECLARATION},   {"enum", KeywordClass::TYPE_DECLARATION},
    };
    for (const auto& [text, kind] : c_words) EXPECT_EQ(find(c_keywords, text), kind) << text;
    EXPECT_EQ(find(java_keywords, "with"), KeywordClass::WHILE);
    EXPECT_EQ(find(java_keywords, "default"), KeywordClass::CASE);
    // Java has neither __asm nor the type declarations; C has no "with".
    for (const char* text : {"__asm", "typedef", "struct", "union", "enum"})
        EXPECT_EQ(find(java_keywords, text), KeywordClass::NONE) << text;
    EXPECT_EQ(find(c_keywords, "with"), KeywordClass::NONE);
    for (const char* text : {"foreach", "lock", "using", "fixed"}) {
        EXPECT_EQ(find(csharp_keywords, text), KeywordClass::CONDITION_BODY) << text;
        EXPECT_EQ(find(c_keywords, text), KeywordClass::NONE) << text;
    }

    const std::vector<std::pair<std::string, DirectiveKind>> c_names = {
        {"if", DirectiveKind::IF},        {"ifdef", DirectiveKind::IF},         {"ifndef", DirectiveKind::IF},
        {"else", DirectiveKind::ELSE},    {"elif", DirectiveKind::ELSE},        {"elifdef", DirectiveKind::ELSE},
        {"elifndef", DirectiveKind::ELSE}, {"endif", DirectiveKind::ENDIF},     {"define", DirectiveKind::DEFINE},
        {"undef", DirectiveKind::OTHER},  {"warning", DirectiveKind::OTHER},    {"error", DirectiveKind::OTHER},
        {"import", DirectiveKind::OTHER}, {"include", DirectiveKind::OTHER},    {"line", DirectiveKind::OTHER},
        {"pragma", DirectiveKind::OTHER}, {"using", DirectiveKind::OTHER},      {"region", DirectiveKind::REGION},
        {"endregion", DirectiveKind::ENDREGION},
    };
    for (const auto& [text, kind] : c_names) EXPECT_EQ(find(c_directives, text), kind) << text;
    for (const char* text : {"import", "include", "pragma", "using", "elifdef", "elifndef"})
        EXPECT_EQ(find(java_directives, text), DirectiveKind::NONE) << text;
    EXPECT_EQ(find(java_directives, "endregion"), DirectiveKind::ENDREGION);

    for (const char* text : NEAR_MISSES) {
        EXPECT_EQ(find(c_keywords, text), KeywordClass::NONE) << text;
        EXPECT_EQ(find(java_keywords, text), KeywordClass::NONE) << text;
        EXPECT_EQ(find(csharp_keywords, text), KeywordClass::NONE) << text;
        EXPECT_EQ(find(c_directives, text), DirectiveKind::NONE) << text;
        EXPECT_EQ(find(java_directives, text), DirectiveKind::NONE) << text;
    }
    // Longer texts that begin and end as a word does and whose length agrees
    // with the word's modulo 32 (the mask of lengths by first byte) or 64
    // (the slots): the mask and the slot let them through, the compare not.
    for (const std::string& text : {"i" + std::string(32, 'x') + "f", "i" + std::string(64, 'x') + "f",
                                    "e" + std::string(34, 'l') + "e", "d" + std::string(64, 'o')}) {
        EXPECT_EQ(find(c_keywords, text), KeywordClass::NONE) << text;
        EXPECT_EQ(find(java_keywords, text), KeywordClass::NONE) << text;
        EXPECT_EQ(find(c_directives, text), DirectiveKind::NONE) << text;
    }
}

// A word is read whole and classified alike however the input is cut into
// blocks, and a word longer than WORD_MAX is cut after WORD_MAX characters.
TEST(WordReaders, WordsAcrossBlocksAndTheLengthLimit)
{
    static FormatRun run;
    // Five characters beyond the limit stay unread, so the reader must stop on the first of them,
    // again a 'w'.
    const std::string long_word(WORD_MAX + 5, 'w');
    // The field after is the character the reader stands on once the word is read. CR LF counts as
    // one NEWLINE there, and so does the end of the input behind "goto". The '@' belongs to the
    // word, which is why "@if" is not taken for IF.
    const struct {
        std::string input;
        std::string word;
        KeywordClass kind;
        unsigned char after;
    } cases[] = {
        {"while(x)", "while", KeywordClass::WHILE, '('},
        {"@if x", "@if", KeywordClass::NONE, ' '},
        {"default:", "default", KeywordClass::CASE, ':'},
        {"whiled\t", "whiled", KeywordClass::NONE, '\t'},
        {"for\r\nx", "for", KeywordClass::FOR, NEWLINE},
        {"goto", "goto", KeywordClass::GOTO, NEWLINE},
        {long_word, std::string(WORD_MAX, 'w'), KeywordClass::NONE, 'w'},
    };
    const WordChars chars = default_word_chars();
    for (const auto& c : cases) {
        // Small blocks also split line ends: with chunk 2, "for\r\nx" arrives as "fo", "r\r",
        // "\nx", and the CR must still join the LF of the next block.
        for (std::size_t chunk : {0, 1, 2, 3, 7}) {
            MemoryInput in;
            open_memory_input(in, c.input.data(), c.input.size(), chunk);
            set_output_stream(run, nullptr);
            set_input(run.reader, &in.stream);
            reset_reader(run);
            // read_word starts at the reader's current character, so the first one has to be
            // loaded beforehand.
            advance(run.reader);
            WordBuffer word{};
            const KeywordClass kind = read_word(run.reader, word, chars, c_keywords);
            const std::string where = c.input.substr(0, 12) + " chunk " + std::to_string(chunk);
            // Building the string from the bare pointer stops at the terminating zero, so this
            // checks the termination too; the stored length is compared separately.
            EXPECT_EQ(std::string(word.text), c.word) << where;
            EXPECT_EQ(word.length, static_cast<std::int32_t>(c.word.size())) << where;
            EXPECT_EQ(kind, c.kind) << where;
            EXPECT_EQ(run.reader.current, c.after) << where;
            // The column counts only consumed characters: 5 after "while", with '(' still current,
            // and WORD_MAX for the long word.
            EXPECT_EQ(run.reader.column, static_cast<std::int32_t>(c.word.size())) << where;
            // The run is static and outlives the input of this pass, so the reader must let go of
            // the stream before it goes out of scope.
            set_input(run.reader, nullptr);
        }
    }
}

}  // namespace
}  // namespace verno::engine
