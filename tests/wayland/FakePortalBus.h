// The bus side of the fake portals: a D-Bus daemon of the test's own, the portal's well-known name
// on it, and a thread that answers calls to the portal object. Each fake only says how it answers.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <sys/types.h>
#include <systemd/sd-bus.h>
#include <thread>

namespace qv::test {

class TFakePortalBus {
public:
    /// Answers one call to the portal object; returns as an sd-bus handler does (0: not handled).
    using TAnswer = std::function<int(sd_bus_message* call)>;
    /// Runs on the bus thread between waits, e.g. to emit queued signals; when given, the thread
    /// wakes every 20 ms instead of every 100 ms.
    using TTick = std::function<void()>;

    explicit TFakePortalBus(TAnswer answer, TTick tick = {});
    ~TFakePortalBus();
    TFakePortalBus(const TFakePortalBus&) = delete;
    TFakePortalBus& operator=(const TFakePortalBus&) = delete;

    /// The bus's address, for DBUS_SESSION_BUS_ADDRESS.
    [[nodiscard]] const std::string& Address() const { return fAddress; }
    [[nodiscard]] sd_bus* Bus() const { return fBus; }

    /// The request object a portal names after the caller and the call's handle token.
    [[nodiscard]] static std::string RequestPath(sd_bus_message* call, const std::string& token);
    /// Reads the call's options dictionary (the call must stand at it) and returns its
    /// "handle_token", or `fallback` when it has none.
    [[nodiscard]] static std::string HandleToken(sd_bus_message* call, std::string fallback = {});

private:
    static int OnCall(sd_bus_message* call, void* data, sd_bus_error* error);

    TAnswer fAnswer;
    TTick fTick;
    std::string fAddress;
    pid_t fDaemon = 0;
    sd_bus* fBus = nullptr;
    std::thread fThread;
    std::atomic<bool> fStop = false;
};

/// Another program on the portal's bus that sends the portal's signals in its place.
class TForgingPeer {
public:
    explicit TForgingPeer(const TFakePortalBus& portal);
    ~TForgingPeer();
    TForgingPeer(const TForgingPeer&) = delete;
    TForgingPeer& operator=(const TForgingPeer&) = delete;

    /// Sends the signal twice, to every listener and straight to `destination` (a unique name),
    /// with `append` writing its body; returns once the bus has passed both on, so that whatever
    /// the portal sends afterwards arrives after them.
    void Forge(const std::string& destination, const std::string& path, const char* interface,
               const char* member, const std::function<void(sd_bus_message*)>& append);

private:
    sd_bus* fBus = nullptr;
};

/// A session bus address where nothing answers: a desktop without a bus or portal.
inline constexpr const char* kNoSessionBus = "unix:path=/nonexistent/bus";

/// The session bus pointed at a fake portal (or elsewhere) for as long as it lives.
class TSessionBusOf {
public:
    explicit TSessionBusOf(const TFakePortalBus& portal);
    explicit TSessionBusOf(const std::string& address);
    ~TSessionBusOf();
    TSessionBusOf(const TSessionBusOf&) = delete;
    TSessionBusOf& operator=(const TSessionBusOf&) = delete;

private:
    bool fHadOne = false;
    std::string fSaved;
};

} // namespace qv::test
