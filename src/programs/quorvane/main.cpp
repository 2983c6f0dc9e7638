// Program entry of quorvane: the single-instance guard first, then the main window.
// "quorvane --capture desktop|window|client" does what Print Screen, Alt+Print Screen or
// Ctrl+Print Screen does, in the running instance when there is one, so that a desktop shortcut
// can stand in for the hotkeys where the program cannot grab keys (Wayland).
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

#include <array>
#include <exception>
#include <iostream>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 3> kCaptureModes = {"desktop", "window", "client"};

/// The CaptureWindow mode of a request "capture <mode>", or -1.
int CaptureModeOf(std::string_view request) {
    constexpr std::string_view prefix = "capture ";
    if (request.substr(0, prefix.size()) != prefix) {
        return -1;
    }
    request.remove_prefix(prefix.size());
    for (std::size_t mode = 0; mode < kCaptureModes.size(); ++mode) {
        if (request == kCaptureModes[mode]) {
            return static_cast<int>(mode);
        }
    }
    return -1;
}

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
    int captureMode = -1;
    if (argc > 1) {
        const std::string request = argc == 3 && std::string_view(argv[1]) == "--capture"
                                        ? std::string("capture ") + argv[2]
                                        : std::string();
        captureMode = CaptureModeOf(request);
        if (captureMode < 0) {
            std::cerr << "Usage: quorvane [--capture desktop|window|client]\n";
            return 2;
        }
    }
    try {
        if (captureMode >= 0 &&
            qv::platform::SendInstanceRequest(
                "capture " + std::string(kCaptureModes[static_cast<std::size_t>(captureMode)]))) {
            return 0;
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
    if (captureMode >= 0) {
        // Nothing runs to ask: take the screenshot here, without a window, and end.
        qv::RunGuarded(form.Services(), &form,
                       [&form, captureMode] { form.HotkeyCapture(captureMode); });
        return 0;
    }
    form.show();
    qv::WatchInstanceRequests(
        form, [&form] { form.ComeForward(); },
        [&form](const std::string& request) {
            if (const int mode = CaptureModeOf(request); mode >= 0) {
                qv::RunGuarded(form.Services(), &form, [&form, mode] { form.HotkeyCapture(mode); });
            }
        });

    return QApplication::exec();
}
