// Program entry of peerglass, the magnifier: the single-instance guard first, then its window.
#include "platform/SystemServices.h"
#include "platform/UCheckPrevious.h"
#include "ui/common/ProgramEntry.h"
#include "ui/magnifier/uZoom.h"

#include <QApplication>
#include <QByteArray>
#include <QIcon>

#include <exception>

namespace {

// The magnifier is a program of its own that the main program only starts, so it presents itself
// under its own name rather than as Quorvane: "Lookwell" titles its start-failure box and is its
// window class on X11, by which desktops group and tell apart the two programs' windows. The
// file keeps the name peerglass, which the main program looks for in its folder.
const QString ApplicationName = QStringLiteral("Lookwell");

} // namespace

int main(int argc, char** argv) {
    qv::platform::UseThisSystem();
    try {
        // A second start from the same path brings the running magnifier forward and ends.
        if (qv::platform::CheckPreviousInstanceAnsi(0, 1)) {
            return 0;
        }
    } catch (const std::exception& error) {
        return qv::ReportStartFailure(argc, argv, ApplicationName, QString::fromUtf8(error.what()));
    }
    // Qt's own event loop instead of GLib's: the magnifier's only sources are its refresh timer
    // and its display connections, and GLib's loop costs more at each of the 40 wake-ups a
    // second. A value set by the user is left as it is.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) {
        qputenv("QT_NO_GLIB", "1");
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(ApplicationName);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quorvane/quorvane.png")));

    peerglass::TForm1 form;
    form.show();
    qv::WatchInstanceRequests(form);

    return QApplication::exec();
}
