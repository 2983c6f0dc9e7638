// Requests of later starts reaching the running window while other starts connect and say
// nothing: the window goes on answering.
#include "platform/UCheckPrevious.h"
#include "support/TestSupport.h"
#include "ui/common/ProgramEntry.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace qv {
namespace {

namespace fs = std::filesystem;

/// The instance's socket, the only one in `folder`.
std::string SocketIn(const std::string& folder) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.is_socket()) {
            return entry.path().string();
        }
    }
    return {};
}

/// A private runtime folder of the test's own, XDG_RUNTIME_DIR while it lives; afterwards the
/// instance is released and the termination signals, which WatchInstanceRequests takes over,
/// are the test run's again.
class TInstanceScope {
public:
    TInstanceScope() {
        chmod(fRuntime.Path().c_str(), 0700);
        if (const char* saved = std::getenv("XDG_RUNTIME_DIR"); saved != nullptr) {
            fSaved = saved;
        }
        setenv("XDG_RUNTIME_DIR", fRuntime.Path().c_str(), 1);
    }
    ~TInstanceScope() {
        platform::ReleaseInstance();
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            std::signal(signal, SIG_DFL);
        }
        if (fSaved) {
            setenv("XDG_RUNTIME_DIR", fSaved->c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
    }
    TInstanceScope(const TInstanceScope&) = delete;
    TInstanceScope& operator=(const TInstanceScope&) = delete;
    [[nodiscard]] const std::string& Runtime() const { return fRuntime.Path(); }

private:
    test::TTempFolder fRuntime;
    std::optional<std::string> fSaved;
};

TEST(WatchInstanceRequests, SilentStartsLeaveTheWindowAnswering) {
    const TInstanceScope scope;
    const std::string key = "/opt/test/" + std::to_string(std::random_device()()) + "/quorvane";
    ASSERT_FALSE(platform::CheckPreviousInstance(0, 1, key));

    QWidget window;
    QEventLoop loop;
    std::vector<std::string> heard;
    WatchInstanceRequests(
        window, [] {},
        [&](const std::string& request) {
            heard.push_back(request);
            loop.quit();
        });
    // Five starts connect and hold their connections without a word.
    std::vector<int> silent;
    for (int i = 0; i < 5; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = SocketIn(scope.Runtime());
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        silent.push_back(fd);
    }
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(platform::SendInstanceRequest("capture window", key));
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(heard, std::vector<std::string>{"capture window"});
    EXPECT_LT(clock.elapsed(), 1000) << "the window waited for the silent starts";

    for (const int fd : silent) {
        close(fd);
    }
}

} // namespace
} // namespace qv
