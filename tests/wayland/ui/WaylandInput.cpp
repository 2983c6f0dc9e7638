/*
 * Runs wayland-input as a child process and talks to it over two pipes, a line out and a line
 * back. The constructor starts it and waits for "ready"; after that Send writes a command and
 * blocks until ReadLine has the answer. Failures come back as text beginning with "error", so Drag
 * goes on only after an "ok". WaitFor stands apart and keeps Qt's events running while a test
 * waits.
 */
#include "WaylandInput.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::test {

bool WaitFor(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

namespace {

constexpr int kAnswerTimeoutMilliseconds = 10000;

std::string InputClientPath() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "wayland-input")
        .string();
}

} // namespace

TWaylandInput::TWaylandInput() {
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) {
        return;
    }
    const std::string client = InputClientPath();
    fPid = fork();
    if (fPid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        // execl returns only when it fails; _exit then ends the child without running the exit
        // handlers copied from the test program.
        execl(client.c_str(), client.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's copy of the child's output end closed, read reports end of file once the
    // child is gone.
    close(in[0]);
    close(out[1]);
    fToChild = in[1];
    fFromChild = out[0];
    fReady = fPid > 0 && ReadLine() == "ready";
}

TWaylandInput::~TWaylandInput() {
    if (fToChild >= 0) {
        close(fToChild);
    }
    if (fFromChild >= 0) {
        close(fFromChild);
    }
    if (fPid > 0) {
        // End of input ends wayland-input; a hung one is killed.
        int status = 0;
        // Up to 50 waits of 20 ms, about a second. Once the child is reaped, the next waitpid
        // returns -1, so nothing is killed.
        for (int tries = 0; tries < 50 && waitpid(fPid, &status, WNOHANG) == 0; ++tries) {
            usleep(20000);
        }
        if (waitpid(fPid, &status, WNOHANG) == 0) {
            kill(fPid, SIGKILL);
            waitpid(fPid, &status, 0);
        }
    }
}

std::string TWaylandInput::ReadLine() {
    std::string line;
    for (;;) {
        // The time limit applies to each byte, not to the whole line.
        pollfd ready{fFromChild, POLLIN, 0};
        if (poll(&ready, 1, kAnswerTimeoutMilliseconds) <= 0) {
            return "error no answer from wayland-input";
        }
        char c = 0;
        if (read(fFromChild, &c, 1) != 1) {
            return "error wayland-input ended";
        }
        if (c == '\n') {
            return line;
        }
        line += c;
    }
}

std::string TWaylandInput::Send(const std::string& command) {
    if (!fReady) {
        return "error wayland-input is not running";
    }
    const std::string line = command + "\n";
    if (write(fToChild, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        return "error wayland-input does not listen";
    }
    return ReadLine();
}

bool TWaylandInput::Drag(int fromX, int fromY, int dx, int dy, bool hold) {
    bool ok = Send("move " + std::to_string(fromX) + " " + std::to_string(fromY)) == "ok" &&
              Send("down") == "ok";
    for (int step = 1; step <= 4 && ok; ++step) {
        // Multiplying before dividing makes the last step land exactly: dx = 37 gives 9, 18, 27,
        // 37.
        ok = Send("move " + std::to_string(fromX + dx * step / 4) + " " +
                  std::to_string(fromY + dy * step / 4)) == "ok";
    }
    return ok && (hold || Send("up") == "ok");
}

} // namespace qv::test
