// Print Screen through the portal's GlobalShortcuts, against a fake portal on a bus of its own
// (the portal of this Debian release has no GlobalShortcuts yet): the keys are bound as one set,
// presses arrive on the bus connection's descriptor, and a refusal becomes a message.
#include "FakePortalBus.h"
#include "platform/GlobalHotkeys.h"
#include "platform/linux/DesktopPortal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <poll.h>
#include <string>
#include <systemd/sd-bus.h>
#include <vector>

namespace qv::test {
namespace {

// The tests register hotkeys with the program's portal client while a fake GlobalShortcuts portal
// plays the desktop. The fake answers session creation and binding with Response signals, and
// records what was bound and by whom. A test queues a press from its own thread, the portal's
// thread sends it as an Activated signal, and the test then polls the client's descriptor until
// the press comes out. The portal must be running, and the session bus pointed at it, before the
// client is created.
constexpr const char* kSession = "/org/freedesktop/portal/desktop/session/1_1/quorvane";

class TFakeShortcutsPortal {
public:
    // The response code applies to BindShortcuts only; CreateSession always succeeds. In the
    // portal protocol 0 is success and 2 a request that ended without being granted.
    explicit TFakeShortcutsPortal(std::uint32_t bindResponse)
        : fBindResponse(bindResponse)
        , fBus([this](sd_bus_message* call) { return Answer(call); }, [this] { SendPresses(); }) {}

    [[nodiscard]] const TFakePortalBus& Bus() const { return fBus; }
    /// Sends Activated for the shortcut `id` from the portal's thread.
    void Press(const std::string& id) {
        // Only queues the id: an sd-bus connection must not be used by two threads at once, so
        // sending is left to SendPresses().
        const std::lock_guard lock(fMutex);
        fQueue.push_back(id);
    }
    [[nodiscard]] std::vector<std::string> Bound() {
        const std::lock_guard lock(fMutex);
        return fBound;
    }
    [[nodiscard]] bool Closed() const { return fClosed; }
    /// The unique name of the program that bound the keys.
    [[nodiscard]] std::string Caller() {
        const std::lock_guard lock(fMutex);
        return fCaller;
    }

private:
    void SendPresses() {
        std::vector<std::string> queue;
        {
            const std::lock_guard lock(fMutex);
            // Swapping empties the shared queue in one step, so each press is sent once and the
            // lock is free again before any bus call.
            queue.swap(fQueue);
        }
        for (const std::string& press : queue) {
            // The arguments are the session, the shortcut id, a timestamp of 1 and an options
            // dictionary with 0 entries.
            sd_bus_emit_signal(fBus.Bus(), "/org/freedesktop/portal/desktop",
                               "org.freedesktop.portal.GlobalShortcuts", "Activated", "osta{sv}",
                               kSession, press.c_str(), std::uint64_t{1}, 0);
        }
    }

