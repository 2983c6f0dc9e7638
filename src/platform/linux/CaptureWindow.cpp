// CaptureWindow on X11: the desktop, the active window with its frame, or its client area,
// photographed through the screen grabber (so overlapping windows show as on screen). The active
// window is the one the window manager names in _NET_ACTIVE_WINDOW; without a window manager it
// is the top-level window holding the keyboard focus.
#include "platform/UScreenshotFunc.h"
#include "platform/linux/DesktopPortal.h"
#include "platform/linux/PortalScreenshot.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <xcb/xcb.h>

namespace qv::platform {

namespace {

/// A reply of xcb freed with free(), as xcb asks.
template <typename T>
struct TReply {
    T* Data = nullptr;
    explicit TReply(T* data)
        : Data(data) {}
    ~TReply() { std::free(Data); }
    TReply(const TReply&) = delete;
    TReply& operator=(const TReply&) = delete;
    T* operator->() const { return Data; }
    explicit operator bool() const { return Data != nullptr; }
};

class TXcbDisplay {
public:
    TXcbDisplay()
        : fConnection(xcb_connect(nullptr, &fScreenNumber)) {}
    ~TXcbDisplay() { xcb_disconnect(fConnection); }
    TXcbDisplay(const TXcbDisplay&) = delete;
    TXcbDisplay& operator=(const TXcbDisplay&) = delete;

    [[nodiscard]] bool Open() const { return xcb_connection_has_error(fConnection) == 0; }
    [[nodiscard]] xcb_connection_t* Connection() const { return fConnection; }

    [[nodiscard]] xcb_window_t Root() const {
        auto roots = xcb_setup_roots_iterator(xcb_get_setup(fConnection));
        for (int i = 0; i < fScreenNumber && roots.rem > 1; ++i) {
            xcb_screen_next(&roots);
        }
        return roots.data->root;
    }

