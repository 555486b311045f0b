// Line writer: line-end forms, padding, the capture buffer, write failures,
// read_blanks, and flush_line with every IndentComment bit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/profile.h"
#include "engine/run.h"
#include "engine/writer.h"

namespace verno::engine {
namespace {

// The run every test of this file drives.
FormatRun run;

// A writer on a memory stream, with a reader over `input` for the line-end
// form and read_blanks.
class WriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_profiles();
        run.tabs = tab_settings();
        open_string_output(out_);
        set_output_stream(run, &out_.stream);
        release_capture(run);
        use_input("");
        start_line();
        run.writer.trailing_column = -1;
    }
    void TearDown() override
    {
        set_output_stream(run, nullptr);
        release_capture(run);
        set_input(run.reader, nullptr);
        reset_profiles();
        run.tabs = tab_settings();
    }

    void use_input(const std::string& text)
    {
        input_ = text;
        open_memory_input(memory_, input_.data(), input_.size());
        set_input(run.reader, &memory_.stream);
        reset_reader(run);
    }

    // What the formatter does at every line start.
    void start_line()
    {
        run.writer.output_column = 0;
        run.writer.line_indent = -1;
        run.writer.comment_column = -1;
        text_clear(run.writer.code_text);
        text_clear(run.writer.blank_text);
        text_clear(run.writer.comment_text);
    }

    // One line: code at `indent` (none when empty), the blanks before the
    // comment, the comment starting at input column `comment_at`.
    void pend(std::int32_t indent, const char* code, const char* blanks, const char* comment, std::int32_t comment_at = 0)
    {
        start_line();
        if (*code) {
            run.writer.line_indent = indent;
            append_code(run, code);
        }
        text_append(run.writer.blank_text, blanks);
        text_append(run.writer.comment_text, comment);
        run.writer.comment_input_column = comment_at;
    }

    std::string output() { return string_output_text(out_); }
    std::string capture() { return run.writer.capture_text ? std::string(run.writer.capture_text, run.writer.capture_length) : ""; }

    StringOutput out_;
    std::string input_;
    MemoryInput memory_;
};

// ---- Line ends -------------------------------------------------------------------

// Echoing a file through reader and writer gives it back byte for byte: each
// newline in the form of the line end read last before it.
TEST_F(WriterTest, NewlinesTakeTheFormOfTheInput)
{
    const std::string inputs[] = {"a\r\nb\r\n", "a\nb\n", "a\rb\r", "a\nb\r\nc\rd\n\r\n", "\r\n\r\n\n\r\r"};
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        open_string_output(out_);
        use_input(input);
        for (advance(run.reader); !run.reader.at_end; advance(run.reader)) put_char(run, run.reader.current);
        EXPECT_EQ(output(), input);
    }
}

TEST_F(WriterTest, ALineEndSetsOutputColumnToZero)
{
    use_input("x\r\n");
    advance(run.reader);
    advance(run.reader);  // the CR LF newline
    put_text(run, "abc");
    EXPECT_EQ(run.writer.output_column, 3);
    EXPECT_TRUE(put_char(run, NEWLINE));
    EXPECT_EQ(run.writer.output_column, 0);
    EXPECT_EQ(output(), "abc\r\n");
}

// Before any line end was read, newlines are LF.
TEST_F(WriterTest, NewlineBeforeAnyLineEndIsLf)
{
    use_input("abc");
    put_char(run, NEWLINE);
    EXPECT_EQ(output(), "\n");
}

// ---- pad_to ----------------------------------------------------------------------

TEST_F(WriterTest, PadToUsesWholeTabsThenSpaces)
{
    struct PadCase {
        bool use_tabs;
        int tab_step;
        std::int32_t from;
        std::int32_t target;
        const char* written;
    };
    const PadCase cases[] = {
        {true, 4, 0, 10, "\t\t  "},
        {true, 8, 0, 12, "\t    "},
        {false, 8, 0, 12, "            "},
        {true, 8, 3, 12, "\t    "},   // the first tab goes from 3 to 8
        {true, 8, 3, 6, "   "},       // a tab would overshoot
        {true, 8, 0, 16, "\t\t"},
        {true, 1, 0, 3, "\t\t\t"},
        {true, 0, 0, 3, "   "},       // tab step 0: spaces only
        {true, 8, 5, 5, ""},
        {true, 8, 7, 2, ""},
        {true, 8, 0, -1, ""},
    };
    for (const PadCase& c : cases) {
        SCOPED_TRACE("UseTabs " + std::to_string(c.use_tabs) + " TabStep " + std::to_string(c.tab_step) + " " +
                     std::to_string(c.from) + " -> " + std::to_string(c.target));
        run.tabs.use_tabs = c.use_tabs;
        run.tabs.step = static_cast<std::int8_t>(c.tab_step);
        open_string_output(out_);
        run.writer.output_column = c.from;
        EXPECT_TRUE(pad_to(run, c.target));
        EXPECT_EQ(output(), c.written);
        EXPECT_EQ(run.writer.output_column, std::max(c.from, c.target));
    }
}

// ---- Capture ---------------------------------------------------------------------

TEST_F(WriterTest, CaptureExpandsTabsWhileTheStreamKeepsThem)
{
    struct TabCase {
        int tab_step;
        const char* captured;
        std::int32_t column;
    };
    const TabCase cases[] = {
        {4, "a   b", 5},
        {8, "a       b", 9},
        {0, "a b", 3},
        {1, "a b", 3},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE("TabStep " + std::to_string(c.tab_step));
        run.tabs.step = static_cast<std::int8_t>(c.tab_step);
        open_string_output(out_);
        start_capture(run);
        run.writer.output_column = 0;
        put_text(run, "a\tb");
        EXPECT_EQ(run.writer.output_column, c.column);
        EXPECT_EQ(output(), "a\tb");
        EXPECT_EQ(capture(), c.captured);
    }
}

