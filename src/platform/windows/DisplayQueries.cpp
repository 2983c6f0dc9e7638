// Display queries on Windows. The programs are per-monitor DPI aware (their manifests say so),
// so monitor rectangles and the cursor come in physical pixels; the desktop window manager
// composes every window from Windows 8 on.
#include "platform/DisplayQueries.h"

#include <windows.h>

namespace qv::platform {

namespace {

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(monitor, &info) != 0) {
        const RECT& r = info.rcMonitor;
        reinterpret_cast<std::vector<TMonitor>*>(data)->push_back(
            {{r.left, r.top, r.right - r.left, r.bottom - r.top},
             1.0,
             (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    }
    return TRUE;
}

} // namespace

std::vector<TMonitor> DeviceMonitors() {
    std::vector<TMonitor> monitors;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

std::optional<TDesktopPoint> DevicePointer() {
    POINT point{};
    if (GetPhysicalCursorPos(&point) == 0) {
        return std::nullopt;
    }
    return TDesktopPoint{point.x, point.y};
}

bool WindowOpacityShows() {
    return true;
}

bool CompositorDraws() {
    return true;
}

bool WindowOffScreen(TWindowHandle window) {
    const auto handle = reinterpret_cast<HWND>(window);
    return IsWindow(handle) == 0 || IsWindowVisible(handle) == 0;
}

} // namespace qv::platform
