// CaptureWindow: 0 the desktop window through its whole-window device context, 1 the foreground
// window with its frame (whole-window device context), 2 the foreground window's client area
// (client device context). The rectangle's size is the bitmap's size; the copy starts at (0,0)
// of the device context.
#include "platform/UScreenshotFunc.h"
#include "platform/windows/WinGrab.h"

#include <windows.h>

namespace qv::platform {

TBitmap CaptureWindow(int mode) {
    HWND window = nullptr;
    if (mode == 0) {
        window = GetDesktopWindow();
    } else if (mode == 1 || mode == 2) {
        window = GetForegroundWindow();
    }
    if (window == nullptr) {
        return {};
    }
    RECT rect{};
    const bool client = mode == 2;
    const win::TWindowDC dc(window, client ? GetDC(window) : GetWindowDC(window));
    if (dc.Get() == nullptr ||
        !(client ? GetClientRect(window, &rect) : GetWindowRect(window, &rect))) {
        return {};
    }
    TBitmap bitmap;
    win::TDibTarget target;
    if (!target.Copy(dc.Get(), 0, 0, rect.right - rect.left, rect.bottom - rect.top, bitmap)) {
        return {};
    }
    return bitmap;
}

} // namespace qv::platform

namespace qv::platform {

bool WaylandSession() {
    return false;
}

std::string CaptureWindowNote() {
    // GDI reads every window directly: there is never anything to tell.
    return {};
}

} // namespace qv::platform
