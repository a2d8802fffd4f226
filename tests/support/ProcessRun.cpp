/*
 * Runs a program directly with execv: stdin comes from /dev/null, and stdout and stderr each go to
 * their own pipe. Both pipes are read until each closes, and then the child is reaped for its exit
 * code or signal. runProgram repeats the run once when it ended by SIGKILL. programOnPath walks
 * PATH the way a shell does.
 */
#include "tests/support/ProcessRun.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

ToolRun runOnce(const std::string& program, const std::vector<std::string>& args, RunLimits limits)
{
    ToolRun result;
    int out[2], err[2];
    // O_CLOEXEC closes the original pipe ends at exec, while the copies that dup2 makes on 0, 1
    // and 2 stay open in the child.
    if (pipe2(out, O_CLOEXEC) != 0)
        return result;
    // On any failure before fork, the default ToolRun is returned: exitCode -1 and signal 0.
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    // Pointers into program and args, which outlive the child's execv; argv[0] is the path, and
    // the list ends with a null.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The limit is set only in the child. Ignoring SIGXFSZ makes an oversized write fail with
        // EFBIG instead of killing the program.
        if (limits.maxFileSize >= 0) {
            struct rlimit rl
            {
                static_cast<rlim_t>(limits.maxFileSize), static_cast<rlim_t>(limits.maxFileSize)
            };
            setrlimit(RLIMIT_FSIZE, &rl);
            signal(SIGXFSZ, SIG_IGN);
        }
        execv(program.c_str(), argv.data());
        // Reached only if execv fails; 127 follows the shell's code for a command that cannot run.
        _exit(127);
    }
    // The parent must drop its write ends, or read would never see end of file once the child
    // exits.
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        close(out[0]);
        close(err[0]);
        return result;
    }
    // Both pipes are polled together, so that a full pipe on one side cannot block the child while
    // the parent waits on the other.
    pollfd fds[2] = { { out[0], POLLIN, 0 }, { err[0], POLLIN, 0 } };
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP and POLLERR count too, so that a closed pipe is read once, returns 0, and is
            // retired.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            // End of file or an error closes that pipe; poll ignores the fd of -1 from then on.
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
                continue;
            }
            // The combined output keeps the order in which reads arrived, one chunk of up to 4096
            // bytes at a time.
            result.output.append(buffer, static_cast<size_t>(n));
            (i == 0 ? result.out : result.errors).append(buffer, static_cast<size_t>(n));
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

} // namespace

ToolRun runProgram(
    const std::string& program, const std::vector<std::string>& args, RunLimits limits)
{
    ToolRun result = runOnce(program, args, limits);
    // The program's Stop ends tools by name; on a machine shared with other test runs a
    // stranger's SIGKILL may land on ours. The tool never kills itself, so run it again.
    if (result.signal == SIGKILL)
        result = runOnce(program, args, limits);
    return result;
}

// Example: PATH "/a::/b" tries /a/name, then ./name for the empty entry, then /b/name. A trailing
// colon also yields a final "." entry, because the loop runs while from is at most the length.
std::string programOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (std::size_t from = 0; from <= folders.size();) {
        std::size_t colon = folders.find(':', from);
        if (colon == std::string::npos)
            colon = folders.size();
        const std::string folder = folders.substr(from, colon - from);
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        from = colon + 1;
    }
    return name;
}
