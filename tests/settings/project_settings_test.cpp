// Project settings: which profile each source of a tree gets, where a
// project file is broken, EditorConfig under a project file, the cache, and
// saving a profile as a project file.
#include "settings/project_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/batch_tree.h"
#include "batch/filetypes.h"
#include "batch/message_sinks.h"
#include "batch/messages.h"
#include "engine/profile.h"
#include "settings/settings_file.h"

namespace verno::settings {
namespace {

using batch::testing::BatchTree;

// Asks the project settings hook which profile a source would get and compares the answer field by
// field. The fixture gives each test a fresh folder tree, the built-in process-wide profiles, no
// EditorConfig lookup and an empty cache. Tests lay out project files with tree.file and then call
// ask, which catches the messages of the hook. The other tests call the parsing, applying and
// writing functions directly. As files are cached for a run, a project file changed after its
// first use is seen only after project_run_started.
class ProjectSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The message tables are selected before a test can make the hook write an error line.
        batch::select_message_tables();
        batch::build_type_tables();
        engine::reset_profiles();
        project_settings.enabled = true;
        project_settings.editorconfig = nullptr;
        project_run_started();
    }
    void TearDown() override
    {
        engine::reset_profiles();
        project_run_started();
        project_settings.editorconfig = nullptr;
    }

    // The profile of `slot` the hook gives the source, or nothing with the
    // error lines it wrote.
    struct Answer {
        // The profile below carries an answer only when this is true; otherwise log says why.
        bool formatted = false;
        batch::FileProfile profile{};
        std::string log;
    };
    // Only the path is passed on: the tests never create the sources themselves, just the project
    // files above them.
    Answer ask(const std::string& relative, int slot = engine::PROFILE_C)
    {
        batch::CaptureSink sink;
        // Declared after the sink, so it is destroyed first and the redirection ends while the
        // sink still exists.
        batch::ScopedMessageSink scope(sink);
        Answer a;
        a.formatted = project_profile_for_file(tree.path(relative).c_str(), slot, &a.profile);
        a.log = sink.log;
        return a;
    }

    BatchTree tree;
};

// A table of layouts: the files of a tree, and what each source gets.
TEST_F(ProjectSettingsTest, LayoutsGiveEachSourceItsNearestProjectFile)
{
    // Set in the process-wide profile, this 5 must show up in every C answer, because project
    // files are laid over the user's profile and none of them here sets IndentSwitch.
    engine::profile_state.profiles[engine::PROFILE_C].IndentSwitch = 5;  // the user's own setting
    tree.file(".verno.ini", "[General]\nUseTabs=0\n[IndentC]\nIndentBlock=2\n");
    tree.file("inner/.verno.ini", "; nested: the nearest file applies alone\n[IndentC]\nIndentBlock=4\n");
    tree.file("inner/deep/.verno.ini/keep", "a directory of that name is no project file");
    tree.file("java/.verno.ini", "[IndentJava]\nIndentBlock=6\n[General]\nTabStep=4\n");
    tree.file("batchkeys/.verno.ini", "[General]\nAck=0\nBackup=(0,x)\nSearchDir=1\n[IndentC]\nFileFilter=C(*.zz)\n");

    struct Case {
        std::string source;
        int slot;
        int block;
        int switch_step;
        bool use_tabs;
        int tab_step;
    } cases[] = {
        {"a.c", engine::PROFILE_C, 2, 5, false, 8},
        {"sub/b.c", engine::PROFILE_C, 2, 5, false, 8},           // from an ancestor
        {"inner/c.c", engine::PROFILE_C, 4, 5, true, 8},          // not merged with the outer file
        {"inner/deep/d.c", engine::PROFILE_C, 4, 5, true, 8},     // a directory named .verno.ini is skipped
        {"java/E.java", engine::PROFILE_JAVA, 6, 3, true, 4},
        {"java/f.c", engine::PROFILE_C, 3, 5, true, 4},           // the C section untouched, the tabs shared
        {"batchkeys/g.c", engine::PROFILE_C, 3, 5, true, 8},      // batch keys and filters are the user's
    };
    // For inner/c.c the nearest file gives IndentBlock 4 and says nothing of tabs, so UseTabs is
    // the user's true and not the outer file's 0. For java/f.c only the TabStep of 4 arrives, and
    // IndentBlock stays at the default 3.
    for (const Case& c : cases) {
        const Answer a = ask(c.source, c.slot);
        // The message includes the log, so an unexpected refusal shows its reason.
        ASSERT_TRUE(a.formatted) << c.source << a.log;
        EXPECT_EQ(a.profile.profile.IndentBlock, c.block) << c.source;
        EXPECT_EQ(a.profile.profile.IndentSwitch, c.switch_step) << c.source;
        EXPECT_EQ(a.profile.tabs.use_tabs, c.use_tabs) << c.source;
        EXPECT_EQ(a.profile.tabs.step, c.tab_step) << c.source;
        EXPECT_EQ(a.log, "") << c.source;
    }
    // The hook must work on a copy; writing to the shared profile would carry one source's
    // settings over to the next.
    EXPECT_EQ(engine::profile_state.profiles[engine::PROFILE_C].IndentBlock, engine::DEFAULT_INDENT_BLOCK)
        << "the user's profile itself never changes";

    project_settings.enabled = false;  // -project:0
    const Answer off = ask("inner/c.c");
    // With project files on, this same source got 4 from inner/.verno.ini.
    EXPECT_EQ(off.profile.profile.IndentBlock, engine::DEFAULT_INDENT_BLOCK);
}

