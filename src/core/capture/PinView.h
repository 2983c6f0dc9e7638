// The arithmetic of a picture pinned on the screen: its zoom and opacity steps and the window
// size that shows each picture pixel as exactly one screen pixel at zoom 1.
#pragma once

namespace qv {

/// The zoom steps of a pin, smallest to largest; 1 is one screen pixel per picture pixel.
inline constexpr double PinZoomSteps[] = {0.25, 1.0 / 3, 0.5, 2.0 / 3, 1, 1.5, 2, 3, 4, 6, 8};

/// The opacity limits and step of a pin, in percent.
inline constexpr int PinMinOpacity = 20;
inline constexpr int PinMaxOpacity = 100;
inline constexpr int PinOpacityStep = 10;

/// The zoom one wheel notch away from `zoom`: the next step up (`notches` > 0) or down
/// (`notches` < 0), several steps for several notches, held at the first and last step. A zoom
/// between steps moves to the neighbouring step in the wheel's direction.
double NextPinZoom(double zoom, int notches);

/// The opacity `notches` steps of PinOpacityStep away, held within PinMinOpacity..PinMaxOpacity.
int NextPinOpacity(int opacity, int notches);

/// The window's size in logical pixels for a picture `extent` pixels long shown at `zoom` on a
/// screen of scale `ratio` (device pixels per logical pixel): the shown picture's device extent
/// divided by the scale, rounded up, so the window holds every device pixel of it.
int PinLogicalExtent(int extent, double zoom, double ratio);

/// The device extent of the picture shown at `zoom` (at least 1).
int PinDeviceExtent(int extent, double zoom);

} // namespace qv
