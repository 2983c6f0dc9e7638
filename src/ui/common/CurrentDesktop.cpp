/*
 * Joins the toolkit's view of the screens with the display server's exact pixel sizes. Each call
 * asks both anew and keeps nothing, so a layout describes the moment it was made.
 * DisplayServerAnswers guards the platform queries, and without an answer the toolkit's values
 * stand in.
 */
#include "ui/common/CurrentDesktop.h"

#include "platform/DisplayQueries.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace qv {

platform::TToolkitDisplay ToolkitDisplay() {
    return platform::ToolkitDisplay(QGuiApplication::platformName().toStdString());
}

bool DisplayServerAnswers() {
    return ToolkitDisplay().ServerAnswers;
}

TDesktopLayout CurrentDesktop() {
    const std::vector<TMonitor> devices =
        DisplayServerAnswers() ? platform::DeviceMonitors() : std::vector<TMonitor>{};
    std::vector<TMonitor> monitors;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        const double scale = screen->devicePixelRatio();
        // Screens keep their device origin in logical coordinates, so the origin finds the
        // display server's monitor.
        TDesktopRect device{logical.x(), logical.y(), ToDeviceExtent(logical.width(), scale),
                            ToDeviceExtent(logical.height(), scale)};
        // Scaling a rounded logical size can miss the true one: 2560 pixels at 1.5 are 1707
        // logical, which scale back to 2560.5. A monitor with the same origin therefore replaces
        // the computed size.
        for (const TMonitor& monitor : devices) {
            if (monitor.Device.Left == logical.x() && monitor.Device.Top == logical.y()) {
                device.Width = monitor.Device.Width;
                device.Height = monitor.Device.Height;
            }
        }
        monitors.push_back({device, scale, screen == primary});
    }
    return TDesktopLayout(std::move(monitors));
}

// Finds the monitor by the screen's present geometry, so `desktop` must come from the same screen
// arrangement.
const TMonitor& MonitorOf(const TDesktopLayout& desktop, const QScreen& screen) {
    const QRect logical = screen.geometry();
    return desktop.MonitorOfWindow(ToDesktopRect(logical));
}

TDesktopPoint DevicePointerPosition(const TDesktopLayout& desktop) {
    if (DisplayServerAnswers()) {
        // The server may still give no position; the toolkit's is then converted below.
        if (const auto pointer = platform::DevicePointer()) {
            return *pointer;
        }
    }
    const QPoint logical = QCursor::pos();
    return desktop.ToDevice({logical.x(), logical.y()});
}

} // namespace qv
