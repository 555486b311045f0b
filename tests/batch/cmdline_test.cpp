/*
 * Checks how command text becomes tokens, batch options and an ordered entry list. Most tests pass
 * a text to the fixture's run(), compare its result (0 for accepted, 1 when something was
 * reported), and then look at the state, the global batch_options and the captured messages. In
 * the entry texts the letter before the colon tells the kind, such as S for a file specification
 * or D for a directory, and their order is part of what is checked. Entries are those of the
 * latest run, while captured messages pile up until a test clears them.
 */
#include "batch/cmdline.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "batch/filetypes.h"
#include "batch/message_sinks.h"
#include "batch/messages.h"
#include "batch/pipeline.h"
#include "batch_fixture.h"
#include "batch_tree.h"
#include "support/fs.h"

namespace verno::batch {
namespace {

using testing::BatchTree;
using testing::entry_texts;
using testing::set_env;

// A null element becomes a visible marker, because building a std::string from a null pointer is
// undefined; a comparison then fails with readable output instead.
std::vector<std::string> texts(const PoolVector<Text>& list)
{
    std::vector<std::string> out;
    for (const Text& t : list) out.push_back(t ? t.get() : "<null>");
    return out;
}

class CmdlineTest : public testing::CmdlineFixture {};

TEST(TokenizeTest, QuotesAndSeparators)
{
    // Quotes may open inside a token and join with it, so ab"c d"e is one token. Within double
    // quotes a doubled quote stands for one: in "say ""hi""" the last three quotes are one literal
    // quote and the closing one. An empty pair of quotes still yields an empty token, whereas
    // empty text yields none. The byte 1 separates like a blank; its literal is split so that the
    // hex escape does not swallow the b.
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"a  b\tc\r\nd", {"a", "b", "c", "d"}},
        {"ab\"c d\"e", {"abc de"}},
        {"\"a path\\with blanks.c\" x", {"a path\\with blanks.c", "x"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"`back quoted` \"`\"", {"back quoted", "`"}},
        {"\"unterminated rest", {"unterminated rest"}},
        {"\"\" x", {"", "x"}},
        {std::string("a\x01" "b", 3), {"a", "b"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        PoolVector<Text> tokens;
        tokenize_text(c.text.data(), c.text.size(), tokens);
        EXPECT_EQ(texts(tokens), c.tokens) << c.text;
    }
}

TEST_F(CmdlineTest, OptionsChangeBatchOptionsAndFilter)
{
    EXPECT_EQ(run("-ACK:1 -bak:0 -s:150 x.c"), 0);
    EXPECT_EQ(batch_options.Ack, 1);
    EXPECT_EQ(batch_options.Backup, 0);
    // 150 is cut to the ceiling of 99 rather than rejected. The entry list carries the cut value
    // too.
    EXPECT_EQ(state->levels, 99);
    EXPECT_EQ(entry_texts(*state), (std::vector<std::string>{"L:99", "S:x.c"}));
    EXPECT_EQ(state->spec_count, 1);
    EXPECT_TRUE(capture.entries.empty());
}

TEST_F(CmdlineTest, LevelsTable)
{
    // Without a value the option means the ceiling, 99, while an explicit 0 stays 0. The option
    // letter is accepted in either case.
    struct Case {
        const char* option;
        int levels;
    } cases[] = {{"-s", 99}, {"-s:0", 0}, {"-s:3", 3}, {"-s:150", 99}, {"-S:7", 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.option), 0) << c.option;
        EXPECT_EQ(state->levels, c.levels) << c.option;
        EXPECT_EQ(entry_texts(*state), std::vector<std::string>{"L:" + std::to_string(c.levels)}) << c.option;
    }
}

TEST_F(CmdlineTest, AttributeFilter)
{
    // A sign holds for the letters after it until the next sign, so +hs frees both hidden and
    // system. Minus adds to the excluded bits; an exclamation mark makes a bit required and takes
    // it out of the excluded ones. For -r!h, starting from hidden and system excluded: read-only
    // joins them, hidden moves to required, and read-only and system stay excluded. A bare -a
    // clears both masks.
    struct Case {
        const char* option;
        int required;
        int excluded;
    } cases[] = {
        {"-a", 0, 0},
        {"-a:-r!h", ATTR_HIDDEN, ATTR_READ_ONLY | ATTR_SYSTEM},
        {"-a:+hs", 0, 0},
        {"-a:!n-a", ATTR_NORMAL, ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE},
    };
    for (const Case& c : cases) {
        // The option edits the masks in place, so each case has to start from the initial filter
        // and not from the result of the case before.
        state->attr_required = 0;
        state->attr_excluded = ATTR_EXCLUDED_INITIAL;
        EXPECT_EQ(run(c.option), 0) << c.option;
        EXPECT_EQ(state->attr_required, c.required) << c.option;
        EXPECT_EQ(state->attr_excluded, c.excluded) << c.option;
    }
}

// A value outside an option's grammar is an invalid option, named in its
// line; it never falls back to a default (-bak:yes meant no backups).
TEST_F(CmdlineTest, ValuesOutsideTheGrammarAreInvalid)
{
    // A colon with nothing after it is invalid even where the bare option is fine: -s means 99,
    // but -s: is refused. Likewise -s:150 is cut to 99, yet -s:-5 and the trailing letter in -s:3x
    // are errors.
    const char* const invalid[] = {"-bak:yes", "-bak:on", "-bak:true", "-bak:", "-ack:x", "-ack:9", "-ack:-1", "-ack:",
                                   "-s:abc", "-s:-5", "-s:", "-s:3x", "-a:q", "-a:?!x", "-cc:bogus"};
    for (const char* option : invalid) {
        // Known values go in before each case, so a rejected option that still changed a setting
        // would show. The messages are cleared so that entry 0 belongs to this case.
        batch_options.Backup = 1;
        batch_options.Ack = ACK_ON_ERRORS;
        state->attr_required = 0;
        state->attr_excluded = ATTR_EXCLUDED_INITIAL;
        capture.entries.clear();
        EXPECT_EQ(run(std::string(option) + " x.c"), 1) << option;
        EXPECT_EQ(batch_options.Backup, 1) << option;
        EXPECT_EQ(batch_options.Ack, ACK_ON_ERRORS) << option;
        EXPECT_EQ(state->attr_excluded, ATTR_EXCLUDED_INITIAL) << option;
        // This has to stop the test, since the next line indexes the first entry.
        ASSERT_FALSE(capture.entries.empty()) << option;
        EXPECT_EQ(capture.entries[0].text, "invalid option: " + std::string(option) + "\n");
    }
    // The valid neighbours.
    EXPECT_EQ(run("-bak:1 -ack:0 -s:12 -a:+r-h!n -cc:ebcdic"), 0);
}

TEST_F(CmdlineTest, FileListsAndExclusions)
{
    // The empty items in a.c;;b.c and after *.bak; vanish, and the blanks inside the quoted name
    // are trimmed. Exclusions and the two C entries keep their place in the list but do not count
    // as specifications, hence 3.
    EXPECT_EQ(run("a.c;;b.c -x:*.bak; -x -xn \" c.h \""), 0);
    EXPECT_EQ(entry_texts(*state), (std::vector<std::string>{"S:a.c", "S:b.c", "X:*.bak", "C", "C", "S:c.h"}));
    EXPECT_EQ(state->spec_count, 3);
}

// "dir:" with several paths repeats every later argument once per path,
// nested lists included.
TEST_F(CmdlineTest, DirListsRepeatTheFollowingArguments)
{
    EXPECT_EQ(run("-dir:a;b x.c"), 0);
    EXPECT_EQ(entry_texts(*state), (std::vector<std::string>{"D:a", "S:x.c", "D:b", "S:x.c"}));
    // The count follows the repeats: one x.c read under two directories counts as two.
    EXPECT_EQ(state->spec_count, 2);

    // The second list is nested in the first: a runs c and d, then b runs c and d, so y appears 2
    // x 2 = 4 times. The closing bare -dir is itself a later argument and leaves its N entry on
    // every pass.
    EXPECT_EQ(run("-dir:a;b -dir:c;d y -dir"), 0);
    EXPECT_EQ(entry_texts(*state), (std::vector<std::string>{"D:a", "D:c", "S:y", "N", "D:d", "S:y", "N", "D:b", "D:c",
        "S:y", "N", "D:d", "S:y", "N"}));
}

// Each invalid option or pathname is reported once, even when "dir:" reads
// it again; the parse then returns 1.
TEST_F(CmdlineTest, ErrorsReportedOnce)
{
    EXPECT_EQ(run("-dir:a;b -zz -q src" + std::string(1, path_rules.separator) + " -c:nofile.rsp"), 1);
    std::vector<std::string> lines;
    for (const auto& e : capture.entries) lines.push_back(e.text);
    const std::string sep(1, path_rules.separator);
    // The message about the unreadable command file comes first although its option stands last,
    // because command files are expanded before the arguments are parsed. The option then remains
    // in the list and is reported again as invalid.
    EXPECT_EQ(lines, (std::vector<std::string>{"\tfile not updated\n\n", "invalid option: -zz\n", "invalid option: -q\n",
        "\tinvalid pathname: src" + sep + "\n",
        "invalid option: -c:nofile.rsp\n"}));
    EXPECT_EQ(capture.error_lines(), 5);

    // Every bad part of one argument has its own line, still once each.
    capture.entries.clear();
    EXPECT_EQ(run("-dir:a;b a.c;b" + sep + ";c" + sep), 1);
    lines.clear();
    for (const auto& e : capture.entries) lines.push_back(e.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"\tinvalid pathname: b" + sep + "\n",
                                               "\tinvalid pathname: c" + sep + "\n"}));
}

