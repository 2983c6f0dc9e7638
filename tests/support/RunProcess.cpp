/*
 * Starts a child program with its standard streams tied to pipes, sends it the input, gathers both
 * outputs and turns its end into an exit code. The parent closes each pipe end as soon as it is
 * done with it, because a stream ends only when its last writer has closed. The child is reaped
 * after both outputs have been collected.
 */
#include "support/RunProcess.h"

#include <array>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qv::test {

namespace {

// End of stream and a read error both close `fd` and clear `open`, so the caller stops polling it.
// One call takes at most 4096 bytes, so 5000 bytes need at least two.
void Drain(int fd, std::string& sink, bool& open) {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) {
        open = false;
        close(fd);
        return;
    }
    sink.append(buffer, static_cast<std::size_t>(n));
}

} // namespace

TProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input) {
    std::array<int, 2> in{};
    std::array<int, 2> out{};
    std::array<int, 2> err{};
    if (pipe(in.data()) != 0 || pipe(out.data()) != 0 || pipe(err.data()) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // After the dup2 steps the child needs only 0, 1 and 2; with its own copy of in[1] left open,
    // its standard input would never end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
        posix_spawn_file_actions_addclose(&actions, fd);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // If the parent kept out[1] or err[1], the reads below would never meet the end of the output.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        throw std::runtime_error("cannot start " + program);
    }
    std::size_t written = 0;
    while (written < input.size()) {
        const ssize_t n = write(in[1], input.data() + written, input.size() - written);
        if (n <= 0) {
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    close(in[1]);
    TProcessResult result;
    bool outOpen = true;
    bool errOpen = true;
    while (outOpen || errOpen) {
        // poll ignores a negative descriptor, so a finished stream drops out while the other is
        // still read.
        std::array<pollfd, 2> fds{pollfd{outOpen ? out[0] : -1, POLLIN, 0},
                                  pollfd{errOpen ? err[0] : -1, POLLIN, 0}};
        if (poll(fds.data(), fds.size(), -1) < 0) {
            break;
        }
        if (outOpen && (fds[0].revents & (POLLIN | POLLHUP)) != 0) {
            Drain(out[0], result.Out, outOpen);
        }
        if (errOpen && (fds[1].revents & (POLLIN | POLLHUP)) != 0) {
            Drain(err[0], result.Err, errOpen);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal follows the shell's convention: SIGKILL, 9, gives 137.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace qv::test
