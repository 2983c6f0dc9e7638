// "quorvane FILE" on a real X server: the first start opens the picture itself, a later start
// hands it to the running instance (which shows it and stays the only window), and a file that
// cannot be read gets Load's error box there.
#include "core/base/TColor.h"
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
#include <functional>

namespace qv {
namespace {

namespace fs = std::filesystem;

bool WaitUntil(const std::function<bool()>& condition) {
    return e2e::WaitFor(condition, std::chrono::seconds(15));
}

/// A picture of one colour no window of these tests shows otherwise.
void WriteSolid(const fs::path& path, TColor color) {
    TBitmap picture(160, 120, pf24bit);
    const TColorBytes c = SplitColor(color);
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            std::uint8_t* px = picture.ScanLine(y) + 3 * x;
            px[0] = c.Blue;
            px[1] = c.Green;
            px[2] = c.Red;
        }
    }
    SavePictureFile(picture, path, TPictureFormat::Png);
}

/// How many screen pixels show `color`.
int OnScreen(TColor color) {
    const auto grabber = platform::CreateScreenGrabber();
    TBitmap screen;
    if (grabber == nullptr || !grabber->Grab(grabber->DesktopRect(), screen)) {
        return -1;
    }
    const TColorBytes c = SplitColor(color);
    int count = 0;
    for (int y = 0; y < screen.Height(); ++y) {
        const std::uint8_t* row = screen.ScanLine(y);
        for (int x = 0; x < screen.Width(); ++x) {
            const std::uint8_t* px = row + 3 * x;
            count += px[0] == c.Blue && px[1] == c.Green && px[2] == c.Red ? 1 : 0;
        }
    }
    return count;
}

TEST(OpenFileCommand, TheFileReachesTheRunningInstanceAndABadOneGetsLoadsError) {
    if (qEnvironmentVariableIsSet("QV_E2E_NO_DISPLAY")) {
        GTEST_SKIP() << "no X server";
    }
    test::TTempFolder folder;
    const fs::path program = fs::path(folder.Path()) / "quorvane";
    fs::copy_file(fs::path(QV_BIN_DIR) / "quorvane", program);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        environment.insert(variable, QString::fromStdString(folder.Path()));
    }
    const TColor first = RGBColor(201, 13, 177);
    const TColor second = RGBColor(17, 203, 99);
    WriteSolid(folder.File("first.png"), first);
    // A name that looks like an option, with a blank, given relative to another folder than
    // the running instance's.
    WriteSolid(folder.File("-second shot.png"), second);
    ASSERT_EQ(OnScreen(first), 0);

    QProcess running;
    running.setProcessEnvironment(environment);
    running.start(QString::fromStdString(program.string()),
                  {QString::fromStdString(folder.File("first.png"))});
    ASSERT_TRUE(running.waitForStarted(15000));
    EXPECT_TRUE(WaitUntil([&] { return OnScreen(first) > 1000; }))
        << "the first start shows its file";

    QProcess later;
    later.setProcessEnvironment(environment);
    later.setWorkingDirectory(QString::fromStdString(folder.Path()));
    later.start(QString::fromStdString(program.string()), {"--", "-second shot.png"});
    ASSERT_TRUE(later.waitForFinished(15000));
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_TRUE(WaitUntil([&] { return OnScreen(second) > 1000; }))
        << "the running instance shows the file of the later start";
    EXPECT_EQ(OnScreen(first), 0) << "in place of the first";

    QProcess missing;
    missing.setProcessEnvironment(environment);
    missing.start(QString::fromStdString(program.string()),
                  {QString::fromStdString(folder.File("gone.png"))});
    ASSERT_TRUE(missing.waitForFinished(15000));
    EXPECT_EQ(missing.exitCode(), 0);
    EXPECT_TRUE(WaitUntil([] { return e2e::VisibleWindowCount("Quorvane") >= 1; }))
        << "Load's error box in the running instance";
    EXPECT_GT(OnScreen(second), 1000) << "the picture before stays";

    QProcess usage;
    usage.start(QString::fromStdString(program.string()), {"--open", "x.png"});
    ASSERT_TRUE(usage.waitForFinished(15000));
    EXPECT_EQ(usage.exitCode(), 2);
    EXPECT_TRUE(usage.readAllStandardError().contains("FILE"));

    ::kill(static_cast<pid_t>(running.processId()), SIGTERM);
    EXPECT_TRUE(running.waitForFinished(15000));
}

} // namespace
} // namespace qv
