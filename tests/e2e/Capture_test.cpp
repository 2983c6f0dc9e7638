// The sniper windows on a real X server: a known picture on screen, the sniper moved over it by
// the mouse and the keyboard (XTest through xdotool), and the captures compared with the pixels
// beneath.
#include "support/CaptureE2eSupport.h"
#include "support/KnownPictureWindow.h"
#include "support/RecordingServices.h"
#include "support/TestSupport.h"
#include "ui/app/TForm1.h"
#include "ui/capture/icoTranslucent.h"
#include "ui/capture/pasTranslucent.h"
#include "ui/widgets/TAlignEdit.h"
#include "ui/widgets/TColorPalette.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace qv {
namespace {

using e2e::TRecordingServices;

QString Text(int value) {
    return QString::number(value);
}

/// Drags with the real pointer from a window point by (dx, dy) in small steps.
bool PointerDrag(const QWidget& window, QPoint from, QPoint by) {
    // xdotool moves the pointer in screen coordinates, so the window point is converted first.
    const QPoint start = window.mapToGlobal(from);
    QStringList arguments{"mousemove", Text(start.x()), Text(start.y()), "mousedown", "1"};
    for (int step = 1; step <= 4; ++step) {
        // Multiplying before dividing makes the last step land exactly on start + by. For by =
        // (-153, 77) the first step is (-38, 19), the third (-115, 58) and the fourth (-153, 77).
        const QPoint at = start + by * step / 4;
        arguments << "mousemove" << Text(at.x()) << Text(at.y());
    }
    arguments << "mouseup"
              << "1";
    // The whole gesture goes out as one xdotool command, which keeps press, moves and release in
    // order.
    return e2e::XDoTool(arguments);
}

// Holds the known picture and the main window. A test installs its steps with WhenOpened and then
// triggers the capture. That call blocks in the sniper's modal loop, so the steps run inside it,
// and results leave through locals captured by reference.
class CaptureE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("QV_E2E_NO_DISPLAY") != nullptr) {
            GTEST_SKIP() << "no X server";
        }
        Screen = QGuiApplication::primaryScreen()->geometry();
        // The picture must be on screen before any sniper opens, because the expected pixels are
        // computed from it.
        Background = std::make_unique<e2e::TKnownPictureWindow>();
        ASSERT_TRUE(Background->ShowAndWait());
        Form = std::make_unique<TForm1>(TForm1Options{Folder.File("quorvane"), {}}, Services);
        Form->CheckBoxMin->setChecked(false);
        Form->move(Screen.width() - 200, Screen.height() - 500);
        Form->show();
    }

    /// Runs `drive` once the sniper's modal loop runs, then makes sure it closes.
    template <typename Window>
    void WhenOpened(std::function<void(Window&)> drive) {
        // The zero timer defers the steps until the modal loop handles events. The window is also
        // the timer's context object, so the call is dropped if the window is destroyed first.
        Form->CaptureHooks.SniperOpened = [drive](QWidget& opened) {
            auto* window = dynamic_cast<Window*>(&opened);
            ASSERT_NE(window, nullptr);
            QTimer::singleShot(0, window, [window, drive] {
                e2e::WaitFor([window] { return window->isVisible(); });
                drive(*window);
                // Reached even when an ASSERT in drive fails, since that only returns from drive.
                // Without it a sniper that was not closed by its steps would keep the modal loop,
                // and the test, waiting.
                window->CloseModal(TModalResult::Cancel);
            });
        };
    }

    QRect Screen;
    test::TTempFolder Folder;
    TRecordingServices Services;
    std::unique_ptr<e2e::TKnownPictureWindow> Background;
    // Declared last and so destroyed first, before the services and the folder it was built with.
    std::unique_ptr<TForm1> Form;
};

TEST_F(CaptureE2eTest, MouseMovedSniperPhotographsThePixelsBeneathUntintedAndTinted) {
    for (const bool glass : {false, true}) {
        Form->CheckBoxGlass->setChecked(glass);
        Form->SpinEdit1->setValue(70);
        Form->ColorPalette1->SetColor(QColor(200, 40, 90));
        // Repeats the colour and the 70 entered in the controls above, so that Tinted computes the
        // picture expected from the sniper.
        const TGlassSettings settings{true, RGBColor(200, 40, 90), 70};
        TBitmap captured;
        WhenOpened<TfrmTranslucent>([&](TfrmTranslucent& sniper) {
            const QPoint before = sniper.pos();
            ASSERT_TRUE(PointerDrag(sniper, QPoint(120, 120), QPoint(-153, 77)));
            // The photograph is compared only once the move has ended and a picture is there;
            // before that the window position is not final.
            ASSERT_TRUE(e2e::WaitFor([&] { return sniper.HasPicture() && !sniper.Moving(); }));
            EXPECT_EQ(sniper.pos(), before + QPoint(-153, 77));
            // The expected pixels come from the client area's place after the drag, so a
            // photograph of the old place would not match.
            const TBitmap beneath = e2e::KnownPicture(sniper.ClientRectOnScreen());
            EXPECT_TRUE(test::SameBitmap(glass ? e2e::Tinted(beneath, settings) : beneath,
                                         sniper.Picture()));
            captured = sniper.Picture();
            sniper.BitBtn1->click();
        });
        // Returns after the sniper has closed, so captured is filled by now. It stays empty if an
        // ASSERT stopped the steps early.
        Form->ButtonGoClick();
        ASSERT_FALSE(captured.Empty()) << "glass " << glass;
        EXPECT_TRUE(test::SameBitmap(captured, Form->Document().Current()));
        EXPECT_EQ(Form->width(), TMainWindowLayout::FullClientWidth);
    }
}

