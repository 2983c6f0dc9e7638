// The portal's screen-cast handshake: CreateSession, SelectSources, Start (which may ask the
// user), OpenPipeWireRemote. Each request waits for its Response with a deadline.
#include "platform/linux/PortalScreenCast.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace qv::platform {

namespace {

// Runs the portal's screen-cast requests in order and gathers their results in one TScreenCast:
// the session handle, the stream's node and area, the restore token and last the PipeWire
// descriptor. Each later request names the session from the first and runs only while the answer
// so far is Ok. A failure becomes a sentence for the user through Explain, and a session already
// opened is closed again. Replies are read by callbacks that pass sd-bus results along, where a
// negative number means failure.
constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";
constexpr std::uint32_t kSourceMonitor = 1;
constexpr std::uint32_t kCursorHidden = 1;
// Serves both as a bit to test in AvailableCursorModes and as the cursor_mode value to send.
constexpr std::uint32_t kCursorMetadata = 4;
constexpr std::uint32_t kPersistUntilRevoked = 2;
// For the steps that need no answer from the user.
constexpr auto kQuickAnswer = std::chrono::seconds(10);
// Start may show the desktop's "share your screen" dialog: time for the user to answer.
constexpr auto kUserAnswer = std::chrono::minutes(2);

// Only the general sentence at the end uses `step` and, apart from the "cancelled" test, the
// detail. Failed with "no stream" at "Start" gives "... could not start the screen cast (Start: no
// stream)."
std::string Explain(const TPortalAnswer& answer, const char* step) {
    using enum TPortalAnswer::TKind;
    switch (answer.Kind) {
    case NoPortal:
        return "The magnifier sees the screen on Wayland through the desktop portal's screen "
               "cast, which is not available here. Install xdg-desktop-portal, the portal of "
               "your desktop (xdg-desktop-portal-gnome, xdg-desktop-portal-kde or "
               "xdg-desktop-portal-wlr) and pipewire, then log in again.";
    case Refused:
        // Refused covers two cases, told apart by this exact text: the user said no, or the portal
        // gave up by itself. They need different advice.
        if (answer.Detail == "cancelled") {
            return "The desktop did not allow the magnifier to see the screen. Start it again "
                   "and allow screen sharing for it (or allow it in the desktop's privacy "
                   "settings).";
        }
        // The portal's own failure, e.g. a wlroots portal on a desktop drawn without a GPU.
        return "The desktop's portal could not share the screen with the magnifier. Check that "
               "screen sharing works on this desktop (and that pipewire runs), then start the "
               "magnifier again.";
    case TimedOut:
        return "The desktop portal did not answer the screen-cast request in time. Check that "
               "xdg-desktop-portal, the portal of your desktop and pipewire are running, then "
               "start the magnifier again.";
    case Failed:
    case Granted:
        break;
    }
    return std::string("The desktop portal could not start the screen cast (") + step + ": " +
           answer.Detail + ").";
}

// Reads a variant holding two integers. The outputs are written only after a successful read, so a
// malformed value leaves the rectangle as it was.
int ReadPair(sd_bus_message* message, int& first, int& second) {
    std::int32_t a = 0;
    std::int32_t b = 0;
    const int r = sd_bus_message_read(message, "v", "(ii)", &a, &b);
    if (r >= 0) {
        first = a;
        second = b;
    }
    return r;
}

/// The first stream of Start's "streams" (a(ua{sv})): its node, position and size.
int ReadStreams(sd_bus_message* message, TScreenCast& cast, bool& found) {
    // The value is an array inside a variant, so two containers are entered here and two are left
    // at the end, in reverse order.
    int r = sd_bus_message_enter_container(message, 'v', "a(ua{sv})");
    if (r >= 0) {
        r = sd_bus_message_enter_container(message, 'a', "(ua{sv})");
    }
    // Entering a struct returns 1 while there is one, 0 at the end of the array and a negative
    // number on error, so the one test ends the loop in both cases.
    while (r >= 0 && (r = sd_bus_message_enter_container(message, 'r', "ua{sv}")) > 0) {
        std::uint32_t node = 0;
        TDesktopRect area;
        r = sd_bus_message_read(message, "u", &node);
        if (r >= 0) {
            r = ReadDictionary(message, [&area](const std::string& key, sd_bus_message* value) {
                if (key == "position") {
                    return ReadPair(value, area.Left, area.Top);
                }
                if (key == "size") {
                    return ReadPair(value, area.Width, area.Height);
                }
                // An unknown key's value still has to be consumed, or the read position would stay
                // in the middle of the entry.
                return sd_bus_message_skip(value, "v");
            });
        }
        // Later streams are read but not kept: sd-bus refuses to leave a container that has unread
        // contents, so the loop must run to the end of the array.
        if (r >= 0 && !found) {
            cast.Node = node;
            cast.Area = area;
            found = true;
        }
        if (r >= 0) {
            r = sd_bus_message_exit_container(message);
        }
    }
    if (r >= 0) {
        r = sd_bus_message_exit_container(message);
    }
    if (r >= 0) {
        r = sd_bus_message_exit_container(message);
    }
    return r;
}

// The result of the call is not checked, because `modes` stays 0 when the property cannot be read.
// The caller then finds no metadata bit and asks for a hidden pointer.
std::uint32_t CursorModes(TDesktopPortal& portal) {
    std::uint32_t modes = 0;
    sd_bus_error error{};
    sd_bus_get_property_trivial(portal.Bus(), "org.freedesktop.portal.Desktop",
                                "/org/freedesktop/portal/desktop", kScreenCast,
                                "AvailableCursorModes", &error, 'u', &modes);
    sd_bus_error_free(&error);
    return modes;
}

} // namespace

