// Source reader: positions, line-end forms, the end of input, the history,
// the byte-order mark, and the same results for every way the input arrives.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/profile.h"
#include "engine/run.h"

namespace verno::engine {
namespace {

// The run every test of this file drives.
FormatRun run;

// Chunk sizes every table case is fed in: whole, byte by byte, small pieces
// that split CR LF pairs and the byte-order mark.
constexpr std::size_t CHUNKS[] = {0, 1, 2, 3, 5};

// What the reader shows after one advance.
struct Step {
    unsigned char current;
    std::int32_t line;
    std::int32_t column;
    bool at_end;
    const char* form;  // line-end form after a newline: "LF", "CRLF", "CR"; "" otherwise

    bool operator==(const Step&) const = default;
};

void PrintTo(const Step& s, std::ostream* os)
{
    *os << "{" << (s.current == '\n' ? std::string("\\n") : std::string(1, static_cast<char>(s.current))) << " "
        << s.line << ":" << s.column << (s.at_end ? " end" : "") << " " << s.form << "}";
}

const char* line_end_form()
{
    if (run.reader.line_end_first == CR) return run.reader.line_end_second == LF ? "CRLF" : "CR";
    return "LF";
}

Step step_now()
{
    return Step{run.reader.current, run.reader.line, run.reader.column, run.reader.at_end,
                run.reader.current == NEWLINE && !run.reader.at_end ? line_end_form() : ""};
}

// Resets the engine for one input and keeps its source alive.
class ReaderInput {
public:
    ReaderInput(const std::string& bytes, std::size_t chunk) : bytes_(bytes)
    {
        open_memory_input(memory_, bytes_.data(), bytes_.size(), chunk);
        open_string_output(output_);
        set_output_stream(run, &output_.stream);
        set_input(run.reader, &memory_.stream);
        reset_reader(run);
    }
    ~ReaderInput()
    {
        set_output_stream(run, nullptr);
        set_input(run.reader, nullptr);
    }
    const std::string& output() { return string_output_text(output_); }

private:
    std::string bytes_;
    MemoryInput memory_;
    StringOutput output_;
};

// Every step up to and including the first one at the end of the input.
std::vector<Step> read_all(const std::string& input, std::size_t chunk)
{
    ReaderInput in(input, chunk);
    std::vector<Step> steps;
    do {
        advance(run.reader);
        steps.push_back(step_now());
    } while (!run.reader.at_end && steps.size() < input.size() + 8);
    return steps;
}

class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override { reset_profiles();
        run.tabs = tab_settings(); }
    void TearDown() override { reset_profiles();
        run.tabs = tab_settings(); }
};

struct ReadCase {
    const char* name;
    std::string input;
    std::vector<Step> steps;
};

TEST_F(ReaderTest, PositionsAndLineEndsForEveryChunking)
{
    const ReadCase cases[] = {
        {"empty input", "", {{'\n', 1, 0, true, ""}}},
        {"no final line end", "abc",
         {{'a', 1, 0, false, ""}, {'b', 1, 1, false, ""}, {'c', 1, 2, false, ""}, {'\n', 1, 3, true, ""}}},
        {"final LF", "ab\n",
         {{'a', 1, 0, false, ""}, {'b', 1, 1, false, ""}, {'\n', 1, 2, false, "LF"}, {'\n', 2, 0, true, ""}}},
        {"CR LF", "a\r\nb",
         {{'a', 1, 0, false, ""}, {'\n', 1, 1, false, "CRLF"}, {'b', 2, 0, false, ""}, {'\n', 2, 1, true, ""}}},
        {"lone CR", "a\rb",
         {{'a', 1, 0, false, ""}, {'\n', 1, 1, false, "CR"}, {'b', 2, 0, false, ""}, {'\n', 2, 1, true, ""}}},
        {"CR CR LF is two line ends", "\r\r\nx",
         {{'\n', 1, 0, false, "CR"}, {'\n', 2, 0, false, "CRLF"}, {'x', 3, 0, false, ""}, {'\n', 3, 1, true, ""}}},
        {"three lone CRs", "\r\r\rx",
         {{'\n', 1, 0, false, "CR"},
          {'\n', 2, 0, false, "CR"},
          {'\n', 3, 0, false, "CR"},
          {'x', 4, 0, false, ""},
          {'\n', 4, 1, true, ""}}},
        {"lone CR as the last byte", "a\r",
         {{'a', 1, 0, false, ""}, {'\n', 1, 1, false, "CR"}, {'\n', 2, 0, true, ""}}},
        {"mixed forms", "a\nb\r\nc\rd",
         {{'a', 1, 0, false, ""},
          {'\n', 1, 1, false, "LF"},
          {'b', 2, 0, false, ""},
          {'\n', 2, 1, false, "CRLF"},
          {'c', 3, 0, false, ""},
          {'\n', 3, 1, false, "CR"},
          {'d', 4, 0, false, ""},
          {'\n', 4, 1, true, ""}}},
        {"blank lines", "\n\n",
         {{'\n', 1, 0, false, "LF"}, {'\n', 2, 0, false, "LF"}, {'\n', 3, 0, true, ""}}},
        {"tab at column 3", "abc\tx",
         {{'a', 1, 0, false, ""},
          {'b', 1, 1, false, ""},
          {'c', 1, 2, false, ""},
          {'\t', 1, 3, false, ""},
          {'x', 1, 8, false, ""},
          {'\n', 1, 9, true, ""}}},
        {"byte-order mark skipped", "\xEF\xBB\xBF#if",
         {{'#', 1, 0, false, ""}, {'i', 1, 1, false, ""}, {'f', 1, 2, false, ""}, {'\n', 1, 3, true, ""}}},
        {"half a byte-order mark is text", "\xEF\xBBx",
         {{0xEF, 1, 0, false, ""}, {0xBB, 1, 1, false, ""}, {'x', 1, 2, false, ""}, {'\n', 1, 3, true, ""}}},
        {"a lone mark byte", "\xEF", {{0xEF, 1, 0, false, ""}, {'\n', 1, 1, true, ""}}},
        {"mark then CR", "\xEF\xBB\xBF\r", {{'\n', 1, 0, false, "CR"}, {'\n', 2, 0, true, ""}}},
    };
    for (const ReadCase& c : cases) {
        for (std::size_t chunk : CHUNKS) {
            SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
            EXPECT_EQ(read_all(c.input, chunk), c.steps);
        }
    }
}

TEST_F(ReaderTest, EndOfInputRepeatsTheSyntheticCharacter)
{
    ReaderInput in("ab", 0);
    for (int i = 0; i < 3; ++i) advance(run.reader);  // a, b, end
    ASSERT_TRUE(run.reader.at_end);
    const Step at_end = step_now();
    for (int i = 0; i < 5; ++i) {
        advance(run.reader);
        EXPECT_EQ(step_now(), at_end);
    }
    EXPECT_EQ(run.reader.previous, 'b');
}

TEST_F(ReaderTest, TabColumnsFollowTabStep)
{
    struct TabCase {
        int tab_step;
        std::string input;
        std::int32_t x_column;  // column of the x after the tab
    };
    const TabCase cases[] = {
        {8, "abc\tx", 8}, {8, "12345678\tx", 16}, {8, "\tx", 8},  {4, "ab\tx", 4},
        {4, "abcd\tx", 8}, {1, "abc\tx", 4},      {0, "abc\tx", 4}, {2, "\t\tx", 4},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE("TabStep " + std::to_string(c.tab_step) + " input " + c.input);
        run.tabs.step = static_cast<std::int8_t>(c.tab_step);
        const std::vector<Step> steps = read_all(c.input, 0);
        ASSERT_GE(steps.size(), c.input.size());
        EXPECT_EQ(steps[c.input.size() - 1].current, 'x');
        EXPECT_EQ(steps[c.input.size() - 1].column, c.x_column);
    }
}

TEST_F(ReaderTest, ByteOrderMarkGoesToTheOutputFirst)
{
    for (std::size_t chunk : CHUNKS) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        ReaderInput in("\xEF\xBB\xBFx", chunk);
        EXPECT_TRUE(run.reader.byte_order_mark);
        EXPECT_EQ(in.output(), "\xEF\xBB\xBF");
        advance(run.reader);
        EXPECT_EQ(run.reader.current, 'x');
        EXPECT_EQ(run.reader.column, 0);
    }
    for (std::size_t chunk : CHUNKS) {
        ReaderInput in("\xEF\xBB" "A", chunk);
        EXPECT_FALSE(run.reader.byte_order_mark);
        EXPECT_EQ(in.output(), "");
    }
}

