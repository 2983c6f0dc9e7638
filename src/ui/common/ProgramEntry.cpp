#include "ui/common/ProgramEntry.h"

#include "platform/TerminationSignals.h"
#include "platform/UCheckPrevious.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <iostream>
#include <vector>

namespace qv {

namespace {

/// Ends the program as a normal close does, whatever modal window is open: every event loop,
/// the nested ones of modal windows included, is told to end (a loop started later ends at
/// once), every other window closes, and the main window closes, saving what a close saves.
void EndProgram(QWidget& window) {
    QCoreApplication::exit(0);
    std::vector<QPointer<QWidget>> others;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible()) {
            others.emplace_back(other);
        }
    }
    for (const QPointer<QWidget>& other : others) {
        if (other == nullptr || !other->isVisible()) {
            continue;
        }
        // The window's own close first (a progress box cancels its work); a dialog that refuses
        // to close (a message box without a way out) is ended all the same.
        other->close();
        if (auto* dialog = qobject_cast<QDialog*>(other.data());
            dialog != nullptr && dialog->isVisible()) {
            dialog->done(QDialog::Rejected);
        } else if (other != nullptr && other->isVisible()) {
            other->hide();
        }
    }
    window.close();
}

} // namespace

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
        QObject::connect(termination, &QSocketNotifier::activated, &window, [&window] {
            if (platform::TakeTerminationRequests()) {
                EndProgram(window);
            }
        });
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
