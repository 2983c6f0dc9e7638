// The Wayland UI tests run inside run-sway-session, started by wayland_tests once with Qt on
// Wayland and once through XWayland.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