TEST_F(ProjectSettingsTest, BrokenProjectFileStopsEverySourceBelowIt)
{
    // This good outer file shows that a broken nearer one is not skipped in its favour: the
    // sources below bad stay unformatted.
    tree.file(".verno.ini", "[IndentC]\nIndentBlock=2\n");
    tree.file("bad/.verno.ini", "[IndentC]\nIndentBlock=4\nIndentCase=minus four\n");
    tree.file("other/.verno.ini", "[IndentC\nIndentBlock=4\n");

    const Answer below = ask("bad/x.c");
    EXPECT_FALSE(below.formatted);
    // The line number counts from 1, so the third line of the file is named, and the rejected text
    // is quoted as it was written.
    EXPECT_EQ(below.log, "\tproject settings " + tree.path("bad/.verno.ini") +
                             ":3: IndentCase needs a whole number, not \"minus four\"; file not formatted\n");
    // The folder deeper has no project file of its own, so the broken one above it still applies.
    EXPECT_FALSE(ask("bad/deeper/y.c").formatted);
    EXPECT_NE(ask("other/z.c").log.find(".verno.ini:1: section name without \"]\""), std::string::npos);
    EXPECT_TRUE(ask("fine/w.c").formatted) << "a sibling of a broken file is not affected";
}

// Where a settings text is broken, by line; what is not broken.
TEST_F(ProjectSettingsTest, ParseProfileTextNamesTheBrokenLine)
{
    struct Case {
        const char* text;
        int line;  // 0: well-formed
        const char* message;
    } cases[] = {
        {"", 0, ""},
        {"; comment\n# comment\n\n[IndentC]\r\nIndentBlock = -4 \r\n", 0, ""},
        {"[IndentC]\nUnknownKeyOfALaterVersion=7\nFileFilter=C(*.c)\n", 0, ""},
        {"[Elsewhere]\nIndentBlock=x\n", 0, ""},  // only the profile sections' integers are checked
        {"IndentBlock=4\n", 1, "key outside a section"},
        {"[IndentC]\njust words\n", 2, "not a section, a key=value line or a comment"},
        {"[IndentC]\n=4\n", 2, "not a section, a key=value line or a comment"},
        {"[IndentJava]\nIndentBlock=\n", 2, "IndentBlock needs a whole number, not \"\""},
        {"[General]\nTabStep=8 columns\n", 2, "TabStep needs a whole number, not \"8 columns\""},
        {"[indentc]\r\n\r\nindentblock=4x\r\n", 3, "indentblock needs a whole number, not \"4x\""},
    };
    for (const Case& c : cases) {
        ProfileText text;
        TextProblem problem;
        const bool ok = parse_profile_text(c.text, &text, &problem);
        EXPECT_EQ(ok, c.line == 0) << c.text;
        if (c.line != 0) {
            EXPECT_EQ(problem.line, c.line) << c.text;
            EXPECT_EQ(problem.message, c.message) << c.text;
        }
    }
}

