// End-to-end tests need a real X server; without one they are skipped, not failed.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        // Listing tests must still work without a display (test discovery).
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QV_E2E_NO_DISPLAY", "1", 1);
    } else {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    return RUN_ALL_TESTS();
}
