// The process runner of the console tests on Windows (no tests of its own).
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "run_tool.h"

namespace verno::cli::testing {

namespace {

// One argument as the C runtime splits it back: quoted, with backslashes
// before a quote doubled.
std::string quote(const std::string& a)
{
    // Quotes go round every argument, so one with spaces stays whole and an empty one still
    // arrives as "".
    std::string q = "\"";
    // Backslashes are held back until the next character shows whether they need doubling.
    std::size_t backslashes = 0;
    for (char c : a) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, n backslashes become 2n + 1: doubled, plus one that escapes the quote
        // itself. One backslash and a quote thus turn into three backslashes and a quote; before
        // other characters the run is copied as it is.
        if (c == '"') q.append(backslashes * 2 + 1, '\\');
        else q.append(backslashes, '\\');
        backslashes = 0;
        q.push_back(c);
    }
    q.append(backslashes * 2, '\\');
    q.push_back('"');
    return q;
}

HANDLE inheritable(const std::string& path, bool write)
{
    // TRUE makes the handle inheritable; the child can use it as a standard stream only with this
    // and the inherit argument of CreateProcessA.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::string tool_path()
{
    char self[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    // A path too long for the buffer is cut and the buffer size returned, so n >= sizeof self
    // means an unusable name.
    if (n == 0 || n >= sizeof self) return {};
    const std::string tool = (std::filesystem::path(self).parent_path() / "verno-cli.exe").string();
    return GetFileAttributesA(tool.c_str()) != INVALID_FILE_ATTRIBUTES ? tool : std::string();
}

ToolRun run_tool(const std::vector<std::string>& args, const std::string& cwd, const std::string& input)
{
    ToolRun run;
    const std::string tool = tool_path();
    if (tool.empty()) return run;
    std::random_device seed;
    const auto scratch = std::filesystem::temp_directory_path() / ("verno-run-" + std::to_string(seed()));
    std::filesystem::create_directories(scratch);
    const std::string in = (scratch / "in").string();
    const std::string out = (scratch / "out").string();
    const std::string err = (scratch / "err").string();
    std::ofstream(in, std::ios::binary) << input;

    // CreateProcessA gets no separate program name below, so it takes the program from the first
    // quoted part of this line.
    std::string command = quote(tool);
    for (const std::string& a : args) command += " " + quote(a);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inheritable(in, false);
    si.hStdOutput = inheritable(out, true);
    si.hStdError = inheritable(err, true);
    PROCESS_INFORMATION pi{};
    // No console: the tool cannot ask on a terminal.
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, cwd.c_str(), &si,
                       &pi)) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(pi.hProcess, &code)) run.status = static_cast<int>(code);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    // The parent's handles are closed before finish_run, since Windows would not delete the files
    // while these handles, opened without delete sharing, are still open.
    CloseHandle(si.hStdInput);
    CloseHandle(si.hStdOutput);
    CloseHandle(si.hStdError);
    return finish_run(run, out, err, scratch);
}

}  // namespace verno::cli::testing
