// A portal that refuses or never answers, on a bus of its own: the grabber must give up with a
// message, never hang and never hand out a picture.
#include "platform/UScreenshotFunc.h"
#include "platform/linux/DesktopPortal.h"
#include "support/RunProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string>
#include <systemd/sd-bus.h>
#include <thread>

namespace qv::test {
namespace {

/// A Screenshot portal that answers each request with `response`, or not at all.
class TFakePortal {
public:
    explicit TFakePortal(int response)
        : fResponse(response) {
        const TProcessResult daemon = RunProcess(
            "/usr/bin/dbus-daemon", {"--session", "--fork", "--print-address=1", "--print-pid=1"});
        std::istringstream out(daemon.Out);
        out >> fAddress >> fDaemon;
        if (daemon.ExitCode != 0 || fAddress.empty() || fDaemon <= 0) {
            throw std::runtime_error("cannot start a bus: " + daemon.Err);
        }
        sd_bus_new(&fBus);
        sd_bus_set_address(fBus, fAddress.c_str());
        sd_bus_set_bus_client(fBus, 1);
        if (sd_bus_start(fBus) < 0 ||
            sd_bus_request_name(fBus, "org.freedesktop.portal.Desktop", 0) < 0 ||
            sd_bus_add_object(fBus, nullptr, "/org/freedesktop/portal/desktop", OnCall, this) < 0) {
            throw std::runtime_error("cannot serve the fake portal");
        }
        fThread = std::thread([this] {
            while (!fStop) {
                if (sd_bus_process(fBus, nullptr) == 0) {
                    sd_bus_wait(fBus, 100'000);
                }
            }
        });
    }
    ~TFakePortal() {
        fStop = true;
        fThread.join();
        sd_bus_flush_close_unref(fBus);
        kill(fDaemon, SIGTERM);
    }
    TFakePortal(const TFakePortal&) = delete;
    TFakePortal& operator=(const TFakePortal&) = delete;

    [[nodiscard]] const std::string& Address() const { return fAddress; }
    [[nodiscard]] int Requests() const { return fRequests; }

private:
    static int OnCall(sd_bus_message* call, void* data, sd_bus_error* /*error*/) {
        auto& self = *static_cast<TFakePortal*>(data);
        if (sd_bus_message_is_method_call(call, "org.freedesktop.portal.Screenshot",
                                          "Screenshot") == 0) {
            return 0;
        }
        ++self.fRequests;
        // The request object is named after the caller and its handle_token, as portals do.
        const char* parent = nullptr;
        std::string token = "fake" + std::to_string(self.fRequests);
        sd_bus_message_read(call, "s", &parent);
        platform::ReadDictionary(call, [&token](const std::string& key, sd_bus_message* value) {
            return key == "handle_token" ? platform::ReadStringVariant(value, token)
                                         : sd_bus_message_skip(value, "v");
        });
        const char* sender = sd_bus_message_get_sender(call);
        std::string path = "/org/freedesktop/portal/desktop/request/";
        for (const char* c = sender + 1; *c != '\0'; ++c) {
            path += *c == '.' ? '_' : *c;
        }
        path += "/" + token;
        sd_bus_reply_method_return(call, "o", path.c_str());
        if (self.fResponse >= 0) {
            sd_bus_emit_signal(self.fBus, path.c_str(), "org.freedesktop.portal.Request",
                               "Response", "ua{sv}", static_cast<std::uint32_t>(self.fResponse), 0);
        }
        return 1;
    }

    int fResponse;
    std::string fAddress;
    pid_t fDaemon = 0;
    sd_bus* fBus = nullptr;
    std::thread fThread;
    std::atomic<bool> fStop = false;
    std::atomic<int> fRequests = 0;
};

/// Grabs once with the session bus pointing at `portal`; the grabber's message.
std::string GrabThrough(const TFakePortal& portal, bool& grabbed) {
    const std::string address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("DBUS_SESSION_BUS_ADDRESS", portal.Address().c_str(), 1);
    const auto grabber = platform::CreateScreenGrabber();
    TBitmap photo;
    grabbed = grabber->Grab({0, 0, 16, 16}, photo);
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    return grabber->Problem();
}

TEST(SilentPortal, ARefusalSaysWhatToAllow) {
    const TFakePortal portal(2);
    bool grabbed = true;
    const std::string problem = GrabThrough(portal, grabbed);
    EXPECT_FALSE(grabbed);
    EXPECT_EQ(portal.Requests(), 1);
    EXPECT_NE(problem.find("Allow screenshots for Quorvane"), std::string::npos) << problem;
}

TEST(SilentPortal, NoAnswerEndsWithAMessageAfterTheDeadline) {
    const TFakePortal portal(-1);
    bool grabbed = true;
    const auto start = std::chrono::steady_clock::now();
    const std::string problem = GrabThrough(portal, grabbed);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(grabbed);
    EXPECT_EQ(portal.Requests(), 1);
    EXPECT_NE(problem.find("did not answer"), std::string::npos) << problem;
    EXPECT_LT(waited, std::chrono::seconds(40));
}

} // namespace
} // namespace qv::test
