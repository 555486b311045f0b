// The settings file by groups: defaults, deviations only, value texts, the
// side effects of loading, and round trips.
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/cmdline.h"
#include "batch/filetypes.h"
#include "engine/profile.h"
#include "settings/location.h"
#include "settings/scratch.h"
#include "support/memory.h"

namespace verno::settings {
namespace {

using engine::profile_state;
using testing::read_text;
using testing::write_text;

// What a load announced to the layers above, as the front end would hear it.
struct Announced {
    int levels = -1;                   // -1: not announced
    std::vector<std::string> filters;  // in announcement order
};

// The two listener callbacks capture nothing, so they reach this record through namespace scope.
// It outlives each test and has to be cleared before it is used again.
Announced announced;

// Clears the record before hooking it up, so a test sees its own announcements and not those of
// the test before. The filter text is copied into a string, so the record doesn't depend on how
// long the announced pointer lives.
void listen_for_announcements()
{
    announced = Announced{};
    settings_listener.filter_changed = [](const char* filter) { announced.filters.emplace_back(filter); };
    settings_listener.search_levels_loaded = [](int levels) { announced.levels = levels; };
}

// The settings, the profiles, the frame callbacks, the listener and the location are all
// process-wide state. SetUp and TearDown therefore both put them back: the first guards this test
// against earlier ones, the second guards later ones against this.
class SettingsFile : public ::testing::Test {
protected:
    SettingsFile() : scratch_("settings-file") {}

    void SetUp() override
    {
        reset_settings_location();
        // The path comes from a temporary string that is gone at the end of the statement, so the
        // location needs a copy of its own.
        settings_location.settings_folder = support::mem_dup_string(scratch_.folder().c_str());
        // Both folder fields point to the same block. The extra reference gives the log folder its
        // own share in it, so that releasing one field doesn't take the text from the other.
        settings_location.log_folder = support::mem_add_ref(settings_location.settings_folder);
        // The mask has to be cleared by hand because reset_general_settings leaves it alone: tests
        // below save directly after a reset, and the group still counts as loaded.
        general_settings.LoadedGroups = 0;
        reset_general_settings();
        window_frames = WindowFrames{};
        batch::build_type_tables();
        // Types 0 and 2 start with patterns that differ from the default filters, so a test can
        // see that a load replaced them. The tables must be built before patterns can be set in
        // them.
        batch::set_type_patterns(0, "(*.c;*.cpp;*.h)");
        batch::set_type_patterns(2, "(*.java)");
        listen_for_announcements();
    }
    void TearDown() override
    {
        // Undoes the whole of SetUp, and also empties the listener, so that loads in later tests
        // don't write to the announcement record unasked.
        general_settings.LoadedGroups = 0;
        reset_general_settings();
        window_frames = WindowFrames{};
        settings_listener = SettingsListener{};
        reset_settings_location();
    }

    std::string ini() const { return scratch_.file("VERNO.ini"); }
    void write_ini(const std::string& text) const { write_text(ini(), text); }
    // The file's lines without line-end form and blank lines: how a platform
    // lays sections out is its own business (our own writer's layout is
    // tested with the INI writer).
    std::string ini_text() const { return squeeze(read_text(ini())); }
    // Brings a text to one form for comparison: no carriage returns and no blank lines between
    // lines. "a\r\n\r\nb" becomes "a\n\nb" and then "a\nb".
    static std::string squeeze(std::string text)
    {
        // Carriage returns go first, since "\r\n\r\n" holds no two adjacent newlines and the loop
        // below would miss the blank line.
        std::erase(text, '\r');
        while (text.find("\n\n") != std::string::npos) text.replace(text.find("\n\n"), 2, "\n");
        return text;
    }
    // Joins a file type's patterns into one string with a ";" after each, such as "*.java;", so
    // that a test can compare the list and its order at once.
    static std::string patterns(int type)
    {
        std::string all;
        const auto& names = batch::file_type_state.types[type].names;
        // Counting starts at 2 because the first two entries of the name list are not compared. A
        // list with two entries or fewer gives an empty string.
        for (std::size_t i = 2; i < names.size(); ++i) all += names[i] + ";";
        return all;
    }

