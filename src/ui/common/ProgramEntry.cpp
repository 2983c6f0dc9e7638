#include "ui/common/ProgramEntry.h"

#include "platform/TerminationSignals.h"
#include "platform/UCheckPrevious.h"

#include <QSocketNotifier>
#include <QWidget>

namespace qv {

void WatchInstanceRequests(QWidget& window, std::function<void(const std::string&)> onRequest) {
    platform::SetInstanceWindow(static_cast<platform::TWindowHandle>(window.winId()));
    if (const int handle = platform::ActivationHandle(); handle >= 0) {
        auto* activation = new QSocketNotifier(handle, QSocketNotifier::Read, &window);
        QObject::connect(activation, &QSocketNotifier::activated, &window,
                         [&window, onRequest = std::move(onRequest)] {
                             for (const std::string& request : platform::TakeInstanceRequests()) {
                                 if (request != "activate") {
                                     if (onRequest) {
                                         onRequest(request);
                                     }
                                     continue;
                                 }
                                 window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
                                 window.show();
                                 window.raise();
                                 window.activateWindow();
                             }
                         });
    }
    if (const int handle = platform::InstallTerminationHandler(); handle >= 0) {
        auto* termination = new QSocketNotifier(handle, QSocketNotifier::Read, &window);
        QObject::connect(termination, &QSocketNotifier::activated, &window,
                         [&window] { window.close(); });
    }
}

} // namespace qv
