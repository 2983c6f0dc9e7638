#include "core/capture/PinView.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

namespace qv {

namespace {

// Zooms within this of a step count as that step (thirds are not exact in binary).
constexpr double SameZoom = 1e-9;

} // namespace

double NextPinZoom(double zoom, int notches) {
    const auto first = std::begin(PinZoomSteps);
    const auto last = std::end(PinZoomSteps);
    // The step at or just above `zoom`.
    auto at = std::find_if(first, last, [zoom](double step) { return step >= zoom - SameZoom; });
    std::ptrdiff_t index = std::distance(first, at);
    const bool onStep = at != last && std::abs(*at - zoom) <= SameZoom;
    if (notches > 0) {
        index += onStep ? notches : notches - 1;
    } else if (notches < 0) {
        index += notches;
    } else if (!onStep) {
        return zoom;
    }
    const std::ptrdiff_t count = std::distance(first, last);
    return PinZoomSteps[std::clamp(index, std::ptrdiff_t{0}, count - 1)];
}

int NextPinOpacity(int opacity, int notches) {
    return std::clamp(opacity + (notches * PinOpacityStep), PinMinOpacity, PinMaxOpacity);
}

int PinDeviceExtent(int extent, double zoom) {
    return std::max(1, static_cast<int>(std::lround(extent * zoom)));
}

int PinLogicalExtent(int extent, double zoom, double ratio) {
    const int device = PinDeviceExtent(extent, zoom);
    // A tolerance so that 250 / 1.25 gives 200, not 201 from a rounding error.
    return std::max(1, static_cast<int>(std::ceil((device / ratio) - 1e-9)));
}

} // namespace qv
