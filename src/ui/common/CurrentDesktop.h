// The desktop model of the core filled from the toolkit's screens (logical geometry and scale)
// and the display server's monitors (exact device rectangles), and the pointer in device pixels.
#pragma once

#include "core/capture/DesktopLayout.h"
#include "platform/ToolkitDisplay.h"

#include <QRect>

class QScreen;

namespace qv {

/// The monitors as they are now. Where the display server does not say where its monitors are
/// (or the toolkit draws off-screen), a monitor's device rectangle is its logical one scaled.
TDesktopLayout CurrentDesktop();

/// The monitor of the desktop that is the toolkit's `screen`.
const TMonitor& MonitorOf(const TDesktopLayout& desktop, const QScreen& screen);

/// What the platform layer can do for the toolkit's windows on the display platform it runs on.
platform::TToolkitDisplay ToolkitDisplay();

/// Whether the display server behind the toolkit is one the platform layer asks (X11, Windows);
/// not when the toolkit draws off-screen.
bool DisplayServerAnswers();

/// The pointer in device pixels: asked of the display server where it answers, else the
/// toolkit's logical position converted through `desktop`.
TDesktopPoint DevicePointerPosition(const TDesktopLayout& desktop);

/// A logical rectangle of the core as a QRect and back.
inline QRect ToQRect(const TDesktopRect& rect) {
    return {rect.Left, rect.Top, rect.Width, rect.Height};
}
inline TDesktopRect ToDesktopRect(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

} // namespace qv
