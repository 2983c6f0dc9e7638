/*
 * Starts a private dbus-daemon, claims the desktop portal's name on it and passes calls under the
 * portal's object path to the callback given at construction. One thread drives the connection
 * from then on, and the destructor joins it before closing the connection. The forging peer
 * reaches the same daemon through a connection of its own, so its signals carry a different
 * sender. The environment guard points the session bus variable at a chosen address and later
 * restores it.
 */
#include "FakePortalBus.h"

#include "platform/linux/DesktopPortal.h"
#include "support/RunProcess.h"

#include <csignal>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace qv::test {

TFakePortalBus::TFakePortalBus(TAnswer answer, TTick tick)
    : fAnswer(std::move(answer))
    , fTick(std::move(tick)) {
    // With --fork the command returns while the daemon runs on in the background; its output holds
    // the address first and the pid second, the order read below.
    const TProcessResult daemon = RunProcess(
        "/usr/bin/dbus-daemon", {"--session", "--fork", "--print-address=1", "--print-pid=1"});
    std::istringstream out(daemon.Out);
    out >> fAddress >> fDaemon;
    if (daemon.ExitCode != 0 || fAddress.empty() || fDaemon <= 0) {
        throw std::runtime_error("cannot start a bus: " + daemon.Err);
    }
    sd_bus_new(&fBus);
    sd_bus_set_address(fBus, fAddress.c_str());
    // As a bus client the connection says Hello when it starts, which it needs before it can
    // request a name.
    sd_bus_set_bus_client(fBus, 1);
    // The screen cast hands out a PipeWire descriptor.
    sd_bus_negotiate_fds(fBus, 1);
    // The fallback also covers objects below the portal path, so calls to session objects reach
    // OnCall too.
    if (sd_bus_start(fBus) < 0 ||
        sd_bus_request_name(fBus, "org.freedesktop.portal.Desktop", 0) < 0 ||
        sd_bus_add_fallback(fBus, nullptr, "/org/freedesktop/portal/desktop", OnCall, this) < 0) {
        // A throwing constructor runs no destructor, so the connection and the daemon are ended
        // here.
        sd_bus_flush_close_unref(fBus);
        kill(fDaemon, SIGTERM);
        throw std::runtime_error("cannot serve the fake portal");
    }
    // In microseconds; it also bounds how long an idle thread takes to notice fStop.
    const std::uint64_t wait = fTick ? 20'000 : 100'000;
    fThread = std::thread([this, wait] {
        while (!fStop) {
            if (fTick) {
                fTick();
            }
            // Zero means nothing was pending; after a handled message the loop goes round at once,
            // as more may be queued.
            if (sd_bus_process(fBus, nullptr) == 0) {
                sd_bus_wait(fBus, wait);
            }
        }
    });
}

TFakePortalBus::~TFakePortalBus() {
    fStop = true;
    fThread.join();
    sd_bus_flush_close_unref(fBus);
    kill(fDaemon, SIGTERM);
}

int TFakePortalBus::OnCall(sd_bus_message* call, void* data, sd_bus_error* /*error*/) {
    return static_cast<TFakePortalBus*>(data)->fAnswer(call);
}

std::string TFakePortalBus::RequestPath(sd_bus_message* call, const std::string& token) {
    std::string path = "/org/freedesktop/portal/desktop/request/";
    // The + 1 skips the colon of the unique name: sender ":1.42" with token "t" gives a path
    // ending in request/1_42/t.
    for (const char* c = sd_bus_message_get_sender(call) + 1; *c != '\0'; ++c) {
        path += *c == '.' ? '_' : *c;
    }
    return path + "/" + token;
}

std::string TFakePortalBus::HandleToken(sd_bus_message* call, std::string fallback) {
    std::string token = std::move(fallback);
    platform::ReadDictionary(call, [&token](const std::string& key, sd_bus_message* value) {
        return key == "handle_token" ? platform::ReadStringVariant(value, token)
                                     : sd_bus_message_skip(value, "v");
    });
    return token;
}

TForgingPeer::TForgingPeer(const TFakePortalBus& portal) {
    sd_bus_new(&fBus);
    sd_bus_set_address(fBus, portal.Address().c_str());
    sd_bus_set_bus_client(fBus, 1);
    if (sd_bus_start(fBus) < 0) {
        sd_bus_unref(fBus);
        throw std::runtime_error("the forging peer cannot join the bus");
    }
}

TForgingPeer::~TForgingPeer() {
    sd_bus_flush_close_unref(fBus);
}

void TForgingPeer::Forge(const std::string& destination, const std::string& path,
                         const char* interface, const char* member,
                         const std::function<void(sd_bus_message*)>& append) {
    for (const char* to : {static_cast<const char*>(nullptr), destination.c_str()}) {
        // A sent message is sealed, so each round builds a new one: first a broadcast without
        // destination, then one addressed to the receiver.
        sd_bus_message* signal = nullptr;
        if (sd_bus_message_new_signal(fBus, &signal, path.c_str(), interface, member) < 0) {
            throw std::runtime_error("cannot forge a signal");
        }
        if (to != nullptr) {
            sd_bus_message_set_destination(signal, to);
        }
        append(signal);
        sd_bus_send(fBus, signal, nullptr);
        sd_bus_message_unref(signal);
    }
    // The bus handles one peer's messages in order: once it answers this call, both signals
    // are queued for their receivers.
    sd_bus_error error{};
    sd_bus_message* reply = nullptr;
    sd_bus_call_method(fBus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                       "org.freedesktop.DBus", "GetId", &error, &reply, "");
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
}

TSessionBusOf::TSessionBusOf(const TFakePortalBus& portal)
    : TSessionBusOf(portal.Address()) {}

TSessionBusOf::TSessionBusOf(const std::string& address) {
    if (const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS"); saved != nullptr) {
        // Kept apart from the value, so that a variable that was unset is removed again rather
        // than left empty.
        fHadOne = true;
        fSaved = saved;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

TSessionBusOf::~TSessionBusOf() {
    if (fHadOne) {
        setenv("DBUS_SESSION_BUS_ADDRESS", fSaved.c_str(), 1);
    } else {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
}

} // namespace qv::test