    [[nodiscard]] xcb_atom_t Atom(std::string_view name) const {
        TReply reply(xcb_intern_atom_reply(
            fConnection,
            xcb_intern_atom(fConnection, 1, static_cast<std::uint16_t>(name.size()), name.data()),
            nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    /// Up to `count` 32-bit values of a property, nothing when it is missing or shorter.
    [[nodiscard]] std::optional<std::array<std::uint32_t, 4>>
    Cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, unsigned count) const {
        if (property == XCB_ATOM_NONE) {
            return std::nullopt;
        }
        TReply reply(xcb_get_property_reply(
            fConnection, xcb_get_property(fConnection, 0, window, property, type, 0, count),
            nullptr));
        if (!reply || reply->format != 32 || reply->value_len < count) {
            return std::nullopt;
        }
        std::array<std::uint32_t, 4> values{};
        std::memcpy(values.data(), xcb_get_property_value(reply.Data), count * 4u);
        return values;
    }

    /// The window's own rectangle (inside its border) in root coordinates.
    [[nodiscard]] std::optional<TDesktopRect> RootRect(xcb_window_t window) const {
        TReply geometry(
            xcb_get_geometry_reply(fConnection, xcb_get_geometry(fConnection, window), nullptr));
        TReply origin(xcb_translate_coordinates_reply(
            fConnection, xcb_translate_coordinates(fConnection, window, Root(), 0, 0), nullptr));
        if (!geometry || !origin) {
            return std::nullopt;
        }
        return TDesktopRect{origin->dst_x, origin->dst_y, geometry->width, geometry->height};
    }

    /// The child of the root that holds `window` (its frame under a reparenting manager).
    [[nodiscard]] xcb_window_t TopLevelOf(xcb_window_t window) const {
        const xcb_window_t root = Root();
        for (int depth = 0; depth < 64 && window != XCB_NONE && window != root; ++depth) {
            TReply tree(
                xcb_query_tree_reply(fConnection, xcb_query_tree(fConnection, window), nullptr));
            if (!tree) {
                return XCB_NONE;
            }
            if (tree->parent == root) {
                return window;
            }
            window = tree->parent;
        }
        return XCB_NONE;
    }

private:
    int fScreenNumber = 0;
    xcb_connection_t* fConnection;
};

/// The window the user works in: the manager's active window, else the focused top level.
xcb_window_t ActiveWindow(const TXcbDisplay& display) {
    const auto active =
        display.Cardinals(display.Root(), display.Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1);
    if (active && (*active)[0] != XCB_NONE) {
        return (*active)[0];
    }
    TReply focus(xcb_get_input_focus_reply(display.Connection(),
                                           xcb_get_input_focus(display.Connection()), nullptr));
    // PointerRoot (1) and None (0) name no window.
    if (!focus || focus->focus <= 1) {
        return XCB_NONE;
    }
    return display.TopLevelOf(focus->focus);
}

/// The window with its frame: the manager's frame extents around it, or without them the
/// top-level window that holds it.
std::optional<TDesktopRect> FramedRect(const TXcbDisplay& display, xcb_window_t window) {
    const std::optional<TDesktopRect> client = display.RootRect(window);
    if (!client) {
        return std::nullopt;
    }
    const auto extents =
        display.Cardinals(window, display.Atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
    if (extents) {
        const auto [left, right, top, bottom] = *extents;
        return TDesktopRect{client->Left - static_cast<int>(left),
                            client->Top - static_cast<int>(top),
                            client->Width + static_cast<int>(left + right),
                            client->Height + static_cast<int>(top + bottom)};
    }
    const xcb_window_t topLevel = display.TopLevelOf(window);
    return topLevel == XCB_NONE ? client : display.RootRect(topLevel);
}

/// One grabber for every capture of the run: setting one up (connection, shared-memory segment)
/// costs far more than a grab, and Print Screen should answer at once. GUI thread only.
TScreenGrabber* SharedGrabber() {
    static const std::unique_ptr<TScreenGrabber> grabber = CreateScreenGrabber();
    return grabber.get();
}

std::string& Note() {
    static std::string note;
    return note;
}

/// Whether the desktop's portal lets the user pick a window: GNOME's and KDE's do; the wlroots
/// one photographs the whole output whatever is asked.
bool DesktopOffersWindowPick() {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    const std::string name = desktop != nullptr ? desktop : "";
    return name.find("GNOME") != std::string::npos || name.find("KDE") != std::string::npos;
}

/// Wayland: no program may learn which window is active, so the window modes let the user pick
/// it through the portal where it can, else take the whole desktop and say so once.
TBitmap CaptureWindowWayland(int mode) {
    static TDesktopPortal portal;
    static bool toldWholeScreen = false;
    std::string problem;
    std::optional<TBitmap> shot;
    if (mode != 0 && DesktopOffersWindowPick()) {
        shot = PickPortalScreenshot(portal, problem);
    } else {
        shot = TakePortalScreenshot(portal, problem);
        if (shot && mode != 0 && !toldWholeScreen) {
            toldWholeScreen = true;
            problem = "This desktop does not let programs photograph a single window, so "
                      "Quorvane took the whole screen instead.";
        }
    }
    Note() = problem;
    return shot ? std::move(*shot) : TBitmap();
}

} // namespace

std::string CaptureWindowNote() {
    return Note();
}

TBitmap CaptureWindow(int mode) {
    if (mode < 0 || mode > 2) {
        return {};
    }
    Note().clear();
    if (WaylandSession()) {
        return CaptureWindowWayland(mode);
    }
    TScreenGrabber* grabber = SharedGrabber();
    if (grabber == nullptr) {
        return {};
    }
    std::optional<TDesktopRect> rect;
    if (mode == 0) {
        rect = grabber->DesktopRect();
    } else {
        const TXcbDisplay display;
        if (!display.Open()) {
            return {};
        }
        const xcb_window_t window = ActiveWindow(display);
        if (window == XCB_NONE) {
            return {};
        }
        rect = mode == 1 ? FramedRect(display, window) : display.RootRect(window);
    }
    TBitmap bitmap;
    if (!rect || rect->Width <= 0 || rect->Height <= 0 || !grabber->Grab(*rect, bitmap)) {
        return {};
    }
    return bitmap;
}

} // namespace qv::platform
