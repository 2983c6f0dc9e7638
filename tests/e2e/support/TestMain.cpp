/*
 * Chooses the Qt platform through the environment before the QApplication is built, because Qt
 * reads it there, and returns the result of the Google Test run.
 */
#include "support/TestMain.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

namespace qv::e2e {

int RunTests(int argc, char** argv, bool onXServer) {
    ::testing::InitGoogleTest(&argc, argv);
    if (onXServer) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QV_E2E_NO_DISPLAY", "1", 1);
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    return RUN_ALL_TESTS();
}

} // namespace qv::e2e
