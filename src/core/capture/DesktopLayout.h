// The desktop as the display server lays it out: monitors as rectangles in device pixels, each
// with its scale. Windows are placed in logical pixels: a monitor keeps its device origin in
// logical coordinates and divides its extent by its scale, so one logical point per monitor
// stands for `scale` device pixels. Every grab converts through here; nothing else converts.
#pragma once

#include "core/capture/DesktopGeometry.h"

#include <cstddef>
#include <vector>

namespace qv {

/// One monitor: its rectangle in device pixels and how many device pixels one logical pixel is.
struct TMonitor {
    TDesktopRect Device;
    double Scale = 1.0;
    bool Primary = false;
    /// The monitor's rectangle in logical pixels: the same origin, the extent divided by the
    /// scale and rounded.
    [[nodiscard]] TDesktopRect Logical() const noexcept;
    /// A logical point to device pixels on this monitor (relative to its origin, rounded).
    [[nodiscard]] TDesktopPoint ToDevice(TDesktopPoint logical) const noexcept;
    /// A logical extent to device pixels (rounded).
    [[nodiscard]] int ToDeviceExtent(int logical) const noexcept;
    /// The logical extent that comes closest to `device` pixels (at least 1 for a positive one).
    [[nodiscard]] int ToLogicalExtent(int device) const noexcept;
};

class TDesktopLayout {
public:
    /// A desktop of the given monitors. None, or a scale that is not positive, gives one 1:1
    /// monitor of `fallback` (an empty desktop still answers every question). Without a monitor
    /// marked primary the first one is.
    explicit TDesktopLayout(std::vector<TMonitor> monitors, TDesktopRect fallback = {});

    [[nodiscard]] const std::vector<TMonitor>& Monitors() const noexcept { return fMonitors; }
    [[nodiscard]] const TMonitor& Primary() const noexcept { return fMonitors[fPrimary]; }

    /// The monitor under a pointer at device position `device`: the one containing it, else the
    /// nearest one.
    [[nodiscard]] const TMonitor& MonitorAtDevice(TDesktopPoint device) const noexcept;
    /// The monitor holding the logical point: the one whose logical rectangle contains it, else
    /// the nearest one.
    [[nodiscard]] const TMonitor& MonitorAtLogical(TDesktopPoint logical) const noexcept;
    /// The monitor a window of this logical geometry belongs to: the one containing its centre,
    /// else the one it overlaps most, else the one nearest to its centre.
    [[nodiscard]] const TMonitor& MonitorOfWindow(const TDesktopRect& logical) const noexcept;

    /// A logical point to device pixels, on the monitor holding it.
    [[nodiscard]] TDesktopPoint ToDevice(TDesktopPoint logical) const noexcept;

    /// The device rectangle beneath the part (offset, size; logical, relative to the window) of
    /// a window whose outer logical geometry is `window`. The window's device origin is placed
    /// as the window system places it (on the window's monitor, relative to that monitor's
    /// origin); the part's edges are scaled from there, so neighbouring parts stay adjacent.
    [[nodiscard]] TDesktopRect DeviceRectOf(const TDesktopRect& window,
                                            const TDesktopRect& part) const noexcept;

private:
    std::vector<TMonitor> fMonitors;
    std::size_t fPrimary = 0;
};

/// Rounds to the nearest integer, halves upwards, as window systems round scaled coordinates.
int RoundScaled(double value) noexcept;

/// A logical extent (or offset) to device pixels at `scale` (rounded).
int ToDeviceExtent(int logical, double scale) noexcept;

/// The logical extent at `scale` that comes closest to `device` pixels (at least 1 for a positive
/// one).
int ToLogicalExtent(int device, double scale) noexcept;

} // namespace qv
