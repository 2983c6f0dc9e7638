// The outside services of the capture commands: the screen grabber, the Print Screen hotkeys,
// the notification area and the hotkey grabs. The main window holds one set; tests replace them.
#pragma once

#include "core/image/TBitmap.h"
#include "platform/GlobalHotkeys.h"
#include "platform/UScreenshotFunc.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace qv {

/// The hotkeys of the desktop the application runs on (nullptr when it has none).
std::unique_ptr<platform::TGlobalHotkeys> DesktopHotkeys();

/// Whether the desktop shows a notification area for tray icons.
bool DesktopTrayAvailable();

struct TCaptureHooks {
    /// Makes the grabber the sniper windows photograph with (nullptr: no screen to read).
    std::function<std::unique_ptr<platform::TScreenGrabber>()> MakeGrabber = [] {
        return platform::CreateScreenGrabber();
    };
    /// Makes the Print Screen hotkeys of tray mode.
    std::function<std::unique_ptr<platform::TGlobalHotkeys>()> MakeHotkeys = DesktopHotkeys;
    /// Whether a notification area exists.
    std::function<bool()> TrayAvailable = DesktopTrayAvailable;
    /// The hotkeys' grabs: 0 the desktop, 1 the active window with its frame, 2 its client area.
    std::function<TBitmap(int)> CaptureWindow = platform::CaptureWindow;
    /// What the last CaptureWindow has to tell the user ("" when nothing).
    std::function<std::string()> CaptureNote = platform::CaptureWindowNote;
    /// Whether sniper windows live in full-screen overlays holding a screenshot: where windows
    /// cannot learn their place (Wayland, also through XWayland, whose windows the portal's
    /// screenshots show at their Wayland place).
    std::function<bool()> UseOverlay = platform::WaylandSession;
    /// Called with each sniper window just before it is shown modally.
    std::function<void(QWidget&)> SniperOpened;
};

} // namespace qv