TEST_F(ReaderTest, ByteOrderMarkOnlyAtTheStart)
{
    const std::vector<Step> steps = read_all("a\xEF\xBB\xBF", 0);
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[1].current, 0xEF);
    EXPECT_EQ(steps[3].current, 0xBF);
}

TEST_F(ReaderTest, ResetClearsTheWriteFailure)
{
    run.writer.write_failed = true;
    ReaderInput in("x", 0);
    EXPECT_FALSE(run.writer.write_failed);
    EXPECT_EQ(run.reader.line, 0);
    EXPECT_EQ(run.reader.current, NEWLINE);
    EXPECT_EQ(run.reader.history_position, -1);
    EXPECT_EQ(run.reader.history_count, 0);
}

// ---- push_back -------------------------------------------------------------------

// Advances n times.
void advance_n(int n)
{
    for (int i = 0; i < n; ++i) advance(run.reader);
}

TEST_F(ReaderTest, PushBackOverCrLfReturnsToTheCharacterBeforeIt)
{
    for (std::size_t chunk : CHUNKS) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        ReaderInput in("ab\r\ncd", chunk);
        advance_n(3);  // a, b, newline
        ASSERT_EQ(run.reader.current, NEWLINE);
        push_back(run.reader);
        EXPECT_EQ(step_now(), (Step{'b', 1, 1, false, ""}));
        EXPECT_EQ(run.reader.previous, 'a');
        advance(run.reader);
        EXPECT_EQ(step_now(), (Step{'\n', 1, 2, false, "CRLF"}));
        advance(run.reader);
        EXPECT_EQ(step_now(), (Step{'c', 2, 0, false, ""}));
        push_back(run.reader);  // back onto the newline of the pair
        EXPECT_EQ(step_now(), (Step{'\n', 1, 2, false, "CRLF"}));
        EXPECT_EQ(run.reader.line_end_length, 2);
        advance_n(2);
        EXPECT_EQ(step_now(), (Step{'d', 2, 1, false, ""}));
    }
}

