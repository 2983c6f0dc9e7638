// The portal's request protocol: a method returns the path of a Request object at once; the
// answer comes later as that object's Response signal. The portal drops a request whose caller
// has left the bus, so the connection stays open until the answer or the deadline.
// Any peer on the bus may send a signal, also straight to us, so a Response counts only when the
// portal's owner sent it, and the request's path carries a token nobody else can guess.
#include "platform/linux/DesktopPortal.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <sys/random.h>
#include <systemd/sd-bus.h>

namespace qv::platform {

namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr std::uint64_t kCallTimeoutUsec = 10'000'000;

/// Owns an sd-bus object through its unref function.
template <typename T, T* (*Unref)(T*)>
struct TRef {
    T* Data = nullptr;
    TRef() = default;
    ~TRef() { Unref(Data); }
    TRef(const TRef&) = delete;
    TRef& operator=(const TRef&) = delete;
};
using TMessage = TRef<sd_bus_message, sd_bus_message_unref>;
using TSlot = TRef<sd_bus_slot, sd_bus_slot_unref>;

struct TError {
    sd_bus_error Data{}; // SD_BUS_ERROR_NULL, spelt without its C compound literal
    TError() = default;
    ~TError() { sd_bus_error_free(&Data); }
    TError(const TError&) = delete;
    TError& operator=(const TError&) = delete;
};

TPortalAnswer AnswerOfError(const sd_bus_error& error, int code) {
    const std::string name = error.name != nullptr ? error.name : "";
    std::string detail = error.message != nullptr ? error.message : std::strerror(-code);
    if (!name.empty()) {
        detail = name + ": " + detail;
    }
    using enum TPortalAnswer::TKind;
    for (const std::string_view missing :
         {"org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.UnknownMethod",
          "org.freedesktop.DBus.Error.UnknownInterface", "org.freedesktop.DBus.Error.UnknownObject",
          "org.freedesktop.DBus.Error.NameHasNoOwner"}) {
        if (name == missing) {
            return {NoPortal, detail};
        }
    }
    if (name == "org.freedesktop.DBus.Error.NoReply" ||
        name == "org.freedesktop.DBus.Error.Timeout" || code == -ETIMEDOUT) {
        return {TimedOut, detail};
    }
    return {Failed, detail};
}

/// What the Response handler fills in.
struct TPendingResponse {
    std::string Owner; // the portal's unique name: answers from anyone else are ignored
    bool Arrived = false;
    std::uint32_t Code = 2;
    int ReadStatus = 0;
    const std::function<int(sd_bus_message*)>* ReadResults = nullptr;
};

int OnResponse(sd_bus_message* message, void* data, sd_bus_error* /*error*/) {
    auto& pending = *static_cast<TPendingResponse*>(data);
    if (!SentBy(message, pending.Owner)) {
        return 0;
    }
    pending.Arrived = true;
    if (sd_bus_message_read(message, "u", &pending.Code) < 0) {
        pending.Code = 2;
        return 0;
    }
    if (pending.Code == 0 && pending.ReadResults != nullptr && *pending.ReadResults) {
        pending.ReadStatus = (*pending.ReadResults)(message);
    }
    return 0;
}

/// A handle token of 128 random bits from the kernel, so that no other peer can name the request
/// object before it exists; "" when the kernel gives no random bytes.
std::string UnguessableToken() {
    std::array<unsigned char, 16> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t r = getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (r < 0 && errno != EINTR) {
            return {};
        }
        got += r > 0 ? static_cast<std::size_t>(r) : 0;
    }
    static const char hex[] = "0123456789abcdef";
    std::string token = "quorvane_";
    for (const unsigned char byte : bytes) {
        token += hex[byte >> 4];
        token += hex[byte & 0x0F];
    }
    return token;
}

/// ":1.42" becomes "1_42", as the portal spells the sender in request paths.
std::string SenderToken(const char* uniqueName) {
    std::string token = uniqueName != nullptr ? uniqueName : "";
    if (!token.empty() && token.front() == ':') {
        token.erase(0, 1);
    }
    for (char& c : token) {
        if (c == '.') {
            c = '_';
        }
    }
    return token;
}

} // namespace

bool SentBy(sd_bus_message* message, const std::string& owner) {
    const char* sender = sd_bus_message_get_sender(message);
    return sender != nullptr && !owner.empty() && owner == sender;
}