TEST_F(WriterTest, CaptureAloneCollectsEveryLineZeroTerminated)
{
    set_output_stream(run, nullptr);
    use_input("x\r\n");
    advance(run.reader);
    advance(run.reader);
    start_capture(run);
    EXPECT_EQ(run.writer.capture_capacity, CAPTURE_FIRST_CAPACITY);
    std::string expected;
    for (int line = 0; line < 200; ++line) {
        run.writer.output_column = 0;
        EXPECT_TRUE(pad_to(run, line % 20));
        put_text(run, "text;");
        put_char(run, NEWLINE);
    }
    // The padding's tabs appear as the spaces they stand for.
    for (int line = 0; line < 200; ++line) expected += std::string(line % 20, ' ') + "text;\r\n";
    EXPECT_EQ(capture(), expected);
    EXPECT_LT(run.writer.capture_length, run.writer.capture_capacity);
    EXPECT_EQ(run.writer.capture_text[run.writer.capture_length], 0);
    EXPECT_FALSE(run.writer.write_failed);

    start_capture(run);  // empties it again
    EXPECT_EQ(run.writer.capture_length, 0u);
    EXPECT_EQ(run.writer.capture_text[0], 0);
    release_capture(run);
    EXPECT_EQ(run.writer.capture_text, nullptr);
    EXPECT_TRUE(put_text(run, "nowhere"));
}

TEST_F(WriterTest, ByteOrderMarkReachesBothSinksUnexpanded)
{
    start_capture(run);
    use_input("\xEF\xBB\xBFx");
    EXPECT_EQ(output(), "\xEF\xBB\xBF");
    EXPECT_EQ(capture(), "\xEF\xBB\xBF");
    EXPECT_EQ(run.writer.output_column, 0);
}

// ---- Write failures --------------------------------------------------------------

// A stream whose buffer holds `size` bytes and whose drain fails from call
// `failing_drain` on.
struct FailingOutput {
    OutputStream stream;
    unsigned char buffer[512];
    std::string written;
    int drains;
    int failing_drain;

    static bool drain(OutputStream& self)
    {
        FailingOutput& out = reinterpret_cast<FailingOutput&>(self);
        ++out.drains;
        if (out.drains >= out.failing_drain) return false;
        out.written.append(reinterpret_cast<char*>(self.start), static_cast<std::size_t>(self.next - self.start));
        self.next = self.start;
        return true;
    }
    void open(std::size_t size, int fail_at)
    {
        stream = {buffer, buffer, buffer + size, drain};
        drains = 0;
        failing_drain = fail_at;
    }
};

TEST_F(WriterTest, AWriteFailureStopsTheStreamButNotTheCapture)
{
    FailingOutput failing;
    failing.open(4, 2);
    set_output_stream(run, &failing.stream);
    start_capture(run);
    EXPECT_TRUE(put_text(run, "abcd"));   // fills the buffer
    EXPECT_TRUE(put_text(run, "efgh"));   // first drain succeeds
    EXPECT_FALSE(put_text(run, "ijkl"));  // second drain fails
    EXPECT_TRUE(run.writer.write_failed);
    EXPECT_FALSE(put_char(run, 'm'));
    EXPECT_FALSE(pad_to(run, 30));
    EXPECT_FALSE(finish_output(run));
    EXPECT_EQ(failing.drains, 2);  // never drained again after the failure
    EXPECT_EQ(failing.written, "abcd");
    EXPECT_EQ(capture().substr(0, 13), "abcdefghijklm");

    // A failed flush_line still empties the pending texts.
    pend(4, "code;", " ", "// c");
    EXPECT_FALSE(flush_line(run));
    EXPECT_TRUE(text_empty(run.writer.code_text));
    EXPECT_TRUE(text_empty(run.writer.comment_text));

    // The next file starts clean.
    open_string_output(out_);
    set_output_stream(run, &out_.stream);
    use_input("");
    EXPECT_FALSE(run.writer.write_failed);
}

// A stream that failed with no capture beside it gets nothing more, also
// where its buffer has room for the straight steps of a line; the next
// file's stream gets them again.
TEST_F(WriterTest, AFailedStreamGetsNothingMoreWhereItsBufferHasRoom)
{
    FailingOutput failing;
    failing.open(sizeof failing.buffer, 1);
    set_output_stream(run, &failing.stream);
    EXPECT_FALSE(put_text(run, std::string(sizeof failing.buffer + 1, 'x').c_str()));
    ASSERT_TRUE(run.writer.write_failed);
    ASSERT_EQ(failing.stream.next, failing.stream.start);  // all of the buffer is room again

    struct Line {
        std::int32_t indent;
        const char* code;
        const char* comment;
    };
    const Line lines[] = {
        {4, "x = 1;", ""},       // the common line
        {4, "a\tb;", ""},        // a tab in it
        {40, "x = 1;", ""},      // a deep indent
        {4, "x = 1;", "// c"},   // a trailing comment
        {0, "", "// c"},         // a comment alone
    };
    for (const Line& l : lines) {
        SCOPED_TRACE(testing::Message() << l.indent << " '" << l.code << "' '" << l.comment << "'");
        pend(l.indent, l.code, " ", l.comment);
        EXPECT_FALSE(flush_line(run));
        EXPECT_FALSE(put_char(run, NEWLINE));
        EXPECT_EQ(failing.stream.next, failing.stream.start);
    }
    // The straight steps of comment lines refuse it too (the general way
    // then reports the failure).
    const std::string comment(STRAIGHT_TEXT, 'c');
    const auto* const text = reinterpret_cast<const unsigned char*>(comment.c_str());
    for (int way = 0; way < 4; ++way) {
        SCOPED_TRACE(way);
        run.writer.output_column = 0;
        const bool taken = way == 0   ? put_straight_line<true>(run, 4, text, 8, false)
                           : way == 1 ? put_straight_line<false>(run, 4, text, 8, false)
                           : way == 2 ? put_line_padded_plain(run, 4, text, 8)
                                      : put_padded_plain(run, 4, text, 8);
        EXPECT_FALSE(taken);
        EXPECT_EQ(failing.stream.next, failing.stream.start);
    }
    EXPECT_FALSE(pad_to(run, 12));
    EXPECT_FALSE(put_text(run, "tail\t;"));
    EXPECT_EQ(failing.stream.next, failing.stream.start);
    EXPECT_FALSE(finish_output(run));
    EXPECT_EQ(failing.drains, 1);

    open_string_output(out_);
    set_output_stream(run, &out_.stream);
    use_input("");
    EXPECT_EQ(run.writer.direct_stream, &out_.stream);  // the straight steps are on again
    pend(4, "x = 1;", "", "");
    EXPECT_TRUE(flush_line(run));
    EXPECT_TRUE(put_char(run, NEWLINE));
    EXPECT_EQ(output(), "    x = 1;\n");
}

