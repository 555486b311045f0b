// A real full disk: a small tmpfs, mounted by the test itself, holds a source
// file whose formatted text does not fit beside it. The pipeline must report
// "DISK FULL", leave the source as it was and leave no temporary file, with
// backups on and off. Mounting needs root (and the right to mount, which a
// container may withhold): without it the test is skipped with a message.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "batch/filetypes.h"
#include "batch/message_sinks.h"
#include "batch/messages.h"
#include "batch/pipeline.h"
#include "engine/profile.h"
#include "support/small_disk_posix.h"

namespace verno::batch {
namespace {

using verno::testing::SmallDisk;

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

class DiskFullTest : public ::testing::TestWithParam<bool> {};

TEST_P(DiskFullTest, ReportedAndSourceKept)
{
    SmallDisk disk("size=64k");  // 16 pages: the source takes 10 of them
    if (!disk.mounted()) GTEST_SKIP() << "no small tmpfs for the disk-full test (" << disk.why() << ")";

    select_message_tables();
    build_type_tables();
    engine::reset_profiles();
    engine::profile_state.UseTabs = false;  // spaces: the new text is larger than the old
    batch_options = BatchOptions();
    batch_options.Ack = ACK_NEVER;
    batch_options.Backup = GetParam() ? 1 : 0;
    pipeline_state.output_mode = OUTPUT_TO_FILE;

    std::string source;
    for (int i = 0; source.size() < 40000; ++i)
        source += "int f" + std::to_string(i) + "()\n{\nif (x)\ny();\nreturn 0;\n}\n";
    const std::string path = disk.path("big.c");
    {
        std::ofstream out(path, std::ios::binary);
        out << source;
        ASSERT_TRUE(out.good()) << "the source itself must fit";
    }

    CaptureSink capture;
    int result;
    {
        ScopedMessageSink scope(capture);
        result = beautify_file(path.c_str());
    }
    batch_options = BatchOptions();
    EXPECT_EQ(result, BEAUTIFY_FAILED);
    EXPECT_NE(capture.log.find("DISK FULL\n"), std::string::npos) << capture.log;
    EXPECT_EQ(read_file(path), source);
    EXPECT_EQ(disk.names(), std::vector<std::string>{"big.c"}) << "no temporary file, no backup";
}

INSTANTIATE_TEST_SUITE_P(Backups, DiskFullTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

}  // namespace
}  // namespace verno::batch
