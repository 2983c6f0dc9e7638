/*
 * Maps between logical and device pixels on a desktop whose monitors may differ in scale. The
 * layout first drops unusable monitors and guarantees that at least one remains, and every lookup
 * relies on that. A conversion first picks a monitor, by containment or by distance, and then
 * scales relative to that monitor's origin, which is the same number in both coordinate systems.
 * All rounding goes through one function, so sizes and positions computed separately agree.
 */
#include "core/capture/DesktopLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qv {

namespace {

/// Squared distance from a point to a rectangle (0 inside); 64-bit so far points cannot overflow.
std::int64_t DistanceSquared(const TDesktopRect& rect, TDesktopPoint point) noexcept {
    // Right() is exclusive, so the last column inside is Right() - 1; a point at Right() is
    // already one pixel away.
    const std::int64_t dx =
        point.X < rect.Left ? rect.Left - point.X : std::max(0, point.X - (rect.Right() - 1));
    const std::int64_t dy =
        point.Y < rect.Top ? rect.Top - point.Y : std::max(0, point.Y - (rect.Bottom() - 1));
    return dx * dx + dy * dy;
}

std::int64_t OverlapArea(const TDesktopRect& a, const TDesktopRect& b) noexcept {
    const std::int64_t width = std::min(a.Right(), b.Right()) - std::max(a.Left, b.Left);
    const std::int64_t height = std::min(a.Bottom(), b.Bottom()) - std::max(a.Top, b.Top);
    // Both extents must be positive: for rectangles apart in both directions, two negative extents
    // would multiply to a positive area.
    return width > 0 && height > 0 ? width * height : 0;
}

/// The monitor whose rectangle (chosen by `rectOf`) contains the point, else the nearest one.
template <typename RectOf>
const TMonitor& Nearest(const std::vector<TMonitor>& monitors, TDesktopPoint point,
                        RectOf rectOf) noexcept {
    // The list must not be empty. The strict comparison below keeps the earlier monitor when two
    // are equally near.
    const TMonitor* best = &monitors.front();
    std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
    for (const TMonitor& monitor : monitors) {
        const std::int64_t distance = DistanceSquared(rectOf(monitor), point);
        if (distance < bestDistance) {
            best = &monitor;
            bestDistance = distance;
        }
    }
    return *best;
}

} // namespace

int RoundScaled(double value) noexcept {
    // Halves go up for negative values too: -2.5 gives -2, where std::round would give -3.
    return static_cast<int>(std::floor(value + 0.5));
}

TDesktopRect TMonitor::Logical() const noexcept {
    return {Device.Left, Device.Top, RoundScaled(Device.Width / Scale),
            RoundScaled(Device.Height / Scale)};
}

TDesktopPoint TMonitor::ToDevice(TDesktopPoint logical) const noexcept {
    // Only the distance from the origin is scaled: with the origin at 1920 and scale 1.5, logical
    // 2020 becomes 1920 + 150 = 2070.
    return {Device.Left + RoundScaled((logical.X - Device.Left) * Scale),
            Device.Top + RoundScaled((logical.Y - Device.Top) * Scale)};
}

int ToDeviceExtent(int logical, double scale) noexcept {
    return RoundScaled(logical * scale);
}

int ToLogicalExtent(int device, double scale) noexcept {
    const int logical = RoundScaled(device / scale);
    // One device pixel at scale 3 would round to 0, and a visible extent would vanish.
    return device > 0 ? std::max(logical, 1) : logical;
}

int TMonitor::ToDeviceExtent(int logical) const noexcept {
    // The qualification is needed because the member's name hides the free function.
    return qv::ToDeviceExtent(logical, Scale);
}

int TMonitor::ToLogicalExtent(int device) const noexcept {
    return qv::ToLogicalExtent(device, Scale);
}

TDesktopLayout::TDesktopLayout(std::vector<TMonitor> monitors, TDesktopRect fallback)
    : fMonitors(std::move(monitors)) {
    std::erase_if(fMonitors, [](const TMonitor& monitor) {
        // Written as a negated comparison so that a NaN scale is dropped as well.
        return !(monitor.Scale > 0.0) || monitor.Device.Width <= 0 || monitor.Device.Height <= 0;
    });
    if (fMonitors.empty()) {
        fMonitors.push_back({fallback, 1.0, true});
    }
    const auto primary = std::find_if(fMonitors.begin(), fMonitors.end(),
                                      [](const TMonitor& monitor) { return monitor.Primary; });
    // An index, unlike a pointer, stays valid when the layout is copied or moved.
    fPrimary = primary == fMonitors.end() ? 0 : std::size_t(primary - fMonitors.begin());
}

const TMonitor& TDesktopLayout::MonitorAtDevice(TDesktopPoint device) const noexcept {
    return Nearest(fMonitors, device, [](const TMonitor& monitor) { return monitor.Device; });
}

const TMonitor& TDesktopLayout::MonitorAtLogical(TDesktopPoint logical) const noexcept {
    return Nearest(fMonitors, logical, [](const TMonitor& monitor) { return monitor.Logical(); });
}

const TMonitor& TDesktopLayout::MonitorOfWindow(const TDesktopRect& logical) const noexcept {
    // Logical rectangles can leave gaps: a monitor 3840 wide at scale 2 covers logical 0..1919,
    // while its right neighbour still starts at 3840. A window's centre may fall between them,
    // hence the overlap and distance fallbacks.
    const TDesktopPoint centre{logical.Left + logical.Width / 2, logical.Top + logical.Height / 2};
    for (const TMonitor& monitor : fMonitors) {
        if (DistanceSquared(monitor.Logical(), centre) == 0) {
            return monitor;
        }
    }
    const TMonitor* best = nullptr;
    std::int64_t bestArea = 0;
    for (const TMonitor& monitor : fMonitors) {
        const std::int64_t area = OverlapArea(monitor.Logical(), logical);
        if (area > bestArea) {
            best = &monitor;
            bestArea = area;
        }
    }
    return best != nullptr ? *best : MonitorAtLogical(centre);
}

TDesktopPoint TDesktopLayout::ToDevice(TDesktopPoint logical) const noexcept {
    return MonitorAtLogical(logical).ToDevice(logical);
}

TDesktopRect TDesktopLayout::DeviceRectOf(const TDesktopRect& window,
                                          const TDesktopRect& part) const noexcept {
    const TMonitor& monitor = MonitorOfWindow(window);
    const TDesktopPoint origin = monitor.ToDevice({window.Left, window.Top});
    // Edges are scaled, not widths. At scale 1.5, parts 0..1 and 1..2 get the edges 0, 2 and 3, so
    // they meet at 2; widths scaled on their own would both be 2 and overlap.
    const int left = origin.X + monitor.ToDeviceExtent(part.Left);
    const int top = origin.Y + monitor.ToDeviceExtent(part.Top);
    return {left, top, origin.X + monitor.ToDeviceExtent(part.Right()) - left,
            origin.Y + monitor.ToDeviceExtent(part.Bottom()) - top};
}

} // namespace qv