TEST_F(WriterTest, FinishOutputDrainsOnce)
{
    put_text(run, "abc");
    EXPECT_EQ(out_.text, "");  // still in the buffer
    EXPECT_TRUE(finish_output(run));
    EXPECT_EQ(out_.text, "abc");
    EXPECT_TRUE(finish_output(run));
    EXPECT_EQ(out_.text, "abc");
}

// ---- Pending buffers -------------------------------------------------------------

TEST_F(WriterTest, ReadBlanksReplacesTheTargetAndStopsAtText)
{
    use_input(" \t  x");
    advance(run.reader);
    text_append(run.writer.blank_text, "old");
    EXPECT_EQ(read_blanks(run, &run.writer.blank_text), 4);
    EXPECT_STREQ(text_c_str(run.writer.blank_text), " \t  ");
    EXPECT_EQ(run.reader.current, 'x');
    EXPECT_EQ(read_blanks(run, &run.writer.blank_text), 0);
    EXPECT_STREQ(text_c_str(run.writer.blank_text), "");
}

TEST_F(WriterTest, ReadBlanksStopsAtTheEndOfInput)
{
    use_input("a  \n  ");
    advance(run.reader);
    advance(run.reader);
    EXPECT_EQ(read_blanks(run, nullptr), 2);  // skips only
    EXPECT_EQ(run.reader.current, NEWLINE);
    advance(run.reader);
    EXPECT_EQ(read_blanks(run, &run.writer.blank_text), 2);
    EXPECT_TRUE(run.reader.at_end);
    EXPECT_EQ(read_blanks(run, &run.writer.blank_text), 0);  // nothing more at the end
}

// Between every two words of a line, however the input arrives (whole, byte
// by byte, in pieces of three): the same blanks, the same count, and the
// reader after them as single advances leave it, also one step back.
TEST_F(WriterTest, ReadBlanksIsTheSameForEveryChunking)
{
    const std::string inputs[] = {
        "a b  c\td \t e\n",
        "x        y\r\n\tz\t\t\tw  \r\n",
        "p     \nq ",
        "\t\t\tif (a)\t\t// c\n        return;\n",
        "int\tx;\t/* c */\t\r\n\ty\t\nz\t",  // lone tabs before text, a line end, the end
    };
    auto picture = [] {
        const ReaderState& r = run.reader;
        return std::to_string(r.current) + "/" + std::to_string(r.previous) + " " + std::to_string(r.line) + ":" +
               std::to_string(r.column) + (r.at_end ? " end" : "");
    };
    run.tabs.step = 4;
    for (const std::string& input : inputs) {
        std::string seen[3];
        const std::size_t chunks[] = {0, 1, 3};
        for (int i = 0; i < 3; ++i) {
            std::string& p = seen[i];
            MemoryInput in;
            open_memory_input(in, input.data(), input.size(), chunks[i]);
            set_input(run.reader, &in.stream);
            reset_reader(run);
            advance(run.reader);
            while (!run.reader.at_end) {
                const std::int32_t n = read_blanks(run, &run.writer.blank_text);
                p += std::to_string(n) + "[" + text_c_str(run.writer.blank_text) + "] " + picture();
                push_back(run.reader);
                p += " back " + picture();
                advance(run.reader);
                p += " | ";
                if (!run.reader.at_end && n == 0) advance(run.reader);
            }
            set_input(run.reader, nullptr);
        }
        EXPECT_EQ(seen[0], seen[1]) << testing::PrintToString(input);
        EXPECT_EQ(seen[0], seen[2]) << testing::PrintToString(input);
    }
}

TEST_F(WriterTest, TextsGrowForLongLines)
{
    TextBuffer t{};
    text_reserve(t, 0);
    EXPECT_EQ(t.capacity, TEXT_FIRST_CAPACITY);
    EXPECT_STREQ(t.text, "");
    std::string expected;
    for (int i = 0; i < 100000; ++i) {
        const char c = static_cast<char>('a' + i % 26);
        text_push(t, c);
        expected += c;
    }
    text_append(t, "tail");
    expected += "tail";
    EXPECT_EQ(std::string(t.text, t.length), expected);
    EXPECT_EQ(t.text[t.length], 0);
    text_clear(t);
    EXPECT_TRUE(text_empty(t));
    EXPECT_STREQ(text_c_str(t), "");
    text_release(t);
    EXPECT_EQ(t.text, nullptr);
    EXPECT_STREQ(text_c_str(t), "");

    text_clear(run.writer.code_text);
    EXPECT_EQ(append_code(run, "int"), 3u);
    EXPECT_EQ(append_code(run, " x;"), 6u);
    EXPECT_STREQ(text_c_str(run.writer.code_text), "int x;");
}

