// Requests to the desktop portal (org.freedesktop.portal.Desktop) over the session bus, made
// synchronously: the request's Response signal is awaited on a private connection with a
// deadline, so no event loop of the caller runs in between and nothing waits for ever.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

struct sd_bus;
struct sd_bus_message;

namespace qv::platform {

/// The outcome of one portal request.
struct TPortalAnswer {
    enum class TKind {
        Granted,  // Response 0: the results were read
        Refused,  // Response 1 or 2: the user or the desktop said no
        NoPortal, // no bus, or the portal or this interface is not installed
        Failed,   // the portal answered the call with an error
        TimedOut, // no Response within the deadline
    };
    TKind Kind = TKind::Failed;
    /// The bus error or the reason, for messages.
    std::string Detail;
    [[nodiscard]] bool Ok() const { return Kind == TKind::Granted; }
};

/// One connection to the session bus, kept for several requests.
class TDesktopPortal {
public:
    TDesktopPortal();
    ~TDesktopPortal();
    TDesktopPortal(const TDesktopPortal&) = delete;
    TDesktopPortal& operator=(const TDesktopPortal&) = delete;

    [[nodiscard]] bool Connected() const { return fBus != nullptr; }

    /// Sets `owner` to the unique bus name that owns the portal's service now (starting the
    /// portal where the bus starts services); only its signals are the portal's.
    TPortalAnswer Owner(std::string& owner);

    /// The version property of a portal interface, 0 when it is not offered.
    unsigned InterfaceVersion(const std::string& interface);

    /// Calls `method` of `interface` on the portal. `appendArguments` appends the arguments
    /// before the trailing options dictionary, which this function opens with the request's
    /// handle_token (random, so that no other peer can name the request); `appendOptions` may
    /// add further entries to it. Then waits up to `deadline` for the request's Response from the
    /// portal's owner (signals from other peers are ignored) and hands its results dictionary
    /// (positioned at the a{sv}) to `readResults` when it is 0.
    TPortalAnswer Request(const std::string& interface, const std::string& method,
                          const std::function<int(sd_bus_message*)>& appendArguments,
                          const std::function<int(sd_bus_message*)>& appendOptions,
                          const std::function<int(sd_bus_message*)>& readResults,
                          std::chrono::milliseconds deadline);

    /// A plain method call on the portal without a request object (e.g. on a session);
    /// `readReply` sees the reply when given.
    TPortalAnswer Call(const std::string& path, const std::string& interface,
                       const std::string& method,
                       const std::function<int(sd_bus_message*)>& appendArguments,
                       const std::function<int(sd_bus_message*)>& readReply = {});

    [[nodiscard]] sd_bus* Bus() const { return fBus; }

private:
    sd_bus* fBus = nullptr;
};

/// Whether `message` was sent by the bus name `owner` (a unique name; false when it is "").
bool SentBy(sd_bus_message* message, const std::string& owner);

/// Reads an a{sv} dictionary, calling `entry` with each key and the message positioned at the
/// variant (which `entry` must read or skip). Returns a negative errno on malformed input.
int ReadDictionary(sd_bus_message* message,
                   const std::function<int(const std::string&, sd_bus_message*)>& entry);

/// Reads a variant holding a string or an object path; `into` is left unchanged when it holds
/// something else.
int ReadStringVariant(sd_bus_message* message, std::string& into);

/// Reads the results of a CreateSession request: `session` gets its "session_handle".
int ReadSessionResults(sd_bus_message* message, std::string& session);

} // namespace qv::platform