// The values mean what the same lines mean in VERNO.ini.
TEST_F(ProjectSettingsTest, ValuesAreReadAsTheSettingsFileReadsThem)
{
    ProfileText text;
    TextProblem problem;
    // Repeats a key and a section on purpose, to show which of the duplicates counts.
    ASSERT_TRUE(parse_profile_text("[General]\nTabStep=12\nUseTabs=0\n[IndentC]\nIndentLabel=253\nIndentComment=128\n"
                                   "IndentBlock=2\nIndentBlock=9\n[IndentC]\nIndentCase=1\n",
                                   &text, &problem));
    ProfileSet set = default_profile_set();
    apply_profile_text(text, set);
    // The 12 in the text is not taken over; the step comes out as 8.
    EXPECT_EQ(set.tabs.step, 8);
    EXPECT_FALSE(set.tabs.use_tabs);
    // 253 is 0xFD, the byte that stands for -3 when read as signed.
    EXPECT_EQ(set.profiles[engine::PROFILE_C].IndentLabel, 0xFD);
    EXPECT_EQ(set.profiles[engine::PROFILE_C].IndentComment, 128);
    // IndentBlock appears as 2 and then as 9 in one section, and the 2 must win.
    EXPECT_EQ(set.profiles[engine::PROFILE_C].IndentBlock, 2) << "the first key of a name";
    // The IndentCase=1 stands in a second [IndentC] section, which is ignored as a whole, so the
    // default remains.
    EXPECT_EQ(set.profiles[engine::PROFILE_C].IndentCase, engine::DEFAULT_INDENT_CASE) << "the first section of a name";
}

// EditorConfig gives what no project file sets; the project file wins.
TEST_F(ProjectSettingsTest, EditorConfigFillsWhatTheProjectFileLeaves)
{
    // One indent size feeds several fields: with a size of 2, the block and switch steps become 2
    // and the case offset -2. A size of tab takes the 4 given beside it. When the project sets
    // IndentBlock=4, only the block step changes, and the switch and case values still follow the
    // 2.
    struct Case {
        EditorConfigValues values;
        const char* project;
        int block, switch_step, case_offset;
        bool use_tabs;
        int tab_step;
    } cases[] = {
        {{"space", "2", "", ""}, "", 2, 2, -2, false, 8},
        {{"tab", "tab", "4", ""}, "", 4, 4, -4, true, 4},
        {{"space", "2", "", ""}, "[IndentC]\nIndentBlock=4\n", 4, 2, -2, false, 8},
        {{"space", "2", "", ""}, "[General]\nUseTabs=1\n[IndentC]\nIndentCase=0\n", 2, 2, 0, true, 8},
        {{"", "x", "0", ""}, "", 3, 3, -3, true, 8},  // values that are no numbers change nothing
    };
    for (const Case& c : cases) {
        ProfileText fixed;
        TextProblem problem;
        ASSERT_TRUE(parse_profile_text(c.project, &fixed, &problem));
        ProfileSet set = default_profile_set();
        // EditorConfig is applied first and is also given the parsed project text; the project's
        // own values are then written over the result.
        apply_editorconfig(c.values, fixed, set);
        apply_profile_text(fixed, set);
        const engine::IndentProfile& p = set.profiles[engine::PROFILE_C];
        EXPECT_EQ(p.IndentBlock, c.block) << c.project;
        EXPECT_EQ(p.IndentSwitch, c.switch_step) << c.project;
        EXPECT_EQ(p.IndentCase, c.case_offset) << c.project;
        EXPECT_EQ(set.tabs.use_tabs, c.use_tabs) << c.project;
        EXPECT_EQ(set.tabs.step, c.tab_step) << c.project;
    }
}

// The hook with a lookup installed: an EditorConfig beside a project file,
// and a broken .editorconfig that the lookup reports.
TEST_F(ProjectSettingsTest, HookAppliesTheLookupUnderTheProjectFile)
{
    tree.file(".verno.ini", "[IndentC]\nIndentBlock=4\n");
    // The lookup captures nothing and decides by the path alone. Returning false with a problem
    // text stands for a broken .editorconfig, and TearDown removes the lookup again.
    project_settings.editorconfig = [](const char* path, EditorConfigValues* v) {
        if (std::string(path).find("broken") != std::string::npos) {
            v->problem = "/x/.editorconfig:2: not a section, a property or a comment";
            return false;
        }
        v->indent_style = "space";
        v->indent_size = "2";
        return true;
    };
    const Answer a = ask("a.c");
    ASSERT_TRUE(a.formatted);
    EXPECT_EQ(a.profile.profile.IndentBlock, 4);
    // The project file sets only IndentBlock, so the switch step follows the indent size of 2 from
    // the lookup.
    EXPECT_EQ(a.profile.profile.IndentSwitch, 2);
    EXPECT_FALSE(a.profile.tabs.use_tabs);
    const Answer b = ask("broken/b.c");
    EXPECT_FALSE(b.formatted);
    // The lookup supplies only the middle part; the hook adds the tab and the word EditorConfig
    // before it, and the note about the file after it.
    EXPECT_EQ(b.log, "\tEditorConfig /x/.editorconfig:2: not a section, a property or a comment; file not formatted\n");
}