// The fixed 32-byte move of a short piece: at every fill of a text, up to
// and past its capacity, and for pieces on both sides of 32 bytes, the text
// is what a plain append gives, zero-terminated below its capacity.
TEST_F(WriterTest, ShortAppendsMatchPlainAppendsAtEveryFill)
{
    char source[40 + TEXT_READ_SLACK];
    for (std::size_t i = 0; i < sizeof source; ++i) source[i] = static_cast<char>('A' + i % 26);
    for (std::size_t n : {0u, 1u, 2u, 7u, 15u, 16u, 31u, 32u, 33u, 40u}) {
        for (std::size_t fill = 0; fill < 80; ++fill) {
            TextBuffer t{};
            text_reserve(t, 0);
            for (std::size_t j = 0; j < fill; ++j) text_push(t, '.');
            text_append_short(t, source + fill % 8, n);
            const std::string expected = std::string(fill, '.') + std::string(source + fill % 8, n);
            ASSERT_EQ(std::string(t.text, t.length), expected) << "piece of " << n << " after " << fill;
            ASSERT_EQ(t.text[t.length], 0);
            ASSERT_LT(t.length, t.capacity) << "piece of " << n << " after " << fill;
            text_release(t);
        }
    }
}

// ---- flush_line ------------------------------------------------------------------

TEST_F(WriterTest, FlushLineWritesCodeAtItsIndent)
{
    run.tabs.step = 4;
    pend(6, "x = 1;", "", "");
    EXPECT_TRUE(flush_line(run));
    EXPECT_EQ(output(), "\t  x = 1;");
    EXPECT_TRUE(text_empty(run.writer.code_text));
    EXPECT_EQ(run.writer.output_column, 12);

    open_string_output(out_);
    run.tabs.use_tabs = false;
    pend(6, "y;", "", "");
    EXPECT_TRUE(flush_line(run));
    EXPECT_EQ(output(), "      y;");

    open_string_output(out_);
    pend(0, "", "", "");
    EXPECT_TRUE(flush_line(run));  // nothing pending: nothing written
    EXPECT_EQ(output(), "");
}

// However much room the stream's buffer has left, a line comes out the same:
// the indentation, the code with its tabs (counted from the indent) and its
// newlines (in the input's form), and the column after it.
TEST_F(WriterTest, FlushLineWritesTheSameWhateverRoomTheStreamHas)
{
    struct LineCase {
        std::int32_t indent;
        const char* code;
        const char* stream;     // what the stream receives (CR LF input)
        std::int32_t column;    // output_column afterwards
    };
    const LineCase cases[] = {
        {0, "x;", "x;", 2},
        {9, "call(a, b);", "\t call(a, b);", 20},
        {4, "a\tb", "    a\tb", 9},
        {3, "s = \"a long string of text\";\t// after a tab", "   s = \"a long string of text\";\t// after a tab",
         46},
        {2, "first\nsecond", "  first\r\nsecond", 6},
        {17, "0123456789abcdef0123456789abcdef", "\t\t 0123456789abcdef0123456789abcdef", 49},
        {-1, "no indent", "no indent", 9},
    };
    run.tabs.step = 8;
    for (const bool capturing : {false, true}) {
        for (const std::size_t room : {std::size_t{1}, std::size_t{3}, std::size_t{16}, std::size_t{40}, sizeof out_.buffer}) {
            for (const LineCase& c : cases) {
                SCOPED_TRACE(testing::Message() << c.code << " room " << room << (capturing ? " capturing" : ""));
                use_input("\r\n");
                advance(run.reader);  // the CR LF form for the newlines
                open_string_output(out_);
                out_.stream.end = out_.stream.start + room;
                if (capturing) start_capture(run);
                pend(c.indent, c.code, "", "");
                EXPECT_TRUE(flush_line(run));
                EXPECT_EQ(output(), c.stream);
                EXPECT_EQ(run.writer.output_column, c.column);
                if (capturing) {
                    // The capture has the tabs as spaces: as wide as the column reached.
                    const std::string shown = capture();
                    const std::size_t line_end = shown.rfind('\n');
                    const std::size_t width = line_end == std::string::npos ? shown.size() : shown.size() - line_end - 1;
                    EXPECT_EQ(shown.find('\t'), std::string::npos);
                    EXPECT_EQ(static_cast<std::int32_t>(width), c.column);
                    release_capture(run);
                }
            }
        }
    }
}

// The indentation flush_line writes before a line's code is the one a tab
// at a time would give, for every TabStep, with and without UseTabs, from
// any column and to any indent (short ones and ones longer than any fixed
// piece of padding), whether the stream has room or not.
TEST_F(WriterTest, FlushLineIndentsAsTabsOneAtATimeWould)
{
    const std::int32_t indents[] = {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 40, 63, 64, 65, 100, 257, 300};
    for (int step = 0; step <= 8; ++step) {
        for (const bool use_tabs : {true, false}) {
            for (const std::int32_t from : {0, 1, 5, 8}) {
                for (const std::int32_t indent : indents) {
                    for (const std::size_t room : {std::size_t{8}, sizeof out_.buffer}) {
                        SCOPED_TRACE(testing::Message() << "TabStep " << step << " UseTabs " << use_tabs << " from "
                                                        << from << " to " << indent << " room " << room);
                        std::string expected;
                        std::int32_t column = from;
                        if (use_tabs && step >= 1) {
                            for (std::int32_t stop = next_tab_stop(column, step); stop <= indent;
                                 stop = next_tab_stop(column, step)) {
                                expected += '\t';
                                column = stop;
                            }
                        }
                        if (column < indent) expected.append(static_cast<std::size_t>(indent - column), ' ');
                        expected += "x;";
                        run.tabs.use_tabs = use_tabs;
                        run.tabs.step = static_cast<std::int8_t>(step);
                        open_string_output(out_);
                        out_.stream.end = out_.stream.start + room;
                        pend(indent, "x;", "", "");
                        run.writer.output_column = from;
                        EXPECT_TRUE(flush_line(run));
                        EXPECT_EQ(output(), expected);
                        EXPECT_EQ(run.writer.output_column, std::max(from, indent) + 2);
                    }
                }
            }
        }
    }
}