TEST_F(CaptureE2eTest, KeyboardMovedSniperPhotographsAgainAfterTheKeysSettle) {
    TBitmap captured;
    QRect client;
    WhenOpened<TfrmTranslucent>([&](TfrmTranslucent& sniper) {
        const QRect start = sniper.geometry();
        const QPoint centre = sniper.mapToGlobal(QPoint(60, 60));
        ASSERT_TRUE(e2e::XDoTool({"mousemove", Text(centre.x()), Text(centre.y())}));
        sniper.activateWindow();
        // xdotool sends keys to whichever window has the focus, so the sniper must have it before
        // the first key.
        ASSERT_TRUE(e2e::WaitFor([&] { return sniper.BitBtn1->hasFocus(); }));
        ASSERT_TRUE(e2e::XDoTool({"key", "--delay", "30", "ctrl+shift+Right", "ctrl+shift+Right",
                                  "ctrl+shift+Right", "ctrl+Down", "Left"}));
        // The expected geometry adds up as 5 for each of the three ctrl+shift+Right on the left
        // edge only, then 1 back for Left on the whole window: left 15 - 1 = 14, right -1. The
        // left edge passes 5, 10 and 15 first, so 14 shows that the final key has arrived and top
        // can be checked too.
        ASSERT_TRUE(e2e::WaitFor([&] { return sniper.geometry().left() == start.left() + 14; }));
        EXPECT_EQ(sniper.geometry().right(), start.right() - 1);
        EXPECT_EQ(sniper.geometry().top(), start.top() + 5);
        // Checked straight after the keys, while the picture is still hidden.
        EXPECT_TRUE(sniper.imgRect->isHidden());
        // The photograph returns one to two seconds after the last key.
        ASSERT_TRUE(
            e2e::WaitFor([&] { return sniper.HasPicture() && !sniper.imgRect->isHidden(); }));
        client = sniper.ClientRectOnScreen();
        captured = sniper.Picture();
        EXPECT_EQ(sniper.Label2->text(), Text(client.width()) + " ");
        sniper.BitBtn1->click();
    });
    Form->ButtonGoClick();
    ASSERT_FALSE(captured.Empty());
    EXPECT_TRUE(test::SameBitmap(e2e::KnownPicture(client), captured));
}

TEST_F(CaptureE2eTest, SizeBeyondTheScreenBecomesScreenLessHundred) {
    Form->AlignEditW->setText(QStringLiteral("5000"));
    Form->AlignEditH->setText(QStringLiteral("9999"));
    QSize seen;
    // The steps only note the size and press nothing; WhenOpened closes the sniper afterwards.
    WhenOpened<TfrmTranslucent>([&](TfrmTranslucent& sniper) { seen = sniper.ClientSize(); });
    Form->ButtonGoClick();
    // Both entries exceed the screen, so both sides are limited: a 1920 x 1080 screen gives 1820 x
    // 980.
    EXPECT_EQ(seen, Screen.size() - QSize(100, 100));
}

TEST_F(CaptureE2eTest, IconSniperCapturesA32PixelSquare) {
    Form->CheckBoxGlass->setChecked(true);
    // The test sets neither colour nor number, so these must be the values the form starts with.
    const TGlassSettings settings{true, RGBColor(204, 255, 204), 85};
    QRect client;
    WhenOpened<TicoFrmTranslucent>([&](TicoFrmTranslucent& icon) {
        EXPECT_EQ(icon.ClientSize(), QSize(32, 32));
        ASSERT_TRUE(PointerDrag(icon, QPoint(20, 20), QPoint(61, -45)));
        ASSERT_TRUE(e2e::WaitFor([&] { return icon.HasPicture() && !icon.Moving(); }));
        // Read before the space key, because that key closes the window.
        client = icon.ClientRectOnScreen();
        icon.activateWindow();
        ASSERT_TRUE(e2e::WaitFor([&] { return icon.isActiveWindow(); }));
        ASSERT_TRUE(e2e::XDoTool({"key", "space"}));
        // Space captures and closes: the picture reaches the main window.
        EXPECT_TRUE(e2e::WaitFor([&] { return Form->Document().Current().Width() == 32; }));
    });
    // Blocks like ButtonGoClick, so the document can be read on the next line.
    Form->SB3232->click();
    const TBitmap& current = Form->Document().Current();
    ASSERT_EQ(current.Width(), 32);
    ASSERT_EQ(current.Height(), 32);
    EXPECT_EQ(current.PixelFormat(), pf24bit);
    EXPECT_TRUE(test::SameBitmap(e2e::Tinted(e2e::KnownPicture(client), settings), current));
}

} // namespace
} // namespace qv
