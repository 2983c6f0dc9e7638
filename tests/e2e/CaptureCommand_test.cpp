// "quorvane --capture desktop" on a real X server beside a running instance: that instance writes
// temp_image.bmp, the screen as it is, and hands it to the paint program (stand-ins on the PATH
// that note their argument).
#include "core/image/PictureFile.h"
#include "platform/UScreenshotFunc.h"
#include "support/CaptureE2eSupport.h"
#include "support/TestSupport.h"
#include "support/VisibleWindows.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

namespace qv {
namespace {

namespace fs = std::filesystem;

bool WaitUntil(const std::function<bool()>& condition) {
    return e2e::WaitFor(condition, std::chrono::seconds(15));
}

std::string FirstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

/// A copy of the program in `folder`, with stand-in paint programs that note their argument
/// in `painted` and an environment that names no real one.
struct TProgramCopy {
    explicit TProgramCopy(const test::TTempFolder& folder) {
        program = fs::path(folder.Path()) / "quorvane";
        fs::copy_file(fs::path(QV_BIN_DIR) / "quorvane", program);
        const fs::path bin = fs::path(folder.Path()) / "bin";
        fs::create_directories(bin);
        painted = folder.File("painted");
        for (const char* name : {"pinta", "xdg-open"}) {
            std::ofstream(bin / name) << "#!/bin/sh\necho \"$1\" >>" << painted << "\n";
            fs::permissions(bin / name, fs::perms::owner_all);
        }
        // No desktop entries that could name a real paint program, and the capture history in
        // the test's folder.
        environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"XDG_DATA_DIRS", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                     "XDG_CONFIG_DIRS", "XDG_CACHE_HOME"}) {
            environment.insert(variable, QString::fromStdString(folder.Path()));
        }
        environment.insert("PATH",
                           QString::fromStdString(bin.string()) + ":" + environment.value("PATH"));
    }
    fs::path program;
    std::string painted;
    QProcessEnvironment environment;
};

TEST(CaptureCommand, TheRunningInstanceWritesTheScreenAndOpensIt) {
    if (qEnvironmentVariableIsSet("QV_E2E_NO_DISPLAY")) {
        GTEST_SKIP() << "no X server";
    }
    test::TTempFolder folder;
    const TProgramCopy copy(folder);
    const fs::path& program = copy.program;
    const std::string& painted = copy.painted;
    const QProcessEnvironment& environment = copy.environment;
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

// Without a running instance: the countdown is on screen while it counts (each second made
// 100 ms by the settings file's test key), then the screen is photographed without it.
TEST(CaptureCommand, ADelayCountsDownOnScreenAndThePhotographHasNoCountdown) {
    if (qEnvironmentVariableIsSet("QV_E2E_NO_DISPLAY")) {
        GTEST_SKIP() << "no X server";
    }
    test::TTempFolder folder;
    const TProgramCopy copy(folder);
    std::ofstream(folder.File("quorvane.ini")) << "[Extras]\r\ncountdown_second_ms=100\r\n";
    const auto grabber = platform::CreateScreenGrabber();
    ASSERT_NE(grabber, nullptr);
    TBitmap before;
    ASSERT_TRUE(grabber->Grab(grabber->DesktopRect(), before));

    QProcess capture;
    capture.setProcessEnvironment(copy.environment);
    capture.start(QString::fromStdString(copy.program.string()),
                  {"--capture", "desktop", "--delay", "20"});
    ASSERT_TRUE(capture.waitForStarted(15000));
    EXPECT_TRUE(WaitUntil([] { return e2e::VisibleWindowCount("Capture in") >= 1; }));
    ASSERT_TRUE(capture.waitForFinished(15000));
    EXPECT_EQ(capture.exitCode(), 0);
    const fs::path written = fs::path(folder.Path()) / "temp_image.bmp";
    ASSERT_TRUE(WaitUntil([&] { return FirstLine(copy.painted) == written.string(); }));
    EXPECT_TRUE(test::SameBitmap(before, LoadPictureFile(written)));
}

TEST(CaptureCommand, AWrongDelayIsAUsageError) {
    for (const char* delay : {"61", "-1", "two"}) {
        QProcess capture;
        capture.start(QStringLiteral(QV_BIN_DIR "/quorvane"),
                      {"--capture", "desktop", "--delay", delay});
        ASSERT_TRUE(capture.waitForFinished(15000));
        EXPECT_EQ(capture.exitCode(), 2) << delay;
        EXPECT_TRUE(capture.readAllStandardError().contains("--delay SECONDS")) << delay;
    }
}

} // namespace
} // namespace qv