// A comment line, after its line end or at the start of the output line,
// written the straight ways, as the newline, pad_to and put_bytes write it:
// every TabStep with and without UseTabs, columns on both sides of the fixed
// padding store, texts on both sides of the fixed move, with a tab in them
// or none. With too little room or a capture they write nothing and say so.
TEST_F(WriterTest, StraightCommentLinesAreWrittenAsPadToWould)
{
    const std::int32_t columns[] = {0, 1, 3, 4, 7, 8, 9, 16, 30, 31, 32, 33, 40};
    const std::size_t lengths[] = {1, 2, 15, 16, 17, 63, 64, 65, 127, 128, 129};
    for (const bool with_tab : {false, true}) {
        std::string text;
        for (int i = 0; i < 2 * static_cast<int>(STRAIGHT_TEXT); ++i) text += static_cast<char>('a' + i % 26);
        if (with_tab) text[0] = text[5] = '\t';
        const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
        for (int step = 0; step <= 8; ++step) {
            for (const bool use_tabs : {true, false}) {
                for (const std::int32_t column : columns) {
                    for (const std::size_t n : lengths) {
                        for (const bool line_end : {true, false}) {
                            SCOPED_TRACE(testing::Message() << "TabStep " << step << " UseTabs " << use_tabs << " column "
                                                            << column << " length " << n << " tab " << with_tab
                                                            << " line end " << line_end);
                            run.tabs.use_tabs = use_tabs;
                            run.tabs.step = static_cast<std::int8_t>(step);
                            const std::int32_t before = line_end ? 5 : 0;
                            open_string_output(out_);
                            run.writer.output_column = before;
                            if (line_end) {
                                ASSERT_TRUE(put_char(run, NEWLINE));
                            }
                            ASSERT_TRUE(pad_to(run, column));
                            ASSERT_TRUE(put_bytes(run, text.data(), n));
                            const std::string expected = output();
                            const std::int32_t expected_column = run.writer.output_column;
                            const bool straight = column < static_cast<std::int32_t>(STRAIGHT_PAD) && n <= STRAIGHT_TEXT;
                            const auto c = static_cast<std::uint32_t>(column);
                            if (straight) {
                                open_string_output(out_);
                                run.writer.output_column = before;
                                EXPECT_TRUE(line_end ? put_straight_line<true>(run, c, bytes, n, with_tab)
                                                     : put_straight_line<false>(run, c, bytes, n, with_tab));
                                EXPECT_EQ(output(), expected) << "straight";
                                EXPECT_EQ(run.writer.output_column, expected_column) << "straight";
                            }
                            if (line_end && !with_tab) {
                                open_string_output(out_);
                                run.writer.output_column = before;
                                EXPECT_TRUE(put_line_padded_plain(run, column, bytes, n));
                                EXPECT_EQ(output(), expected) << "padded";
                                EXPECT_EQ(run.writer.output_column, expected_column) << "padded";
                            }
                        }
                    }
                }
            }
        }
    }
    const auto* const bytes = reinterpret_cast<const unsigned char*>("abcdefgh");
    for (int way = 0; way < 2; ++way) {
        open_string_output(out_);
        out_.stream.end = out_.stream.start + (way ? STRAIGHT_ROOM - 1 : 8);
        run.writer.output_column = 5;
        EXPECT_FALSE(way ? put_straight_line<true>(run, 4, bytes, 8, false) : put_line_padded_plain(run, 4, bytes, 8));
        EXPECT_EQ(out_.stream.next, out_.stream.start);
        EXPECT_EQ(run.writer.output_column, 5);
        open_string_output(out_);
        start_capture(run);
        EXPECT_FALSE(way ? put_straight_line<true>(run, 4, bytes, 8, false) : put_line_padded_plain(run, 4, bytes, 8));
        release_capture(run);
        EXPECT_EQ(out_.stream.next, out_.stream.start);
    }
}

// A line's code of any length up to past the short-copy limits, with a tab,
// a newline or another control byte at any place or none: the stream gets
// the code as it is (the newline in the input's form) and output_column is
// the column after it.
TEST_F(WriterTest, FlushLineWritesCodeOfAnyLengthWithItsTabsAndNewlines)
{
    run.tabs.step = 8;
    for (std::size_t n = 1; n <= 140; ++n) {
        for (const char stop : {'\0', '\t', '\n', '\b', '\v', '\r'}) {
            for (std::size_t at = 0; at < (stop ? n : 1); ++at) {
                // (And with a tab elsewhere too: a tab does not hide another stop.)
                for (const std::size_t tab_at : {n, (at + n / 2 + 1) % n}) {
                    std::string code;
                    for (std::size_t i = 0; i < n; ++i) code += static_cast<char>('a' + i % 26);
                    if (tab_at < n) code[tab_at] = '\t';
                    if (stop) code[at] = stop;
                    SCOPED_TRACE(testing::Message() << "length " << n << " stop " << int(stop) << " at " << at
                                                    << " tab at " << tab_at);
                    std::int32_t column = 0;
                    for (const char c : code) column = c == '\t' ? next_tab_stop(column, 8) : c == '\n' ? 0 : column + 1;
                    open_string_output(out_);
                    // (Tabs left behind the code in its buffer by a longer line count for nothing.)
                    text_append(run.writer.code_text, std::string(160, '\t').c_str());
                    pend(0, code.c_str(), "", "");
                    EXPECT_TRUE(flush_line(run));
                    EXPECT_EQ(output(), code);
                    EXPECT_EQ(run.writer.output_column, column);
                }
            }
        }
    }
}