std::optional<TScreenCast> OpenScreenCast(TDesktopPortal& portal, const std::string& restoreToken,
                                          std::string& problem) {
    const unsigned version = portal.InterfaceVersion(kScreenCast);
    if (version == 0) {
        problem = Explain({TPortalAnswer::TKind::NoPortal, {}}, "");
        return std::nullopt;
    }
    TScreenCast cast;
    // With modes 7 the test gives 7 & 4 = 4 and metadata is used; with modes 3 it gives 0, and
    // SelectSources asks for kCursorHidden instead. Asking for a mode the portal does not offer
    // would make the request fail.
    cast.CursorMetadata = (CursorModes(portal) & kCursorMetadata) != 0;
    TPortalAnswer answer = portal.Request(
        kScreenCast, "CreateSession", {},
        [](sd_bus_message* m) {
            return sd_bus_message_append(m, "{sv}", "session_handle_token", "s", "peerglass");
        },
        [&cast](sd_bus_message* m) { return ReadSessionResults(m, cast.Session); }, kQuickAnswer);
    // Without a handle there is nothing to close, so this exit skips CloseScreenCast, unlike the
    // one at the end.
    if (!answer.Ok() || cast.Session.empty()) {
        problem = Explain(answer, "CreateSession");
        return std::nullopt;
    }
    // The session handle is the first argument of all three later calls. It is captured by
    // reference, so `cast` has to outlive the lambda.
    const auto inSession = [&cast](sd_bus_message* m) {
        return sd_bus_message_append(m, "o", cast.Session.c_str());
    };
    answer = portal.Request(
        kScreenCast, "SelectSources", inSession,
        [&](sd_bus_message* m) {
            const std::uint32_t cursor = cast.CursorMetadata ? kCursorMetadata : kCursorHidden;
            int r = sd_bus_message_append(m, "{sv}{sv}{sv}", "types", "u", kSourceMonitor,
                                          "multiple", "b", 0, "cursor_mode", "u", cursor);
            // Versions before 4 know neither persistence nor restore tokens.
            if (r >= 0 && version >= 4) {
                r = sd_bus_message_append(m, "{sv}", "persist_mode", "u", kPersistUntilRevoked);
                // The token is sent only when there is one from an earlier cast; without it the
                // portal starts afresh.
                if (r >= 0 && !restoreToken.empty()) {
                    r = sd_bus_message_append(m, "{sv}", "restore_token", "s",
                                              restoreToken.c_str());
                }
            }
            return r;
        },
        {}, kQuickAnswer);
    bool found = false;
    if (answer.Ok()) {
        answer = portal.Request(
            kScreenCast, "Start",
            [&](sd_bus_message* m) {
                const int r = inSession(m);
                return r < 0 ? r : sd_bus_message_append(m, "s", "");
            },
            {}, [&](sd_bus_message* m) { return ReadStartResults(m, cast, found); }, kUserAnswer);
    }
    // A granted Start without a stream leaves no node to connect to, so it is turned into a
    // failure and takes the common exit below.
    if (answer.Ok() && !found) {
        answer = {TPortalAnswer::TKind::Failed, "no stream"};
    }
    if (answer.Ok()) {
        answer = portal.Call(
            "/org/freedesktop/portal/desktop", kScreenCast, "OpenPipeWireRemote",
            [&](sd_bus_message* m) {
                int r = inSession(m);
                if (r >= 0) {
                    // The method takes an options dictionary even when there are no options, so an
                    // empty one is opened and closed.
                    r = sd_bus_message_open_container(m, 'a', "{sv}");
                }
                return r < 0 ? r : sd_bus_message_close_container(m);
            },
            [&cast](sd_bus_message* reply) {
                int fd = -1;
                const int r = sd_bus_message_read(reply, "h", &fd);
                if (r < 0) {
                    return r;
                }
                // The reply owns its descriptor and is freed after this call.
                cast.PipeWireFd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
                // The copy is numbered 3 or higher, clear of the standard streams, and is closed
                // on exec. A failed copy returns a negative result, just as a failed read does.
                return cast.PipeWireFd < 0 ? -1 : 0;
            });
    }
    // Failures of the last three steps meet here; the session exists by now and would stay open if
    // it were not closed.
    if (!answer.Ok()) {
        problem = Explain(answer, "Start");
        CloseScreenCast(portal, cast);
        return std::nullopt;
    }
    problem.clear();
    return cast;
}

// The keys may come in any order, and those not used are skipped. Without a "streams" entry
// `found` keeps the caller's value, so the caller has to set it to false first.
int ReadStartResults(sd_bus_message* message, TScreenCast& cast, bool& found) {
    return ReadDictionary(message, [&](const std::string& key, sd_bus_message* value) {
        if (key == "streams") {
            return ReadStreams(value, cast, found);
        }
        if (key == "restore_token") {
            return ReadStringVariant(value, cast.RestoreToken);
        }
        return sd_bus_message_skip(value, "v");
    });
}

void CloseScreenCast(TDesktopPortal& portal, const TScreenCast& cast) {
    // A cast that never got its session makes no call. The answer to Close is ignored, as nothing
    // here depends on it.
    if (!cast.Session.empty()) {
        portal.Call(cast.Session, "org.freedesktop.portal.Session", "Close", {});
    }
}

} // namespace qv::platform
