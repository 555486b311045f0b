#pragma once
// The console tests' fixture: a tree to run the tool in and a settings home
// of its own, so that the user's VERNO.ini never steers a test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "batch/batch_tree.h"
#include "run_tool.h"

namespace verno::cli::testing {

using batch::testing::BatchTree;

inline const std::string MESSY = "int main()\n{\nif (x)\ny();\nreturn 0;\n}\n";
inline const std::string TIDY = "int main()\n{\n   if (x)\n      y();\n   return 0;\n}\n";
inline const std::string FAULTY = "int f()\n{\nreturn 0;\n}\n}\n";
inline const std::string FAULTY_TIDY = "int f()\n{\n   return 0;\n}\n}\n";

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (tool_path().empty()) FAIL() << "the console tool is not built next to the tests (target verno_cli)";
        // The runs read the settings file: give them a folder of their own so
        // that the user's own VERNO.ini never steers a test.
        set_config_home(config.root().c_str());
    }

    void TearDown() override { set_config_home(nullptr); }

    BatchTree config;  // the settings home, apart from the tree the runs work on

    // A run in the tree, "/" in the arguments turned into the platform's
    // separator, line ends of both streams as "\n".
    ToolRun verno(const std::vector<std::string>& args, const std::string& input = "")
    {
        ToolRun r = verno_bytes(args, input);
        r.out = plain(r.out);
        r.err = plain(r.err);
        return r;
    }

    // The same run with standard output exactly as written.
    ToolRun verno_bytes(const std::vector<std::string>& args, const std::string& input = "")
    {
        std::vector<std::string> native;
        for (const std::string& a : args) native.push_back(BatchTree::native(a));
        return run_tool(native, tree.root(), input);
    }

    BatchTree tree;
};

}  // namespace verno::cli::testing
