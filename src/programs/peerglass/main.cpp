// Program entry of peerglass, the magnifier: the single-instance guard first, then its window.
#include "platform/UCheckPrevious.h"
#include "ui/common/ProgramEntry.h"
#include "ui/magnifier/uZoom.h"

#include <QApplication>
#include <QIcon>

#include <exception>

int main(int argc, char** argv) {
    try {
        // A second start from the same path brings the running magnifier forward and ends.
        if (qv::platform::CheckPreviousInstanceAnsi(0, 1)) {
            return 0;
        }
    } catch (const std::exception& error) {
        return qv::ReportStartFailure(argc, argv, QStringLiteral("Lookwell"),
                                      QString::fromUtf8(error.what()));
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lookwell"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quorvane/quorvane.png")));

    peerglass::TForm1 form;
    form.show();
    qv::WatchInstanceRequests(form);

    return QApplication::exec();
}
