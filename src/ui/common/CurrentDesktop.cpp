#include "ui/common/CurrentDesktop.h"

#include "platform/DisplayQueries.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace qv {

bool DisplayServerAnswers() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform == QLatin1String("windows");
}

TDesktopLayout CurrentDesktop() {
    const std::vector<platform::TMonitorRect> devices =
        DisplayServerAnswers() ? platform::DeviceMonitors() : std::vector<platform::TMonitorRect>{};
    std::vector<TMonitor> monitors;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        const double scale = screen->devicePixelRatio();
        // Screens keep their device origin in logical coordinates, so the origin finds the
        // display server's monitor.
        TWindowRect device{logical.x(), logical.y(), RoundScaled(logical.width() * scale),
                           RoundScaled(logical.height() * scale)};
        for (const platform::TMonitorRect& monitor : devices) {
            if (monitor.Rect.Left == logical.x() && monitor.Rect.Top == logical.y()) {
                device.Width = monitor.Rect.Width;
                device.Height = monitor.Rect.Height;
            }
        }
        monitors.push_back({device, scale, screen == primary});
    }
    return TDesktopLayout(std::move(monitors));
}

const TMonitor& MonitorOf(const TDesktopLayout& desktop, const QScreen& screen) {
    const QRect logical = screen.geometry();
    return desktop.MonitorOfWindow(ToWindowRect(logical));
}

TDesktopPoint DevicePointerPosition(const TDesktopLayout& desktop) {
    if (DisplayServerAnswers()) {
        if (const auto pointer = platform::DevicePointer()) {
            return {pointer->Left, pointer->Top};
        }
    }
    const QPoint logical = QCursor::pos();
    return desktop.ToDevice({logical.x(), logical.y()});
}

} // namespace qv
