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

namespace verno::batch {
namespace {

constexpr const char* TMPFS_SIZE = "size=64k";  // 16 pages: the source takes 10 of them

// A tmpfs on a fresh folder for the test's lifetime; mounted() is false when
// the system refused it (why() says why).
class SmallDisk {
public:
    SmallDisk()
    {
        char templ[] = "/tmp/verno-full-XXXXXX";
        if (!mkdtemp(templ)) {
            why_ = std::strerror(errno);
            return;
        }
        dir_ = templ;
        if (geteuid() != 0) {
            why_ = "not running as root";
            return;
        }
        if (mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, TMPFS_SIZE) != 0) {
            why_ = std::string("mount refused: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk()
    {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
        if (!dir_.empty()) rmdir(dir_.c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) out.push_back(e.path().filename().string());
        return out;
    }

private:
    std::string dir_;
    std::string why_;
    bool mounted_ = false;
};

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
    SmallDisk disk;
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
