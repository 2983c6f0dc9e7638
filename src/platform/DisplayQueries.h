// What the capture windows ask the display server beyond pixels: where the monitors are in device
// pixels, where the pointer is in device pixels, whether whole-window opacity shows through, and
// whether a hidden window has really left the screen. Answers are "unknown" (empty, false) where
// a display server keeps them to itself; callers then fall back to the toolkit's view.
#pragma once

#include "platform/UCheckPrevious.h"
#include "platform/UScreenshotFunc.h"

#include <optional>
#include <vector>

namespace qv::platform {

/// One monitor as the display server lays it out, in device pixels.
struct TMonitorRect {
    TScreenRect Rect;
    bool Primary = false;
};

/// The monitors in device pixels; empty when they cannot be asked for.
std::vector<TMonitorRect> DeviceMonitors();

/// The pointer's position in device pixels; nothing when it cannot be asked for.
std::optional<TScreenRect> DevicePointer();

/// Whether a window's whole-window opacity makes what lies beneath visible (a compositor blends
/// windows). Without one, the window stays a solid block and must change its shape instead.
bool WindowOpacityShows();

/// Whether a compositor draws the screen, so a window that is gone leaves the screen's picture
/// only with the compositor's next frame.
bool CompositorDraws();

/// Whether the top-level window `window` and its frame are no longer mapped on screen.
bool WindowOffScreen(TWindowHandle window);

} // namespace qv::platform
