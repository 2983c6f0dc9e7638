#include "ui/common/ProgramEntry.h"

#include "platform/TerminationSignals.h"
#include "platform/UCheckPrevious.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QWidget>

#include <iostream>

namespace qv {

void WatchInstanceRequests(QWidget& window, std::function<void()> comeForward,
                           std::function<void(const std::string&)> onRequest) {
    if (!comeForward) {
        comeForward = [&window] {
            window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
            window.show();
            window.raise();
            window.activateWindow();
        };
    }
    platform::SetInstanceWindow(static_cast<platform::TWindowHandle>(window.winId()));
    if (const int handle = platform::ActivationHandle(); handle >= 0) {
        auto* activation = new QSocketNotifier(handle, QSocketNotifier::Read, &window);
        QObject::connect(activation, &QSocketNotifier::activated, &window,
                         [comeForward = std::move(comeForward), onRequest = std::move(onRequest)] {
                             bool cameForward = false;
                             for (const std::string& request : platform::TakeInstanceRequests()) {
                                 if (request != "activate") {
                                     if (onRequest) {
                                         onRequest(request);
                                     }
                                 } else if (!cameForward) {
                                     cameForward = true;
                                     comeForward();
                                 }
                             }
                         });
    }
    if (const int handle = platform::InstallTerminationHandler(); handle >= 0) {
        auto* termination = new QSocketNotifier(handle, QSocketNotifier::Read, &window);
        QObject::connect(termination, &QSocketNotifier::activated, &window,
                         [&window] { window.close(); });
    }
}

int ReportStartFailure(int& argc, char** argv, const QString& title, const QString& message) {
    std::cerr << message.toStdString() << "\n";
    // Started from a menu there is no terminal: the error box is what the user sees.
    QApplication application(argc, argv);
    QMessageBox::critical(nullptr, title, message);
    return 1;
}

} // namespace qv
