// Linux guard: one lock file per slot, locked with flock. The kernel drops the lock when the
// process ends in any way, so a crash never leaves a stale count, and taking a lock is atomic.
// A later start asks the running instance to come forward through a Unix socket beside the lock.
#include "platform/UCheckPrevious.h"

#include "core/base/Exception.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace qv::platform {

namespace {

struct TGuardState {
    int LockFd = -1;
    int ListenFd = -1;
    std::string SocketPath;
    ~TGuardState() { ReleaseInstance(); }
};

TGuardState& State() {
    static TGuardState state;
    return state;
}

// FNV-1a: a short, stable file name for any path (the path itself may be longer than a socket
// name can be).
std::string Hash(const std::string& text) {
    std::uint64_t hash = 1469598103934665603ull;
    for (const unsigned char c : text) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(hash));
    return buffer;
}

std::string RuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime == '/' && access(runtime, W_OK) == 0) {
        return runtime;
    }
    std::string folder = "/tmp/quorvane-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw Exception(std::string("Cannot create ") + folder + ": " + std::strerror(errno));
    }
    struct stat info {};
    // The folder must be ours and private, or another user could answer in our place.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 077) != 0) {
        throw Exception("The folder " + folder + " is not private to this user");
    }
    return folder;
}

// The lock of instance slot `slot`; `stem` is the runtime folder and the path's hash.
std::string LockPath(const std::string& stem, int slot) {
    return stem + "-" + std::to_string(slot) + ".lock";
}

sockaddr_un SocketAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

void Listen(TGuardState& state) {
    unlink(state.SocketPath.c_str()); // we hold the lock: any socket file left is stale
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return;
    }
    const sockaddr_un address = SocketAddress(state.SocketPath);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 8) != 0) {
        close(fd);
        return;
    }
    state.ListenFd = fd;
}

/// Sends one request line to the instance listening at `socketPath`.
bool SendLine(const std::string& socketPath, const std::string& request) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const sockaddr_un address = SocketAddress(socketPath);
    const std::string line = request + "\n";
    const bool sent =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
    close(fd);
    return sent;
}

std::string SocketPathFor(const std::string& key) {
    return RuntimeFolder() + "/instance-" + Hash(key.empty() ? ExecutablePath().native() : key) +
           ".sock";
}

/// The request line a later start sent, read for at most a moment: it writes before it closes.
std::string ReadRequest(int client) {
    constexpr std::size_t kLongest = 256;
    std::string line;
    char buffer[kLongest];
    for (int waits = 0; line.size() < kLongest && waits < 10;) {
        pollfd ready{client, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0) {
            ++waits;
            continue;
        }
        const ssize_t got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        line.append(buffer, static_cast<std::size_t>(got));
        if (line.find('\n') != std::string::npos) {
            break;
        }
    }
    line = line.substr(0, line.find('\n'));
    // A start that said nothing readable still asked to come forward.
    return line.empty() || line.size() >= kLongest ? std::string("activate") : line;
}

} // namespace

std::filesystem::path ExecutablePath() {
    std::vector<char> buffer(4096);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) {
        return {};
    }
    std::string path(buffer.data(), static_cast<std::size_t>(length));
    // An executable replaced while running (a package upgrade) reads as "<path> (deleted)"; the
    // program is still the one installed at <path>.
    constexpr std::string_view deleted = " (deleted)";
    struct stat info {};
    if (path.size() > deleted.size() && path.ends_with(deleted) &&
        lstat(path.c_str(), &info) != 0) {
        path.resize(path.size() - deleted.size());
    }
    return path;
}

bool CheckPreviousInstance(TWindowHandle appWindow, int maxInstances, const std::string& key) {
    TGuardState& state = State();
    const std::string name = Hash(key.empty() ? ExecutablePath().native() : key);
    const std::string stem = RuntimeFolder() + "/instance-" + name;
    const std::string socketPath = stem + ".sock";
    for (int slot = 0; slot < maxInstances; ++slot) {
        const std::string lockPath = LockPath(stem, slot);
        const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            throw Exception("Cannot open " + lockPath + ": " + std::strerror(errno));
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            state.LockFd = fd;
            state.SocketPath = socketPath;
            Listen(state);
            SetInstanceWindow(appWindow);
            return false;
        }
        close(fd);
    }
    // Every place is taken: ask the running instance to come forward and end this start.
    SendLine(socketPath, "activate");
    return true;
}

void SetInstanceWindow(TWindowHandle appWindow) {
    TGuardState& state = State();
    if (state.LockFd < 0) {
        return;
    }
    // The window is kept in the lock file for diagnostics; activation goes through the socket.
    const std::string text = std::to_string(appWindow) + "\n";
    if (ftruncate(state.LockFd, 0) == 0) {
        [[maybe_unused]] const auto written = pwrite(state.LockFd, text.data(), text.size(), 0);
    }
}

int ActivationHandle() noexcept {
    return State().ListenFd;
}

bool TakeActivationRequests() noexcept {
    try {
        return !TakeInstanceRequests().empty();
    } catch (...) {
        return false;
    }
}

bool SendInstanceRequest(const std::string& request, const std::string& key) {
    return SendLine(SocketPathFor(key), request);
}

std::vector<std::string> TakeInstanceRequests() {
    TGuardState& state = State();
    std::vector<std::string> requests;
    for (;;) {
        const int client = accept4(state.ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            return requests;
        }
        requests.push_back(ReadRequest(client));
        close(client);
    }
}

void ReleaseInstance() noexcept {
    TGuardState& state = State();
    if (state.ListenFd >= 0) {
        close(state.ListenFd);
        unlink(state.SocketPath.c_str());
        state.ListenFd = -1;
    }
    if (state.LockFd >= 0) {
        close(state.LockFd);
        state.LockFd = -1;
    }
}

} // namespace qv::platform
