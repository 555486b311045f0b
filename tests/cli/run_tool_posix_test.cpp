// The process runner of the console tests on POSIX (no tests of its own).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "run_tool.h"

namespace verno::cli::testing {

std::string tool_path()
{
    char self[PATH_MAX];
    // readlink writes no terminating zero; one byte is held back so that self[n] stays inside the
    // buffer even when the path fills it.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    self[n] = '\0';
    const std::string tool = (std::filesystem::path(self).parent_path() / "verno").string();
    return access(tool.c_str(), X_OK) == 0 ? tool : std::string();
}

ToolRun run_tool(const std::vector<std::string>& args, const std::string& cwd, const std::string& input)
{
    ToolRun run;
    const std::string tool = tool_path();
    if (tool.empty()) return run;
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char scratch[] = "/tmp/verno-run-XXXXXX";
    if (!mkdtemp(scratch)) return run;
    const std::string in = std::string(scratch) + "/in", out = std::string(scratch) + "/out",
                      err = std::string(scratch) + "/err";
    // The temporary stream is closed at the end of this statement, so the input is complete on
    // disk before the child opens it.
    std::ofstream(in, std::ios::binary) << input;

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(tool.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        setsid();  // no controlling terminal: /dev/tty cannot be opened
        // The tool and the stream files have absolute paths, so they are still found after the
        // directory change.
        if (chdir(cwd.c_str()) != 0) _exit(126);
        const int fd_in = open(in.c_str(), O_RDONLY);
        const int fd_out = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int fd_err = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd_in, 0);
        dup2(fd_out, 1);
        dup2(fd_err, 2);
        execv(tool.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the test program, which would otherwise run or be written twice.
        _exit(127);
    }
    int status = 0;
    // After a failed fork or a child ended by a signal, the status stays -1.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return finish_run(run, out, err, scratch);
}

}  // namespace verno::cli::testing
