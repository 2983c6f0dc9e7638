#include "ui/capture/TCaptureHooks.h"

#include <QGuiApplication>
#include <QSystemTrayIcon>

namespace qv {

std::unique_ptr<platform::TGlobalHotkeys> DesktopHotkeys() {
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