TEST_F(CmdlineTest, AcceptedOptionsWithoutBatchEffect)
{
    EXPECT_EQ(run("-comment:anything -uninst -mp -nolfn -oem -ansi -cc:oem x -ebcdic"), 0);
    EXPECT_TRUE(state->uninstall_seen);
    EXPECT_FALSE(state->handover_allowed);
    EXPECT_FALSE(support::fs_long_names());
    EXPECT_EQ(entry_texts(*state), std::vector<std::string>{"S:x"});
    // After "ebcdic" the bytes of ASCII text mean other characters.
    EXPECT_EQ(run("-ebcdicplus \xC1\xF1\x4B\x83"), 0);
    // In EBCDIC the bytes C1, F1, 4B and 83 are A, 1, the full stop and a small c.
    EXPECT_EQ(entry_texts(*state), std::vector<std::string>{"S:A1.c"});
}

// "oem" makes the following arguments read as code page 850; the argument
// before it is not affected.
TEST_F(CmdlineTest, CharacterSetOfLaterArguments)
{
    EXPECT_EQ(run("\x84.c -oem \x84.c -ansi \x84.c"), 0);
    // Byte 84 is a small a with diaeresis in code page 850, which is E4 in the ANSI set. After
    // -ansi the same byte passes unchanged again.
    EXPECT_EQ(entry_texts(*state), (std::vector<std::string>{"S:\x84.c", "S:\xE4.c", "S:\x84.c"}));
}

