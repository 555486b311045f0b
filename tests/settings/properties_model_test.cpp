// The properties window's rules without a window: Fill and Read back through
// a fake of the controls, the enabling rules, the page model, scrolling, the
// tab keys, number texts, Reload and the preview pane's line ends.
#include "settings/properties_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "batch/cmdline.h"
#include "batch/filetypes.h"
#include "engine/profile.h"
#include "settings/location.h"
#include "settings/scratch.h"
#include "settings/settings_file.h"
#include "support/memory.h"

namespace verno::settings {
namespace {

using engine::profile_state;

// Controls by id, as the dialog would hold them. A control never touched
// reads as unchecked, empty and enabled.
class FakeControls : public PageControls {
public:
    // These defaults also fill in the rest of a control that a test sets only in part: set_text on
    // a new id creates the entry with checked false and enabled true. An assertion that a control
    // is disabled therefore proves that the model called enable on it.
    struct Control {
        bool checked = false;
        bool enabled = true;
        std::string text;
    };

    bool checked(int id) const override { return find(id).checked; }
    void set_checked(int id, bool on) override { controls_[id].checked = on; }
    // A max_chars of 0 means the whole text. Any other value cuts the text the way an edit control
    // with a caller's buffer would, so a length limit in the model shows up in what it stores.
    std::string text(int id, std::size_t max_chars) const override
    {
        const std::string& t = find(id).text;
        return max_chars == 0 ? t : t.substr(0, max_chars);
    }
    void set_text(int id, const std::string& text) override { controls_[id].text = text; }
    void enable(int id, bool on) override { controls_[id].enabled = on; }

    bool enabled(int id) const { return find(id).enabled; }
    // Only the three setters create entries, so this is true once the model or the test has
    // written to the control in any way, enabling included. Reading a control never makes it count
    // as touched.
    bool touched(int id) const { return controls_.count(id) != 0; }

private:
    // Looks up without inserting. With operator[] in its place each read would create an entry and
    // touched() would lose its meaning. The shared static stands for the missing control, so the
    // returned reference stays valid after the call.
    const Control& find(int id) const
    {
        static const Control none;
        const auto it = controls_.find(id);
        return it == controls_.end() ? none : it->second;
    }
    std::map<int, Control> controls_;
};

// Pages are picked by their index in PAGE_SCHEME. The tests use the ID_ constants unchanged for
// the C page and add JAVA_PAGE.offset, which is 80, for the Java page.
constexpr PageEntry C_PAGE = PAGE_SCHEME[1];
constexpr PageEntry JAVA_PAGE = PAGE_SCHEME[3];

class PropertiesModel : public ::testing::Test {
protected:
    // The options, the profiles and the type tables are globals shared by all the tests in the
    // program, so each test starts from the defaults here. NumberFieldsKeepTheirBounds also calls
    // this by hand between its rows.
    void SetUp() override
    {
        general_settings.LoadedGroups = 0;
        reset_general_settings();
        batch::build_type_tables();
    }
    // Puts the defaults back so that values such as a tab step of 0 do not leak into tests of
    // other fixtures that read the same globals.
    void TearDown() override
    {
        general_settings.LoadedGroups = 0;
        reset_general_settings();
    }

    // Returns the live slot, not a copy: assigning through it changes what the next Fill shows,
    // and it sees what the last Read back stored.
    engine::IndentProfile& c_profile() { return profile_state.profiles[engine::PROFILE_C]; }

    // A language page filled from its profile, one field changed, read back.
    engine::IndentProfile& apply(const PageEntry& page, int id, const std::string& text)
    {
        // The page is filled before the one text is set, so every other field reads back as its
        // own current value. The id is passed as on the C page and shifted by the page's offset.
        // The result is the live profile, and the change stays in it until the next reset.
        FakeControls controls;
        fill_language_page(controls, page);
        controls.set_text(id + page.offset, text);
        read_back_language_page(controls, page);
        return profile_state.profiles[profile_slot(page.kind)];
    }

