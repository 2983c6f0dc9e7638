// Program entry of quorvane: the single-instance guard first, then the main window.
#include "platform/TerminationSignals.h"
#include "platform/UCheckPrevious.h"
#include "ui/app/TForm1.h"

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    try {
        // A second start from the same path shows no window: the running instance comes forward.
        if (qv::platform::CheckPreviousInstance(0, 1)) {
            return 0;
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    QApplication application(argc, argv);
    // The application title; no display name, which Qt would append to every window caption.
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quorvane/quorvane.png")));

    qv::TForm1 form({qv::platform::ExecutablePath()});
    form.show();
    qv::platform::SetInstanceWindow(static_cast<qv::platform::TWindowHandle>(form.winId()));

    // Later starts ask this instance to come forward: restored if minimised, raised, activated.
    QSocketNotifier activation(qv::platform::ActivationHandle(), QSocketNotifier::Read);
    QObject::connect(&activation, &QSocketNotifier::activated, &form, [&form] {
        if (qv::platform::TakeActivationRequests()) {
            form.setWindowState(form.windowState() & ~Qt::WindowMinimized);
            form.show();
            form.raise();
            form.activateWindow();
        }
    });
    activation.setEnabled(qv::platform::ActivationHandle() >= 0);

    // A logout or Ctrl+C closes the window normally, so the settings are saved.
    const int termination = qv::platform::InstallTerminationHandler();
    QSocketNotifier terminate(termination, QSocketNotifier::Read);
    QObject::connect(&terminate, &QSocketNotifier::activated, &form, [&form] { form.close(); });
    terminate.setEnabled(termination >= 0);

    return QApplication::exec();
}
