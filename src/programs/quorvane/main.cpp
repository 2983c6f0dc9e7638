// Program entry of quorvane: the single-instance guard first, then the main window.
// "quorvane --capture desktop|window|client [--delay S]" does what Print Screen, Alt+Print Screen
// or Ctrl+Print Screen does, after a countdown of S seconds, in the running instance when there
// is one, so that a desktop shortcut can stand in for the hotkeys where the program cannot grab
// keys (Wayland). "quorvane FILE" opens a picture as Load does, in the running instance when there
// is one, which comes forward with it.
#include "core/app/FileArgument.h"
#include "core/capture/CaptureRequest.h"
#include "platform/LargePages.h"
#include "platform/SystemServices.h"
#include "platform/UCheckPrevious.h"
#include "platform/UserFolders.h"
#include "ui/app/TForm1.h"
#include "ui/common/BindHandler.h"
#include "ui/common/ProgramEntry.h"
#include "ui/common/ProgramFont.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

void SetUpApplication() {
    // The application title; no display name, which Qt would append to every window caption.
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quorvane/quorvane.png")));
    // The program's font, not the desktop's, also in message boxes and file dialogs.
    QApplication::setFont(qv::ProgramFont());
}

} // namespace

int main(int argc, char** argv) {
    qv::platform::UseThisSystem();
    std::optional<qv::TCaptureRequest> capture;
    std::optional<std::string> file;
    if (argc > 1) {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        capture = qv::ParseCaptureArguments(arguments);
        file = capture ? std::nullopt : qv::ParseFileArgument(arguments);
        if (!capture && !file) {
            std::cerr << "Usage: quorvane [[--] FILE | --capture desktop|window|client "
                         "[--delay SECONDS]]\n"
                         "FILE is a picture to open; SECONDS is a whole number from 0 to "
                      << qv::MaxCaptureDelay << ".\n";
            return 2;
        }
    }
    try {
        if (capture && qv::platform::SendInstanceRequest(qv::CaptureRequestText(*capture))) {
            return 0;
        }
        if (file) {
            // The running instance has its own working folder: it is sent the whole path.
            *file = std::filesystem::absolute(*file).string();
            if (qv::platform::SendInstanceRequest(qv::OpenRequestText(*file))) {
                return 0;
            }
        }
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
    SetUpApplication();

    qv::TForm1 form({qv::platform::ExecutablePath(), qv::platform::ProgramUserFolders()});
    if (capture) {
        // Nothing runs to ask: take the screenshot here, without a window, and end.
        qv::RunGuarded(form.Services(), &form, [&form, &capture] {
            form.DelayedCapture(capture->Mode, capture->DelaySeconds);
        });
        return 0;
    }
    form.show();
    if (file) {
        // Once the window is on the screen, so that an error box has it as its owner.
        QTimer::singleShot(0, &form, [&form, &file] { form.OpenFile(*file); });
    }
    qv::WatchInstanceRequests(
        form, [&form] { form.ComeForward(); },
        [&form](const std::string& request) {
            if (const auto asked = qv::ParseCaptureRequestText(request)) {
                qv::RunGuarded(form.Services(), &form, [&form, asked] {
                    form.DelayedCapture(asked->Mode, asked->DelaySeconds);
                });
            } else if (const auto path = qv::ParseOpenRequestText(request)) {
                form.ComeForward();
                form.OpenFile(*path);
            }
        });

    return QApplication::exec();
}