    // The framework builds a new fixture for each test, so this starts without controls every
    // time. Within one test it keeps its state from row to row.
    FakeControls general;
};

// ---- General page --------------------------------------------------------------------

TEST_F(PropertiesModel, FillShowsTheGeneralOptions)
{
    fill_general_page(general);
    EXPECT_TRUE(general.checked(ID_BACKUP));
    // The extension is stored with a leading point but shown without it; BackupFlagAndExtension
    // checks that Read back puts the point on again.
    EXPECT_EQ(general.text(ID_BACKUP_EXTENSION, 0), "$\\1\\2\\3");  // without its point
    EXPECT_TRUE(general.checked(ID_PROMPT));                         // Ack 2
    EXPECT_FALSE(general.checked(ID_PROMPT_ON_ERRORS));
    EXPECT_TRUE(general.enabled(ID_PROMPT_ON_ERRORS));
    EXPECT_EQ(general.text(ID_TAB_STEP, 0), "8");
    EXPECT_TRUE(general.checked(ID_USE_TABS));
    EXPECT_FALSE(general.checked(ID_USE_SPACES));
    EXPECT_TRUE(general.enabled(ID_USE_TABS));
    EXPECT_TRUE(general.enabled(ID_USE_SPACES));
}

TEST_F(PropertiesModel, TabStepZeroClearsUseTabsAtFillAndDisablesTheRadios)
{
    // A tab step of 0 together with UseTabs is a pair the model does not let stand. Fill corrects
    // the live setting itself, not just the radio buttons, so opening the page can already change
    // profile_state.
    profile_state.TabStep = 0;
    profile_state.UseTabs = true;
    fill_general_page(general);
    EXPECT_FALSE(profile_state.UseTabs);
    EXPECT_TRUE(general.checked(ID_USE_SPACES));
    EXPECT_FALSE(general.checked(ID_USE_TABS));
    EXPECT_FALSE(general.enabled(ID_USE_TABS));
    EXPECT_FALSE(general.enabled(ID_USE_SPACES));
}

TEST_F(PropertiesModel, TypingIntoTabStopsEnablesTheRadiosAtOnce)
{
    fill_general_page(general);
    // The radios are enabled when the text reads as a number other than 0. Text that is no number,
    // such as "4x", counts as 0 and disables them. "-1" enables them even though Read back would
    // later clamp it to 0, because no clamping takes place while typing.
    const struct {
        const char* text;
        bool enabled;
    } cases[] = {{"0", false}, {"4", true}, {"", false}, {"x", false}, {"4x", false}, {" 3 ", true}, {"-1", true}};
    for (const auto& c : cases) {
        general.set_text(ID_TAB_STEP, c.text);
        update_tab_radios(general);
        EXPECT_EQ(general.enabled(ID_USE_TABS), c.enabled) << c.text;
        EXPECT_EQ(general.enabled(ID_USE_SPACES), c.enabled) << c.text;
    }
    EXPECT_TRUE(general.checked(ID_USE_TABS));  // checks do not change
}

TEST_F(PropertiesModel, TabStepIsClampedAndUseTabsNeverStandsWithZero)
{
    // The step is clamped to 0..8: "12" gives 8 and "-3" gives 0. "99999999999" does not become 8,
    // because a number too large for an int is no number at all and counts as 0. Whenever the step
    // ends up as 0, UseTabs is cleared although its radio was checked.
    const struct {
        const char* text;
        bool tabs_checked;
        int tab_step;
        bool use_tabs;
    } cases[] = {
        {"12", true, 8, true}, {"4", true, 4, true}, {"4", false, 4, false}, {"-3", true, 0, false},
        {"abc", true, 0, false}, {"0", true, 0, false}, {"99999999999", true, 0, false},
    };
    for (const auto& c : cases) {
        FakeControls controls;
        fill_general_page(controls);
        controls.set_text(ID_TAB_STEP, c.text);
        controls.set_checked(ID_USE_TABS, c.tabs_checked);
        // The fake knows no radio groups, so checking one button does not clear the other and both
        // have to be set.
        controls.set_checked(ID_USE_SPACES, !c.tabs_checked);
        read_back_general_page(controls);
        EXPECT_EQ(profile_state.TabStep, c.tab_step) << c.text;
        EXPECT_EQ(profile_state.UseTabs, c.use_tabs) << c.text;
        // Read back also writes to the controls: after "-3" with tabs checked, the page shows
        // spaces checked and both radios disabled, in line with what was stored.
        EXPECT_EQ(controls.checked(ID_USE_SPACES), !c.use_tabs) << c.text;
        EXPECT_EQ(controls.checked(ID_USE_TABS), c.use_tabs) << c.text;
        EXPECT_EQ(controls.enabled(ID_USE_TABS), c.tab_step != 0) << c.text;
    }
}

TEST_F(PropertiesModel, PromptChecksGiveTheThreeModes)
{
    // The second check counts only while the first is on, so two of the four combinations give 0.
    // Prompt alone gives 2, and prompt with only on errors gives 1.
    const struct {
        bool prompt, only_on_errors;
        int ack;
    } cases[] = {{false, false, 0}, {false, true, 0}, {true, true, 1}, {true, false, 2}};
    for (const auto& c : cases) {
        // No Fill comes first, so the controls not set here read as unchecked and empty, and Read
        // back stores them that way too. Only Ack can be judged in this loop.
        general.set_checked(ID_PROMPT, c.prompt);
        general.set_checked(ID_PROMPT_ON_ERRORS, c.only_on_errors);
        read_back_general_page(general);
        EXPECT_EQ(general_settings.options.Ack, c.ack);

        // A second, fresh fake shows the stored mode. The row with only the second check set comes
        // back with both checks clear, since mode 0 does not remember it.
        FakeControls shown;
        fill_general_page(shown);
        EXPECT_EQ(shown.checked(ID_PROMPT), c.ack != 0);
        EXPECT_EQ(shown.checked(ID_PROMPT_ON_ERRORS), c.ack == 1);
        EXPECT_EQ(shown.enabled(ID_PROMPT_ON_ERRORS), c.ack != 0);
    }
    // The change of the check has to be followed by the update call: the fake, like a real check
    // box, does not enable or disable its neighbours by itself. No Read back is needed for it.
    general.set_checked(ID_PROMPT, false);
    update_prompt_controls(general);
    EXPECT_FALSE(general.enabled(ID_PROMPT_ON_ERRORS));
}

TEST_F(PropertiesModel, BackupFlagAndExtension)
{
    fill_general_page(general);
    general.set_checked(ID_BACKUP, false);
    // The point is added on storing, so "bak" becomes ".bak" and an empty text becomes a lone
    // point rather than an empty extension.
    general.set_text(ID_BACKUP_EXTENSION, "bak");
    read_back_general_page(general);
    EXPECT_EQ(general_settings.options.Backup, 0);
    EXPECT_STREQ(general_settings.options.BackupExtension, ".bak");

    general.set_text(ID_BACKUP_EXTENSION, "");
    read_back_general_page(general);
    EXPECT_STREQ(general_settings.options.BackupExtension, ".");

    // Only 17 characters are taken: the record keeps room for 20.
    general.set_text(ID_BACKUP_EXTENSION, "abcdefghijklmnopqrstuvwxyz");
    read_back_general_page(general);
    // The 17 letters a to q, the point in front and the closing null make 19 characters, which fit
    // into the record's 20.
    EXPECT_STREQ(general_settings.options.BackupExtension, ".abcdefghijklmnopq");
}

// ---- Language pages -----------------------------------------------------------------------

TEST_F(PropertiesModel, NumberFieldsKeepTheirBounds)
{
    // The fields are signed 8-bit numbers and the minimum is applied after the text has been
    // narrowed to that size: 300 is 256 + 44 and stores 44, while 200 becomes -56 and is raised to
    // 1. Text that is no number counts as 0 and then meets the same minimum, so it gives 1 for the
    // block indent and 0 for the case indent, which may also be negative.
    const struct {
        int id;
        const char* text;
        std::int8_t engine::IndentProfile::*field;
        int expected;
    } cases[] = {
        {ID_INDENT_BLOCK, "0", &engine::IndentProfile::IndentBlock, 1},
        {ID_INDENT_BLOCK, "-2", &engine::IndentProfile::IndentBlock, 1},
        {ID_INDENT_BLOCK, "junk", &engine::IndentProfile::IndentBlock, 1},
        {ID_INDENT_BLOCK, "6", &engine::IndentProfile::IndentBlock, 6},
        {ID_INDENT_BLOCK, "300", &engine::IndentProfile::IndentBlock, 44},    // low 8 bits
        {ID_INDENT_BLOCK, "256", &engine::IndentProfile::IndentBlock, 1},     // wraps to 0: still at least 1
        {ID_INDENT_BLOCK, "200", &engine::IndentProfile::IndentBlock, 1},     // wraps negative
        {ID_INDENT_SWITCH, "0", &engine::IndentProfile::IndentSwitch, 1},
        {ID_INDENT_SWITCH, "5", &engine::IndentProfile::IndentSwitch, 5},
        {ID_BLOCK_DELIM, "-2", &engine::IndentProfile::IndentBlockDelim, 0},
        {ID_BLOCK_DELIM, "2", &engine::IndentProfile::IndentBlockDelim, 2},
        {ID_SWITCH_BLOCK_DELIM, "-1", &engine::IndentProfile::IndentSwitchBlockDelim, 0},
        {ID_SWITCH_BLOCK_DELIM, "4", &engine::IndentProfile::IndentSwitchBlockDelim, 4},
        {ID_INDENT_CASE, "-2", &engine::IndentProfile::IndentCase, -2},
        {ID_INDENT_CASE, "x", &engine::IndentProfile::IndentCase, 0},
    };
    for (const auto& c : cases) {
        // Starts each row from the defaults again, so that a value stored by the row before cannot
        // pass for the result of this one.
        SetUp();
        EXPECT_EQ(apply(C_PAGE, c.id, c.text).*c.field, c.expected) << c.id << " " << c.text;
    }
}

TEST_F(PropertiesModel, ContinuationLinesAndBracketAlignment)
{
    // One byte holds both settings: the low seven bits are the number, clamped to 0..127, and the
    // high bit is set when bracket alignment is off. So "3" without alignment gives 0x80 + 3 =
    // 0x83, and "200" with alignment gives 127 without spilling into the flag.
    const struct {
        const char* text;
        bool align;
        int expected;
    } cases[] = {{"5", true, 5}, {"200", true, 127}, {"-5", true, 0}, {"3", false, 0x83}, {"x", false, 0x80}};
    for (const auto& c : cases) {
        FakeControls controls;
        fill_language_page(controls, C_PAGE);
        controls.set_text(ID_STATEMENT_CONT, c.text);
        controls.set_checked(ID_ALIGN_BRACKETS, c.align);
        read_back_language_page(controls, C_PAGE);
        EXPECT_EQ(c_profile().IndentStatementCont, c.expected) << c.text;
    }
    // The way back: 0x85 without its high bit is 5, and the set bit shows as an unchecked box.
    c_profile().IndentStatementCont = 0x85;
    FakeControls shown;
    fill_language_page(shown, C_PAGE);
    EXPECT_EQ(shown.text(ID_STATEMENT_CONT, 0), "5");
    EXPECT_FALSE(shown.checked(ID_ALIGN_BRACKETS));
}

TEST_F(PropertiesModel, IfAfterElseIsTheInverseOfIndentElsif)
{
    FakeControls controls;
    fill_language_page(controls, C_PAGE);
    EXPECT_FALSE(controls.checked(ID_INDENT_ELSE_IF));  // default 1
    // The check and the field have opposite senses, so checking the box has to store 0 and
    // clearing it 1.
    controls.set_checked(ID_INDENT_ELSE_IF, true);
    read_back_language_page(controls, C_PAGE);
    EXPECT_EQ(c_profile().IndentElsif, 0);
    controls.set_checked(ID_INDENT_ELSE_IF, false);
    read_back_language_page(controls, C_PAGE);
    EXPECT_EQ(c_profile().IndentElsif, 1);
}

TEST_F(PropertiesModel, CommentChecksStoreOneThreeOr128)
{
    FakeControls controls;
    fill_language_page(controls, C_PAGE);
    EXPECT_TRUE(controls.checked(ID_INDENT_COMMENTS));  // default 3
    EXPECT_TRUE(controls.checked(ID_ALIGN_TRAILING));
    EXPECT_EQ(controls.text(ID_COMMENT_CONT, 0), "3");

    // Both checks on are stored as 3; the first one alone is stored as 1.
    controls.set_checked(ID_ALIGN_TRAILING, false);
    controls.set_text(ID_COMMENT_CONT, "5");
    read_back_language_page(controls, C_PAGE);
    EXPECT_EQ(c_profile().IndentComment, 1);
    EXPECT_EQ(c_profile().IndentCommentCont, 5);

    // A text that is no number leaves the comment continuation as it was.
    controls.set_checked(ID_ALIGN_TRAILING, true);
    // This differs from the indent numbers, where such a text counts as 0: here the 5 stored above
    // has to survive.
    controls.set_text(ID_COMMENT_CONT, "x");
    read_back_language_page(controls, C_PAGE);
    EXPECT_EQ(c_profile().IndentComment, 3);
    EXPECT_EQ(c_profile().IndentCommentCont, 5);

    // Unchecked: 128, and the fields below it are not read.
    controls.set_checked(ID_INDENT_COMMENTS, false);
    controls.set_text(ID_COMMENT_CONT, "9");
    read_back_language_page(controls, C_PAGE);
    EXPECT_EQ(c_profile().IndentComment, 128);
    EXPECT_EQ(c_profile().IndentCommentCont, 5);

    // Filling from 128 clears the main check and disables the three controls that depend on it.
    FakeControls shown;
    fill_language_page(shown, C_PAGE);
    EXPECT_FALSE(shown.checked(ID_INDENT_COMMENTS));
    EXPECT_FALSE(shown.enabled(ID_ALIGN_TRAILING));
    EXPECT_FALSE(shown.enabled(ID_KEEP_TRAILING_GAPS));
    EXPECT_FALSE(shown.enabled(ID_COMMENT_CONT));
    // Setting the check alone leaves the dependent controls disabled; the update call reads it and
    // enables them. It takes the page's id offset, so it serves each language page.
    shown.set_checked(ID_INDENT_COMMENTS, true);
    update_comment_controls(shown, C_PAGE.offset);
    EXPECT_TRUE(shown.enabled(ID_ALIGN_TRAILING));
    EXPECT_TRUE(shown.enabled(ID_KEEP_TRAILING_GAPS));
    EXPECT_TRUE(shown.enabled(ID_COMMENT_CONT));
}

TEST_F(PropertiesModel, LabelSettings)
{
    // In the stored byte 0x80 means indented, 0x40 means relative, and the low six bits hold a
    // signed number. Relative -3 is 64 - 3 = 0x3D, which with both flags gives 0xFD. An absolute
    // column is stored one lower, so 5 becomes 4 and gives 0x84. Clamping comes first: absolute 32
    // becomes 31, is stored as 30 and gives 0x9E.
    const struct {
        bool indented, relative;
        const char* text;
        int expected;
    } cases[] = {
        {true, true, "-3", 0xFD},  {true, false, "5", 0x84},   {false, true, "2", 0x42},
        {true, true, "-40", 0xE1}, {true, true, "40", 0xDF},    // clamped to -31..31
        {true, false, "1", 0x80},  {true, false, "0", 0x80},    // 0 is taken as the first column
        {false, false, "0", 0x00}, {true, false, "32", 0x9E},
    };
    for (const auto& c : cases) {
        FakeControls controls;
        fill_language_page(controls, C_PAGE);
        // With this check off, the number and the mode are still read and stored, as 0x42 shows.
        // Switching label indentation off thus keeps the other label settings, unlike the comment
        // fields, which are skipped when their main check is off.
        controls.set_checked(ID_INDENT_LABELS, c.indented);
        controls.set_checked(ID_LABEL_RELATIVE, c.relative);
        controls.set_checked(ID_LABEL_ABSOLUTE, !c.relative);
        controls.set_text(ID_LABEL_NUMBER, c.text);
        read_back_language_page(controls, C_PAGE);
        EXPECT_EQ(c_profile().IndentLabel, c.expected) << c.text;
    }
}

TEST_F(PropertiesModel, LabelFieldShowsWhatItStores)
{
    // The display undoes the shift of absolute columns: 0x85 holds 5 and shows "6", and 0x00 shows
    // "1", the first column. Relative numbers show as stored.
    const struct {
        int code;
        bool indented, relative, absolute;
        const char* shown;
    } cases[] = {
        {0xFD, true, true, false, "-3"}, {0x84, true, false, true, "5"}, {0x42, false, true, false, "2"},
        {0x85, true, false, true, "6"},  {0x00, false, false, true, "1"},
    };
    for (const auto& c : cases) {
        c_profile().IndentLabel = static_cast<std::uint8_t>(c.code);
        FakeControls controls;
        fill_language_page(controls, C_PAGE);
        EXPECT_EQ(controls.checked(ID_INDENT_LABELS), c.indented) << c.code;
        EXPECT_EQ(controls.checked(ID_LABEL_RELATIVE), c.relative) << c.code;
        EXPECT_EQ(controls.checked(ID_LABEL_ABSOLUTE), c.absolute) << c.code;
        EXPECT_EQ(controls.text(ID_LABEL_NUMBER, 0), c.shown) << c.code;
        // All three controls follow the indented flag alone, even where the number and the mode
        // still hold a value, as with 0x42.
        for (int id : {ID_LABEL_NUMBER, ID_LABEL_RELATIVE, ID_LABEL_ABSOLUTE})
            EXPECT_EQ(controls.enabled(id), c.indented) << c.code << " " << id;
    }
}

// Every code whose number the field can take back survives Fill and Read back.
TEST_F(PropertiesModel, LabelCodesRoundTrip)
{
    // Counts the codes that were really compared, so that a skip condition that grows too wide
    // cannot let the test pass with little or nothing checked.
    int round_trips = 0;
    for (int code = 0; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        const int shown = label_number(c);
        const bool relative = (c & engine::LABEL_RELATIVE) != 0;
        // Leaves out the codes whose shown number the field would change: those outside the
        // limits, and an absolute 0, which is taken as column 1 and so comes back as a different
        // code.
        if (shown < LABEL_NUMBER_MIN || shown > LABEL_NUMBER_MAX || (!relative && shown == 0)) continue;
        EXPECT_EQ(label_code(shown, (c & engine::LABEL_INDENTED) != 0, relative), c) << code;
        ++round_trips;
    }
    // The two flags give four groups of 64 codes. Of these, 63 survive in each relative group and
    // 62 in each absolute one, 250 in all.
    EXPECT_EQ(round_trips, 4 * 63 - 2 * 1);  // per mode: -31..31 taken; absolute lacks 0
}

TEST_F(PropertiesModel, JavaPageUsesItsOwnIdsAndProfile)
{
    FakeControls controls;
    fill_language_page(controls, JAVA_PAGE);
    EXPECT_EQ(controls.text(ID_FILE_SELECTION + 80, 0), DEFAULT_FILTER_JAVA);
    // The ids without the offset belong to the C page, so filling the Java page must leave them
    // alone.
    EXPECT_FALSE(controls.touched(ID_INDENT_BLOCK));
    controls.set_text(ID_INDENT_BLOCK + 80, "7");
    controls.set_checked(ID_INDENT_COMMENTS + 80, false);
    read_back_language_page(controls, JAVA_PAGE);
    EXPECT_EQ(profile_state.profiles[engine::PROFILE_JAVA].IndentBlock, 7);
    EXPECT_EQ(profile_state.profiles[engine::PROFILE_JAVA].IndentComment, 128);
    // The C profile keeps its defaults although the same two fields were changed on the Java page.
    EXPECT_EQ(c_profile().IndentBlock, engine::DEFAULT_INDENT_BLOCK);
    EXPECT_EQ(c_profile().IndentComment, engine::DEFAULT_INDENT_COMMENT);
}

TEST_F(PropertiesModel, ChoiceChecksShowAndStoreTheChoices)
{
    struct Row {
        int id;
        std::uint8_t engine::IndentProfile::*field;
        // False for the choices whose control the Java page does not have.
        bool on_java_page;
    };
    const Row rows[] = {
        {ID_FLAT_NAMESPACES, &engine::IndentProfile::FlatNamespaces, false},
        {ID_DECLARATION_HEADERS, &engine::IndentProfile::DeclarationHeaders, true},
        {ID_KEEP_CONTINUATION, &engine::IndentProfile::KeepContinuation, true},
        {ID_BLOCKS_FROM_STATEMENT, &engine::IndentProfile::BlocksFromStatement, true},
        {ID_MACRO_BODIES, &engine::IndentProfile::MacroBodies, false},
        {ID_KEEP_COMMENT_SHAPE, &engine::IndentProfile::KeepCommentShape, true},
        {ID_KEEP_TRAILING_GAPS, &engine::IndentProfile::KeepTrailingGaps, true},
    };
    // Taken once before the loop; it refers to the live slot, so it stays right across the resets
    // inside.
    engine::IndentProfile& java = profile_state.profiles[engine::PROFILE_JAVA];
    for (const Row& row : rows) {
        reset_general_settings();
        FakeControls controls;
        // One fake can hold both pages because their ids lie an offset apart.
        fill_language_page(controls, C_PAGE);
        fill_language_page(controls, JAVA_PAGE);
        EXPECT_FALSE(controls.checked(row.id)) << row.id;
        // On the C page: checked stores 1, and Fill shows it again.
        controls.set_checked(row.id, true);
        read_back_language_page(controls, C_PAGE);
        EXPECT_EQ(c_profile().*row.field, 1) << row.id;
        FakeControls shown;
        fill_language_page(shown, C_PAGE);
        EXPECT_TRUE(shown.checked(row.id)) << row.id;
        // The Java page has the choice's control where it applies, and no
        // other; a choice it lacks keeps its field whatever the page reads.
        EXPECT_EQ(controls.touched(row.id + JAVA_PAGE.offset), row.on_java_page) << row.id;
        // Field and control are made to disagree on purpose. A choice the page has takes the
        // unchecked state and stores 0; one it lacks keeps the 1, even though the next line
        // creates a control under that id. The touched() check has to come before that line,
        // because set_checked would make it true.
        java.*row.field = 1;
        controls.set_checked(row.id + JAVA_PAGE.offset, false);
        read_back_language_page(controls, JAVA_PAGE);
        EXPECT_EQ(java.*row.field, row.on_java_page ? 0 : 1) << row.id;
        // Unchecked: back to 0.
        controls.set_checked(row.id, false);
        read_back_language_page(controls, C_PAGE);
        EXPECT_EQ(c_profile().*row.field, 0) << row.id;
    }
}

TEST_F(PropertiesModel, UntouchedPagesReadBackUnchanged)
{
    // Values whose shown text differs from the stored byte, so the test covers the conversions in
    // both directions: label 0x85 is shown as "6" and continuation 0x82 as "2" with its check off.
    profile_state.profiles[engine::PROFILE_JAVA].IndentLabel = 0x85;
    profile_state.profiles[engine::PROFILE_JAVA].IndentStatementCont = 0x82;
    profile_state.profiles[engine::PROFILE_JAVA].IndentCase = -5;
    const engine::IndentProfile c_before = c_profile();
    const engine::IndentProfile java_before = profile_state.profiles[engine::PROFILE_JAVA];
    FakeControls controls;
    fill_general_page(controls);
    fill_language_page(controls, C_PAGE);
    fill_language_page(controls, JAVA_PAGE);
    // Copied after Fill, so the comparisons below judge Read back alone.
    const batch::BatchOptions options_before = general_settings.options;
    const auto tab_step_before = profile_state.TabStep;
    const bool use_tabs_before = profile_state.UseTabs;
    read_back_general_page(controls);
    // The return value tells whether the file selection changed, not whether any field did.
    EXPECT_FALSE(read_back_language_page(controls, C_PAGE));
    EXPECT_FALSE(read_back_language_page(controls, JAVA_PAGE));
    EXPECT_TRUE(engine::same_indentation(c_profile(), c_before));
    EXPECT_TRUE(engine::same_indentation(profile_state.profiles[engine::PROFILE_JAVA], java_before));
    // Every byte, the extension's tail included: read back writes only what changed.
    EXPECT_EQ(std::memcmp(&options_before, &general_settings.options, sizeof options_before), 0);
    EXPECT_EQ(profile_state.TabStep, tab_step_before);
    EXPECT_EQ(profile_state.UseTabs, use_tabs_before);
}

// The listener in the next test captures nothing and writes here. The vector outlives the test,
// which is why the test empties it first.
std::vector<std::string> announced_filters;

TEST_F(PropertiesModel, ChangedFileSelectionRenewsTheLanguagePatterns)
{
    // Kept for the last check: a change on the C page must not touch the Java patterns.
    const std::vector<std::string> java_patterns = batch::type_patterns(batch::TYPE_JAVA);
    announced_filters.clear();
    settings_listener.filter_changed = [](const char* filter) { announced_filters.emplace_back(filter); };
    FakeControls controls;
    fill_language_page(controls, C_PAGE);
    EXPECT_FALSE(read_back_language_page(controls, C_PAGE));
    EXPECT_TRUE(announced_filters.empty());

    controls.set_text(ID_FILE_SELECTION, "C Sources(*.cxx;*.hxx)");
    EXPECT_TRUE(read_back_language_page(controls, C_PAGE));
    // The listener is global, so it is taken off as soon as the one announcement has been
    // recorded. The later calls in this test, and other tests, no longer reach the vector.
    settings_listener = SettingsListener{};
    // The Explorer entry follows only a changed filter.
    EXPECT_EQ(announced_filters, (std::vector<std::string>{"C Sources(*.cxx;*.hxx)"}));
    EXPECT_STREQ(c_profile().FileFilter, "C Sources(*.cxx;*.hxx)");
    // The patterns are the part in parentheses, split at the semicolons.
    EXPECT_EQ(batch::type_patterns(batch::TYPE_C), (std::vector<std::string>{"*.cxx", "*.hxx"}));
    // The profile holds the only reference to the new text; no second share may be left behind by
    // the change.
    EXPECT_EQ(support::mem_use_count(c_profile().FileFilter), 1);
    EXPECT_FALSE(read_back_language_page(controls, C_PAGE));  // the same text again

    // The comparison is exact: a change of case is a change.
    controls.set_text(ID_FILE_SELECTION, "C Sources(*.CXX;*.hxx)");
    EXPECT_TRUE(read_back_language_page(controls, C_PAGE));
    EXPECT_EQ(batch::type_patterns(batch::TYPE_JAVA), java_patterns);
}

// ---- Page model -------------------------------------------------------------------------------

TEST(PropertiesPages, MarkersNameTheirPage)
{
    // Markers start at 359 and lie 40 apart, one for each page. Other ids give -1, among them 419
    // and 499, which are controls on the language pages, and 559, where a sixth marker would be.
    EXPECT_EQ(marker_page(359), 0);
    EXPECT_EQ(marker_page(399), 1);
    EXPECT_EQ(marker_page(439), 2);
    EXPECT_EQ(marker_page(479), 3);
    EXPECT_EQ(marker_page(519), 4);
    for (int id : {0, 358, 360, 400, 419, 499, 559, ID_TAB_CONTROL}) EXPECT_EQ(marker_page(id), -1) << id;
    EXPECT_STREQ(sub_dialog_template(PAGE_C), "OPTION_WINDOW_INDENT_C");
    EXPECT_STREQ(sub_dialog_template(PAGE_JAVA), "OPTION_WINDOW_INDENT_JAVA");
    EXPECT_EQ(sub_dialog_template(PAGE_BASIC), nullptr);
    EXPECT_EQ(sub_dialog_template(PAGE_GENERAL), nullptr);
}

TEST(PropertiesPages, EachPageShowsItsControlsAndTheButtonBand)
{
    // The window order after opening: each sub-dialog (id 0 here) right
    // after its marker, statics as -1, the tab control last.
    const std::vector<int> order = {
        359, -1, 361, 360, 362, 363, -1, -1, 364, -1, 365, 366, -1,  // General
        399, 0, 419, -1, 400, -1, 418,                              // C
        479, 0, 499, -1, 480, -1, 498,                              // Java
        519, 320, 321, 322, 201, 204, 107,                          // MAX
        ID_TAB_CONTROL,
    };
    // A child belongs to the nearest marker at or before it in window order, and to no page (-1)
    // if none precedes it. The order of the children is thus the only link between a control and
    // its page.
    const auto page_of = [&](std::size_t i) {
        int page = -1;
        for (std::size_t j = 0; j <= i; ++j)
            if (marker_page(order[j]) >= 0) page = marker_page(order[j]);
        return page;
    };
    // Marker 439 is left out because this window has no controls for that page.
    for (int current : {359, 399, 479}) {
        // page_visibility fills a plain array of bool. A std::vector<bool> packs its elements and
        // has no such array to pass, so the flags are kept in chars.
        std::vector<char> shown(order.size());
        page_visibility(order.data(), order.size(), current, reinterpret_cast<bool*>(shown.data()));
        for (std::size_t i = 0; i < order.size(); ++i) {
            // Markers stay hidden even on their own page. The tab control is tested before the
            // page rule, since it stands behind the last marker and would otherwise count as part
            // of the button band. The children of page 4 are that band and show with every page.
            bool expected;
            if (marker_page(order[i]) >= 0)
                expected = false;
            else if (order[i] == ID_TAB_CONTROL)
                expected = true;
            else
                expected = page_of(i) == marker_page(current) || page_of(i) == 4;
            EXPECT_EQ(shown[i] != 0, expected) << "page " << current << " child " << i;
        }
    }
}

TEST(PropertiesPages, ScrollStepsStayInRange)
{
    // The values are the position, the height of the content and the height of the view, so the
    // position may run from 0 to 400 - 300 = 100.
    const PageScroll top{0, 400, 300};      // 100 pixels to scroll
    const PageScroll middle{50, 400, 300};
    const PageScroll end{100, 400, 300};
    const PageScroll short_page{0, 200, 300};
    // The step is the distance to move, not the new position. From 50, a page down would pass the
    // end and is cut to 50. Tracking to 70 gives 20, tracking to 500 stops at 100 and gives 50,
    // and -9 stops at 0 and gives -50. The final thumb position moves nothing, and neither does a
    // page shorter than its view.
    const struct {
        PageScroll scroll;
        int code, track, step;
    } cases[] = {
        {top, SCROLL_LINE_DOWN, 0, 8},         {top, SCROLL_LINE_UP, 0, 0},
        {middle, SCROLL_LINE_UP, 0, -8},       {middle, SCROLL_PAGE_DOWN, 0, 50},
        {middle, SCROLL_PAGE_UP, 0, -50},      {end, SCROLL_LINE_DOWN, 0, 0},
        {middle, SCROLL_THUMB_TRACK, 70, 20},  {middle, SCROLL_THUMB_TRACK, 500, 50},
        {middle, SCROLL_THUMB_TRACK, -9, -50}, {middle, SCROLL_THUMB_POSITION, 70, 0},
        {middle, 8 /* end scroll */, 0, 0},    {short_page, SCROLL_PAGE_DOWN, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scroll_step(c.code, c.track, c.scroll), c.step) << c.code << " at " << c.scroll.position;
}

TEST(PropertiesPages, LeftAndRightKeysMoveBetweenTabs)
{
    // The result is the new tab index out of three, or -1 when the selection should stay. The keys
    // do not wrap round at either end, and other keys are ignored.
    EXPECT_EQ(tab_after_key(KEY_RIGHT, 0, 3), 1);
    EXPECT_EQ(tab_after_key(KEY_RIGHT, 2, 3), -1);
    EXPECT_EQ(tab_after_key(KEY_LEFT, 2, 3), 1);
    EXPECT_EQ(tab_after_key(KEY_LEFT, 0, 3), -1);
    EXPECT_EQ(tab_after_key(0x26 /* up */, 1, 3), -1);
}

TEST(PropertiesPages, NumberTexts)
{
    // Spaces around the number and one sign are accepted, but the rest must be digits throughout
    // and the value must fit into 32 bits. A failed text gives the value 0, so only the valid flag
    // tells "x4" from a real 0.
    const struct {
        const char* text;
        bool valid;
        int value;
    } cases[] = {
        {"12", true, 12},          {"-2", true, -2},   {"  7  ", true, 7},       {"+3", true, 3},
        {"", false, 0},            {"-", false, 0},    {"4x", false, 0},         {"x4", false, 0},
        {"1 2", false, 0},         {"2147483647", true, 2147483647},            {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},  {"99999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        const NumberText n = read_number(c.text);
        EXPECT_EQ(n.valid, c.valid) << c.text;
        EXPECT_EQ(n.value, c.value) << c.text;
    }
}

TEST(PropertiesPreview, SamplePathAndPaneLineEnds)
{
    // The file name is appended as it stands, so the folder has to end with its separator. A page
    // without a language has no sample and gives an empty path.
    EXPECT_EQ(sample_file_path("/opt/verno/", PAGE_C), "/opt/verno/preview.c");
    EXPECT_EQ(sample_file_path("C:\\VERNO\\", PAGE_JAVA), "C:\\VERNO\\preview.java");
    EXPECT_EQ(sample_file_path("/x/", PAGE_GENERAL), "");
    // A lone LF, a lone CR and a CR LF pair each count as one line end and become CR LF. The pair
    // must not be doubled, and empty lines at the end are kept.
    EXPECT_EQ(preview_pane_text("a\nb\r\nc\rd\n\n"), "a\r\nb\r\nc\r\nd\r\n\r\n");
    EXPECT_EQ(preview_pane_text(""), "");
}

// ---- Reload -------------------------------------------------------------------------------------

class PropertiesReload : public PropertiesModel {
protected:
    PropertiesReload() : scratch_("properties-reload") {}
    void SetUp() override
    {
        // The location is set before the base SetUp, and TearDown undoes the two in reverse order.
        // Both folders point to one string, so the second takes a reference of its own rather than
        // sharing the first one's.
        reset_settings_location();
        settings_location.settings_folder = support::mem_dup_string(scratch_.folder().c_str());
        settings_location.log_folder = support::mem_add_ref(settings_location.settings_folder);
        // Created only if no earlier test has done so, and not taken down afterwards, so it serves
        // the rest of the run.
        if (batch::batch_state == nullptr) batch::batch_state = batch::create_batch_state();
        PropertiesModel::SetUp();
    }
    void TearDown() override
    {
        PropertiesModel::TearDown();
        reset_settings_location();
    }
    testing::ScratchFolder scratch_;
};

TEST_F(PropertiesReload, BringsBackTheFileOverTheDefaults)
{
    // The file names just three values. Everything else changed below has to come back from the
    // defaults, which separates the two sources.
    testing::write_text(scratch_.file("VERNO.ini"),
                        "[General]\nTabStep=4\n[IndentJava]\nIndentBlock=2\nFileFilter=J(*.jj)\n");
    general_settings.options.Backup = 0;
    general_settings.options.Ack = 0;
    profile_state.TabStep = 2;
    c_profile().IndentBlock = 9;
    c_profile().IndentLabel = 0x42;
    // The profile owns a reference to its filter, so the old one is released before the pointer is
    // overwritten; otherwise that string would leak.
    support::mem_release(c_profile().FileFilter);
    c_profile().FileFilter = support::mem_dup_string("Mine(*.mine)");
    general_settings.MainWindowPosition = {1, 2, 300, 400};

    reload_properties();

    EXPECT_EQ(general_settings.options.Backup, 1);
    EXPECT_EQ(general_settings.options.Ack, 2);
    EXPECT_EQ(profile_state.TabStep, 4);                 // from the file
    EXPECT_EQ(c_profile().IndentBlock, engine::DEFAULT_INDENT_BLOCK);
    EXPECT_EQ(c_profile().IndentLabel, engine::DEFAULT_INDENT_LABEL);
    EXPECT_STREQ(c_profile().FileFilter, DEFAULT_FILTER_C);
    EXPECT_EQ(profile_state.profiles[engine::PROFILE_JAVA].IndentBlock, 2);
    EXPECT_STREQ(profile_state.profiles[engine::PROFILE_JAVA].FileFilter, "J(*.jj)");
    // Reload has to renew the type patterns along with the filter texts: Java follows the file,
    // and C goes back to its default list.
    EXPECT_EQ(batch::type_patterns(batch::TYPE_JAVA), std::vector<std::string>{"*.jj"});
    EXPECT_EQ(batch::type_patterns(batch::TYPE_C).front(), "*.c");
    // SetUp cleared the groups, so this bit can only come from the reload.
    EXPECT_TRUE(general_settings.LoadedGroups & GROUP_OPTIONS);
    // Reload is about the options and profiles: the window places stay.
    EXPECT_EQ(general_settings.MainWindowPosition.width, 300);
}

}  // namespace
}  // namespace verno::settings
