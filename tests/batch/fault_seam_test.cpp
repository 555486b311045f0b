// Fault sweep through the file-system seam: a small batch runs again and
// again while the Nth operation of one kind fails, for N = 1, 2, ... until
// no operation of that kind is left to fail. After every run each source
// holds its old text or its new text complete, none is missing, no temporary
// file is left, and with backups on a replaced file's backup holds the old
// text. A clean run afterwards then formats everything.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "batch/filetypes.h"
#include "batch/message_sinks.h"
#include "batch/messages.h"
#include "batch/pipeline.h"
#include "batch/search.h"
#include "batch_fixture.h"
#include "batch_tree.h"
#include "engine/profile.h"
#include "engine/writer.h"
#include "support/fs.h"

namespace verno::batch {
namespace {

using testing::BatchTree;

// The batch: files that change, one that is already tidy, one with faults
// (asked about by no prompt mode here), CR LF line ends, a subfolder.
const std::map<std::string, std::string> SOURCES = {
    {"a.c", "int main()\n{\nif (x)\ny();\nreturn 0;\n}\n"},
    {"b.h", "int g()\n{\n   return 1;\n}\n"},
    {"sub/c.cpp", "class C {\r\npublic:\r\nint f() { return 0; }\r\n};\r\n"},
    {"d.c", "int f()\n{\nreturn 0;\n}\n}\n"},
};
const char* const STALE_BACKUP = "a.$c";  // exists before the run: replaced by the new backup

// Counts the operations of the kinds in `ops`; the nth fails with `error`.
struct Sweep {
    unsigned ops;
    int nth;
    int error;
    int seen = 0;
    bool fired = false;
};

int sweep_hook(unsigned op, const char*, void* context)
{
    auto* s = static_cast<Sweep*>(context);
    if (!(op & s->ops) || ++s->seen != s->nth) return 0;
    s->fired = true;
    return -s->error;
}

struct Kind {
    const char* name;
    unsigned ops;
};

// Every kind the seam knows, one at a time.
std::vector<Kind> kinds()
{
    static const std::map<unsigned, const char*> names = {
        {support::FS_OP_OPEN, "open/create"}, {support::FS_OP_CLOSE, "close"},
        {support::FS_OP_SEEK, "seek"},        {support::FS_OP_READ, "read"},
        {support::FS_OP_WRITE, "write"},      {support::FS_OP_DELETE, "delete"},
        {support::FS_OP_MAKE_DIRECTORY, "make directory"},
        {support::FS_OP_REMOVE_DIRECTORY, "remove directory"},
        {support::FS_OP_RENAME, "rename/link"}, {support::FS_OP_REPLACE, "replace"},
        {support::FS_OP_FIND, "find/status"},
    };
    std::vector<Kind> out;
    for (unsigned bit = 1; bit & support::FS_OP_ALL; bit <<= 1) {
        const auto it = names.find(bit);
        out.push_back({it != names.end() ? it->second : "other", bit});
    }
    return out;
}

class FaultSeamTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        testing::reset_batch_globals();
        batch_options.Ack = ACK_NEVER;
        batch_options.Backup = GetParam() ? 1 : 0;
        for (const auto& [name, text] : SOURCES) {
            std::string out;
            const TextResult r = beautify_text(TYPE_C, text.data(), text.size(), out);
            ASSERT_TRUE(r.formatted) << name;
            formatted[name] = out;
        }
        ASSERT_NE(formatted.at("a.c"), SOURCES.at("a.c")) << "the sweep needs a file that changes";
    }
    void TearDown() override
    {
        support::fs_set_fault_hook(nullptr, nullptr);
        batch_options = BatchOptions();
    }

    void lay_out_tree()
    {
        for (const auto& [name, text] : SOURCES) {
            tree.file(name, text);
            const std::string backup = backup_of(name);
            if (tree.exists(backup)) std::remove(tree.path(backup).c_str());
        }
        tree.file(STALE_BACKUP, "stale");
    }

