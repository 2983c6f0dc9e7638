// The test's pointer and keyboard: the wayland-input client beside the test program, kept
// running for the whole test program and spoken to line by line.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

namespace qv::test {

/// Runs the event loop until `condition` holds, for at most `milliseconds`.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 10000);

class TWaylandInput {
public:
    /// Starts wayland-input from the test program's folder; Ready() says whether it came up.
    TWaylandInput();
    ~TWaylandInput();
    TWaylandInput(const TWaylandInput&) = delete;
    TWaylandInput& operator=(const TWaylandInput&) = delete;

    [[nodiscard]] bool Ready() const { return fReady; }
    /// Sends one command ("move 10 20", "down", "up", "key right shift ctrl") and returns the
    /// answer ("ok" once the compositor has taken it).
    std::string Send(const std::string& command);
    /// Presses the left button at `from`, moves in four steps by (dx, dy) and, unless `hold`,
    /// releases it there.
    bool Drag(int fromX, int fromY, int dx, int dy, bool hold = false);

private:
    pid_t fPid = -1;
    int fToChild = -1;
    int fFromChild = -1;
    bool fReady = false;
    std::string ReadLine();
};

} // namespace qv::test