TEST_F(ReaderTest, PushBackRestoresTheFormOfAnEarlierLineEnd)
{
    ReaderInput in("a\nb\r\nc", 0);
    advance_n(3);  // a, newline (LF), b
    push_back(run.reader);
    EXPECT_EQ(step_now(), (Step{'\n', 1, 1, false, "LF"}));
    EXPECT_EQ(run.reader.line_end_length, 1);
    advance_n(2);  // b, newline (CR LF)
    EXPECT_STREQ(line_end_form(), "CRLF");
}

TEST_F(ReaderTest, PushBackAfterALoneCrReadsTheNextLineAgain)
{
    for (std::size_t chunk : CHUNKS) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        ReaderInput in("a\r\rb", chunk);
        advance_n(3);  // a, newline, newline
        EXPECT_EQ(step_now(), (Step{'\n', 2, 0, false, "CR"}));
        advance(run.reader);
        EXPECT_EQ(step_now(), (Step{'b', 3, 0, false, ""}));
        push_back(run.reader);
        EXPECT_EQ(step_now(), (Step{'\n', 2, 0, false, "CR"}));
        push_back(run.reader);
        EXPECT_EQ(step_now(), (Step{'\n', 1, 1, false, "CR"}));
        // Reading on through the CRs again gives the same positions.
        advance(run.reader);
        EXPECT_EQ(step_now(), (Step{'\n', 2, 0, false, "CR"}));
        advance(run.reader);
        EXPECT_EQ(step_now(), (Step{'b', 3, 0, false, ""}));
    }
}

TEST_F(ReaderTest, PushBackHasNoEffectBeforeASecondCharacter)
{
    ReaderInput in("xy", 0);
    advance(run.reader);
    push_back(run.reader);
    EXPECT_EQ(step_now(), (Step{'x', 1, 0, false, ""}));
    advance(run.reader);
    EXPECT_EQ(run.reader.current, 'y');

    // A CR LF pair as the very first line end: nothing was read before it.
    ReaderInput pair("\r\nx", 0);
    advance(run.reader);
    push_back(run.reader);
    EXPECT_EQ(step_now(), (Step{'\n', 1, 0, false, "CRLF"}));
    advance(run.reader);
    EXPECT_EQ(step_now(), (Step{'x', 2, 0, false, ""}));
}

TEST_F(ReaderTest, PushBackAtTheEndClearsAtEnd)
{
    ReaderInput in("ab", 0);
    advance_n(3);
    ASSERT_TRUE(run.reader.at_end);
    push_back(run.reader);
    EXPECT_EQ(step_now(), (Step{'b', 1, 1, false, ""}));
    advance(run.reader);
    EXPECT_EQ(step_now(), (Step{'\n', 1, 2, true, ""}));
}

