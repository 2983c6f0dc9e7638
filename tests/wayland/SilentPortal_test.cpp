// A portal that refuses or never answers, on a bus of its own: the grabber must give up with a
// message, never hang and never hand out a picture.
#include "FakePortalBus.h"
#include "platform/UScreenshotFunc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <systemd/sd-bus.h>

namespace qv::test {
namespace {

/// A Screenshot portal that answers each request with `response`, or not at all.
class TFakePortal {
public:
    explicit TFakePortal(int response)
        : fResponse(response)
        , fBus([this](sd_bus_message* call) { return Answer(call); }) {}

    [[nodiscard]] const TFakePortalBus& Bus() const { return fBus; }
    [[nodiscard]] int Requests() const { return fRequests; }

private:
    int Answer(sd_bus_message* call) {
        if (sd_bus_message_is_method_call(call, "org.freedesktop.portal.Screenshot",
                                          "Screenshot") == 0) {
            return 0;
        }
        ++fRequests;
        const char* parent = nullptr;
        sd_bus_message_read(call, "s", &parent);
        const std::string path = TFakePortalBus::RequestPath(
            call, TFakePortalBus::HandleToken(call, "fake" + std::to_string(fRequests)));
        sd_bus_reply_method_return(call, "o", path.c_str());
        if (fResponse >= 0) {
            sd_bus_emit_signal(fBus.Bus(), path.c_str(), "org.freedesktop.portal.Request",
                               "Response", "ua{sv}", static_cast<std::uint32_t>(fResponse), 0);
        }
        return 1;
    }

    int fResponse;
    std::atomic<int> fRequests = 0;
    // Last: its thread calls back into the members above.
    TFakePortalBus fBus;
};

/// Grabs once with the session bus pointing at `portal`; the grabber's message.
std::string GrabThrough(const TFakePortal& portal, bool& grabbed) {
    const TSessionBusOf bus(portal.Bus());
    const auto grabber = platform::CreateScreenGrabber();
    TBitmap photo;
    grabbed = grabber->Grab({0, 0, 16, 16}, photo);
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
