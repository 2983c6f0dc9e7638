// Print Screen through the portal's GlobalShortcuts, against a fake portal on a bus of its own
// (the portal of this Debian release has no GlobalShortcuts yet): the keys are bound as one set,
// presses arrive on the bus connection's descriptor, and a refusal becomes a message.
#include "platform/GlobalHotkeys.h"
#include "platform/linux/DesktopPortal.h"
#include "support/RunProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <string>
#include <systemd/sd-bus.h>
#include <thread>
#include <vector>

namespace qv::test {
namespace {

constexpr const char* kSession = "/org/freedesktop/portal/desktop/session/1_1/quorvane";

class TFakeShortcutsPortal {
public:
    explicit TFakeShortcutsPortal(std::uint32_t bindResponse)
        : fBindResponse(bindResponse) {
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
            sd_bus_add_fallback(fBus, nullptr, "/org/freedesktop/portal/desktop", OnCall, this) <
                0) {
            throw std::runtime_error("cannot serve the fake portal");
        }
        fThread = std::thread([this] {
            while (!fStop) {
                for (const std::string& press : TakeQueue()) {
                    sd_bus_emit_signal(fBus, "/org/freedesktop/portal/desktop",
                                       "org.freedesktop.portal.GlobalShortcuts", "Activated",
                                       "osta{sv}", kSession, press.c_str(), std::uint64_t{1}, 0);
                }
                if (sd_bus_process(fBus, nullptr) == 0) {
                    sd_bus_wait(fBus, 20'000);
                }
            }
        });
    }
    ~TFakeShortcutsPortal() {
        fStop = true;
        fThread.join();
        sd_bus_flush_close_unref(fBus);
        kill(fDaemon, SIGTERM);
    }
    TFakeShortcutsPortal(const TFakeShortcutsPortal&) = delete;
    TFakeShortcutsPortal& operator=(const TFakeShortcutsPortal&) = delete;

    [[nodiscard]] const std::string& Address() const { return fAddress; }
    /// Sends Activated for the shortcut `id` from the portal's thread.
    void Press(const std::string& id) {
        const std::lock_guard lock(fMutex);
        fQueue.push_back(id);
    }
    [[nodiscard]] std::vector<std::string> Bound() {
        const std::lock_guard lock(fMutex);
        return fBound;
    }
    [[nodiscard]] bool Closed() const { return fClosed; }

private:
    std::vector<std::string> TakeQueue() {
        const std::lock_guard lock(fMutex);
        std::vector<std::string> queue;
        queue.swap(fQueue);
        return queue;
    }

    static std::string RequestPath(sd_bus_message* call, const std::string& token) {
        std::string path = "/org/freedesktop/portal/desktop/request/";
        for (const char* c = sd_bus_message_get_sender(call) + 1; *c != '\0'; ++c) {
            path += *c == '.' ? '_' : *c;
        }
        return path + "/" + token;
    }

    static std::string Token(sd_bus_message* call) {
        std::string token;
        platform::ReadDictionary(call, [&token](const std::string& key, sd_bus_message* value) {
            return key == "handle_token" ? platform::ReadStringVariant(value, token)
                                         : sd_bus_message_skip(value, "v");
        });
        return token;
    }

    static int OnCall(sd_bus_message* call, void* data, sd_bus_error*) {
        auto& self = *static_cast<TFakeShortcutsPortal*>(data);
        constexpr const char* shortcuts = "org.freedesktop.portal.GlobalShortcuts";
        if (sd_bus_message_is_method_call(call, "org.freedesktop.DBus.Properties", "Get") > 0) {
            return sd_bus_reply_method_return(call, "v", "u", std::uint32_t{1});
        }
        if (sd_bus_message_is_method_call(call, "org.freedesktop.portal.Session", "Close") > 0) {
            self.fClosed = true;
            return sd_bus_reply_method_return(call, "");
        }
        if (sd_bus_message_is_method_call(call, shortcuts, "CreateSession") > 0) {
            const std::string path = RequestPath(call, Token(call));
            sd_bus_reply_method_return(call, "o", path.c_str());
            return sd_bus_emit_signal(self.fBus, path.c_str(), "org.freedesktop.portal.Request",
                                      "Response", "ua{sv}", std::uint32_t{0}, 1, "session_handle",
                                      "o", kSession);
        }
        if (sd_bus_message_is_method_call(call, shortcuts, "BindShortcuts") > 0) {
            const char* session = nullptr;
            sd_bus_message_read(call, "o", &session);
            std::vector<std::string> bound;
            sd_bus_message_enter_container(call, 'a', "(sa{sv})");
            while (sd_bus_message_enter_container(call, 'r', "sa{sv}") > 0) {
                const char* id = nullptr;
                sd_bus_message_read(call, "s", &id);
                std::string trigger;
                platform::ReadDictionary(call, [&](const std::string& key, sd_bus_message* v) {
                    return key == "preferred_trigger" ? platform::ReadStringVariant(v, trigger)
                                                      : sd_bus_message_skip(v, "v");
                });
                bound.push_back(std::string(id) + "=" + trigger);
                sd_bus_message_exit_container(call);
            }
            sd_bus_message_exit_container(call);
            const char* parent = nullptr;
            sd_bus_message_read(call, "s", &parent);
            {
                const std::lock_guard lock(self.fMutex);
                self.fBound = bound;
            }
            const std::string path = RequestPath(call, Token(call));
            sd_bus_reply_method_return(call, "o", path.c_str());
            return sd_bus_emit_signal(self.fBus, path.c_str(), "org.freedesktop.portal.Request",
                                      "Response", "ua{sv}", self.fBindResponse, 0);
        }
        return 0;
    }

