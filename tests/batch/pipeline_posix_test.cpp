// The replacement on POSIX: permission bits kept, links resolved, the
// temporary name never following what appeared under it.
#include "batch/pipeline.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "batch/filetypes.h"
#include "batch/message_sinks.h"
#include "batch/messages.h"
#include "batch_fixture.h"
#include "batch_tree.h"
#include "engine/profile.h"

namespace verno::batch {
namespace {

using testing::BatchTree;

const std::string MESSY = "int main()\n{\nreturn 0;\n}\n";
const std::string TIDY = "int main()\n{\n   return 0;\n}\n";

class PipelinePosixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::reset_batch_globals();
        batch_options.Ack = ACK_NEVER;
    }
    void TearDown() override
    {
        batch_options = BatchOptions();
        pipeline_state.clock_seconds = nullptr;
    }
    mode_t mode_of(const std::string& relative)
    {
        struct stat st {};
        stat(tree.path(relative).c_str(), &st);
        return st.st_mode & 07777;
    }
    BatchTree tree;
    CaptureSink capture;
    ScopedMessageSink scope{capture};
};

// A private file stays private, with and without backups; the backup keeps
// the old bits too.
TEST_F(PipelinePosixTest, PermissionBitsKept)
{
    for (int backup : {1, 0}) {
        batch_options.Backup = static_cast<std::uint8_t>(backup);
        const std::string name = backup ? "private.c" : "nobackup.c";
        tree.file(name, MESSY);
        chmod(tree.path(name).c_str(), 0600);
        EXPECT_EQ(beautify_file(tree.path(name).c_str()), BEAUTIFY_DONE);
        EXPECT_EQ(tree.read(name), TIDY);
        EXPECT_EQ(mode_of(name), 0600u) << name;
    }
    EXPECT_EQ(mode_of("private.$c"), 0600u);
    tree.file("exec.c", MESSY);
    chmod(tree.path("exec.c").c_str(), 0750);
    EXPECT_EQ(beautify_file(tree.path("exec.c").c_str()), BEAUTIFY_DONE);
    EXPECT_EQ(mode_of("exec.c"), 0750u);
}

// A symbolic link stays a link; its target gets the new text, and the backup
// (beside the link) holds the old text.
TEST_F(PipelinePosixTest, SymbolicLinkTargetReplaced)
{
    tree.file("real/target.c", MESSY);
    ASSERT_EQ(symlink(tree.path("real/target.c").c_str(), tree.path("link.c").c_str()), 0);
    EXPECT_EQ(beautify_file(tree.path("link.c").c_str()), BEAUTIFY_DONE);
    struct stat st {};
    ASSERT_EQ(lstat(tree.path("link.c").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(tree.read("real/target.c"), TIDY);
    EXPECT_EQ(tree.read("link.$c"), MESSY);
    EXPECT_TRUE(tree.temp_files().empty());
}

// A dangling link under the next temporary name is taken as taken: the
// pipeline never creates the file it points to.
TEST_F(PipelinePosixTest, TemporaryNameNeverFollowsALink)
{
    pipeline_state.temp_counter = 0;
    pipeline_state.clock_seconds = [] { return std::uint32_t{5}; };
    char first[512];
    ASSERT_TRUE(make_temp_name(tree.path("a.c").c_str(), first, sizeof first));
    ASSERT_EQ(symlink(tree.path("elsewhere").c_str(), first), 0);
    pipeline_state.temp_counter = 0;
    tree.file("a.c", MESSY);
    EXPECT_EQ(beautify_file(tree.path("a.c").c_str()), BEAUTIFY_DONE);
    EXPECT_EQ(tree.read("a.c"), TIDY);
    EXPECT_FALSE(tree.exists("elsewhere"));
}

}  // namespace
}  // namespace verno::batch