TDesktopPortal::TDesktopPortal() {
    if (sd_bus_open_user(&fBus) < 0) {
        fBus = nullptr;
        return;
    }
    sd_bus_set_method_call_timeout(fBus, kCallTimeoutUsec);
}

TDesktopPortal::~TDesktopPortal() {
    if (fBus != nullptr) {
        sd_bus_flush_close_unref(fBus);
    }
}

TPortalAnswer TDesktopPortal::Owner(std::string& owner) {
    using enum TPortalAnswer::TKind;
    owner.clear();
    if (fBus == nullptr) {
        return {NoPortal, "no session bus"};
    }
    const auto askOwner = [this, &owner](TError& error) {
        TMessage reply;
        int r = sd_bus_call_method(fBus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus", "GetNameOwner", &error.Data, &reply.Data,
                                   "s", kPortalService);
        const char* name = nullptr;
        if (r >= 0) {
            r = sd_bus_message_read(reply.Data, "s", &name);
        }
        if (r >= 0 && name != nullptr) {
            owner = name;
        }
        return r;
    };
    TError error;
    int r = askOwner(error);
    if (r < 0) {
        // The portal starts on demand: have the bus start it, then ask again.
        TError startError;
        r = sd_bus_call_method(fBus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "StartServiceByName", &startError.Data,
                               nullptr, "su", kPortalService, 0U);
        if (r < 0) {
            return AnswerOfError(startError.Data, r);
        }
        TError again;
        r = askOwner(again);
        if (r < 0) {
            return AnswerOfError(again.Data, r);
        }
    }
    if (owner.empty()) {
        return {NoPortal, "the portal has no owner on the bus"};
    }
    return {Granted, {}};
}

unsigned TDesktopPortal::InterfaceVersion(const std::string& interface) {
    if (fBus == nullptr) {
        return 0;
    }
    TError error;
    std::uint32_t version = 0;
    if (sd_bus_get_property_trivial(fBus, kPortalService, kPortalPath, interface.c_str(), "version",
                                    &error.Data, 'u', &version) < 0) {
        return 0;
    }
    return version;
}

TPortalAnswer TDesktopPortal::Call(const std::string& path, const std::string& interface,
                                   const std::string& method,
                                   const std::function<int(sd_bus_message*)>& appendArguments,
                                   const std::function<int(sd_bus_message*)>& readReply) {
    using enum TPortalAnswer::TKind;
    if (fBus == nullptr) {
        return {NoPortal, "no session bus"};
    }
    TMessage call;
    int r = sd_bus_message_new_method_call(fBus, &call.Data, kPortalService, path.c_str(),
                                           interface.c_str(), method.c_str());
    if (r >= 0 && appendArguments) {
        r = appendArguments(call.Data);
    }
    if (r < 0) {
        return {Failed, std::strerror(-r)};
    }
    TError error;
    TMessage reply;
    r = sd_bus_call(fBus, call.Data, kCallTimeoutUsec, &error.Data, &reply.Data);
    if (r < 0) {
        return AnswerOfError(error.Data, r);
    }
    if (readReply && readReply(reply.Data) < 0) {
        return {Failed, "unexpected reply to " + method};
    }
    return {Granted, {}};
}

