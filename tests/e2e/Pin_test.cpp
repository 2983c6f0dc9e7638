// Pins on a real X server: Ctrl+P pressed on the keyboard, the pin read back from the screen at
// one screen pixel per picture pixel, moved by a drag, zoomed by the wheel, faded by Ctrl+wheel
// (all XTest input), several at once, kept while the main window sits in the tray, and closed by
// Esc and by a double-click.
#include "platform/UScreenshotFunc.h"
#include "support/CaptureE2eSupport.h"
#include "support/MagnifierX11.h"
#include "support/RecordingServices.h"
#include "support/TestSupport.h"
#include "support/XInput.h"
#include "ui/app/TForm1.h"
#include "ui/capture/TPinWindow.h"

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace qv {
namespace {

using e2e::TRecordingServices;

constexpr std::uint32_t KeysymControlL = 0xffe3;
constexpr std::uint32_t KeysymEscape = 0xff1b;

class PinE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("QV_E2E_NO_DISPLAY") != nullptr) {
            GTEST_SKIP() << "no X server";
        }
        if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()) {
            GTEST_SKIP() << "trayer (the notification area host of these tests) is not installed";
        }
        ASSERT_TRUE(e2e::SetKeyboardLayout("us"));
        Tray.start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype",
                                              "pixel", "--width", "120", "--height", "24"});
        ASSERT_TRUE(Tray.waitForStarted());
        ASSERT_TRUE(e2e::WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
        Form = std::make_unique<TForm1>(TForm1Options{Folder.File("quorvane"), {}}, Services);
        // An odd size and a picture whose every pixel differs show any scaling or offset.
        Form->InstallNewImage(e2e::KnownPicture(QRect(3, 5, 61, 47)));
        Form->ShowFullWindow();
        Form->show();
        Form->activateWindow();
        ASSERT_TRUE(e2e::WaitFor([&] { return Form->isActiveWindow(); }));
        Grabber = platform::CreateScreenGrabber();
        ASSERT_NE(Grabber, nullptr);
    }

    void TearDown() override {
        Form.reset();
        if (Tray.state() != QProcess::NotRunning) {
            Tray.terminate();
            Tray.waitForFinished(3000);
        }
    }

    void PressCtrlP() { e2e::PressChord({e2e::KeycodeOf(KeysymControlL), e2e::KeycodeOf('p')}); }

    /// Whether the screen shows `picture` at `topLeft`, one screen pixel per picture pixel.
    bool ScreenShows(const TBitmap& picture, QPoint topLeft) {
        TBitmap seen;
        return e2e::WaitFor([&] {
            return Grabber->Grab({topLeft.x(), topLeft.y(), picture.Width(), picture.Height()},
                                 seen) &&
                   seen == picture;
        });
    }

    QProcess Tray;
    test::TTempFolder Folder;
    TRecordingServices Services;
    std::unique_ptr<TForm1> Form;
    std::unique_ptr<platform::TScreenGrabber> Grabber;
};

