// The real program ends on a termination request (a desktop logout, a service stop) whichever
// modal window is open, closing every window and saving the settings as a normal close does.
#include "core/base/FileIO.h"
#include "support/CaptureE2eSupport.h"
#include "support/TestSupport.h"
#include "support/VisibleWindows.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace qv {
namespace {

namespace fs = std::filesystem;

bool WaitForWindow(const QString& title) {
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (!e2e::VisibleWindows(title).isEmpty()) {
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

/// Clicks at (x, y) of the client area of the window named `title`.
bool ClickIn(const QString& title, int x, int y) {
    const QStringList windows = e2e::VisibleWindows(title);
    return !windows.isEmpty() &&
           e2e::XDoTool({"mousemove", "--window", windows.front(), QString::number(x),
                         QString::number(y), "click", "1"});
}

/// Gives the keyboard focus to the window named `title` and types `keys` there.
bool KeysIn(const QString& title, const QString& keys) {
    const QStringList windows = e2e::VisibleWindows(title);
    return !windows.isEmpty() && e2e::XDoTool({"windowfocus", "--sync", windows.front()}) &&
           e2e::XDoTool({"key", keys});
}

const QString Collapsed = QStringLiteral("QVN");
const QString Full = QStringLiteral(" Quorvane   version 5.0.3");

class TerminationWithModalE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("QV_E2E_NO_DISPLAY") != nullptr) {
            GTEST_SKIP() << "no X server";
        }
    }
};

TEST_F(TerminationWithModalE2eTest, SigtermClosesEveryWindowAndSavesTheSettings) {
    // Client positions from the window's fixed layout: "- Start -" on the start panel, "»" below
    // it, "&About..." and "Apply Effect" of the full window.
    const struct {
        const char* Modal = nullptr;
        QString Title;
        std::function<bool()> Open;
    } cases[] = {
        {"sniper", QStringLiteral(" Grab a block"), [] { return ClickIn(Collapsed, 75, 306); }},
        {"load dialog", QStringLiteral(" Load Image "),
         [] { return KeysIn(Collapsed, QStringLiteral("ctrl+o")); }},
        {"About box", QStringLiteral("  About Quorvane  version 5.0.3"),
         [] {
             return ClickIn(Collapsed, 127, 450) && WaitForWindow(Full) && ClickIn(Full, 110, 292);
         }},
        {"message box", QStringLiteral("Quorvane"),
         [] {
             return ClickIn(Collapsed, 127, 450) && WaitForWindow(Full) &&
                    ClickIn(Full, 157 + 303 + 61, 6 + 348 + 60);
         }},
    };
    for (const auto& modal : cases) {
        test::TTempFolder folder;
        const fs::path program = fs::path(folder.Path()) / "quorvane";
        fs::copy_file(fs::path(QV_BIN_DIR) / "quorvane", program);
        QProcess running;
        running.start(QString::fromStdString(program.string()), {});
        ASSERT_TRUE(running.waitForStarted(15000));
        ASSERT_TRUE(WaitForWindow(Collapsed)) << modal.Modal;
        ASSERT_TRUE(modal.Open()) << modal.Modal;
        ASSERT_TRUE(WaitForWindow(modal.Title)) << modal.Modal << " did not open";

        ::kill(static_cast<pid_t>(running.processId()), SIGTERM);
        const bool ended = running.waitForFinished(15000);
        EXPECT_TRUE(ended) << "still running with the " << modal.Modal << " open";
        if (!ended) {
            running.kill();
            running.waitForFinished(5000);
            continue;
        }
        EXPECT_EQ(running.exitStatus(), QProcess::NormalExit) << modal.Modal;
        EXPECT_EQ(running.exitCode(), 0) << modal.Modal;
        EXPECT_TRUE(e2e::VisibleWindows(modal.Title).isEmpty()) << modal.Modal;
        const auto bytes = ReadFileBytes(folder.File("quorvane.ini"));
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_NE(text.find("URL_location="), std::string::npos) << modal.Modal << ": " << text;
        EXPECT_NE(text.find("sepia_depth="), std::string::npos) << modal.Modal << ": " << text;
    }
}

} // namespace
} // namespace qv
