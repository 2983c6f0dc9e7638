// The magnifier program runs once per path: a second start raises the running one and ends.
#include "support/MagnifierX11.h"

#include <QProcess>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const char* const Title = "Magnifier for Quorvane";
constexpr int WaitMs = 10000;

TEST(MagnifierInstance, SecondStartRaisesTheRunningMagnifierAndEnds) {
    if (std::getenv("QV_E2E_NO_DISPLAY") != nullptr) {
        GTEST_SKIP() << "no X display";
    }
    const QString program = QStringLiteral(QV_BIN_DIR "/peerglass");
    QProcess first;
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted());
    std::uint32_t magnifier = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto windows = qv::e2e::TopLevelWindowsTitled(Title);
            magnifier = windows.empty() ? 0 : windows.front();
            return magnifier != 0;
        },
        WaitMs))
        << "the magnifier's window did not appear";

    // Another window covers it, as when the user has worked elsewhere.
    QWidget cover(nullptr, Qt::FramelessWindowHint);
    cover.setGeometry(0, 400, 600, 500);
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
    const auto coverId = static_cast<std::uint32_t>(cover.winId());
    ASSERT_LT(qv::e2e::StackingIndex(magnifier), qv::e2e::StackingIndex(coverId));

    QProcess second;
    second.start(program, {});
    ASSERT_TRUE(second.waitForFinished(WaitMs)) << "the second start did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return qv::e2e::StackingIndex(magnifier) > qv::e2e::StackingIndex(coverId); },
        WaitMs))
        << "the running magnifier did not come to the front";
    EXPECT_EQ(qv::e2e::TopLevelWindowsTitled(Title).size(), 1u) << "a second window opened";
    EXPECT_EQ(first.state(), QProcess::Running);

    // "Exit" ends the program: pointer onto the window (the controls come up), then the button
    // at its fixed place (no window manager, so the client area starts at (10, 510)).
    cover.hide();
    const QPoint exitButton(10 + 241 + 37, 510 + 106 + 13);
    // The first clicks may land on the view while the controls come up within a tick.
    const bool ended = QTest::qWaitFor(
        [&] {
            qv::e2e::ClickAt(exitButton.x(), exitButton.y());
            return first.waitForFinished(100);
        },
        WaitMs);
    if (!ended) {
        first.terminate();
        first.waitForFinished(WaitMs);
        FAIL() << "\"Exit\" did not end the magnifier";
    }
    EXPECT_EQ(first.exitCode(), 0);
}

} // namespace
