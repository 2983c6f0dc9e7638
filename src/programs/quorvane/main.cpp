// Program entry of quorvane: the single-instance guard first, then the main window.
#include "platform/LargePages.h"
#include "platform/UCheckPrevious.h"
#include "platform/UserFolders.h"
#include "ui/app/TForm1.h"
#include "ui/common/ProgramEntry.h"
#include "ui/common/ProgramFont.h"

#include <QApplication>
#include <QIcon>

#include <exception>

int main(int argc, char** argv) {
    try {
        // A second start from the same path shows no window: the running instance comes forward.
        if (qv::platform::CheckPreviousInstance(0, 1)) {
            return 0;
        }
    } catch (const std::exception& error) {
        return qv::ReportStartFailure(argc, argv, QStringLiteral("Quorvane"),
                                      QString::fromUtf8(error.what()));
    }
    qv::platform::UseLargePagesForPictures();
    QApplication application(argc, argv);
    // The application title; no display name, which Qt would append to every window caption.
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quorvane/quorvane.png")));
    // The program's font, not the desktop's, also in message boxes and file dialogs.
    QApplication::setFont(qv::ProgramFont());

    qv::TForm1 form({qv::platform::ExecutablePath(), qv::platform::ProgramUserFolders()});
    form.show();
    qv::WatchInstanceRequests(form, [&form] { form.ComeForward(); });

    return QApplication::exec();
}