    std::uint32_t fBindResponse;
    std::string fAddress;
    pid_t fDaemon = 0;
    sd_bus* fBus = nullptr;
    std::thread fThread;
    std::atomic<bool> fStop = false;
    std::vector<std::string> fQueue;
    std::mutex fMutex;
    std::vector<std::string> fBound;
    std::atomic<bool> fClosed = false;
};

/// The session bus pointed at the fake portal for as long as it lives.
class TBusOf {
public:
    explicit TBusOf(const TFakeShortcutsPortal& portal)
        : fSaved(std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        setenv("DBUS_SESSION_BUS_ADDRESS", portal.Address().c_str(), 1);
    }
    ~TBusOf() { setenv("DBUS_SESSION_BUS_ADDRESS", fSaved.c_str(), 1); }
    TBusOf(const TBusOf&) = delete;
    TBusOf& operator=(const TBusOf&) = delete;

private:
    std::string fSaved;
};

/// The presses that arrive within five seconds, once the descriptor says there are some.
std::vector<std::uint16_t> WaitForPresses(platform::TGlobalHotkeys& hotkeys) {
    for (int tries = 0; tries < 50; ++tries) {
        pollfd ready{hotkeys.PressDescriptor(), POLLIN, 0};
        if (poll(&ready, 1, 100) > 0) {
            if (std::vector<std::uint16_t> presses = hotkeys.TakePresses(); !presses.empty()) {
                return presses;
            }
        }
    }
    return {};
}

TEST(PortalHotkeys, BindsTheThreeKeysAsOneSetAndReportsPresses) {
    TFakeShortcutsPortal portal(0);
    TBusOf bus(portal);
    auto hotkeys = platform::CreatePortalHotkeys();
    ASSERT_NE(hotkeys, nullptr);
    const std::uint16_t desktop = hotkeys->Register("Hotkey1", platform::THotkeyModifier::None);
    const std::uint16_t window = hotkeys->Register("Hotkey2", platform::THotkeyModifier::Alt);
    hotkeys->Register("Hotkey3", platform::THotkeyModifier::Control);
    hotkeys->RegisteringDone();
    EXPECT_EQ(hotkeys->Problem(), "");
    EXPECT_EQ(portal.Bound(), (std::vector<std::string>{"Hotkey1=Print", "Hotkey2=ALT+Print",
                                                        "Hotkey3=CTRL+Print"}));
    ASSERT_GE(hotkeys->PressDescriptor(), 0);

    portal.Press("Hotkey2");
    EXPECT_EQ(WaitForPresses(*hotkeys), std::vector<std::uint16_t>{window});
    // A key given back no longer arrives.
    hotkeys->Unregister(window);
    portal.Press("Hotkey2");
    portal.Press("Hotkey1");
    EXPECT_EQ(WaitForPresses(*hotkeys), std::vector<std::uint16_t>{desktop});

    hotkeys.reset();
    EXPECT_TRUE(portal.Closed());
}

TEST(PortalHotkeys, ARefusalSaysToBindTheCaptureCommand) {
    TFakeShortcutsPortal portal(2);
    TBusOf bus(portal);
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
    const std::string saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    EXPECT_EQ(platform::CreatePortalHotkeys(), nullptr);
    setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
}

} // namespace
} // namespace qv::test
