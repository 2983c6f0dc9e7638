// The display queries the capture windows rely on, against a real X server: monitors, the
// pointer, the compositor, and whether a hidden window has left the screen.
#include "platform/DisplayQueries.h"
#include "support/MagnifierX11.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class DisplayQueries : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("QV_E2E_NO_DISPLAY") != nullptr) {
            GTEST_SKIP() << "no X display";
        }
    }
};

TEST_F(DisplayQueries, MonitorsAndPointerAreInDevicePixels) {
    const auto monitors = qv::platform::DeviceMonitors();
    ASSERT_EQ(monitors.size(), 1u);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(monitors[0].Device.Left, screen.x());
    EXPECT_EQ(monitors[0].Device.Width, screen.width());
    EXPECT_EQ(monitors[0].Device.Height, screen.height());
    qv::e2e::MovePointerTo(123, 45);
    const auto pointer = qv::platform::DevicePointer();
    ASSERT_TRUE(pointer.has_value());
    EXPECT_EQ(pointer->X, 123);
    EXPECT_EQ(pointer->Y, 45);
    // Xvfb runs no compositing manager.
    EXPECT_FALSE(qv::platform::CompositorDraws());
    EXPECT_FALSE(qv::platform::WindowOpacityShows());
}

TEST_F(DisplayQueries, AHiddenWindowIsOffScreenOnceTheServerUnmappedIt) {
    QWidget window;
    window.setGeometry(100, 100, 80, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto handle = static_cast<qv::platform::TWindowHandle>(window.winId());
    EXPECT_FALSE(qv::platform::WindowOffScreen(handle));
    window.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return qv::platform::WindowOffScreen(handle); }, 2000));
}

} // namespace