// A one-character input: the look-ahead of a comment test meets the end and
// must come back onto the character, or it would be read as the synthetic one.
TEST_F(ReaderTest, PushBackAtTheEndOfAOneCharacterInput)
{
    ReaderInput in("/", 0);
    advance_n(2);
    ASSERT_TRUE(run.reader.at_end);
    push_back(run.reader);
    EXPECT_EQ(step_now(), (Step{'/', 1, 0, false, ""}));
    advance(run.reader);
    EXPECT_EQ(step_now(), (Step{'\n', 1, 1, true, ""}));
}

TEST_F(ReaderTest, PushBackUpToThreeCharacters)
{
    ReaderInput in("abcdef", 1);
    advance_n(5);  // a..e
    push_back(run.reader);
    push_back(run.reader);
    push_back(run.reader);
    EXPECT_EQ(step_now(), (Step{'b', 1, 1, false, ""}));
    push_back(run.reader);  // the fourth entry back is gone: nothing happens
    EXPECT_EQ(step_now(), (Step{'b', 1, 1, false, ""}));
    std::string rest;
    for (int i = 0; i < 4; ++i) {
        advance(run.reader);
        rest += static_cast<char>(run.reader.current);
    }
    EXPECT_EQ(rest, "cdef");
}

TEST_F(ReaderTest, PushBackOntoAPairWhoseCrLeftTheHistory)
{
    ReaderInput in("\r\nabc", 0);
    advance_n(4);  // newline, a, b, c: the CR has been shifted out
    push_back(run.reader);
    push_back(run.reader);
    push_back(run.reader);
    EXPECT_EQ(step_now(), (Step{'\n', 1, 0, false, "CRLF"}));
    push_back(run.reader);  // nothing left before it
    EXPECT_EQ(step_now(), (Step{'\n', 1, 0, false, "CRLF"}));
    advance(run.reader);
    EXPECT_EQ(step_now(), (Step{'a', 2, 0, false, ""}));
}

// A look-ahead over every character of a text, as the formatters do it
// (advance, look, push_back), changes nothing that the reader delivers.
TEST_F(ReaderTest, LookAheadEverywhereChangesNothing)
{
    const std::string inputs[] = {"if (a)\r\n\tb = c; // x\r\n", "a\rb\r\rc\n\n\td", "\xEF\xBB\xBFx\r", "z"};
    for (const std::string& input : inputs) {
        for (std::size_t chunk : CHUNKS) {
            SCOPED_TRACE(input + ", chunk " + std::to_string(chunk));
            const std::vector<Step> plain = read_all(input, chunk);
            ReaderInput in(input, chunk);
            std::vector<Step> peeked;
            do {
                advance(run.reader);
                const Step here = step_now();
                if (!run.reader.at_end) {
                    advance(run.reader);
                    push_back(run.reader);
                    EXPECT_EQ(step_now(), here);
                }
                peeked.push_back(here);
            } while (!run.reader.at_end && peeked.size() < input.size() + 8);
            EXPECT_EQ(peeked, plain);
        }
    }
}

// Where peek_fresh tells the next character, the next advance delivers
// exactly it (a CR, alone or before its LF, as a newline), at every position,
// also right after a step back, in every chunking; read whole, the block
// tells it (the test is not empty).
TEST_F(ReaderTest, PeekFreshTellsWhatTheNextAdvanceDelivers)
{
    const std::string inputs[] = {"if (a)\r\n\tb = c; // x\r\n", "a\rb\r\rc\n\n\td", "\xEF\xBB\xBFx\r", "z", "a\r"};
    std::size_t told = 0;
    for (const std::string& input : inputs) {
        for (std::size_t chunk : CHUNKS) {
            SCOPED_TRACE(input + ", chunk " + std::to_string(chunk));
            ReaderInput in(input, chunk);
            for (std::size_t i = 0; i < input.size() + 8 && !run.reader.at_end; ++i) {
                for (const bool stepped_back : {false, true}) {
                    if (stepped_back) {
                        if (run.reader.at_end) break;
                        advance(run.reader);
                        push_back(run.reader);
                    }
                    const int next = peek_fresh(run.reader);
                    if (next < 0) continue;
                    ++told;
                    const Step here = step_now();
                    advance(run.reader);
                    EXPECT_EQ(run.reader.current, next) << "after " << ::testing::PrintToString(here);
                    EXPECT_FALSE(run.reader.at_end);
                    push_back(run.reader);
                    EXPECT_EQ(step_now(), here);
                }
                advance(run.reader);
            }
        }
    }
    EXPECT_GT(told, 0u);
}