TPortalAnswer TDesktopPortal::Request(const std::string& interface, const std::string& method,
                                      const std::function<int(sd_bus_message*)>& appendArguments,
                                      const std::function<int(sd_bus_message*)>& appendOptions,
                                      const std::function<int(sd_bus_message*)>& readResults,
                                      std::chrono::milliseconds deadline) {
    using enum TPortalAnswer::TKind;
    if (fBus == nullptr) {
        return {NoPortal, "no session bus"};
    }
    const char* uniqueName = nullptr;
    if (sd_bus_get_unique_name(fBus, &uniqueName) < 0) {
        return {NoPortal, "no session bus"};
    }
    const std::string token = UnguessableToken();
    if (token.empty()) {
        return {Failed, std::string("no random bytes for the request: ") + std::strerror(errno)};
    }
    std::string requestPath =
        std::string(kPortalPath) + "/request/" + SenderToken(uniqueName) + "/" + token;

    TPendingResponse pending;
    pending.ReadResults = &readResults;
    if (TPortalAnswer owner = Owner(pending.Owner); !owner.Ok()) {
        return owner;
    }
    // Listen before asking, so an answer that comes at once is not missed; the bus passes on
    // only the owner's signals, and OnResponse checks again for those sent to us directly.
    auto listen = [&](TSlot& slot, const std::string& path) {
        return sd_bus_match_signal(fBus, &slot.Data, pending.Owner.c_str(), path.c_str(),
                                   "org.freedesktop.portal.Request", "Response", OnResponse,
                                   &pending);
    };
    TSlot match;
    if (const int r = listen(match, requestPath); r < 0) {
        return {Failed, std::strerror(-r)};
    }

    std::string handle;
    TPortalAnswer sent = Call(
        kPortalPath, interface, method,
        [&](sd_bus_message* call) {
            int r = appendArguments ? appendArguments(call) : 0;
            if (r >= 0) {
                r = sd_bus_message_open_container(call, 'a', "{sv}");
            }
            if (r >= 0) {
                r = sd_bus_message_append(call, "{sv}", "handle_token", "s", token.c_str());
            }
            if (r >= 0 && appendOptions) {
                r = appendOptions(call);
            }
            if (r >= 0) {
                r = sd_bus_message_close_container(call);
            }
            return r;
        },
        [&](sd_bus_message* reply) {
            // The reply is freed after the call, so the handle is copied; a reply without one
            // keeps the path asked for.
            const char* path = nullptr;
            if (sd_bus_message_read(reply, "o", &path) >= 0 && path != nullptr) {
                handle = path;
            }
            return 0;
        });
    if (sent.Kind != Granted) {
        return sent;
    }
    if (!handle.empty() && handle != requestPath) {
        // Portals before version 0.9 choose the path themselves.
        requestPath = handle;
        TSlot other;
        if (listen(other, requestPath) >= 0) {
            std::swap(match.Data, other.Data);
        }
    }

    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!pending.Arrived) {
        const int r = sd_bus_process(fBus, nullptr);
        if (r < 0) {
            return {NoPortal, std::string("the session bus closed: ") + std::strerror(-r)};
        }
        if (r > 0) {
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            // Withdraw the request, so a late dialog does not pop up for nothing.
            sd_bus_call_method_async(fBus, nullptr, kPortalService, requestPath.c_str(),
                                     "org.freedesktop.portal.Request", "Close", nullptr, nullptr,
                                     "");
            sd_bus_flush(fBus);
            return {TimedOut, {}};
        }
        sd_bus_wait(fBus, static_cast<std::uint64_t>(left.count()));
    }
    if (pending.Code != 0) {
        return {Refused, pending.Code == 1 ? "cancelled" : "refused"};
    }
    if (pending.ReadStatus < 0) {
        return {Failed, "unexpected results from " + method};
    }
    return {Granted, {}};
}

int ReadDictionary(sd_bus_message* message,
                   const std::function<int(const std::string&, sd_bus_message*)>& entry) {
    int r = sd_bus_message_enter_container(message, 'a', "{sv}");
    if (r < 0) {
        return r;
    }
    while ((r = sd_bus_message_enter_container(message, 'e', "sv")) > 0) {
        const char* key = nullptr;
        r = sd_bus_message_read(message, "s", &key);
        if (r < 0) {
            return r;
        }
        r = entry(key, message);
        if (r < 0) {
            return r;
        }
        r = sd_bus_message_exit_container(message);
        if (r < 0) {
            return r;
        }
    }
    if (r < 0) {
        return r;
    }
    return sd_bus_message_exit_container(message);
}

int ReadStringVariant(sd_bus_message* message, std::string& into) {
    char type = 0;
    const char* contents = nullptr;
    int r = sd_bus_message_peek_type(message, &type, &contents);
    if (r < 0) {
        return r;
    }
    // Object paths (a session's handle) are read as their text.
    const std::string_view kind = contents != nullptr ? contents : "";
    if (type == 'v' && (kind == "s" || kind == "o")) {
        const char* text = nullptr;
        r = sd_bus_message_read(message, "v", kind == "s" ? "s" : "o", &text);
        if (r >= 0 && text != nullptr) {
            into = text;
        }
        return r;
    }
    return sd_bus_message_skip(message, "v");
}

int ReadSessionResults(sd_bus_message* message, std::string& session) {
    return ReadDictionary(message, [&session](const std::string& key, sd_bus_message* value) {
        return key == "session_handle" ? ReadStringVariant(value, session)
                                       : sd_bus_message_skip(value, "v");
    });
}

} // namespace qv::platform
