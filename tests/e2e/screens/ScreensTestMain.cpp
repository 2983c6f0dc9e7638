// The screens tests run on an X server with several monitors that the layout script starts;
// without one they are skipped, not failed.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (std::getenv("QV_SCREEN_LAYOUT") == nullptr || std::getenv("DISPLAY") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QV_E2E_NO_DISPLAY", "1", 1);
    } else {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    return RUN_ALL_TESTS();
}