TEST_F(CmdlineTest, DirPathsExpandEnvironment)
{
    set_env("VERNO_CMDLINE_TEST", "from-env");
    // An unset name is kept as written, percent signs included, and still counts as a path of the
    // list.
    EXPECT_EQ(run("-dir:%VERNO_CMDLINE_TEST%;%VERNO_UNSET_NAME% x"), 0);
    EXPECT_EQ(entry_texts(*state),
              (std::vector<std::string>{"D:from-env", "S:x", "D:%VERNO_UNSET_NAME%", "S:x"}));
}

TEST(ExpandEnvironmentTest, Table)
{
    set_env("VERNO_A", "alpha");
    set_env("VERNO_B", "");
    // In the last case the expansion would have 250 + 5 = 255 characters, as many as the accepted
    // plain text, but the raw text has 259 and the call fails.
    struct Case {
        std::string text;
        bool ok;
        std::string out;
    } cases[] = {
        {"%VERNO_A%\\x", true, "alpha\\x"},
        {"%VERNO_A%%VERNO_A%", true, "alphaalpha"},
        {"a%VERNO_NOT_SET%b%VERNO_A%", true, "a%VERNO_NOT_SET%balpha"},
        {"50%", true, "50%"},
        {"%%", true, "%%"},
        {std::string(255, 'x'), true, std::string(255, 'x')},
        {std::string(256, 'x'), false, std::string(256, 'x')},
        {std::string(250, 'y') + "%VERNO_A%", false, std::string(250, 'y') + "%VERNO_A%"},
    };
    for (const Case& c : cases) {
        char out[ENV_TEXT_MAX + 1];
        EXPECT_EQ(expand_environment(c.text.c_str(), out, sizeof out), c.ok) << c.text;
        // On failure the buffer holds the start of the unexpanded text, cut to fit and terminated,
        // never a half-expanded mixture.
        EXPECT_EQ(std::string(out), c.out.substr(0, ENV_TEXT_MAX)) << c.text;
    }
    // A small buffer is never overrun.
    char small[8] = "";
    EXPECT_FALSE(expand_environment("%VERNO_A%%VERNO_A%", small, sizeof small));
    // Eight bytes leave room for seven characters and the terminator; the full expansion would
    // need ten characters.
    EXPECT_EQ(std::string(small), "%VERNO_");
}