    int Answer(sd_bus_message* call) {
        constexpr const char* shortcuts = "org.freedesktop.portal.GlobalShortcuts";
        // Every property read gets the number 1, whichever property is asked for.
        if (sd_bus_message_is_method_call(call, "org.freedesktop.DBus.Properties", "Get") > 0) {
            return sd_bus_reply_method_return(call, "v", "u", std::uint32_t{1});
        }
        if (sd_bus_message_is_method_call(call, "org.freedesktop.portal.Session", "Close") > 0) {
            fClosed = true;
            return sd_bus_reply_method_return(call, "");
        }
        if (sd_bus_message_is_method_call(call, shortcuts, "CreateSession") > 0) {
            // The request path is built from the caller and the token it chose, so the caller can
            // know where the Response will appear.
            const std::string path =
                TFakePortalBus::RequestPath(call, TFakePortalBus::HandleToken(call));
            // The method reply goes out before the Response, the order in which a caller expects
            // to learn of a request and then its result.
            sd_bus_reply_method_return(call, "o", path.c_str());
            return sd_bus_emit_signal(fBus.Bus(), path.c_str(), "org.freedesktop.portal.Request",
                                      "Response", "ua{sv}", std::uint32_t{0}, 1, "session_handle",
                                      "o", kSession);
        }
        if (sd_bus_message_is_method_call(call, shortcuts, "BindShortcuts") > 0) {
            // The arguments have to be read in their order on the wire: session, array of
            // shortcuts, parent window, then the options that hold the handle token.
            const char* session = nullptr;
            sd_bus_message_read(call, "o", &session);
            std::vector<std::string> bound;
            sd_bus_message_enter_container(call, 'a', "(sa{sv})");
            while (sd_bus_message_enter_container(call, 'r', "sa{sv}") > 0) {
                const char* id = nullptr;
                sd_bus_message_read(call, "s", &id);
                std::string trigger;
                // Each value must be consumed, wanted or not, or the next read would start in the
                // wrong place; hence the skip for other keys.
                platform::ReadDictionary(call, [&](const std::string& key, sd_bus_message* v) {
                    return key == "preferred_trigger" ? platform::ReadStringVariant(v, trigger)
                                                      : sd_bus_message_skip(v, "v");
                });
                // For example, id Hotkey2 with trigger ALT+Print is kept as "Hotkey2=ALT+Print";
                // without a preferred trigger nothing follows the equals sign.
                bound.push_back(std::string(id) + "=" + trigger);
                sd_bus_message_exit_container(call);
            }
            sd_bus_message_exit_container(call);
            // Read only to step past it to the options.
            const char* parent = nullptr;
            sd_bus_message_read(call, "s", &parent);
            {
                // Stored before the reply is sent, so a test that has seen the binding answered
                // finds the whole set and the caller's name.
                const std::lock_guard lock(fMutex);
                fBound = bound;
                fCaller = sd_bus_message_get_sender(call);
            }
            const std::string path =
                TFakePortalBus::RequestPath(call, TFakePortalBus::HandleToken(call));
            sd_bus_reply_method_return(call, "o", path.c_str());
            return sd_bus_emit_signal(fBus.Bus(), path.c_str(), "org.freedesktop.portal.Request",
                                      "Response", "ua{sv}", fBindResponse, 0);
        }
        // Zero tells sd-bus that the call was not handled here.
        return 0;
    }

