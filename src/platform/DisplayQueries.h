// What the capture windows ask the display server beyond pixels: where the monitors are in device
// pixels, where the pointer is in device pixels, whether whole-window opacity shows through, and
// whether a hidden window has really left the screen. Answers are "unknown" (empty, false) where
// a display server keeps them to itself; callers then fall back to the toolkit's view.
#pragma once

#include "core/capture/DesktopLayout.h"
#include "platform/UCheckPrevious.h"
#include "platform/UScreenshotFunc.h"

#include <optional>
#include <vector>

namespace qv::platform {

/// The monitors as the display server lays them out: their device rectangles and which one is
/// primary (the scale is the toolkit's to say and stays 1); empty when they cannot be asked for.
std::vector<TMonitor> DeviceMonitors();

/// The pointer's position in device pixels; nothing when it cannot be asked for.
std::optional<TDesktopPoint> DevicePointer();

/// Whether a window's whole-window opacity makes what lies beneath visible (a compositor blends
/// windows). Without one, the window stays a solid block and must change its shape instead.
bool WindowOpacityShows();

/// Whether a compositor draws the screen, so a window that is gone leaves the screen's picture
/// only with the compositor's next frame.
bool CompositorDraws();

/// Whether the top-level window `window` and its frame are no longer mapped on screen.
bool WindowOffScreen(TWindowHandle window);

} // namespace qv::platform
