// Tray mode on a real X server with a notification area (trayer) running: Print Screen sent
// with XTest (xdotool) writes temp_image.bmp and starts the paint program; outside tray mode the
// key is not taken.
#include "core/image/PictureFile.h"
#include "support/CaptureE2eSupport.h"
#include "support/RecordingServices.h"
#include "support/TestSupport.h"
#include "ui/app/TForm1.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <xcb/xcb.h>

namespace qv {
namespace {

using e2e::TRecordingServices;

/// Lets the event loop run for a while: the only way to see that something does NOT happen.
void Settle(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    e2e::WaitFor([&] { return timer.elapsed() >= milliseconds; });
}

class TrayE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("QV_E2E_NO_DISPLAY") != nullptr) {
            GTEST_SKIP() << "no X server";
        }
        if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()) {
            GTEST_SKIP() << "trayer (the notification area host of these tests) is not installed";
        }
        Tray.start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype",
                                              "pixel", "--width", "120", "--height", "24"});
        ASSERT_TRUE(Tray.waitForStarted());
        ASSERT_TRUE(e2e::WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
        Picture = std::make_unique<e2e::TCaptureTargetWindow>(PictureRect);
        ASSERT_TRUE(e2e::WaitUntilShown(PictureRect));
        Form = std::make_unique<TForm1>(TForm1Options{Folder.File("quorvane"), {}}, Services);
        Form->show();
    }

    void TearDown() override {
        Form.reset();
        if (Tray.state() != QProcess::NotRunning) {
            Tray.terminate();
            Tray.waitForFinished(3000);
        }
    }

    /// Presses `keys` and waits for the paint program to be asked for the file once more.
    bool PressAndWaitForFile(const char* keys) {
        const std::size_t before = Services.Painted.size();
        return e2e::XDoTool({"key", keys}) &&
               e2e::WaitFor([&] { return Services.Painted.size() == before + 1; });
    }

    std::filesystem::path TempImage() const { return Folder.File("temp_image.bmp"); }

    const QRect PictureRect{300, 200, 320, 240};
    QProcess Tray;
    test::TTempFolder Folder;
    TRecordingServices Services;
    std::unique_ptr<e2e::TCaptureTargetWindow> Picture;
    std::unique_ptr<TForm1> Form;
};

TEST_F(TrayE2eTest, PrintScreenIsOursOnlyInTrayMode) {
    ASSERT_TRUE(e2e::XDoTool({"key", "Print"}));
    Settle(300);
    EXPECT_FALSE(std::filesystem::exists(TempImage()));

    Form->IconifyToTray();
    ASSERT_NE(Form->TrayIcon1, nullptr);
    EXPECT_TRUE(Form->TrayIcon1->isVisible());
    EXPECT_TRUE(e2e::WaitFor([&] { return !Form->isVisible(); }));
    EXPECT_TRUE(Services.Messages.empty());

    // The desktop.
    ASSERT_TRUE(PressAndWaitForFile("Print"));
    EXPECT_EQ(Services.Painted.back(), TempImage());
    const TBitmap desktop = LoadPictureFile(TempImage());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(desktop.Width(), screen.width());
    EXPECT_EQ(desktop.Height(), screen.height());
    const TBitmap known = e2e::KnownPicture(PictureRect);
    for (int y = 0; y < PictureRect.height(); ++y) {
        const std::uint8_t* row = desktop.ScanLine(PictureRect.y() + y) + PictureRect.x() * 3;
        ASSERT_EQ(std::memcmp(row, known.ScanLine(y), known.RowBytes()), 0) << "row " << y;
    }

    // The active window with its frame, and its client area: without a window manager both are
    // the window itself.
    Picture->activateWindow();
    ASSERT_TRUE(e2e::WaitFor([&] { return Picture->isActiveWindow(); }));
    for (const char* keys : {"alt+Print", "ctrl+Print", "alt+Print"}) {
        std::filesystem::remove(TempImage());
        ASSERT_TRUE(PressAndWaitForFile(keys)) << keys;
        EXPECT_TRUE(test::SameBitmap(known, LoadPictureFile(TempImage()))) << keys;
    }

    // A click on the tray icon: the window is back and the keys are given back.
    emit Form->TrayIcon1->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(e2e::WaitFor([&] { return Form->isVisible(); }));
    EXPECT_FALSE(Form->TrayIcon1->isVisible());
    std::filesystem::remove(TempImage());
    const std::size_t painted = Services.Painted.size();
    ASSERT_TRUE(e2e::XDoTool({"key", "Print"}));
    Settle(300);
    EXPECT_FALSE(std::filesystem::exists(TempImage()));
    EXPECT_EQ(Services.Painted.size(), painted);
}

// Another X client grabbed plain Print Screen first: the server refuses ours, and the tray tip
// says so instead of promising a key that will not work.
TEST_F(TrayE2eTest, AKeyAnotherClientHoldsIsNamedInTheTrayTip) {
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    const xcb_setup_t* setup = xcb_get_setup(other);
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        other,
        xcb_get_keyboard_mapping(
            other, setup->min_keycode,
            static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1)),
        nullptr);
    ASSERT_NE(mapping, nullptr);
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
    for (int code = 0; code <= setup->max_keycode - setup->min_keycode; ++code) {
        for (int column = 0; column < mapping->keysyms_per_keycode; ++column) {
            if (keysyms[code * mapping->keysyms_per_keycode + column] == 0xFF61) { // Print
                xcb_grab_key(other, 0, root, 0,
                             static_cast<xcb_keycode_t>(setup->min_keycode + code),
                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            }
        }
    }
    std::free(mapping);
    // A round trip: the grab is in place before ours is tried.
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));

    ASSERT_TRUE(e2e::WaitFor([&] { return Form->CaptureHooks.TrayAvailable(); }));
    Form->IconifyToTray();
    ASSERT_NE(Form->TrayIcon1, nullptr);
    EXPECT_EQ(Form->TrayIcon1->toolTip(),
              "Quorvane\nAnother program holds Print Screen; Quorvane cannot take screenshots "
              "with it.");
    emit Form->TrayIcon1->activated(QSystemTrayIcon::Trigger);
    xcb_disconnect(other);
}

} // namespace
} // namespace qv
