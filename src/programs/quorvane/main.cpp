// Program entry of quorvane: the single-instance guard first, then the main window.
#include "platform/LargePages.h"
#include "platform/UCheckPrevious.h"
#include "ui/app/TForm1.h"
#include "ui/common/ProgramEntry.h"

#include <QApplication>
#include <QIcon>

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
    qv::platform::UseLargePagesForPictures();
    QApplication application(argc, argv);
    // The application title; no display name, which Qt would append to every window caption.
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quorvane/quorvane.png")));

    qv::TForm1 form({qv::platform::ExecutablePath()});
    form.show();
    qv::WatchInstanceRequests(form);

    return QApplication::exec();
}
