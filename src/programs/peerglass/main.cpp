// Program entry of peerglass, the magnifier: the single-instance guard first, then its window.
#include "platform/TerminationSignals.h"
#include "platform/UCheckPrevious.h"
#include "ui/magnifier/uZoom.h"

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    try {
        // A second start from the same path brings the running magnifier forward and ends.
        if (qv::platform::CheckPreviousInstance(0, 1)) {
            return 0;
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lookwell"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quorvane/quorvane.png")));

    peerglass::TForm1 form;
    form.show();
    qv::platform::SetInstanceWindow(static_cast<qv::platform::TWindowHandle>(form.winId()));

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

    const int termination = qv::platform::InstallTerminationHandler();
    QSocketNotifier terminate(termination, QSocketNotifier::Read);
    QObject::connect(&terminate, &QSocketNotifier::activated, &form, [&form] { form.close(); });
    terminate.setEnabled(termination >= 0);

    return QApplication::exec();
}
