#pragma once
// The set-up the batch tests share: the process-wide state a test starts
// from, a batch state with its program name, the command-line stages, and
// the captured log as plain texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "batch/cmdline.h"
#include "batch/filetypes.h"
#include "batch/message_sinks.h"
#include "batch/messages.h"
#include "batch/pipeline.h"
#include "batch_tree.h"
#include "engine/profile.h"
#include "support/fs.h"

namespace verno::batch::testing {

// Message and type tables built, profiles and options at their defaults,
// output written to the file: the state every pipeline and batch test needs.
inline void reset_batch_globals()
{
    select_message_tables();
    build_type_tables();
    engine::reset_profiles();
    batch_options = BatchOptions();
    pipeline_state.output_mode = OUTPUT_TO_FILE;
    begin_batch_files();
}

// A fresh batch state whose argument list holds the program name, as the
// start-up gives it; the caller frees it with free_batch_state.
inline BatchState* new_batch_state()
{
    BatchState* state = create_batch_state();
    state->arguments.push_back(Text::adopt(support::mem_dup_string("verno")));
    return state;
}

// Gives the state `text` as its command line.
inline void set_command_text(BatchState& state, const std::string& text)
{
    state.command_text = Text::adopt(support::mem_dup_string(text.c_str()));
}

// Tokenizes and expands the command text (both must succeed); the parse's result.
inline int parse_command_text(BatchState& state)
{
    EXPECT_EQ(tokenize(state), 0);
    EXPECT_EQ(expand_command_files(state), 0);
    return parse_arguments(state);
}

// The texts of the log lines captured so far, in order.
inline std::vector<std::string> log_texts(const CaptureSink& capture)
{
    std::vector<std::string> out;
    for (const auto& e : capture.entries) out.push_back(e.text);
    return out;
}

// Entries as short strings: "S:x.c" (specification), "D:a" (starting
// directory), "N" (no starting directory), "L:3" (levels), "X:*.bak"
// (exclusion), "C" (clear exclusions).
inline std::vector<std::string> entry_texts(const BatchState& state)
{
    std::vector<std::string> out;
    for (const Entry& e : state.entries) {
        switch (e.kind) {
        case EntryKind::file_spec: out.push_back("S:" + std::string(e.text.get())); break;
        case EntryKind::start_dir: out.push_back("D:" + std::string(e.text.get())); break;
        case EntryKind::no_start_dir: out.push_back("N"); break;
        case EntryKind::levels: out.push_back("L:" + std::to_string(e.flags)); break;
        case EntryKind::exclusion: out.push_back("X:" + std::string(e.text.get())); break;
        case EntryKind::clear_exclusions: out.push_back("C"); break;
        }
    }
    return out;
}

#ifdef _WIN32
inline void set_env(const char* name, const char* value) { _putenv_s(name, value); }
#else
inline void set_env(const char* name, const char* value) { setenv(name, value, 1); }
#endif

// The command-line tests: tables built, a batch state per test, options at
// their defaults and long names back on afterwards, the log captured.
class CmdlineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        select_message_tables();
        build_type_tables();
        state = new_batch_state();
        batch_options = BatchOptions();
    }
    void TearDown() override
    {
        free_batch_state(state);
        batch_options = BatchOptions();
        support::fs_set_long_names(true);
    }

    // The three stages on a command-line text; the parse's result.
    int run(const std::string& text)
    {
        clean_batch_state(*state);
        set_command_text(*state, text);
        return parse_command_text(*state);
    }

    BatchState* state = nullptr;
    CaptureSink capture;
    ScopedMessageSink scope{capture};
};

// The search tests: tables built, a tree per test, the log captured.
class SearchFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        select_message_tables();
        build_type_tables();
    }

    // A batch state with `command` parsed (it must parse) and the tree's root
    // as the starting directory; the caller frees it with free_batch_state.
    BatchState* parsed(const std::string& command)
    {
        BatchState* state = new_batch_state();
        set_start_directory(*state, tree.root().c_str());
        set_command_text(*state, BatchTree::native(command));
        tokenize(*state);
        expand_command_files(*state);
        EXPECT_EQ(parse_arguments(*state), 0) << command;
        return state;
    }

    // `path` relative to the tree's root, with "/".
    std::string relative(std::string path) const
    {
        if (path.rfind(tree.root(), 0) == 0) path = path.substr(tree.root().size());
        for (char& c : path)
            if (c == path_rules.separator) c = '/';
        return path;
    }

    BatchTree tree;
    CaptureSink capture;
    ScopedMessageSink scope{capture};
};

}  // namespace verno::batch::testing