    std::string backup_of(const std::string& name) const
    {
        char out[PATH_BUFFER_SIZE];
        EXPECT_TRUE(make_backup_name(tree.path(name).c_str(), batch_options.BackupExtension, out, sizeof out));
        return std::string(out).substr(tree.root().size());
    }

    // One thread, or `workers` formatting ahead of the files' turns.
    void run_batch_of_files(int workers = 1)
    {
        if (workers == 1) {
            for (const auto& entry : SOURCES) beautify_file(tree.path(entry.first).c_str());
            return;
        }
        begin_batch_run(workers);
        std::vector<int> tickets;
        for (const auto& entry : SOURCES) tickets.push_back(submit_file(tree.path(entry.first).c_str()));
        for (int t : tickets) {
            ASSERT_GE(t, 0);
            finish_submitted(t);
        }
        end_batch_run();
    }

    // The invariants after a run; `label` names the fault.
    void expect_whole_files(const std::string& label)
    {
        for (const auto& [name, old_text] : SOURCES) {
            ASSERT_TRUE(tree.exists(name)) << label << ": " << name << " is missing";
            const std::string now = tree.read(name);
            const std::string& new_text = formatted.at(name);
            EXPECT_TRUE(now == old_text || now == new_text) << label << ": " << name << " is cut or mixed";
            const std::string backup = backup_of(name);
            if (GetParam() && now == new_text && new_text != old_text) {
                ASSERT_TRUE(tree.exists(backup)) << label << ": " << name << " replaced without its backup";
                EXPECT_EQ(tree.read(backup), old_text) << label << ": backup of " << name;
            }
            if (!GetParam() && backup != STALE_BACKUP) {
                EXPECT_FALSE(tree.exists(backup)) << label << ": " << backup;
            }
        }
        EXPECT_EQ(tree.temp_files(), std::vector<std::string>{}) << label;
    }

    // Every kind, every n until no operation of the kind is left to fail;
    // on workers the nth operation falls on whichever file a thread reaches
    // first, and every invariant must hold all the same.
    void sweep(int workers);

    BatchTree tree;
    CaptureSink capture;
    ScopedMessageSink scope{capture};
    std::map<std::string, std::string> formatted;  // the new text of each source
};

TEST_P(FaultSeamTest, EveryNthOperationOfEveryKind) { sweep(1); }

TEST_P(FaultSeamTest, EveryNthOperationOfEveryKindWithWorkers) { sweep(3); }

void FaultSeamTest::sweep(int workers)
{
    constexpr int SWEEP_LIMIT = 1000;  // far beyond the operations a batch of four files makes
    int faults_hit = 0;
    for (const Kind& kind : kinds()) {
        const int error = kind.ops == support::FS_OP_WRITE || kind.ops == support::FS_OP_CLOSE ? support::FS_ENOSPC
                                                                                                : support::FS_EACCES;
        int n = 1;
        for (; n <= SWEEP_LIMIT; ++n) {
            lay_out_tree();
            Sweep sweep{kind.ops, n, error};
            support::fs_set_fault_hook(&sweep_hook, &sweep);
            run_batch_of_files(workers);
            support::fs_set_fault_hook(nullptr, nullptr);
            const std::string label = std::string(kind.name) + " #" + std::to_string(n);
            expect_whole_files(label);
            if (::testing::Test::HasFatalFailure()) return;
            if (!sweep.fired) break;
            ++faults_hit;
        }
        EXPECT_LE(n, SWEEP_LIMIT) << kind.name << ": the sweep did not end";
    }
    EXPECT_GT(faults_hit, 20) << "the batch made fewer file operations than a pipeline needs";

    // After all that, a run without faults formats every file.
    lay_out_tree();
    run_batch_of_files(workers);
    for (const auto& entry : SOURCES) EXPECT_EQ(tree.read(entry.first), formatted.at(entry.first)) << entry.first;
    EXPECT_EQ(tree.temp_files(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Backups, FaultSeamTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

}  // namespace
}  // namespace verno::batch
