// Linux guard: one lock file per slot, locked with flock. The kernel drops the lock when the
// process ends in any way, so a crash never leaves a stale count, and taking a lock is atomic.
// A later start asks the running instance to come forward through a Unix socket beside the lock.
// The GUI thread reads those requests without ever waiting: every connection is non-blocking,
// and one epoll descriptor becomes readable when a start connects, writes, hangs up, or one that
// says nothing has run out of time (a timer descriptor in the same set).
#include "platform/UCheckPrevious.h"

#include "core/base/Exception.h"
#include "platform/linux/InstanceRequest.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace qv::platform {

namespace {

using TClock = std::chrono::steady_clock;

// How long a start may take to say what it wants (it writes before it closes); one that says
// nothing by then counts as a plain start.
constexpr std::chrono::milliseconds kPatience{500};
// Connections waiting for their request at once; more are closed unheard.
constexpr std::size_t kMostWaiting = 16;

/// A later start whose request has not fully arrived.
struct TWaitingStart {
    int Fd = -1;
    std::string Received;
    TClock::time_point Deadline;
};

struct TGuardState {
    int LockFd = -1;
    int ListenFd = -1;
    int WatchFd = -1; // epoll over ListenFd, TimerFd and the waiting starts
    int TimerFd = -1; // fires at the earliest deadline of the waiting starts
    std::string SocketPath;
    std::vector<TWaitingStart> Waiting;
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

// The name of the socket of `key`'s instances in `folder`.
std::string SocketName(const std::string& folder, const std::string& key) {
    return folder + "/instance-" + Hash(key.empty() ? ExecutablePath().native() : key) + ".sock";
}

bool FitsSocketAddress(const std::string& path) {
    return path.size() < sizeof sockaddr_un::sun_path;
}

// The folder must be ours and private, or another user could answer in our place.
bool PrivateFolder(const std::string& folder) {
    struct stat info {};
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 077) == 0;
}

std::string RuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A runtime folder inherited from another user (after su), open to others or so deep that
    // a socket's name would not fit is passed over for a private folder of our own.
    if (runtime != nullptr && *runtime == '/' && PrivateFolder(runtime) &&
        access(runtime, W_OK) == 0 && FitsSocketAddress(SocketName(runtime, "-"))) {
        return runtime;
    }
    std::string folder = "/tmp/quorvane-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw Exception(std::string("Cannot create ") + folder + ": " + std::strerror(errno));
    }
    if (!PrivateFolder(folder)) {
        throw Exception("The folder " + folder + " is not private to this user");
    }
    return folder;
}

// The lock of instance slot `slot`; `stem` is the runtime folder and the path's hash.
std::string LockPath(const std::string& stem, int slot) {
    return stem + "-" + std::to_string(slot) + ".lock";
}

/// The socket address of `path`; nothing when the path does not fit, as a shortened one would
/// name another socket.
std::optional<sockaddr_un> SocketAddress(const std::string& path) {
    if (!FitsSocketAddress(path)) {
        return std::nullopt;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

bool Watch(int watchFd, int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    return epoll_ctl(watchFd, EPOLL_CTL_ADD, fd, &event) == 0;
}

void CloseChannel(TGuardState& state) {
    for (const TWaitingStart& start : state.Waiting) {
        close(start.Fd);
    }
    state.Waiting.clear();
    for (int* fd : {&state.WatchFd, &state.TimerFd, &state.ListenFd}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

void Listen(TGuardState& state) {
    unlink(state.SocketPath.c_str()); // we hold the lock: any socket file left is stale
    const std::optional<sockaddr_un> address = SocketAddress(state.SocketPath);
    if (!address) {
        return;
    }
    state.ListenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    state.WatchFd = epoll_create1(EPOLL_CLOEXEC);
    state.TimerFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (state.ListenFd < 0 || state.WatchFd < 0 || state.TimerFd < 0 ||
        bind(state.ListenFd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        listen(state.ListenFd, 8) != 0 || !Watch(state.WatchFd, state.ListenFd) ||
        !Watch(state.WatchFd, state.TimerFd)) {
        CloseChannel(state);
    }
}

/// Sends one request line to the instance listening at `socketPath`.
bool SendLine(const std::string& socketPath, const std::string& request) {
    const std::optional<sockaddr_un> address = SocketAddress(socketPath);
    if (!address) {
        return false;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const std::string line = request + "\n";
    const bool sent =
        connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0 &&
        send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
    close(fd);
    return sent;
}

std::string SocketPathFor(const std::string& key) {
    return SocketName(RuntimeFolder(), key);
}

/// Whether the peer of `client` runs as this user: the socket's folder keeps others out, and
/// this keeps out whoever got in all the same.
bool SameUser(int client) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == getuid();
}

/// Takes every start that has connected into the waiting list.
void AcceptStarts(TGuardState& state) {
    for (;;) {
        const int client = accept4(state.ListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            return;
        }
        if (!SameUser(client) || state.Waiting.size() >= kMostWaiting ||
            !Watch(state.WatchFd, client)) {
            close(client);
            continue;
        }
        state.Waiting.push_back({client, {}, TClock::now() + kPatience});
    }
}

/// Reads what `start` has sent without waiting; its request once it is complete.
std::optional<std::string> ReadStart(TWaitingStart& start, TClock::time_point now) {
    char buffer[kLongestRequest];
    bool ended = false;
    while (start.Received.size() < kLongestRequest) {
        const ssize_t got =
            recv(start.Fd, buffer, kLongestRequest - start.Received.size(), MSG_DONTWAIT);
        if (got > 0) {
            start.Received.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Nothing more now (EAGAIN), the start hung up (0) or the connection broke.
        ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    return RequestOfReceived(start.Received, ended || now >= start.Deadline);
}

/// Arms the timer for the earliest deadline of the waiting starts (disarms it when none waits)
/// and clears an expiry that has been seen.
void ArmTimer(TGuardState& state, TClock::time_point now) {
    std::uint64_t expirations = 0;
    [[maybe_unused]] const ssize_t cleared = read(state.TimerFd, &expirations, sizeof expirations);
    itimerspec when{};
    if (!state.Waiting.empty()) {
        TClock::time_point first = state.Waiting.front().Deadline;
        for (const TWaitingStart& start : state.Waiting) {
            first = std::min(first, start.Deadline);
        }
        // At least a nanosecond: a zero value would disarm the timer.
        const auto left =
            std::max<std::chrono::nanoseconds>(first - now, std::chrono::nanoseconds(1));
        when.it_value.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000);
        when.it_value.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
    }
    timerfd_settime(state.TimerFd, 0, &when, nullptr);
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
    return State().WatchFd;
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
    if (state.ListenFd < 0) {
        return requests;
    }
    AcceptStarts(state);
    // In the order the starts connected.
    const TClock::time_point now = TClock::now();
    std::vector<TWaitingStart> stillWaiting;
    for (TWaitingStart& start : state.Waiting) {
        if (std::optional<std::string> request = ReadStart(start, now)) {
            requests.push_back(std::move(*request));
            close(start.Fd); // which also takes it out of the epoll set
        } else {
            stillWaiting.push_back(std::move(start));
        }
    }
    state.Waiting = std::move(stillWaiting);
    ArmTimer(state, now);
    return requests;
}

void ReleaseInstance() noexcept {
    TGuardState& state = State();
    if (state.ListenFd >= 0) {
        unlink(state.SocketPath.c_str());
    }
    CloseChannel(state);
    if (state.LockFd >= 0) {
        close(state.LockFd);
        state.LockFd = -1;
    }
}

} // namespace qv::platform
