#pragma once
// Runs the console tool as a separate process, the way a user or a script
// does: no terminal (a new session on POSIX, no console on Windows), standard
// input from a text, standard output and error collected.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace verno::cli::testing {

struct ToolRun {
    int status = -1;         // exit status; -1 when the tool did not run to its end
    std::string out;         // standard output
    std::string err;         // standard error
};

// The bytes of the file `path` (a captured stream); empty when it cannot be read.
inline std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Ends a run: the captured streams into `run`, the run's scratch folder removed.
inline ToolRun finish_run(ToolRun run, const std::string& out, const std::string& err,
                          const std::filesystem::path& scratch)
{
    run.out = slurp(out);
    run.err = slurp(err);
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return run;
}

// Text streams on Windows end lines with CR LF; compare with "\n".
inline std::string plain(std::string text)
{
    std::string out;
    for (char c : text)
        if (c != '\r') out.push_back(c);
    return out;
}

// The settings home the tool's runs read VERNO.ini from (null: none set), so
// that the user's own settings never steer a test.
inline void set_config_home(const char* folder)
{
#ifdef _WIN32
    _putenv_s("XDG_CONFIG_HOME", folder != nullptr ? folder : "");
#else
    if (folder != nullptr) setenv("XDG_CONFIG_HOME", folder, 1);
    else unsetenv("XDG_CONFIG_HOME");
#endif
}

// The tool beside the test program ("verno", "verno-cli.exe"); empty when missing.
std::string tool_path();

// Runs the tool with `args` in the directory `cwd`, feeding `input`.
ToolRun run_tool(const std::vector<std::string>& args, const std::string& cwd, const std::string& input = "");

}  // namespace verno::cli::testing