TEST_F(ProjectSettingsTest, EachProjectFileIsReadOncePerRun)
{
    tree.file(".verno.ini", "[IndentC]\nIndentBlock=2\n");
    tree.file("inner/.verno.ini", "[IndentC]\nIndentBlock=4\n");
    // The counter is not set back by project_run_started, so the test works with the difference
    // from this value.
    const std::uint32_t before = project_settings.files_read;
    for (const char* source : {"a.c", "b.c", "x/c.c", "x/y/d.c", "inner/e.c", "inner/z/f.c", "x/g.c"})
        ASSERT_TRUE(ask(source).formatted);
    // Seven sources lead to two reads: those below inner share one file, and the others share the
    // one at the root, even from x/y, which has no project file.
    EXPECT_EQ(project_settings.files_read - before, 2u);

    // A new run reads again: the file may have changed between runs.
    tree.file(".verno.ini", "[IndentC]\nIndentBlock=6\n");
    // The file on disk already says 6, but the cached text still gives 2 until a new run starts.
    EXPECT_EQ(ask("a.c").profile.profile.IndentBlock, 2);
    project_run_started();
    EXPECT_EQ(ask("a.c").profile.profile.IndentBlock, 6);
    // Only the root file is read again, as no source below inner is asked for in the new run: 2 +
    // 1 = 3.
    EXPECT_EQ(project_settings.files_read - before, 3u);
}

// Saving a profile as a project file: only what differs from the built-in
// profile, comments and foreign lines of an existing file kept; reading it
// back gives the profile.
TEST_F(ProjectSettingsTest, SavedProjectFileReadsBackAsTheProfile)
{
    // Holds a comment, an outdated value and an unknown key, so that the save has to merge into an
    // existing file.
    tree.file("p/.verno.ini", "; the team's style\n[IndentC]\nIndentBlock=7\nLaterKey=1\n");
    ProfileSet set = default_profile_set();
    set.tabs = engine::TabSettings{4, false};
    set.profiles[engine::PROFILE_C].IndentBlock = 2;
    set.profiles[engine::PROFILE_C].IndentLabel = 0x80;
    set.profiles[engine::PROFILE_JAVA].IndentCase = 0;
    TextProblem problem;
    ASSERT_TRUE(write_project_file(tree.path("p").c_str(), set, &problem)) << problem.message;
    // IndentBlock is replaced where it stood, and IndentLabel is added at the end of its section,
    // with 0x80 written as -128. The sections the file lacked follow at the end. Fields equal to
    // the defaults are not written.
    EXPECT_EQ(tree.read("p/.verno.ini"),
              "; the team's style\n[IndentC]\nIndentBlock=2\nLaterKey=1\nIndentLabel=-128\n\n"
              "[General]\nUseTabs=0\nTabStep=4\n\n[IndentJava]\nIndentCase=0\n");
    EXPECT_TRUE(tree.temp_files().empty());
    EXPECT_EQ(tree.names("p"), (std::vector<std::string>{".verno.ini"}));

    // The file holds only differences from the built-in profile, so the process-wide profile
    // beneath it must be the built-in one for the full set to come back.
    engine::reset_profiles();
    const Answer a = ask("p/q/r.c");
    ASSERT_TRUE(a.formatted) << a.log;
    EXPECT_TRUE(engine::same_indentation(a.profile.profile, set.profiles[engine::PROFILE_C]));
    EXPECT_EQ(a.profile.tabs.step, 4);
    EXPECT_FALSE(a.profile.tabs.use_tabs);
    // The one Java value that was changed must come back from its own section, for a source
    // directly in the folder.
    EXPECT_EQ(ask("p/S.java", engine::PROFILE_JAVA).profile.profile.IndentCase, 0);

    // A folder that does not exist makes the save fail with a message.
    EXPECT_FALSE(write_project_file(tree.path("missing/folder").c_str(), set, &problem));
    EXPECT_NE(problem.message.find("cannot be written"), std::string::npos);
}

}  // namespace
}  // namespace verno::settings
