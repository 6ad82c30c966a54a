/*
 * Locates the probe program on disk, runs it as a child process and relays its output. Two pipes
 * stand in for the child's standard output and error. One poll loop copies them to the caller's
 * streams until both close, and only then is the child reaped and its ending turned into an exit
 * code. Every failure before the child runs returns 1 with a message on err.
 */
#include "tools/kmvtool/ProbeRunner.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#ifndef KMVTOOL_INSTALLED_PROBE
#define KMVTOOL_INSTALLED_PROBE "kmvtool-probe"
#endif

namespace kestrel::kmvtool {

namespace {

std::string probeProgram() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Beside the tool in the build tree, or where the installation keeps it.
        for (const char* relative : {"kmvtool-probe", KMVTOOL_INSTALLED_PROBE}) {
            // When the right-hand path is absolute, operator/ drops the parent directory, so the
            // installed location may be given either way.
            const auto candidate = self.parent_path() / relative;
            if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
        }
    }
    return {};
}

} // namespace

int runProbeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const std::string program = probeProgram();
    std::error_code ec;
    if (program.empty() || !std::filesystem::is_regular_file(program, ec))
        return err << "kmvtool probe: kmvtool-probe is missing beside kmvtool\n", 1;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0) return err << "kmvtool probe: no pipe\n", 1;
    if (pipe(errPipe) != 0) {
        close(outPipe[0]), close(outPipe[1]);
        return err << "kmvtool probe: no pipe\n", 1;
    }
    // Built before fork, so the child goes straight to its system calls. The pointers borrow the
    // characters of program and args.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        close(outPipe[0]), close(outPipe[1]), close(errPipe[0]), close(errPipe[1]);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent must give up its write ends, or read would never report end of file and the loop
    // below would not finish.
    close(outPipe[1]);
    close(errPipe[1]);
    if (child < 0) {
        close(outPipe[0]), close(errPipe[0]);
        return err << "kmvtool probe: cannot start " << program << "\n", 1;
    }
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::ostream* streams[2] = {&out, &err};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                streams[i]->write(buffer, n);
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, so the finished pipe is ignored while the other
                // drains.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return 1;
    // The child exits with 127 when execv fails, which callers see as 1.
    if (WIFEXITED(status)) return WEXITSTATUS(status) == 127 ? 1 : WEXITSTATUS(status);
    err << "kmvtool probe: kmvtool-probe ended by signal " << WTERMSIG(status) << "\n";
    // Follows the shell's convention: signal 11 gives 139.
    return 128 + WTERMSIG(status);
}

} // namespace kestrel::kmvtool