// The column a bracket aligns at is counted without writing the line: the
// same column writing it would leave, for code of any length around the
// 64 bytes counted at once, with a tab, a newline (no column: -1) or another
// control byte anywhere in it, after the line's indent or output so far.
TEST_F(WriterTest, ColumnAfterCodeIsWhereWritingTheCodeWouldLeaveIt)
{
    for (const int step : {0, 3, 8}) {
        run.tabs.step = static_cast<std::int8_t>(step);
        for (std::size_t n = 1; n <= 140; ++n) {
            for (const char stop : {'\0', '\t', '\n', '\b', '\v', '\r'}) {
                for (std::size_t at = 0; at < (stop ? n : 1); ++at) {
                    for (const std::int32_t from : {0, 7}) {
                        std::string code;
                        for (std::size_t i = 0; i < n; ++i) code += static_cast<char>('a' + i % 26);
                        if (stop) code[at] = stop;
                        SCOPED_TRACE(testing::Message() << "TabStep " << step << " length " << n << " stop " << int(stop)
                                                        << " at " << at << " from " << from);
                        std::int32_t column = from > 4 ? from : 4;
                        for (const char c : code) {
                            if (column < 0) break;
                            column = c == '\t' ? next_tab_stop(column, step) : c == '\n' ? -1 : column + 1;
                        }
                        // (Tabs left behind the code in its buffer by a longer line count for nothing.)
                        text_append(run.writer.code_text, std::string(160, '\t').c_str());
                        pend(4, code.c_str(), "", "");
                        run.writer.output_column = from;
                        EXPECT_EQ(column_after_code(run), column);
                    }
                }
            }
        }
    }
}

// What the writer should give for a run of lines, from a model that writes
// one character at a time: the padding a tab at a time while a whole tab
// fits (then spaces), each tab of the text to its stop, and the capture with
// every tab as the spaces it stands for.
struct LineModel {
    int step;
    bool use_tabs;
    std::string stream;
    std::string shown;
    std::int32_t column = 0;

    void put(char c)
    {
        stream += c;
        if (c == '\n') {
            shown += c;
            column = 0;
        } else if (c == '\t') {
            const std::int32_t stop = next_tab_stop(column, step);
            shown.append(static_cast<std::size_t>(stop - column), ' ');
            column = stop;
        } else {
            shown += c;
            ++column;
        }
    }
    void pad(std::int32_t to)
    {
        if (use_tabs && step >= 1)
            while (next_tab_stop(column, step) <= to) put('\t');
        while (column < to) put(' ');
    }
    void text(const std::string& t)
    {
        for (const char c : t) put(c);
    }
};

// A stream whose buffer ends `size` bytes in, followed by guard bytes that
// no store may touch (the stream sinks' buffers end where their memory does).
struct GuardedOutput {
    OutputStream stream;
    unsigned char buffer[512];
    std::size_t size;
    std::string written;

    static constexpr unsigned char GUARD = 0xA5;

    static bool drain(OutputStream& self)
    {
        GuardedOutput& out = reinterpret_cast<GuardedOutput&>(self);
        out.written.append(reinterpret_cast<char*>(self.start), static_cast<std::size_t>(self.next - self.start));
        self.next = self.start;
        return true;
    }
    void open(std::size_t n)
    {
        size = n;
        std::memset(buffer, GUARD, sizeof buffer);
        stream = {buffer, buffer, buffer + n, drain};
        written.clear();
    }
    bool guard_intact() const
    {
        if (stream.next > stream.end) return false;
        for (std::size_t i = size; i < sizeof buffer; ++i)
            if (buffer[i] != GUARD) return false;
        return true;
    }
    const std::string& text()
    {
        drain(stream);
        return written;
    }
};