    std::uint32_t fBindResponse;
    std::vector<std::string> fQueue;
    // Guards fQueue, fBound and fCaller, which the test's thread and the portal's thread share.
    // fClosed is atomic instead, and fBindResponse does not change after construction.
    std::mutex fMutex;
    std::vector<std::string> fBound;
    std::string fCaller;
    std::atomic<bool> fClosed = false;
    // Last: its thread calls back into the members above.
    TFakePortalBus fBus;
};

/// The presses that arrive within five seconds, once the descriptor says there are some.
std::vector<std::uint16_t> WaitForPresses(platform::TGlobalHotkeys& hotkeys) {
    // Fifty tries of at most 100 ms each.
    for (int tries = 0; tries < 50; ++tries) {
        pollfd ready{hotkeys.PressDescriptor(), POLLIN, 0};
        if (poll(&ready, 1, 100) > 0) {
            // The descriptor can become readable for bus traffic other than presses, so an empty
            // result leads to another try.
            if (std::vector<std::uint16_t> presses = hotkeys.TakePresses(); !presses.empty()) {
                return presses;
            }
        }
    }
    // An empty list makes the caller's comparison fail instead of leaving the test hanging.
    return {};
}

TEST(PortalHotkeys, BindsTheThreeKeysAsOneSetAndReportsPresses) {
    TFakeShortcutsPortal portal(0);
    // Declared after the portal and before the hotkeys, so on the way out the hotkeys go first and
    // the portal last.
    const TSessionBusOf bus(portal.Bus());
    auto hotkeys = platform::CreatePortalHotkeys();
    ASSERT_NE(hotkeys, nullptr);
    const std::uint16_t desktop = hotkeys->Register("Hotkey1", platform::THotkeyModifier::None);
    const std::uint16_t window = hotkeys->Register("Hotkey2", platform::THotkeyModifier::Alt);
    hotkeys->Register("Hotkey3", platform::THotkeyModifier::Control);
    hotkeys->RegisteringDone();
    EXPECT_EQ(hotkeys->Problem(), "");
    // The order of registration is kept, and each modifier becomes a prefix of the trigger.
    EXPECT_EQ(portal.Bound(), (std::vector<std::string>{"Hotkey1=Print", "Hotkey2=ALT+Print",
                                                        "Hotkey3=CTRL+Print"}));
    ASSERT_GE(hotkeys->PressDescriptor(), 0);

    portal.Press("Hotkey2");
    EXPECT_EQ(WaitForPresses(*hotkeys), std::vector<std::uint16_t>{window});
    // A key given back no longer arrives.
    hotkeys->Unregister(window);
    // The given-back key is pressed first: were it still reported, it would arrive ahead of
    // Hotkey1 and spoil the comparison, so no separate wait for silence is needed.
    portal.Press("Hotkey2");
    portal.Press("Hotkey1");
    EXPECT_EQ(WaitForPresses(*hotkeys), std::vector<std::uint16_t>{desktop});

    // Destroying the hotkeys must close the portal session, and the portal has to have seen that
    // by the time reset() returns.
    hotkeys.reset();
    EXPECT_TRUE(portal.Closed());
}

TEST(PortalHotkeys, PressesForgedByAnotherPeerAreIgnored) {
    TFakeShortcutsPortal portal(0);
    TForgingPeer forger(portal.Bus());
    const TSessionBusOf bus(portal.Bus());
    auto hotkeys = platform::CreatePortalHotkeys();
    ASSERT_NE(hotkeys, nullptr);
    hotkeys->Register("Hotkey1", platform::THotkeyModifier::None);
    // Only this id is kept, because it is the one press that may come out.
    const std::uint16_t window = hotkeys->Register("Hotkey2", platform::THotkeyModifier::Alt);
    hotkeys->RegisteringDone();
    ASSERT_EQ(hotkeys->Problem(), "");

    // The forged press is on its way before the portal's own.
    forger.Forge(portal.Caller(), "/org/freedesktop/portal/desktop",
                 "org.freedesktop.portal.GlobalShortcuts", "Activated", [](sd_bus_message* signal) {
                     // The forged signal has the right session and a bound shortcut, so only its
                     // sender gives it away. It names Hotkey1 where the real press names Hotkey2,
                     // which shows which of the two was believed.
                     sd_bus_message_append(signal, "osta{sv}", kSession, "Hotkey1",
                                           std::uint64_t{1}, 0);
                 });
    portal.Press("Hotkey2");
    EXPECT_EQ(WaitForPresses(*hotkeys), std::vector<std::uint16_t>{window});
}

TEST(PortalHotkeys, ARefusalSaysToBindTheCaptureCommand) {
    // CreateSession still succeeds, so the refusal comes at the binding step.
    TFakeShortcutsPortal portal(2);
    const TSessionBusOf bus(portal.Bus());
    auto hotkeys = platform::CreatePortalHotkeys();
    ASSERT_NE(hotkeys, nullptr);
    hotkeys->Register("Hotkey1", platform::THotkeyModifier::None);
    hotkeys->RegisteringDone();
    EXPECT_NE(hotkeys->Problem().find("quorvane --capture"), std::string::npos)
        << hotkeys->Problem();
}

TEST(PortalHotkeys, NoneWhereTheDesktopLacksThem) {
    // The session's real portal (this release has no GlobalShortcuts) and no bus at all.
    EXPECT_EQ(platform::CreatePortalHotkeys(), nullptr);
    // Declared only after the first check, which needs the session's own bus.
    const TSessionBusOf noBus(kNoSessionBus);
    EXPECT_EQ(platform::CreatePortalHotkeys(), nullptr);
}

} // namespace
} // namespace qv::test