TEST_F(PinE2eTest, CtrlPPinsThePictureAtOneScreenPixelPerPixelAndTheMouseMovesZoomsAndFadesIt) {
    PressCtrlP();
    ASSERT_TRUE(e2e::WaitFor([&] { return Form->Pins().size() == 1; }));
    TPinWindow* pin = Form->Pins().front();
    ASSERT_TRUE(e2e::WaitFor([&] { return pin->isVisible(); }));
    const TBitmap picture = Form->Document().Current();
    EXPECT_EQ(pin->size(), QSize(61, 47));
    EXPECT_TRUE(ScreenShows(picture, pin->geometry().topLeft()));

    {
        SCOPED_TRACE("a drag moves it by the pointer's way");
        const QPoint from = pin->geometry().topLeft() + QPoint(10, 10);
        const QPoint to = from + QPoint(150, 90);
        e2e::MouseButton(1, true, from.x(), from.y());
        e2e::MovePointerTo(from.x() + 50, from.y() + 30);
        e2e::MovePointerTo(to.x(), to.y());
        e2e::MouseButton(1, false, to.x(), to.y());
        ASSERT_TRUE(e2e::WaitFor([&] { return pin->geometry().topLeft() == to - QPoint(10, 10); }))
            << pin->geometry().x() << "," << pin->geometry().y();
        EXPECT_TRUE(ScreenShows(picture, to - QPoint(10, 10)));
    }
    const QPoint inside = pin->geometry().topLeft() + QPoint(5, 5);
    {
        SCOPED_TRACE("the wheel zooms in steps and back to one pixel per pixel");
        e2e::MovePointerTo(inside.x(), inside.y());
        ASSERT_TRUE(e2e::XDoTool({"click", "4"}));
        ASSERT_TRUE(e2e::WaitFor([&] { return pin->Zoom() == 1.5; }));
        EXPECT_TRUE(e2e::WaitFor([&] { return pin->size() == QSize(92, 71); }));
        ASSERT_TRUE(e2e::XDoTool({"click", "4"}));
        ASSERT_TRUE(e2e::WaitFor([&] { return pin->Zoom() == 2; }));
        EXPECT_TRUE(e2e::WaitFor([&] { return pin->size() == QSize(122, 94); }));
        ASSERT_TRUE(e2e::XDoTool({"click", "--repeat", "2", "5"}));
        ASSERT_TRUE(e2e::WaitFor([&] { return pin->Zoom() == 1 && pin->size() == QSize(61, 47); }));
        EXPECT_TRUE(ScreenShows(picture, pin->geometry().topLeft()));
    }
    {
        SCOPED_TRACE("Ctrl+wheel fades it in tenths and leaves the zoom");
        ASSERT_TRUE(
            e2e::XDoTool({"keydown", "ctrl", "click", "--repeat", "3", "5", "keyup", "ctrl"}));
        ASSERT_TRUE(e2e::WaitFor([&] { return pin->Opacity() == 70; })) << pin->Opacity();
        EXPECT_NEAR(pin->windowOpacity(), 0.7, 1.0 / 255); // the window system keeps 8 bits
        EXPECT_EQ(pin->Zoom(), 1);
        ASSERT_TRUE(e2e::XDoTool({"keydown", "ctrl", "click", "4", "keyup", "ctrl"}));
        EXPECT_TRUE(e2e::WaitFor([&] { return pin->Opacity() == 80; }));
    }
    {
        SCOPED_TRACE("the menu offers the editor for the pinned picture");
        QMenu* menu = pin->ContextMenu();
        menu->popup(inside);
        QAction* annotate = menu->findChild<QAction*>(QStringLiteral("Annotate"));
        ASSERT_NE(annotate, nullptr);
        EXPECT_TRUE(annotate->isEnabled());
        menu->hide();
    }
    EXPECT_TRUE(Services.Messages.empty());
}

TEST_F(PinE2eTest, SeveralPinsStayInTheTrayAndEscOrADoubleClickClosesEach) {
    PressCtrlP();
    ASSERT_TRUE(e2e::WaitFor([&] { return Form->Pins().size() == 1; }));
    Form->activateWindow();
    ASSERT_TRUE(e2e::WaitFor([&] { return Form->isActiveWindow(); }));
    PressCtrlP();
    ASSERT_TRUE(e2e::WaitFor([&] { return Form->Pins().size() == 2; }));
    const QList<TPinWindow*> pins = Form->Pins();
    EXPECT_NE(pins[0]->geometry().topLeft(), pins[1]->geometry().topLeft());

    // The notification area of this test's trayer, not one that went with the last test.
    ASSERT_TRUE(e2e::WaitFor([&] { return Form->CaptureHooks.TrayAvailable(); }));
    Form->IconifyToTray();
    ASSERT_TRUE(e2e::WaitFor([&] { return !Form->isVisible(); }));
    QApplication::processEvents();
    for (TPinWindow* pin : pins) {
        EXPECT_TRUE(pin->isVisible());
    }
    // The newer pin lies over part of the older one.
    EXPECT_TRUE(ScreenShows(Form->Document().Current(), pins[1]->geometry().topLeft()));

    pins[1]->activateWindow();
    ASSERT_TRUE(e2e::WaitFor([&] { return pins[1]->isActiveWindow(); }));
    e2e::PressChord({e2e::KeycodeOf(KeysymEscape)});
    ASSERT_TRUE(e2e::WaitFor([&] { return Form->Pins().size() == 1; }));
    EXPECT_EQ(Form->Pins().front(), pins[0]);

    const QPoint inside = pins[0]->geometry().center();
    // The two clicks reach the server a millisecond apart, so a busy machine still makes them a
    // double-click.
    ASSERT_TRUE(e2e::XDoTool({"mousemove", QString::number(inside.x()), QString::number(inside.y()),
                              "click", "--repeat", "2", "--delay", "1", "1"}));
    EXPECT_TRUE(e2e::WaitFor([&] { return Form->Pins().isEmpty(); }));
    // The main window stayed in the tray the whole time.
    EXPECT_TRUE(Form->InTrayMode());
}

} // namespace
} // namespace qv