// Runs of lines through streams whose buffers end at every offset of a line
// (the writer's fixed-size stores near the edge), with and without the
// capture: indents by tabs and by spaces at every TabStep (and wider ones),
// code on both sides of 16, 32, 64 and 128 bytes with no tab, one or many,
// lines with a comment at a fixed column, and code that does not start its
// output line. Nothing is stored past the buffer's end.
TEST_F(WriterTest, LinesMatchAOneCharacterModelAtEveryBufferEdge)
{
    struct Line {
        std::int32_t indent;
        std::size_t length;
        std::size_t tab_at;        // where the code holds its first tab; npos: none
        std::size_t tab_every;     // a tab every so many bytes after that; 0: one tab
        std::int32_t comment_at;   // column of a comment after the code; -1: none
        std::int32_t from;         // output column before the line
    };
    constexpr std::size_t none = std::string::npos;
    const Line lines[] = {
        {0, 1, none, 0, -1, 0},    {3, 2, none, 0, -1, 0},    {6, 15, none, 0, -1, 0},  {9, 16, none, 0, -1, 0},
        {12, 17, none, 0, -1, 0},  {31, 31, none, 0, -1, 0},  {32, 32, none, 0, -1, 0}, {33, 33, none, 0, -1, 0},
        {4, 63, none, 0, -1, 0},   {8, 64, none, 0, -1, 0},   {7, 65, none, 0, -1, 0},  {2, 127, none, 0, -1, 0},
        {5, 128, none, 0, -1, 0},  {1, 129, none, 0, -1, 0},  {16, 40, 0, 0, -1, 0},    {3, 64, 63, 0, -1, 0},
        {3, 65, 64, 0, -1, 0},     {10, 20, 19, 0, -1, 0},    {6, 12, none, 0, 30, 0},  {0, 64, none, 0, 70, 0},
        {4, 8, 3, 0, 9, 0},        {-1, 10, none, 0, -1, 0},  {4, 10, none, 0, -1, 2},  {8, 10, none, 0, -1, 8},
        {2, 10, none, 0, -1, 5},   {30, 1, none, 0, -1, 0},   {0, 100, 50, 0, 120, 0},  {5, 60, 2, 5, -1, 0},
        {1, 64, 0, 1, -1, 0},      {3, 30, 4, 3, 40, 0},      {7, 90, 10, 9, -1, 0},
    };
    use_input("");  // LF newlines
    // (TabStep as the settings give it, 0..8, and the wider ones the writer takes too.)
    for (int step = 0; step <= 17; ++step) {
        for (const bool use_tabs : {true, false}) {
            for (const bool capturing : {false, true}) {
                for (std::size_t buffer = 90; buffer <= 240; buffer += 13) {
                    SCOPED_TRACE(testing::Message() << "TabStep " << step << " UseTabs " << use_tabs << " buffer "
                                                    << buffer << (capturing ? " capturing" : ""));
                    run.tabs.step = static_cast<std::int8_t>(step);
                    run.tabs.use_tabs = use_tabs;
                    static GuardedOutput guarded;
                    guarded.open(buffer);
                    set_output_stream(run, &guarded.stream);
                    if (capturing) start_capture(run);
                    LineModel model{step, use_tabs, "", ""};
                    // (Each line of the run leaves the buffer at another offset.)
                    for (int round = 0; round < 3; ++round) {
                        for (const Line& l : lines) {
                            std::string code;
                            for (std::size_t i = 0; i < l.length; ++i) code += static_cast<char>('a' + (i + round) % 26);
                            if (l.tab_at != none) {
                                code[l.tab_at] = '\t';
                                for (std::size_t at = l.tab_at + l.tab_every; l.tab_every && at < l.length; at += l.tab_every)
                                    code[at] = '\t';
                            }
                            pend(l.indent, code.c_str(), " ", l.comment_at >= 0 ? "// note" : "");
                            if (l.from) {
                                put_text(run, std::string(static_cast<std::size_t>(l.from), '.').c_str());
                                model.text(std::string(static_cast<std::size_t>(l.from), '.'));
                            }
                            run.writer.comment_column = l.comment_at;
                            ASSERT_TRUE(flush_line(run));
                            model.pad(l.indent);
                            model.text(code);
                            if (l.comment_at >= 0) {
                                model.pad(l.comment_at);
                                model.text("// note");
                            }
                            ASSERT_EQ(run.writer.output_column, model.column) << code;
                            ASSERT_TRUE(text_empty(run.writer.code_text));
                            ASSERT_EQ(run.writer.code_text.text[0], 0);
                            ASSERT_TRUE(guarded.guard_intact()) << code;
                            put_char(run, NEWLINE);
                            model.put('\n');
                        }
                    }
                    EXPECT_EQ(guarded.text(), model.stream);
                    if (capturing) {
                        EXPECT_EQ(capture(), model.shown);
                        release_capture(run);
                    }
                }
            }
        }
    }
}

struct CommentCase {
    const char* name;
    std::uint8_t indent_comment;
    std::int32_t line_indent;      // -1: no code on the line
    const char* code;
    const char* blanks;            // the gap before the comment as read
    std::int32_t comment_at;       // the comment's input column
    std::int32_t trailing_before;  // trailing_column before the flush
    std::int32_t comment_column;   // fixed by the formatter, or -1
    const char* written;
    std::int32_t trailing_after;
};

TEST_F(WriterTest, FlushLinePlacesCommentsByIndentComment)
{
    // Spaces only, TabStep 8, current_indent 4: written text shows columns.
    const CommentCase cases[] = {
        // bit 7: the gap as it was
        {"keep gap after code", 0x80, 2, "a;", "\t ", 9, -1, -1, "  a;\t // c", -1},
        {"keep gap, comment first", 0x80, -1, "", "   ", 3, -1, -1, "   // c", -1},
        {"keep gap wins over the other bits", 0x83, 0, "a;", "  ", 4, 7, -1, "a;  // c", 7},
        // bits 2 and 3: the input column
        {"bit 2 keeps the input column", 0x04, 0, "a;", " ", 20, -1, -1, "a;                  // c", -1},
        {"bit 3 keeps the input column", 0x08, -1, "", "", 6, 3, -1, "      // c", 3},
        {"input column left of the code", 0x05, 0, "abcdef;", " ", 3, -1, -1, "abcdef;// c", -1},
        // bit 0 without bit 1
        {"indent: comment first at current_indent", 0x01, -1, "", "  ", 9, -1, -1, "    // c", -1},
        {"indent: first trailing comment keeps its gap", 0x01, 0, "a;", "   ", 5, -1, -1, "a;   // c", 5},
        {"indent: next trailing comment one column after", 0x01, 0, "a;", "   ", 5, 5, -1, "a; // c", 5},
        {"indent: glued stays glued", 0x01, 0, "a;", "", 2, 5, -1, "a;// c", 5},
        // bits 0 and 1: align trailing comments
        {"align: first trailing comment opens the column", 0x03, 0, "a;", "  ", 4, -1, -1, "a;  // c", 4},
        {"align: a tab in the gap counts to its stop", 0x03, 0, "a;", "\t", 8, -1, -1, "a;      // c", 8},
        {"align: shared column", 0x03, 2, "a;", " ", 5, 12, -1, "  a;        // c", 12},
        {"align: code reaching the column", 0x03, 0, "abcdefghij", " ", 11, 8, -1, "abcdefghij // c", 8},
        {"align: glued to code beyond the column", 0x03, 0, "abcdefghij", "", 10, 8, -1, "abcdefghij// c", 8},
        {"align: comment first opens the column", 0x03, -1, "", " ", 1, -1, -1, "    // c", 4},
        {"align: comment first joins the column", 0x03, -1, "", " ", 1, 10, -1, "          // c", 10},
        // the formatter's fixed column (comment continuation lines)
        {"fixed column", 0x03, -1, "", "", 0, 4, 7, "       // c", 4},
        {"fixed column beside code", 0x03, 0, "a;", " ", 0, -1, 9, "a;       // c", -1},
        {"fixed column behind code", 0x01, 0, "abcdef", " ", 0, -1, 3, "abcdef// c", -1},
        // none of bits 0, 2, 3, 7: directly after the code
        {"no placement bits", 0x00, 0, "a;", "   ", 5, -1, -1, "a;// c", -1},
        {"bit 1 alone", 0x02, 0, "a;", "   ", 5, 6, -1, "a;// c", 6},
    };
    run.tabs.use_tabs = false;
    run.current_indent = 4;
    // (A stream with room for three bytes at a time takes the general path.)
    for (const std::size_t room : {std::size_t{3}, sizeof out_.buffer})
        for (const CommentCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", room " << room);
            active_profile().IndentComment = c.indent_comment;
            open_string_output(out_);
            out_.stream.end = out_.stream.start + room;
            pend(c.line_indent, c.code, c.blanks, "// c", c.comment_at);
            run.writer.trailing_column = c.trailing_before;
            run.writer.comment_column = c.comment_column;
            EXPECT_TRUE(flush_line(run));
            EXPECT_EQ(output(), c.written);
            EXPECT_EQ(run.writer.trailing_column, c.trailing_after);
            EXPECT_TRUE(text_empty(run.writer.comment_text));
            EXPECT_TRUE(text_empty(run.writer.code_text));
        }
}