// Up to three steps back from every position bring back what was read there,
// whether the input came whole (runs passed on the fast path, their history
// written only when stepped back into) or byte by byte (every byte through
// the general path, its entry written at once).
TEST_F(ReaderTest, StepsBackAreTheSameForAWholeBlockAndSingleBytes)
{
    const std::string inputs[] = {
        "ab\ncdefgh\nxyz\n\n  q\n",  // runs of 2, 6 and 3 bytes before a line end, a blank line
        "a\tbc\td\n\tx\n",            // tabs inside and at the ends of runs
        "abcdef\t\tx\n\t\t\tyz\tw",   // tabs after a long run, in a row, after a line end
        // Tabs just before line ends and at line starts, over several lines:
        // the positions of the last entries walked from a line start.
        "int\tx;\t\n\tif (a)\t\n\t\tb\t\n\n\t\n\t  \tc",
        "a longer line\twith tabs\tinside\n\tand the next one, longer still\t\tx\n\t\t\tlast line\ty",
        "abcd\r\nef\rg\n",            // CR LF and a lone CR after runs
        "x\ny",                        // a run of 1 before the line end, no final line end
        // Lines of one to five bytes: the line end before them lies inside or
        // just outside the last four entries.
        "a\nb\nc\n",
        "abc\ndef\nghij\nklmno\npq\n\n\nr",
        "abcdefgh\nijk\nlm\tn\nop\r\nqrs\nt",
        // Control bytes next to the line ends and the tab: ordinary, one column each.
        std::string("a\v\fb\x01\x0e\x08", 7) + std::string(1, '\0') + "c\x0b\td\r\x0c\n\x0d",
    };
    auto picture = [] {
        const ReaderState& r = run.reader;
        return std::to_string(r.current) + "/" + std::to_string(r.previous) + " " + std::to_string(r.line) + ":" +
               std::to_string(r.column) + " " + line_end_form();
    };
    for (const std::string& input : inputs) {
        for (std::size_t k = 1; k <= input.size(); ++k) {
            for (int back = 1; back <= 3; ++back) {
                std::string seen[2];
                for (std::size_t chunk : {std::size_t{0}, std::size_t{1}}) {
                    ReaderInput in(input, chunk);
                    advance_n(static_cast<int>(k));
                    std::string& p = seen[chunk];
                    for (int i = 0; i < back; ++i) {
                        push_back(run.reader);
                        p += picture() + " | ";
                    }
                    for (int i = 0; i < back + 1; ++i) {
                        advance(run.reader);
                        p += picture() + " | ";
                    }
                }
                EXPECT_EQ(seen[0], seen[1]) << testing::PrintToString(input) << " after " << k << ", " << back << " back";
            }
        }
    }
}

// ---- Streams ---------------------------------------------------------------------

// Hands out one block, then fails; counts the calls made after the end.
struct FailingInput {
    InputStream stream;
    const char* text;
    int calls;

    static std::ptrdiff_t read(InputStream& self, const unsigned char*& block)
    {
        FailingInput& in = reinterpret_cast<FailingInput&>(self);
        ++in.calls;
        if (in.calls == 1) {
            block = reinterpret_cast<const unsigned char*>(in.text);
            return static_cast<std::ptrdiff_t>(std::char_traits<char>::length(in.text));
        }
        return -5;
    }
};

TEST_F(ReaderTest, AReadErrorEndsTheInputAndIsKept)
{
    FailingInput in{{FailingInput::read}, "a\r", 0};
    set_input(run.reader, &in.stream);
    reset_reader(run);
    advance_n(2);  // a, the lone CR delivered after the failure
    EXPECT_EQ(step_now(), (Step{'\n', 1, 1, false, "CR"}));
    advance(run.reader);
    EXPECT_TRUE(run.reader.at_end);
    advance(run.reader);
    EXPECT_TRUE(run.reader.at_end);
    EXPECT_EQ(run.reader.input_error, -5);
    EXPECT_EQ(in.calls, 2);  // never asked again after the failure
    set_input(run.reader, nullptr);
}