class CommandFileTest : public CmdlineTest {
protected:
    BatchTree tree;
};

TEST_F(CommandFileTest, TokensStandInPlaceOfTheOption)
{
    tree.file("list.rsp", "-s:2\r\n\"two words.c\"  b.c\n-c:" + tree.path("more.rsp") + "\n");
    tree.file("more.rsp", "-ack:0 inner.c");
    EXPECT_EQ(run("first.c -c:" + tree.path("list.rsp") + " last.c"), 0);
    // Tokens of a command file, and of one nested in it, take the exact position of their -c
    // option, which itself disappears. Line ends separate tokens as blanks do, and quotes keep a
    // name with blanks whole.
    EXPECT_EQ(texts(state->arguments),
              (std::vector<std::string>{"verno", "first.c", "-s:2", "two words.c", "b.c", "-ack:0", "inner.c", "last.c"}));
    EXPECT_EQ(batch_options.Ack, 0);
    EXPECT_EQ(state->spec_count, 5);
    EXPECT_TRUE(capture.entries.empty());
}

TEST_F(CommandFileTest, BareNameFoundInProgramDirectory)
{
    tree.file("prog.rsp", "from-program-dir.c");
    // The program directory is taken from argument 0, so that is pointed into the tree. No file
    // named verno has to exist there. The Text takes ownership of the duplicated string.
    state->arguments[0] = Text::adopt(support::mem_dup_string(tree.path("verno").c_str()));
    EXPECT_EQ(run("-c:prog.rsp"), 0);
    EXPECT_EQ(entry_texts(*state), std::vector<std::string>{"S:from-program-dir.c"});
}

TEST_F(CommandFileTest, UnusableCommandFilesStayAsInvalidOptions)
{
    tree.file("big.rsp", std::string(COMMAND_FILE_MAX + 1, 'x'));
    // 200 + (COMMAND_FILE_MAX - 202) + 2 characters make exactly the maximum, which is still
    // accepted; big.rsp is one character over.
    tree.file("limit.rsp", std::string(200, 'y') + std::string(COMMAND_FILE_MAX - 202, ' ') + " z");
    tree.file("empty.rsp", " \r\n ");
    tree.dir("adir");
    EXPECT_EQ(run("-c:" + tree.path("big.rsp") + " -c:" + tree.path("adir") + " -c:" + tree.path("empty.rsp") +
                  " -c:" + tree.path("limit.rsp")),
              1);
    std::vector<std::string> lines;
    for (const auto& e : capture.entries) lines.push_back(e.text);
    // The file of blanks adds no arguments and causes no error. The other two give their read
    // messages first, during expansion, and their invalid-option lines later, in the parse.
    EXPECT_EQ(lines, (std::vector<std::string>{"\tfile not updated\n\n", "\tfile not updated\n\n",
        "invalid option: -c:" + tree.path("big.rsp") + "\n",
        "invalid option: -c:" + tree.path("adir") + "\n"}));
    EXPECT_EQ(entry_texts(*state), (std::vector<std::string>{"S:" + std::string(200, 'y'), "S:z"}));
}

