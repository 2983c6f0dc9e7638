// Photographing the screen: a rectangle of the desktop, the active window with its frame, or its
// client area. Physical pixels: on high-DPI or several screens the rectangle is in the desktop's
// device pixels.
#pragma once

#include "core/capture/DesktopGeometry.h"
#include "core/image/TBitmap.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qv::platform {

/// 32-bit pixels 0x??RRGGBB (the top byte undefined) that a grabber lends, rows `Stride` bytes
/// apart; nothing lent when `Pixels` is null.
struct TLentPixels {
    const std::uint32_t* Pixels = nullptr;
    std::size_t Stride = 0;
};

/// Grabs screen rectangles repeatedly without allocating per grab (shared memory where the
/// display server offers it). Not thread-safe; one per window that grabs.
class TScreenGrabber {
public:
    virtual ~TScreenGrabber() = default;
    /// Copies the desktop rectangle into `into`, which is resized (only when its size differs)
    /// to the rectangle's size as a 24-bit bitmap. Parts outside every screen come out black.
    /// Returns false when the screen cannot be read.
    virtual bool Grab(const TDesktopRect& rect, TBitmap& into) = 0;
    /// Grabs like Grab, but where the display server's pixels already are 32-bit 0x??RRGGBB and
    /// the rectangle lies on the desktop, lends them as they are in `lent` (valid until the next
    /// grab; `into` untouched) instead of converting them. Otherwise fills `into` as Grab does
    /// and lends nothing.
    virtual bool GrabLending(const TDesktopRect& rect, TBitmap& into, TLentPixels& lent) {
        lent = {};
        return Grab(rect, into);
    }
    /// Lends the pixels of `rect` as GrabLending does and reads the pointer's device position in
    /// the same exchange with the display server, so a refresh whose block stays where it was
    /// waits for the server once. False when it cannot (nothing lent, `pointer` untouched): then
    /// the caller asks for the pointer and grabs the ordinary way.
    virtual bool GrabLendingWithPointer(const TDesktopRect& /*rect*/, TLentPixels& lent,
                                        TDesktopPoint& /*pointer*/) {
        lent = {};
        return false;
    }
    /// The size of the whole desktop (all screens) in device pixels.
    virtual TDesktopRect DesktopRect() = 0;
    /// Why the last grab failed, as a message for the user ("" when there is nothing to say,
    /// e.g. the user cancelled).
    [[nodiscard]] virtual std::string Problem() const { return {}; }
    /// Where the pointer was in the last grabbed picture, when the grabber learns it with the
    /// pixels (a screen cast's cursor metadata); nothing when the display server must be asked.
    [[nodiscard]] virtual std::optional<TDesktopPoint> Pointer() const { return std::nullopt; }
};

/// What a grabber is for: single photographs, or a view refreshed many times a second.
enum class TGrabUse {
    Photographs,
    LiveView,
};

/// The grabber of this system's display (nullptr when no display can be opened). Under Wayland,
/// photographs come from the desktop portal; a live view still reads the X server (XWayland),
/// as a portal screenshot per refresh would stall it.
std::unique_ptr<TScreenGrabber> CreateScreenGrabber(TGrabUse use = TGrabUse::Photographs);

/// Where a live view keeps the desktop's permission between runs (a screen cast's restore token),
/// so the user is asked once. Either function may be empty.
struct TLiveViewPermission {
    std::function<std::string()> Load;
    std::function<void(const std::string&)> Save;
};

/// The grabber of a view refreshed many times a second: the X server's screen under X11 and
/// Windows; under Wayland a screen cast through the desktop portal and PipeWire, which asks the
/// user once (their answer kept through `permission`) and then streams the monitor. The cast
/// starts in the background: until its first picture, Grab fails and Problem() says why.
std::unique_ptr<TScreenGrabber> CreateLiveViewGrabber(TLiveViewPermission permission);

/// True in a Wayland session, where programs may neither read the screen through X11 nor grab
/// keys: the portal grabber is used, and the desktop's own shortcuts replace the hotkeys.
bool WaylandSession();

/// CaptureWindow modes: 0 the whole desktop, 1 the foreground window with its frame, 2 its client
/// area. Returns an empty bitmap when nothing can be grabbed.
TBitmap CaptureWindow(int mode);

/// A message for the user about the last CaptureWindow: why it failed, or that it took something
/// else than asked (said once per run). "" when there is nothing to say.
std::string CaptureWindowNote();

} // namespace qv::platform
