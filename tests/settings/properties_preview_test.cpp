// The preview run: the pipeline in capture mode on the sample beside the
// program, with the live profile of its language; no file touched, no name
// line, and the output mode put back.
#include "settings/properties_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "batch/filetypes.h"
#include "batch/message_sinks.h"
#include "batch/messages.h"
#include "batch/pipeline.h"
#include "engine/profile.h"
#include "settings/scratch.h"
#include "settings/settings_file.h"

namespace verno::settings {
namespace {

using engine::profile_state;

class PropertiesPreviewRun : public ::testing::Test {
protected:
    PropertiesPreviewRun() : folder_("properties-preview") {}
    void SetUp() override
    {
        batch::select_message_tables();
        batch::build_type_tables();
        general_settings.LoadedGroups = 0;
        reset_general_settings();
        // Other tests change the type patterns; the samples are classified by them.
        batch::set_type_patterns(batch::TYPE_C, default_filter(engine::PROFILE_C));
        batch::set_type_patterns(batch::TYPE_JAVA, default_filter(engine::PROFILE_JAVA));
        batch::pipeline_state.output_mode = batch::OUTPUT_TO_FILE;
    }
    void TearDown() override
    {
        reset_general_settings();
        batch::pipeline_state.output_mode = batch::OUTPUT_TO_FILE;
    }

    std::string folder() const { return folder_.folder(); }
    void sample(const char* name, const std::string& text) const { testing::write_text(folder_.file(name), text); }
    std::size_t files_in_folder() const
    {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.path())) ++n;
        return n;
    }

    testing::ScratchFolder folder_;
    batch::CaptureSink capture;
    batch::ScopedMessageSink scope{capture};
};

const std::string C_SAMPLE = "int f(int x)\n{\n\tif (x)\n\t\treturn 1;\n\treturn 0;\n}\n";
const std::string JAVA_SAMPLE = "class A\n{\nvoid f()\n{\nint x;\n}\n}\n";

TEST_F(PropertiesPreviewRun, FormatsTheSampleWithTheLiveProfileAndTouchesNoFile)
{
    sample("preview.c", C_SAMPLE);
    profile_state.profiles[engine::PROFILE_C].IndentBlock = 4;
    profile_state.UseTabs = true;  // tabs in the indentation are expanded in the capture

    const std::string text = run_preview(folder().c_str(), PAGE_C);

    EXPECT_EQ(text, "int f(int x)\n{\n    if (x)\n        return 1;\n    return 0;\n}\n");
    EXPECT_EQ(testing::read_text(folder_.file("preview.c")), C_SAMPLE);
    EXPECT_EQ(files_in_folder(), 1u);  // no temporary file, no backup
    EXPECT_TRUE(capture.log.empty());  // no name line
    EXPECT_EQ(batch::pipeline_state.output_mode, batch::OUTPUT_TO_FILE);
}

TEST_F(PropertiesPreviewRun, JavaSampleUsesTheJavaProfile)
{
    sample("preview.java", JAVA_SAMPLE);
    profile_state.profiles[engine::PROFILE_JAVA].IndentBlock = 2;
    profile_state.profiles[engine::PROFILE_C].IndentBlock = 5;
    profile_state.UseTabs = false;

    const std::string text = run_preview(folder().c_str(), PAGE_JAVA);

    EXPECT_EQ(text, "class A\n{\n  void f()\n  {\n    int x;\n  }\n}\n");
    EXPECT_EQ(profile_state.profiles[engine::PROFILE_C].IndentBlock, 5);  // slot 0 put back
    EXPECT_EQ(profile_state.profiles[engine::PROFILE_JAVA].IndentBlock, 2);
}

TEST_F(PropertiesPreviewRun, MissingSampleGivesAnEmptyPaneAndAReport)
{
    EXPECT_EQ(run_preview(folder().c_str(), PAGE_C), "");
    EXPECT_NE(capture.log.find("access error on file"), std::string::npos) << capture.log;
    EXPECT_EQ(batch::pipeline_state.output_mode, batch::OUTPUT_TO_FILE);
    EXPECT_EQ(run_preview(folder().c_str(), PAGE_GENERAL), "");
}

// The pane is a multi-line edit: the captured line ends become CR LF.
TEST_F(PropertiesPreviewRun, PaneTextOfASampleWithCrLfLines)
{
    std::string crlf = C_SAMPLE;
    for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2))
        crlf.replace(at, 1, "\r\n");
    sample("preview.c", crlf);
    const std::string pane = preview_pane_text(run_preview(folder().c_str(), PAGE_C));
    EXPECT_EQ(pane.find("\r\r"), std::string::npos);
    EXPECT_NE(pane.find("{\r\n   if (x)\r\n"), std::string::npos) << pane;
}

}  // namespace
}  // namespace verno::settings