TEST_F(ReaderTest, NoInputReadsAsEmpty)
{
    set_input(run.reader, nullptr);
    reset_reader(run);
    advance(run.reader);
    EXPECT_EQ(step_now(), (Step{'\n', 1, 0, true, ""}));
    EXPECT_EQ(run.reader.input_error, 0);
}

TEST_F(ReaderTest, StdioInputReadsAnOpenFile)
{
    std::FILE* file = std::tmpfile();
    if (!file) GTEST_SKIP() << "no temporary file";
    std::string text(100000, 'x');
    text[70000] = '\n';
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
    std::rewind(file);
    static StdioInput in;  // its block buffer is large
    open_stdio_input(in, file);
    set_input(run.reader, &in.stream);
    reset_reader(run);
    std::string read;
    for (advance(run.reader); !run.reader.at_end; advance(run.reader)) read += static_cast<char>(run.reader.current);
    EXPECT_EQ(read, text);
    EXPECT_EQ(run.reader.input_error, 0);
    set_input(run.reader, nullptr);
    std::fclose(file);
}

// ---- Spans ---------------------------------------------------------------------

// Everything of a reader that a step shows or push_back brings back: the
// position, the characters, the cursor and the history from the oldest entry.
std::string reader_picture(const ReaderState& reader)
{
    ReaderState r = reader;
    settle_history(r);
    std::string p = std::to_string(r.line) + ":" + std::to_string(r.column) + " " + std::to_string(r.current) + "/" +
                    std::to_string(r.previous) + (r.at_end ? " end" : "") + " @" + std::to_string(r.history_position) +
                    "/" + std::to_string(r.history_count);
    for (std::int32_t i = 0; i < r.history_count; ++i) {
        const HistoryEntry& e = r.history[(r.history_base + i) & (HISTORY_SIZE - 1)];
        p += " [" + std::to_string(e.raw) + " " + std::to_string(e.previous) + " " + std::to_string(e.mark) + " " +
             std::to_string(e.line) + ":" + std::to_string(e.column) + "]";
    }
    return p;
}

// A span, with or without the byte after it, leaves the reader exactly as
// the same number of single advances: position, characters, history, and
// what push_back and the next advances deliver afterwards. Every start and
// every length the block allows, with tabs at and around the span's ends.
TEST_F(ReaderTest, ASpanPassesWhatSingleAdvancesPass)
{
    const std::string inputs[] = {
        "abcdefgh ijk\tlm\n  nop",
        "\t\ta b\t c\r\nxy\t\t z",
        "x\ty\tz\t\t\tend of line\rnext",
        "\n\n  \t  word_after_blank_lines",
    };
    for (int step : {4, 8, 3}) {
        run.tabs.step = step;
        for (const std::string& input : inputs) {
            for (std::size_t start = 0; start < input.size(); ++start) {
                for (bool with_next : {false, true}) {
                    for (std::size_t n = 1;; ++n) {
                        // The reference: single advances.
                        std::string single_before, single_after;
                        {
                            ReaderInput in(input, 0);
                            for (std::size_t i = 0; i < start + n + (with_next ? 1 : 0); ++i) advance(run.reader);
                            single_before = reader_picture(run.reader);
                            push_back(run.reader);
                            single_after = reader_picture(run.reader);
                            for (int i = 0; i < 3; ++i) advance(run.reader);
                            single_after += " | " + reader_picture(run.reader);
                        }
                        ReaderInput in(input, 0);
                        for (std::size_t i = 0; i < start; ++i) advance(run.reader);
                        const ReaderState& r = run.reader;
                        if (r.at_end || n > span_room(r)) break;
                        const std::string bytes(reinterpret_cast<const char*>(r.next), n);
                        if (bytes.find_first_of("\r\n") != std::string::npos) break;
                        const bool tabs = bytes.find('\t') != std::string::npos;
                        if (with_next)
                            advance_past_span(run.reader, n, tabs);
                        else
                            advance_span(run.reader, n, tabs);
                        const std::string where = "input " + testing::PrintToString(input) + " start " +
                                                  std::to_string(start) + " span " + std::to_string(n) + " step " +
                                                  std::to_string(step) + (with_next ? " and the next byte" : "");
                        ASSERT_EQ(reader_picture(run.reader), single_before) << where;
                        push_back(run.reader);
                        std::string after = reader_picture(run.reader);
                        for (int i = 0; i < 3; ++i) advance(run.reader);
                        after += " | " + reader_picture(run.reader);
                        ASSERT_EQ(after, single_after) << where;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace verno::engine