    // Constructed with the fixture and destroyed with it, so the folder exists before SetUp runs
    // and is removed only after TearDown.
    testing::ScratchFolder scratch_;
};

TEST_F(SettingsFile, PathIsTheSettingsFolderAndTheName)
{
    EXPECT_EQ(settings_file_path(), scratch_.folder() + "VERNO.ini");
}

TEST_F(SettingsFile, NoFileKeepsTheDefaultsAndSavingWritesNothing)
{
    load_settings(GROUP_OPTIONS | GROUP_WINDOWS | GROUP_FILE_LIST);
    // The groups count as loaded even though there was no file to read; a later save depends on
    // this mask.
    EXPECT_EQ(general_settings.LoadedGroups, GROUP_OPTIONS | GROUP_WINDOWS | GROUP_FILE_LIST);
    EXPECT_EQ(general_settings.options.Backup, 1);
    EXPECT_STREQ(general_settings.options.BackupExtension, ".$\\1\\2\\3");
    EXPECT_EQ(general_settings.options.Ack, 2);
    EXPECT_EQ(general_settings.options.SearchDir, 0);
    EXPECT_EQ(general_settings.options.SearchDirMax, 99);
    EXPECT_EQ(profile_state.TabStep, 8);
    EXPECT_TRUE(profile_state.UseTabs);
    EXPECT_EQ(general_settings.MainWindowPosition.x, WINDOW_DEFAULT_PLACE);
    EXPECT_EQ(general_settings.MainWindowPosition.width, 350);
    EXPECT_EQ(general_settings.OptionWindowPosition.height, 250);
    ASSERT_NE(general_settings.FileName, nullptr);
    EXPECT_STREQ(general_settings.FileName, "");
    // SearchDirMax is 99 here, but with SearchDir at 0 the announced number of levels is 0.
    EXPECT_EQ(announced.levels, 0);  // SearchDir off

    // Only the options are saved: they all stand at their defaults, so there is nothing to store.
    // The window group would write the main position in any case and so create the file.
    save_settings(GROUP_OPTIONS);
    EXPECT_FALSE(std::filesystem::exists(ini()));
}

TEST_F(SettingsFile, TheExampleFileSteersTheRecordAndSurvivesASave)
{
    // Each key here either deviates from its default or, like the main position, is always
    // written. That is why a save of both groups must give back the same lines. Backup's flag is
    // the default 1, but the extension differs, so the whole pair is stored.
    const std::string example =
        "[General]\n"
        "SearchDir=1\n"
        "SearchDirMax=3\n"
        "Backup=(1,bak)\n"
        "MainWindowPosition=(120,80,520,420)\n"
        "\n"
        "[IndentC]\n"
        "IndentBlock=4\n"
        "IndentCase=0\n";
    write_ini(example);
    load_settings(GROUP_WINDOWS);
    load_settings(GROUP_OPTIONS);
    EXPECT_EQ(general_settings.options.SearchDir, 1);
    EXPECT_EQ(general_settings.options.SearchDirMax, 3);
    EXPECT_EQ(announced.levels, 3);
    EXPECT_EQ(general_settings.options.Backup, 1);
    // The file holds the extension without its dot; loading puts the dot in front, and saving
    // takes it off again.
    EXPECT_STREQ(general_settings.options.BackupExtension, ".bak");
    const WindowPosition& main = general_settings.MainWindowPosition;
    EXPECT_EQ(main.x, 120);
    EXPECT_EQ(main.y, 80);
    EXPECT_EQ(main.width, 520);
    EXPECT_EQ(main.height, 420);
    EXPECT_EQ(profile_state.profiles[engine::PROFILE_C].IndentBlock, 4);
    EXPECT_EQ(profile_state.profiles[engine::PROFILE_C].IndentCase, 0);
    // The Java profile keeps its default of 3, because [IndentC] speaks for the C profile alone.
    EXPECT_EQ(profile_state.profiles[engine::PROFILE_JAVA].IndentBlock, 3);

    save_settings(GROUP_OPTIONS | GROUP_WINDOWS);
    EXPECT_EQ(ini_text(), squeeze(example));
}

TEST_F(SettingsFile, EveryFieldRoundTripsAndOnlyDeviationsAreStored)
{
    // The load comes first even without a file, because a save skips groups that were not loaded.
    load_settings(GROUP_OPTIONS);
    general_settings.options.Backup = 0;
    std::strcpy(general_settings.options.BackupExtension, ".old");
    general_settings.options.Ack = 0;
    general_settings.options.SearchDir = 1;
    general_settings.options.SearchDirMax = static_cast<std::int8_t>(200);  // printed signed: -56
    profile_state.TabStep = 4;
    profile_state.UseTabs = false;
    engine::IndentProfile& c = profile_state.profiles[engine::PROFILE_C];
    c.IndentComment = 128;          // printed unsigned
    c.IndentLabel = 0x85;           // printed signed: -123
    c.IndentStatementCont = 0x83;   // printed unsigned: 131
    c.IndentBlock = 2;
    engine::IndentProfile& java = profile_state.profiles[engine::PROFILE_JAVA];
    java.IndentSwitch = 5;
    java.IndentElsif = 0;
    java.IndentCommentCont = -2;
    // The profile holds its filter as a counted string, so the old one is released before the
    // pointer is replaced.
    support::mem_release(java.FileFilter);
    java.FileFilter = support::mem_dup_string("Java(*.java)");

    save_settings(GROUP_OPTIONS);
    // The order of the keys is the writer's own, not that of the assignments above: Ack was
    // changed before SearchDir but is stored after it. Fields left at their defaults, such as
    // IndentCase, don't appear.
    EXPECT_EQ(ini_text(),
              "[General]\n"
              "SearchDir=1\n"
              "SearchDirMax=-56\n"
              "Ack=0\n"
              "Backup=(0,old)\n"
              "UseTabs=0\n"
              "TabStep=4\n"
              "[IndentC]\n"
              "IndentComment=128\n"
              "IndentBlock=2\n"
              "IndentStatementCont=131\n"
              "IndentLabel=-123\n"
              "[IndentJava]\n"
              "FileFilter=Java(*.java)\n"
              "IndentCommentCont=-2\n"
              "IndentSwitch=5\n"
              "IndentElsif=0\n");

    // These must be copies: c and java are references into profile_state and would change with the
    // reset. The filter is compared further down with its literal text instead.
    const engine::IndentProfile saved_c = c;
    const engine::IndentProfile saved_java = java;
    reset_general_settings();
    load_settings(GROUP_OPTIONS);
    EXPECT_EQ(general_settings.options.Backup, 0);
    EXPECT_STREQ(general_settings.options.BackupExtension, ".old");
    EXPECT_EQ(general_settings.options.Ack, 0);
    EXPECT_EQ(general_settings.options.SearchDir, 1);
    // The field is signed and holds -56. The cast shows that the stored "-56" brings back the same
    // byte, 200.
    EXPECT_EQ(static_cast<std::uint8_t>(general_settings.options.SearchDirMax), 200);
    EXPECT_EQ(profile_state.TabStep, 4);
    EXPECT_FALSE(profile_state.UseTabs);
    EXPECT_TRUE(engine::same_indentation(profile_state.profiles[engine::PROFILE_C], saved_c));
    EXPECT_TRUE(engine::same_indentation(profile_state.profiles[engine::PROFILE_JAVA], saved_java));
    EXPECT_STREQ(profile_state.profiles[engine::PROFILE_JAVA].FileFilter, "Java(*.java)");
    EXPECT_EQ(patterns(2), "*.java;");

    // Back to the defaults: every key goes, the sections stay empty.
    reset_general_settings();
    // The reset did not unload the group, so this save does write: it finds no deviation left and
    // removes the keys it stored before.
    save_settings(GROUP_OPTIONS);
    EXPECT_EQ(ini_text(), "[General]\n[IndentC]\n[IndentJava]\n");
}

TEST_F(SettingsFile, ProfileChoicesRoundTripInTheirSections)
{
    load_settings(GROUP_OPTIONS);
    engine::IndentProfile& c = profile_state.profiles[engine::PROFILE_C];
    engine::IndentProfile& java = profile_state.profiles[engine::PROFILE_JAVA];
    c.FlatNamespaces = c.DeclarationHeaders = c.KeepContinuation = 1;
    c.BlocksFromStatement = c.MacroBodies = c.KeepCommentShape = c.KeepTrailingGaps = 1;
    java.DeclarationHeaders = java.KeepCommentShape = java.KeepTrailingGaps = 1;
    save_settings(GROUP_OPTIONS);
    // There is no [General] section because no option deviates and the file is new. A section that
    // was once written does stay behind empty when its keys go.
    EXPECT_EQ(ini_text(),
              "[IndentC]\n"
              "FlatNamespaces=1\n"
              "DeclarationHeaders=1\n"
              "KeepContinuation=1\n"
              "BlocksFromStatement=1\n"
              "MacroBodies=1\n"
              "KeepCommentShape=1\n"
              "KeepTrailingGaps=1\n"
              "[IndentJava]\n"
              "DeclarationHeaders=1\n"
              "KeepCommentShape=1\n"
              "KeepTrailingGaps=1\n");

    const engine::IndentProfile saved_c = c;
    const engine::IndentProfile saved_java = java;
    reset_general_settings();
    // Makes sure that same_indentation takes these choices into account; if it ignored them, the
    // two comparisons after the load would prove nothing.
    EXPECT_FALSE(engine::same_indentation(profile_state.profiles[engine::PROFILE_C], saved_c));
    load_settings(GROUP_OPTIONS);
    EXPECT_TRUE(engine::same_indentation(profile_state.profiles[engine::PROFILE_C], saved_c));
    EXPECT_TRUE(engine::same_indentation(profile_state.profiles[engine::PROFILE_JAVA], saved_java));

    // The C-only keys have no place in the Java section: read there, they
    // change nothing, and a save leaves them as they stand.
    write_ini("[IndentJava]\nFlatNamespaces=1\nMacroBodies=1\nKeepContinuation=1\n");
    reset_general_settings();
    load_settings(GROUP_OPTIONS);
    EXPECT_EQ(java.FlatNamespaces, 0);
    EXPECT_EQ(java.MacroBodies, 0);
    // KeepContinuation is a key of both sections, so unlike its two neighbours in the file it does
    // reach the Java profile.
    EXPECT_EQ(java.KeepContinuation, 1);
    reset_general_settings();
    save_settings(GROUP_OPTIONS);
    // After the reset KeepContinuation is back at its default, so its line is removed. The other
    // two are not keys of this section and are left untouched.
    EXPECT_EQ(ini_text(), "[IndentJava]\nFlatNamespaces=1\nMacroBodies=1\n");
}

TEST_F(SettingsFile, DefaultValuesInTheFileAreRemovedAtTheNextSave)
{
    // Ack=2 and IndentLabel=-3 spell out the defaults, while Mine is a key the settings don't
    // know. The save must drop the first two and keep the third.
    write_ini("[General]\nAck=2\nMine=kept\n\n[IndentC]\nIndentLabel=-3\n");
    load_settings(GROUP_OPTIONS);
    // The field is an unsigned byte, so -3 is held as 256 - 3 = 253, which is 0xFD. The text "253"
    // further down gives the same byte.
    EXPECT_EQ(profile_state.profiles[engine::PROFILE_C].IndentLabel, 0xFD);
    save_settings(GROUP_OPTIONS);
    EXPECT_EQ(ini_text(), "[General]\nMine=kept\n[IndentC]\n");

    write_ini("[IndentC]\nIndentLabel=253\n");
    load_settings(GROUP_OPTIONS);
    EXPECT_EQ(profile_state.profiles[engine::PROFILE_C].IndentLabel, 0xFD);
}

TEST_F(SettingsFile, TabStepIsTruncatedThenKeptWithinOneToEight)
{
    // The number is first cut to its low byte, read as signed, and then limited to 1..8. So 260
    // becomes 4 and passes, 12 is lowered to 8, and -5 is raised to 1. "x" has no digits, reads as
    // 0 and also ends at 1.
    const struct {
        const char* text;
        int step;
    } cases[] = {{"0", 1}, {"12", 8}, {"-5", 1}, {"260", 4}, {"3", 3}, {"x", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        write_ini(std::string("[General]\nTabStep=") + c.text + "\n");
        profile_state.TabStep = 8;
        load_settings(GROUP_OPTIONS);
        EXPECT_EQ(profile_state.TabStep, c.step);
    }
    // A 0 chosen in the properties window is saved as 0 and read back as 1.
    profile_state.TabStep = 0;
    // The limit of 1..8 is applied when loading, not when saving, so the 0 reaches the file as it
    // is.
    save_settings(GROUP_OPTIONS);
    EXPECT_NE(ini_text().find("TabStep=0\n"), std::string::npos);
    load_settings(GROUP_OPTIONS);
    EXPECT_EQ(profile_state.TabStep, 1);
}

TEST_F(SettingsFile, BackupValues)
{
    // The limit of 20 characters counts the extension as written in the file. With the dot that
    // loading adds, the longest one has 21.
    const std::string long21(21, 'e');
    const std::string long20(20, 'e');
    const struct {
        std::string value;
        int flag;
        std::string extension;
    } cases[] = {
        {"(0)", 0, ".$\\1\\2\\3"},
        {"(1,bak)", 1, ".bak"},
        {"0,bak", 0, ".bak"},
        {"(0," + long21 + ")", 0, ".$\\1\\2\\3"},   // too long: only the flag is taken
        {"(1," + long20 + ")", 1, "." + long20},
        {"(0,bak", 1, ".$\\1\\2\\3"},               // malformed: nothing changes
        {"()", 0, ".$\\1\\2\\3"},                   // one empty element reads as 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Values that are refused must leave the defaults standing, so each round starts from them
        // and not from the result of the round before.
        reset_general_settings();
        write_ini("[General]\nBackup=" + c.value + "\n");
        load_settings(GROUP_OPTIONS);
        EXPECT_EQ(general_settings.options.Backup, c.flag);
        EXPECT_EQ(general_settings.options.BackupExtension, c.extension);
    }
}

TEST_F(SettingsFile, WindowPositions)
{
    // Elements are taken from the left, missing ones leave their field alone, and any after the
    // fourth are ignored. Width and height are raised to at least 30, so (10,20,5,5) gives 30 by
    // 30, while x and y may be negative. A list that is not closed changes nothing.
    const struct {
        const char* value;
        WindowPosition expected;
    } cases[] = {
        {"(10,20,5,5)", {10, 20, 30, 30}},
        {"(10,20)", {10, 20, 350, 200}},
        {"(10,20", {WINDOW_DEFAULT_PLACE, WINDOW_DEFAULT_PLACE, 350, 200}},
        {"(-8,-9,640,480,1,2)", {-8, -9, 640, 480}},
        {"(7)", {7, WINDOW_DEFAULT_PLACE, 350, 200}},
        {"(1,2,300)", {1, 2, 300, 200}},
        {"", {WINDOW_DEFAULT_PLACE, WINDOW_DEFAULT_PLACE, 350, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // A load touches only the fields it finds values for, so the position is set back to the
        // default before each case.
        general_settings.MainWindowPosition = default_settings.MainWindowPosition;
        write_ini(std::string("[General]\nMainWindowPosition=") + c.value + "\n");
        load_settings(GROUP_WINDOWS);
        const WindowPosition& p = general_settings.MainWindowPosition;
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
    }
}

// Plays the front end's part in a save: fills in the current frame and returns true. The numbers
// differ from the defaults and from those in the file, so their source can be told.
bool main_frame(WindowPosition* frame)
{
    *frame = {5, 6, 700, 500};
    return true;
}
bool option_frame_open(WindowPosition* frame)
{
    *frame = {1, 2, 410, 260};
    return true;
}
// Returning false means that there is no window to ask. The frame is left unfilled, and the save
// must not use it.
bool option_frame_closed(WindowPosition*) { return false; }

TEST_F(SettingsFile, SavingWindowsWritesTheFramesAndSkipsAClosedPropertiesWindow)
{
    write_ini("[General]\nOptionWindowPosition=(3,3,400,250)\n");
    load_settings(GROUP_WINDOWS);
    window_frames.main_frame = main_frame;
    window_frames.option_frame = option_frame_closed;
    save_settings(GROUP_WINDOWS);
    // The closed window's entry keeps its old value, and the main position, new to this file, is
    // added after it.
    EXPECT_EQ(ini_text(), "[General]\nOptionWindowPosition=(3,3,400,250)\nMainWindowPosition=(5,6,700,500)\n");

    window_frames.option_frame = option_frame_open;
    save_settings(GROUP_WINDOWS);
    // A key that already exists is replaced where it stands, so the order of the two lines doesn't
    // change.
    EXPECT_EQ(ini_text(), "[General]\nOptionWindowPosition=(1,2,410,260)\nMainWindowPosition=(5,6,700,500)\n");
    // The save also takes the frame over into the settings record, not just into the file.
    EXPECT_EQ(general_settings.OptionWindowPosition.width, 410);

    // The main position is always written, even when it is the default.
    window_frames = WindowFrames{};
    // Without frame callbacks the position comes from the settings record, which is set to the
    // default here.
    general_settings.MainWindowPosition = default_settings.MainWindowPosition;
    save_settings(GROUP_WINDOWS);
    // WINDOW_DEFAULT_PLACE is written out as a plain number, the smallest 32-bit integer.
    EXPECT_NE(ini_text().find("MainWindowPosition=(-2147483648,-2147483648,350,200)"), std::string::npos);
}

TEST_F(SettingsFile, GroupsNotLoadedAreNotWritten)
{
    // Ack=2 is the default and would be removed by a real save of the options, so finding it still
    // there shows that the group was skipped.
    const std::string file = "[General]\nAck=2\nMainWindowPosition=(1,1,100,100)\nFileName=x.c\n";
    write_ini(file);
    general_settings.options.Ack = 0;
    save_settings(GROUP_OPTIONS | GROUP_WINDOWS | GROUP_FILE_LIST);
    EXPECT_EQ(ini_text(), file);

    load_settings(GROUP_FILE_LIST);
    save_settings(GROUP_FILE_LIST);  // only read, never written
    EXPECT_EQ(ini_text(), file);
    EXPECT_STREQ(general_settings.FileName, "x.c");
}

TEST_F(SettingsFile, FileNameIsReadInPlaceUpTo259Characters)
{
    const std::string list(300, 'f');
    write_ini("[General]\nFileName=" + list + "\n");
    load_settings(GROUP_FILE_LIST);
    EXPECT_EQ(std::string(general_settings.FileName), list.substr(0, 259));
    // 259 characters and the terminating null make a block of 260, although the list in the file
    // has 300 characters.
    EXPECT_EQ(support::mem_length(general_settings.FileName), 260u);

    write_ini("[General]\n");
    load_settings(GROUP_FILE_LIST);
    EXPECT_STREQ(general_settings.FileName, "");  // a missing key leaves it empty
}

TEST_F(SettingsFile, FiltersSetTheTypePatternsAtEveryLoad)
{
    load_settings(GROUP_OPTIONS);  // the default filters replace whatever the types held
    // SetUp gave type 0 only three patterns in another order, so this list can come only from the
    // default filter.
    EXPECT_EQ(patterns(0), "*.c;*.h;*.cpp;*.hpp;*.cs;*.hs;");
    EXPECT_EQ(patterns(2), "*.java;*.jsl;");

    write_ini("[IndentC]\nFileFilter=Sources(*.cc;*.hh)\n\n[IndentJava]\nFileFilter=No brackets here\n");
    load_settings(GROUP_OPTIONS);
    EXPECT_STREQ(profile_state.profiles[engine::PROFILE_C].FileFilter, "Sources(*.cc;*.hh)");
    // The patterns are the text between the brackets; "Sources" in front of them is just a label.
    EXPECT_EQ(patterns(0), "*.cc;*.hh;");
    // A filter without brackets is kept and saved, the patterns stay.
    EXPECT_STREQ(profile_state.profiles[engine::PROFILE_JAVA].FileFilter, "No brackets here");
    // These are still the patterns set by the first load, since the new filter offers none to
    // replace them.
    EXPECT_EQ(patterns(2), "*.java;*.jsl;");
    save_settings(GROUP_OPTIONS);
    EXPECT_NE(ini_text().find("[IndentJava]\nFileFilter=No brackets here\n"), std::string::npos) << ini_text();
}

// The front end registers the Explorer entry from these announcements: each
// load of group 1 names the C filter, then the Java one, key or no key, and
// the other groups say nothing.
TEST_F(SettingsFile, LoadingTheOptionsAnnouncesBothFiltersAndTheLevels)
{
    write_ini("[General]\nSearchDir=1\nSearchDirMax=7\n\n[IndentJava]\nFileFilter=J(*.jj)\n");
    load_settings(GROUP_WINDOWS | GROUP_FILE_LIST);
    EXPECT_EQ(announced.levels, -1);
    EXPECT_TRUE(announced.filters.empty());

    load_settings(GROUP_OPTIONS);
    EXPECT_EQ(announced.levels, 7);
    // The file has no [IndentC] section, yet the C filter is announced with its default text.
    EXPECT_EQ(announced.filters, (std::vector<std::string>{DEFAULT_FILTER_C, "J(*.jj)"}));

    load_settings(GROUP_OPTIONS);
    EXPECT_EQ(announced.filters.size(), 4u);  // every load, not only the first

    // With the listener empty, a load has to check each callback before calling it.
    settings_listener = SettingsListener{};  // nobody listening: a load still works
    load_settings(GROUP_OPTIONS);
    EXPECT_EQ(announced.filters.size(), 4u);
    // The type patterns don't depend on the listener: they are set from the filter whether or not
    // anybody listens.
    EXPECT_EQ(patterns(2), "*.jj;");
}

TEST_F(SettingsFile, IntegersOutOfRangeAreStoredAsTheirLowByte)
{
    write_ini("[General]\nAck=abc\nSearchDir=1\nSearchDirMax=300\n\n[IndentC]\nIndentBlock=-1\nIndentComment=\n");
    load_settings(GROUP_OPTIONS);
    EXPECT_EQ(general_settings.options.Ack, 0);            // no digits: 0
    EXPECT_EQ(general_settings.options.SearchDirMax, 44);  // 300 & 0xFF
    EXPECT_EQ(announced.levels, 44);
    write_ini("[General]\nSearchDir=1\nSearchDirMax=200\n");
    load_settings(GROUP_OPTIONS);
    EXPECT_EQ(general_settings.options.SearchDirMax, -56);
    // The byte 200 is -56 in the signed field, and a negative number of levels is announced as 0.
    // In the next case 120 fits the field but is lowered to 99 for the announcement.
    EXPECT_EQ(announced.levels, 0);  // the batch's levels stay within 0..99
    write_ini("[General]\nSearchDir=1\nSearchDirMax=120\n");
    load_settings(GROUP_OPTIONS);
    EXPECT_EQ(announced.levels, 99);
    // Both values date from the first load: the later files have no [IndentC] section, and a load
    // leaves alone whatever the file doesn't mention.
    EXPECT_EQ(profile_state.profiles[engine::PROFILE_C].IndentBlock, -1);  // no range check
    EXPECT_EQ(profile_state.profiles[engine::PROFILE_C].IndentComment, 3); // empty value: unchanged
}

TEST_F(SettingsFile, TheBasicProfileIsNeverReadNorWritten)
{
    write_ini("[IndentBasic]\nIndentBlock=9\n\n[IndentVB]\nIndentBlock=9\n");
    load_settings(GROUP_OPTIONS);
    const engine::IndentProfile basic = engine::default_profile(engine::PROFILE_BASIC);
    EXPECT_TRUE(engine::same_indentation(profile_state.profiles[engine::PROFILE_BASIC], basic));
    EXPECT_STREQ(profile_state.profiles[engine::PROFILE_BASIC].FileFilter, DEFAULT_FILTER_BASIC);
    // A value other than the 9 in the file, so that the search below cannot hit a line that was
    // already there.
    profile_state.profiles[engine::PROFILE_BASIC].IndentBlock = 7;
    save_settings(GROUP_OPTIONS);
    EXPECT_EQ(ini_text().find("IndentBlock=7"), std::string::npos);
}

// The defaults are written once, in the batch options record: the settings'
// built-in values, a reset and a fresh batch all start from them.
TEST_F(SettingsFile, TheBatchOptionsDefaultsAreTheSettingsDefaults)
{
    const batch::BatchOptions fresh;
    EXPECT_TRUE(batch::same_batch_options(default_settings.options, fresh));
    EXPECT_EQ(fresh.Backup, 1);
    EXPECT_STREQ(fresh.BackupExtension, batch::DEFAULT_BACKUP_EXTENSION);
    EXPECT_EQ(fresh.Ack, batch::ACK_ALWAYS);
    EXPECT_EQ(fresh.SearchDir, 0);
    EXPECT_EQ(fresh.SearchDirMax, 99);

    write_ini("[General]\nAck=0\nSearchDir=1\nBackup=(0,bak)\n");
    load_settings(GROUP_OPTIONS);
    EXPECT_FALSE(batch::same_batch_options(general_settings.options, fresh));
    // Brings back every option the load changed, without another look at the file.
    reset_options_and_profiles();
    EXPECT_TRUE(batch::same_batch_options(general_settings.options, fresh));
}

TEST_F(SettingsFile, ReloadIsTheDefaultsOverlaidByTheFile)
{
    write_ini("[General]\nAck=1\nMainWindowPosition=(9,9,400,300)\n\n[IndentC]\nIndentCase=0\n");
    load_settings(GROUP_WINDOWS | GROUP_OPTIONS);
    // SearchDir and IndentBlock are not in the file and must return to their defaults; IndentCase
    // is in the file and must return to the 0 stored there.
    general_settings.options.SearchDir = 1;
    profile_state.profiles[engine::PROFILE_C].IndentBlock = 6;
    profile_state.profiles[engine::PROFILE_C].IndentCase = 2;

    // A load alone would leave SearchDir at 1 and IndentBlock at 6, since the file names neither.
    // The reset has to come first for edits to be dropped.
    reset_options_and_profiles();
    load_settings(GROUP_OPTIONS);
    EXPECT_EQ(general_settings.options.Ack, 1);
    EXPECT_EQ(general_settings.options.SearchDir, 0);
    EXPECT_EQ(profile_state.profiles[engine::PROFILE_C].IndentBlock, 3);
    EXPECT_EQ(profile_state.profiles[engine::PROFILE_C].IndentCase, 0);
    EXPECT_EQ(general_settings.MainWindowPosition.x, 9);  // not an option: kept
}

}  // namespace
}  // namespace verno::settings
