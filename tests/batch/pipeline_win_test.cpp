// The replacement on Windows: the replaced file keeps its attributes.
#include "batch/pipeline.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "batch/filetypes.h"
#include "batch/message_sinks.h"
#include "batch/messages.h"
#include "batch_tree.h"
#include "engine/profile.h"

namespace verno::batch {
namespace {

using testing::BatchTree;

// Both texts use CR LF and differ only in the three blanks before "return", so the formatter has
// exactly one line to change.
const std::string MESSY = "int main()\r\n{\r\nreturn 0;\r\n}\r\n";
const std::string TIDY = "int main()\r\n{\r\n   return 0;\r\n}\r\n";

TEST(PipelineWinTest, AttributesKeptWithAndWithoutBackup)
{
    select_message_tables();
    build_type_tables();
    engine::reset_profiles();
    CaptureSink capture;
    ScopedMessageSink scope{capture};
    BatchTree tree;
    batch_options = BatchOptions();
    batch_options.Ack = ACK_NEVER;
    batch_options.Backup = 1;
    for (int backup : {1, 0}) {
        batch_options.Backup = static_cast<std::uint8_t>(backup);
        const std::string name = backup ? "hidden.c" : "archived.c";
        const DWORD attributes = backup ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_SYSTEM;
        tree.file(name, MESSY);
        ASSERT_TRUE(SetFileAttributesA(tree.path(name).c_str(), attributes));
        EXPECT_EQ(beautify_file(tree.path(name).c_str()), BEAUTIFY_DONE) << name;
        EXPECT_EQ(tree.read(name), TIDY) << name;
        // The archive bit is masked out because Windows sets it by itself when a file is written.
        // The first pass expects 2 (hidden), the second 4 (system). A failed query returns all
        // bits set, which masks to 6 and matches neither.
        EXPECT_EQ(GetFileAttributesA(tree.path(name).c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
                  attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
            << name;
    }
    // The pass with Backup 1 leaves the unformatted text under the extension "$c".
    EXPECT_EQ(tree.read("hidden.$c"), MESSY);
    EXPECT_TRUE(tree.temp_files().empty());
    // The options are global, so the defaults are put back for tests that run later.
    batch_options = BatchOptions();
}

}  // namespace
}  // namespace verno::batch
