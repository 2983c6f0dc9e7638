#include "ui/capture/TCaptureHooks.h"

#include "platform/UScreenshotFunc.h"

#include <QGuiApplication>
#include <QSystemTrayIcon>

namespace qv {

std::unique_ptr<platform::TGlobalHotkeys> DesktopHotkeys() {
    // On Wayland no program may grab keys (through XWayland only while one of its own windows
    // has the focus): the desktop portal binds them where the desktop offers that.
    if (platform::WaylandSession()) {
        return platform::CreatePortalHotkeys();
    }
    void* connection = nullptr;
#if QT_CONFIG(xcb)
    // The keys must arrive on the toolkit's own connection to reach its native event filters.
    if (const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        connection = x11->connection();
    }
#endif
    return platform::CreateGlobalHotkeys(connection);
}

bool DesktopTrayAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace qv
