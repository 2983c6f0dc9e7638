/*
 * Checks the guard that limits how many instances run from one path, and the requests that later
 * starts hand to the running one. The test process usually plays the running instance, while
 * forked children play later starts and report through their exit codes. Requests are fetched at
 * once with TakeInstanceRequests, or through AwaitRequests where their arrival takes time. The
 * guard's state belongs to the whole process, so a test that takes a place itself gives it back
 * with ReleaseInstance, and fresh keys keep tests apart. XDG_RUNTIME_DIR has to be set before the
 * guard is called.
 */
#include "platform/UCheckPrevious.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <random>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::platform {
namespace {

// The random number keeps runs that overlap from refusing each other's starts.
std::string UniqueKey() {
    std::random_device device;
    return "/opt/test/" + std::to_string(device()) + "/quorvane";
}

// Runs the guard in a child process, which is what a second start is. Exit code 1 = refused.
int StartInChild(const std::string& key, bool crashWhileRunning = false, int maxInstances = 1) {
    const pid_t pid = fork();
    if (pid == 0) {
        // The child inherits the parent's memory through fork, yet has to count as a start of its
        // own.
        const bool refused = CheckPreviousInstance(0, maxInstances, key);
        if (crashWhileRunning && !refused) {
            // SIGKILL cannot be caught, so no cleanup code of the process runs.
            std::raise(SIGKILL);
        }
        // _exit skips the exit handlers and static destructors copied from the test process. An
        // admitted child does not call ReleaseInstance, so its place has to come free with the
        // process.
        _exit(refused ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // 99 stands for a child ended by a signal, apart from the exit codes 0 and 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST(CheckPreviousInstance, AdmitsOneInstancePerPathAndTheNextAfterItEnds) {
    const std::string key = UniqueKey();
    ASSERT_FALSE(CheckPreviousInstance(42, 1, key));
    EXPECT_EQ(StartInChild(key), 1) << "a second start from the same path must be refused";
    EXPECT_EQ(StartInChild(key + "2"), 0) << "a copy in another folder runs beside it";
    // "/opt/test" has nine characters, so substr(9) keeps the rest: "/opt/test/7/quorvane" becomes
    // "/OPT/test/7/quorvane", which differs in case alone.
    EXPECT_EQ(StartInChild("/OPT/test" + key.substr(9)), 0) << "paths are compared exactly";
    // The refused start asked the running instance to come forward.
    EXPECT_TRUE(TakeActivationRequests());
    // The call before has already taken the request, so nothing is left to report.
    EXPECT_FALSE(TakeActivationRequests());
    ReleaseInstance();
    EXPECT_EQ(StartInChild(key), 0) << "after the only instance ended, a start is admitted again";
}

TEST(CheckPreviousInstance, ACrashedInstanceDoesNotBlockLaterStarts) {
    const std::string key = UniqueKey();
    // 99 also proves that the start was admitted, since a refused one would have returned 1.
    EXPECT_EQ(StartInChild(key, true), 99);
    EXPECT_EQ(StartInChild(key), 0);
}

TEST(CheckPreviousInstance, AdmitsUpToMaxInstances) {
    const std::string key = UniqueKey();
    ASSERT_FALSE(CheckPreviousInstance(0, 2, key));
    const pid_t pid = fork();
    if (pid == 0) {
        // The second of two places is admitted; while it is held, a third start is refused.
        if (CheckPreviousInstance(0, 2, key)) {
            _exit(1);
        }
        // The child still holds the second place while its own child tries for a third. Exit code
        // 1 means the second start was refused, 2 that the third did not end as refused, and 0
        // that both went as expected.
        _exit(StartInChild(key, false, 2) == 1 ? 0 : 2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 1) << "the second start was refused";
    EXPECT_NE(WEXITSTATUS(status), 2) << "the third start was admitted";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ReleaseInstance();
}

TEST(CheckPreviousInstance, RequestsOfLaterStartsArriveInOrder) {
    const std::string key = UniqueKey();
    // With no instance to receive it, the request is reported as not sent and must not turn up in
    // the list below.
    EXPECT_FALSE(SendInstanceRequest("capture desktop", key)) << "nobody runs yet";
    ASSERT_FALSE(CheckPreviousInstance(0, 1, key));
    for (const char* request : {"capture window", "capture client"}) {
        const pid_t pid = fork();
        if (pid == 0) {
            _exit(SendInstanceRequest(request, key) ? 0 : 1);
        }
        int status = 0;
        // Waiting for one sender before forking the next fixes the order that the list below
        // expects.
        waitpid(pid, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // A refused start sends "activate" by itself, which is why a third entry follows the two
    // explicit requests.
    EXPECT_EQ(StartInChild(key), 1);
    EXPECT_EQ(TakeInstanceRequests(),
              (std::vector<std::string>{"capture window", "capture client", "activate"}));
    EXPECT_TRUE(TakeInstanceRequests().empty());
    ReleaseInstance();
}

namespace fs = std::filesystem;

/// Points XDG_RUNTIME_DIR at `folder` while it lives.
class TRuntimeFolderOf {
public:
    explicit TRuntimeFolderOf(const std::string& folder) {
        if (const char* saved = std::getenv("XDG_RUNTIME_DIR"); saved != nullptr) {
            fSaved = saved;
        }
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~TRuntimeFolderOf() {
        if (fSaved) {
            setenv("XDG_RUNTIME_DIR", fSaved->c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
    }
    TRuntimeFolderOf(const TRuntimeFolderOf&) = delete;
    TRuntimeFolderOf& operator=(const TRuntimeFolderOf&) = delete;

private:
    // Empty when the variable was not set at all; the destructor then removes it instead of
    // setting it to an empty text.
    std::optional<std::string> fSaved;
};

/// A private runtime folder of this user, as the session's own is.
struct TPrivateRuntime {
    test::TTempFolder Folder;
    // Declared after Folder, so it is destroyed first and the variable is restored before the
    // folder goes. Being optional, it can wait until the constructor has set the folder's mode.
    std::optional<TRuntimeFolderOf> Scope;
    TPrivateRuntime() {
        chmod(Folder.Path().c_str(), 0700);
        Scope.emplace(Folder.Path());
    }
    /// The instance's socket, the only one in the folder.
    [[nodiscard]] std::string Socket() const {
        // Finds a socket only after CheckPreviousInstance has made one; before that the result is
        // an empty string.
        for (const fs::directory_entry& entry : fs::directory_iterator(Folder.Path())) {
            if (entry.is_socket()) {
                return entry.path().string();
            }
        }
        return {};
    }
};

/// A later start that connects and then says nothing.
int ConnectSilently(const std::string& socketPath) {
    // The caller owns the descriptor and closes it; how long it stays open is part of the test.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and the last byte is left alone, so the path stays terminated.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return fd;
}

/// Collects requests as the activation handle announces them, until `count` have arrived or
/// five seconds have passed.
std::vector<std::string> AwaitRequests(std::size_t count) {
    std::vector<std::string> requests;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (requests.size() < count && std::chrono::steady_clock::now() < end) {
        pollfd ready{ActivationHandle(), POLLIN, 0};
        // Waiting in steps of 100 ms lets the loop look at its deadline again. A batch may bring
        // more than `count` requests and a timeout fewer, so callers compare the whole list.
        if (poll(&ready, 1, 100) > 0) {
            for (std::string& request : TakeInstanceRequests()) {
                requests.push_back(std::move(request));
            }
        }
    }
    return requests;
}

TEST(InstanceRequests, SilentStartsHoldUpNeitherTheWindowNorOtherStarts) {
    const TPrivateRuntime runtime;
    const std::string key = UniqueKey();
    ASSERT_FALSE(CheckPreviousInstance(0, 1, key));
    std::vector<int> silent;
    silent.reserve(5);
    // The silent connections are all made before the request is sent, so the guard has them
    // pending when it arrives.
    for (int i = 0; i < 5; ++i) {
        silent.push_back(ConnectSilently(runtime.Socket()));
    }
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(SendInstanceRequest("capture window", key));
    EXPECT_EQ(AwaitRequests(1), std::vector<std::string>{"capture window"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1))
        << "the silent starts were waited for";

    // A start that hangs up without a word, or says nothing for too long, still asked to come
    // forward: the first four hang up, the last one runs out of time.
    for (int i = 0; i < 4; ++i) {
        close(silent[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(AwaitRequests(4), std::vector<std::string>(4, "activate"));
    // The fifth connection is still open here, so its "activate" has to come from the guard's own
    // time limit, within the five seconds AwaitRequests allows.
    EXPECT_EQ(AwaitRequests(1), std::vector<std::string>{"activate"});
    close(silent[4]);
    ReleaseInstance();
}

TEST(InstanceRequests, AnotherUsersRequestIsIgnored) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "acting as another user needs root";
    }
    const TPrivateRuntime runtime;
    const std::string key = UniqueKey();
    ASSERT_FALSE(CheckPreviousInstance(0, 1, key));
    const pid_t pid = fork();
    if (pid == 0) {
        // Reaches the socket with root's file access, but speaks as "nobody".
        const bool acting = setresuid(static_cast<uid_t>(-1), 65534, static_cast<uid_t>(-1)) == 0;
        setfsuid(0);
        _exit(acting && SendInstanceRequest("capture window", key) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the other user's start could not connect";
    // Sent after the other user's request, it marks the point by which that one would have been
    // listed.
    ASSERT_TRUE(SendInstanceRequest("capture client", key));
    EXPECT_EQ(AwaitRequests(1), std::vector<std::string>{"capture client"});
    EXPECT_TRUE(TakeInstanceRequests().empty());
    ReleaseInstance();
}

TEST(InstanceRequests, TheRuntimeFolderServesOnlyWhenPrivateAndShallowEnough) {
    test::TTempFolder folder;
    struct TCase {
        const char* Name;
        std::string Path;
        mode_t Mode;
        uid_t Owner;
        bool Used;
    };
    const uid_t us = getuid();
    std::vector<TCase> cases = {
        {"private", folder.File("private"), 0700, us, true},
        {"open to others", folder.File("open"), 0755, us, false},
        // A socket's name there would not fit: cut short, it would be every key's name.
        {"too deep", folder.File(std::string(100, 'd')), 0700, us, false},
    };
    if (geteuid() == 0) {
        cases.push_back({"another user's", folder.File("other"), 0700, 65534, false});
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(mkdir(c.Path.c_str(), c.Mode), 0);
        // mkdir's mode is cut by the umask, so chmod sets the exact one.
        chmod(c.Path.c_str(), c.Mode);
        if (c.Owner != us) {
            ASSERT_EQ(chown(c.Path.c_str(), c.Owner, static_cast<gid_t>(-1)), 0);
        }
        const TRuntimeFolderOf scope(c.Path);
        const std::string key = UniqueKey();
        ASSERT_FALSE(CheckPreviousInstance(0, 1, key));
        // An unused folder stays empty, yet the requests below must still arrive, so the guard has
        // to meet its later starts somewhere else.
        EXPECT_EQ(!fs::is_empty(c.Path), c.Used);
        EXPECT_FALSE(SendInstanceRequest("capture window", key + "2")) << "another key answered";
        ASSERT_TRUE(SendInstanceRequest("capture client", key));
        EXPECT_EQ(AwaitRequests(1), std::vector<std::string>{"capture client"});
        ReleaseInstance();
    }
}

} // namespace
} // namespace qv::platform