// A command file that names itself, directly or through another, is not
// read again on its own chain: one error line, the arguments not multiplied
// (two self-references would otherwise double them on every level).
TEST_F(CommandFileTest, SelfReferenceStopsAtItsFirstRepeat)
{
    tree.file("self.rsp", "a.c -c:" + tree.path("self.rsp") + " -c:" + tree.path("other.rsp"));
    tree.file("other.rsp", "b.c -c:" + tree.path("self.rsp"));
    EXPECT_EQ(run("-c:" + tree.path("self.rsp")), 1);
    // self.rsp gives a.c, its own name is refused, and other.rsp gives b.c before its reference
    // back is refused as well. That makes two refusals, one for each repeat.
    EXPECT_EQ(entry_texts(*state), (std::vector<std::string>{"S:a.c", "S:b.c"}));
    std::vector<std::string> lines;
    for (const auto& e : capture.entries) lines.push_back(e.text);
    const std::string repeated = "\tcommand files nested too deeply: -c:" + tree.path("self.rsp") + "\n";
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], repeated);
    EXPECT_EQ(lines[1], repeated);
}

// A long file list (a whole tree's names, dropped or passed on) fits in memory.
TEST_F(CommandFileTest, TwentyThousandSpecifications)
{
    std::string names;
    // The names add up to 168,890 characters, blanks included.
    for (int k = 0; k < 20000; ++k) names += "f" + std::to_string(k) + ".c ";
    EXPECT_EQ(run(names), 0);
    EXPECT_EQ(state->spec_count, 20000);
}

// A chain of different command files stops at a fixed depth.
TEST_F(CommandFileTest, ChainStopsAtNestingLimit)
{
    // Files exist beyond the limit, so the chain ends because of its depth and not because the
    // next file is missing.
    const int files = COMMAND_FILE_DEPTH_MAX + 4;
    for (int k = 0; k < files; ++k)
        tree.file("f" + std::to_string(k) + ".rsp", "a.c -c:" + tree.path("f" + std::to_string(k + 1) + ".rsp"));
    EXPECT_EQ(run("-c:" + tree.path("f0.rsp")), 1);
    // Files f0 up to the one numbered COMMAND_FILE_DEPTH_MAX - 1 are read and give one a.c each;
    // the next in the chain is the one named in the message.
    EXPECT_EQ(state->spec_count, COMMAND_FILE_DEPTH_MAX);
    ASSERT_GE(capture.entries.size(), 1u);
    EXPECT_EQ(capture.entries[0].text, "\tcommand files nested too deeply: -c:" +
                                           tree.path("f" + std::to_string(COMMAND_FILE_DEPTH_MAX) + ".rsp") + "\n");
}

TEST_F(CmdlineTest, StartDirectorySplit)
{
    const std::string s(1, path_rules.separator);
    // The directory is stored with one closing separator: it is added where absent and not doubled
    // where present, the bare root included. A relative path stays relative.
    struct Case {
        std::string path;
        std::string drive;
        std::string directory;
    } cases[] = {
        {s + "work" + s + "src", "", s + "work" + s + "src" + s},
        {s + "work" + s, "", s + "work" + s},
        {s, "", s},
        {"rel", "", "rel" + s},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(set_start_directory(*state, c.path.c_str()));
        EXPECT_EQ(state->start_drive, c.drive) << c.path;
        EXPECT_EQ(state->start_directory, c.directory) << c.path;
    }
    if (path_rules.drives) {
        // The drive is split off with its letter in upper case, and the directory keeps its
        // leading separator.
        ASSERT_TRUE(set_start_directory(*state, "c:\\work\\src"));
        EXPECT_EQ(std::string(state->start_drive), "C:");
        EXPECT_EQ(std::string(state->start_directory), "\\work\\src\\");
        ASSERT_TRUE(set_start_directory(*state, "C:\\"));
        EXPECT_EQ(std::string(state->start_directory), "\\");
    }
    // A path too long for the start directory is refused through the return value.
    EXPECT_FALSE(set_start_directory(*state, std::string(START_DIRECTORY_SIZE + 44, 'd').c_str()));
}

TEST_F(CmdlineTest, CleanKeepsArgumentZero)
{
    EXPECT_EQ(run("a.c -dir:x b.c"), 0);
    set_start_directory(*state, "somewhere");
    clean_batch_state(*state);
    // Argument 0 survives the cleaning, since the lookup of bare command file names depends on it.
    EXPECT_EQ(texts(state->arguments), std::vector<std::string>{"verno"});
    EXPECT_TRUE(state->entries.empty());
    EXPECT_EQ(state->spec_count, 0);
    EXPECT_EQ(std::string(state->start_directory), "");
    EXPECT_FALSE(state->command_text);
}

}  // namespace
}  // namespace verno::batch
