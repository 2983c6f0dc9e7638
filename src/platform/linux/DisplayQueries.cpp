// Display queries on X11 through XCB: RandR 1.5 monitors, QueryPointer, the compositing
// manager's selection, and window map states. One connection for the process, opened on first
// use (the GUI thread is the only caller).
#include "platform/DisplayQueries.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace qv::platform {

namespace {

struct TDisplay {
    xcb_connection_t* Connection = nullptr;
    xcb_screen_t* Screen = nullptr;
    int ScreenNumber = 0;
};

/// The process's query connection; nullptr members when there is no X display.
const TDisplay& Display() {
    // The static runs this once, so a failed connection is remembered too and later calls do not
    // try again.
    static const TDisplay display = [] {
        TDisplay opened;
        opened.Connection = xcb_connect(nullptr, &opened.ScreenNumber);
        // xcb_connect returns an object even when it fails, so the error state has to be asked
        // for, and the failed object still needs xcb_disconnect.
        if (xcb_connection_has_error(opened.Connection) != 0) {
            xcb_disconnect(opened.Connection);
            return TDisplay{};
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(opened.Connection));
        // The setup lists the screens in order and can only be stepped through: for ScreenNumber 1
        // the loop advances once and stops at the second screen.
        for (int i = 0; i < opened.ScreenNumber && screens.rem > 0; ++i) {
            xcb_screen_next(&screens);
        }
        opened.Screen = screens.data;
        return opened;
    }();
    return display;
}

template <typename Reply>
struct TFree {
    // XCB allocates replies with malloc and leaves them to the caller, so they need free rather
    // than delete.
    void operator()(Reply* reply) const { std::free(reply); }
};
template <typename Reply>
using TReply = std::unique_ptr<Reply, TFree<Reply>>;

bool HasMonitors(xcb_connection_t* connection) {
    // This record belongs to XCB's own cache and must not be freed, hence the plain pointer
    // instead of a TReply.
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection, &xcb_randr_id);
    if (extension == nullptr || extension->present == 0) {
        return false;
    }
    const TReply<xcb_randr_query_version_reply_t> version(xcb_randr_query_version_reply(
        connection, xcb_randr_query_version(connection, 1, 5), nullptr));
    // The minor number counts only within major version 1: 1.4 fails, while 1.5 and 2.0 pass.
    return version != nullptr && (version->major_version > 1 ||
                                  (version->major_version == 1 && version->minor_version >= 5));
}

} // namespace

std::vector<TMonitor> DeviceMonitors() {
    const TDisplay& display = Display();
    std::vector<TMonitor> monitors;
    if (display.Connection == nullptr || !HasMonitors(display.Connection)) {
        return monitors;
    }
    // The final 1 asks for active monitors only. A failed request gives a null reply, which ends
    // as an empty list, just as a missing RandR 1.5 does.
    const TReply<xcb_randr_get_monitors_reply_t> reply(xcb_randr_get_monitors_reply(
        display.Connection, xcb_randr_get_monitors(display.Connection, display.Screen->root, 1),
        nullptr));
    if (reply == nullptr) {
        return monitors;
    }
    // Each record is followed by its own list of outputs, so records differ in length and must be
    // stepped with the iterator, not indexed.
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        monitors.push_back({{it.data->x, it.data->y, it.data->width, it.data->height},
                            1.0,
                            it.data->primary != 0});
    }
    return monitors;
}

std::optional<TDesktopPoint> DevicePointer() {
    const TDisplay& display = Display();
    if (display.Connection == nullptr) {
        return std::nullopt;
    }
    const TReply<xcb_query_pointer_reply_t> reply(xcb_query_pointer_reply(
        display.Connection, xcb_query_pointer(display.Connection, display.Screen->root), nullptr));
    // When the pointer is on another X screen, root_x and root_y relate to that screen's root and
    // would be wrong for this one.
    if (reply == nullptr || reply->same_screen == 0) {
        return std::nullopt;
    }
    return TDesktopPoint{reply->root_x, reply->root_y};
}

bool CompositorDraws() {
    const TDisplay& display = Display();
    if (display.Connection == nullptr) {
        return false;
    }
    // A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs.
    const std::string name = "_NET_WM_CM_S" + std::to_string(display.ScreenNumber);
    // The 0 (only_if_exists) has the server create the atom if needed, so a missing compositor
    // shows up below as a selection without an owner. On screen 0 the name is _NET_WM_CM_S0.
    const TReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        display.Connection,
        xcb_intern_atom(display.Connection, 0, static_cast<std::uint16_t>(name.size()),
                        name.c_str()),
        nullptr));
    if (atom == nullptr) {
        return false;
    }
    const TReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        display.Connection, xcb_get_selection_owner(display.Connection, atom->atom), nullptr));
    return owner != nullptr && owner->owner != XCB_NONE;
}

bool WindowOpacityShows() {
    // Asked afresh on each call, so a compositor that starts or stops later is noticed.
    return CompositorDraws();
}

bool WindowOffScreen(TWindowHandle window) {
    const TDisplay& display = Display();
    // Whatever cannot be determined counts as off screen: no display, a zero handle or, below, a
    // failed query such as one for a window already destroyed.
    if (display.Connection == nullptr || window == 0) {
        return true;
    }
    // Viewable means mapped with every ancestor mapped: a window manager's frame unmapped first
    // makes the window unviewable too.
    const TReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        display.Connection,
        xcb_get_window_attributes(display.Connection, static_cast<xcb_window_t>(window)), nullptr));
    return attributes == nullptr || attributes->map_state != XCB_MAP_STATE_VIEWABLE;
}

} // namespace qv::platform
