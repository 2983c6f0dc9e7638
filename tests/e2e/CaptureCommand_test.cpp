// "quorvane --capture desktop" on a real X server beside a running instance: that instance writes
// temp_image.bmp, the screen as it is, and hands it to the paint program (stand-ins on the PATH
// that note their argument).
#include "core/image/PictureFile.h"
#include "platform/UScreenshotFunc.h"
#include "support/TestSupport.h"
#include "support/VisibleWindows.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

namespace qv {
namespace {

namespace fs = std::filesystem;

bool WaitUntil(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (condition()) {
            return true;
        }
        QThread::msleep(50);
    }
    return condition();
}

std::string FirstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

TEST(CaptureCommand, TheRunningInstanceWritesTheScreenAndOpensIt) {
    if (qEnvironmentVariableIsSet("QV_E2E_NO_DISPLAY")) {
        GTEST_SKIP() << "no X server";
    }
    test::TTempFolder folder;
    const fs::path program = fs::path(folder.Path()) / "quorvane";
    fs::copy_file(fs::path(QV_BIN_DIR) / "quorvane", program);
    const fs::path bin = fs::path(folder.Path()) / "bin";
    fs::create_directories(bin);
    const std::string painted = folder.File("painted");
    for (const char* name : {"pinta", "xdg-open"}) {
        std::ofstream(bin / name) << "#!/bin/sh\necho \"$1\" >>" << painted << "\n";
        fs::permissions(bin / name, fs::perms::owner_all);
    }
    // No desktop entries that could name a real paint program.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable :
         {"XDG_DATA_DIRS", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
        environment.insert(variable, QString::fromStdString(folder.Path()));
    }
    environment.insert("PATH",
                       QString::fromStdString(bin.string()) + ":" + environment.value("PATH"));
    const fs::path written = fs::path(folder.Path()) / "temp_image.bmp";

    QProcess running;
    running.setProcessEnvironment(environment);
    running.start(QString::fromStdString(program.string()), {});
    ASSERT_TRUE(running.waitForStarted(15000));
    // The guard listens before the window exists; once the window shows and the screen stops
    // changing, a photograph taken now and one taken after the capture must agree.
    const auto grabber = platform::CreateScreenGrabber();
    ASSERT_NE(grabber, nullptr);
    ASSERT_TRUE(WaitUntil([] { return e2e::VisibleWindowCount("QVN") >= 1; }));
    TBitmap previous;
    TBitmap screen;
    ASSERT_TRUE(WaitUntil([&] {
        previous = screen;
        return grabber->Grab(grabber->DesktopRect(), screen) && previous.Width() > 0 &&
               test::SameBitmap(previous, screen);
    }));

    QProcess capture;
    capture.setProcessEnvironment(environment);
    capture.start(QString::fromStdString(program.string()), {"--capture", "desktop"});
    ASSERT_TRUE(capture.waitForFinished(15000));
    EXPECT_EQ(capture.exitCode(), 0);
    const bool opened = WaitUntil([&] { return FirstLine(painted) == written.string(); });

    ASSERT_TRUE(grabber->Grab(grabber->DesktopRect(), screen));
    ::kill(static_cast<pid_t>(running.processId()), SIGTERM);
    EXPECT_TRUE(running.waitForFinished(15000));
    ASSERT_TRUE(opened) << "the running instance wrote nothing";
    EXPECT_TRUE(test::SameBitmap(screen, LoadPictureFile(written)));
}

} // namespace
} // namespace qv