TEST_F(WriterTest, FlushLinePadsCommentsWithTabs)
{
    active_profile().IndentComment = 0x04;
    pend(0, "a;", " ", "// c", 20);
    EXPECT_TRUE(flush_line(run));
    EXPECT_EQ(output(), "a;\t\t    // c");
}

// Two lines with bits 0 and 1: six characters of code and two blanks put the
// first comment at column 8; the second line's code already reaches column 8,
// so its comment goes one column after the code.
TEST_F(WriterTest, ConsecutiveTrailingCommentsShareAColumn)
{
    use_input("x\n");
    advance(run.reader);
    advance(run.reader);
    run.tabs.use_tabs = false;
    run.writer.trailing_column = -1;
    pend(0, "abcdef", "  ", "// one");
    ASSERT_TRUE(flush_line(run));
    put_char(run, NEWLINE);
    pend(0, "abcdefgh", " ", "// two");
    ASSERT_TRUE(flush_line(run));
    put_char(run, NEWLINE);
    pend(0, "ab", "    ", "// three");
    ASSERT_TRUE(flush_line(run));
    EXPECT_EQ(output(), "abcdef  // one\nabcdefgh // two\nab      // three");
    EXPECT_EQ(run.writer.trailing_column, 8);
}

// flush_line tells a comment level on top of the run's levels the column of
// its first piece.
TEST_F(WriterTest, FlushLineSetsTheCommentLevelColumnOnce)
{
    run.tabs.use_tabs = false;
    init_levels(run.levels, 0);
    Level& comment = push_level(run.levels, 1, 0);
    comment.flags = BLOCK_COMMENT;
    std::int32_t& level_indent = comment.indent;
    run.current_indent = 6;

    level_indent = -1;
    pend(-1, "", "", "/* first");
    ASSERT_TRUE(flush_line(run));
    EXPECT_EQ(level_indent, 6);

    level_indent = 2;  // already known: kept
    open_string_output(out_);
    pend(-1, "", "", "   more");
    run.writer.comment_column = 5;
    ASSERT_TRUE(flush_line(run));
    EXPECT_EQ(level_indent, 2);
    EXPECT_EQ(output(), "        more");

    // With the gap kept, no column is computed and the level learns none.
    active_profile().IndentComment = COMMENT_KEEP_GAP;
    level_indent = -1;
    pend(-1, "", "  ", "/* x");
    ASSERT_TRUE(flush_line(run));
    EXPECT_EQ(level_indent, -1);

    // The first piece starts at its column, or after the code it would overlap.
    active_profile().IndentComment = DEFAULT_INDENT_COMMENT;
    for (const std::size_t room : {std::size_t{3}, sizeof out_.buffer}) {
        SCOPED_TRACE(room);
        for (const std::int32_t column : {4, 10}) {
            level_indent = -1;
            open_string_output(out_);
            out_.stream.end = out_.stream.start + room;
            pend(0, "abcdefgh", " ", "/* z");
            run.writer.comment_column = column;
            ASSERT_TRUE(flush_line(run));
            EXPECT_EQ(level_indent, column);
            EXPECT_EQ(run.writer.comment_start_column, column > 8 ? column : 8);
            EXPECT_EQ(output(), column > 8 ? "abcdefgh  /* z" : "abcdefgh/* z");
        }
    }

    // Not a comment level: nothing to set.
    level_indent = -1;
    comment.flags = STATEMENTS;
    active_profile().IndentComment = DEFAULT_INDENT_COMMENT;
    pend(-1, "", "", "// y");
    EXPECT_TRUE(flush_line(run));
    EXPECT_EQ(level_indent, -1);
    release_levels(run.levels);
}

// ---- Stream sinks ----------------------------------------------------------------

TEST_F(WriterTest, StringOutputCollectsAcrossDrains)
{
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        put_text(run, "line;");
        put_char(run, '\t');
        expected += "line;\t";
    }
    EXPECT_TRUE(finish_output(run));
    EXPECT_EQ(output(), expected);
}

TEST_F(WriterTest, StdioOutputWritesTheFile)
{
    std::FILE* file = std::tmpfile();
    if (!file) GTEST_SKIP() << "no temporary file";
    static StdioOutput out;
    open_stdio_output(out, file);
    set_output_stream(run, &out.stream);
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        put_text(run, "text ");
        expected += "text ";
    }
    EXPECT_TRUE(finish_output(run));
    std::rewind(file);
    std::string read(expected.size() + 1, '\0');
    read.resize(std::fread(read.data(), 1, read.size(), file));
    EXPECT_EQ(read, expected);
    std::fclose(file);
}

}  // namespace
}  // namespace verno::engine
