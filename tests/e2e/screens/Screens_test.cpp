// Capture on a desktop of several monitors with mixed scales (the layout script declares them):
// the known picture on the root window in device pixels, the windows driven through XTest, and
// every photograph and magnified view compared with the device pixels where the X server says
// the window is.
#include "screens/ScreenLayout.h"
#include "support/CaptureE2eSupport.h"
#include "support/KnownPictureWindow.h"
#include "support/PixelReport.h"
#include "support/RecordingServices.h"
#include "support/TestSupport.h"
#include "ui/app/TForm1.h"
#include "ui/capture/icoTranslucent.h"
#include "ui/capture/pasTranslucent.h"
#include "ui/common/BitmapImage.h"
#include "ui/magnifier/uZoom.h"
#include "ui/widgets/TAlignEdit.h"
#include "ui/widgets/TColorPalette.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace qv {
namespace {

using e2e::TDeclaredMonitor;

using e2e::TRecordingServices;

// Matches by the top-left corner alone, because on a scaled monitor Qt reports the size in logical
// pixels and it would differ from the declared device size. Returns null when no screen starts
// there, which SetUp turns into a failure before a test body relies on the result.
QScreen* ScreenOf(const TDeclaredMonitor& monitor) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry().topLeft() == monitor.Device.topLeft()) {
            return screen;
        }
    }
    return nullptr;
}

std::string NameOf(const TDeclaredMonitor& monitor) {
    return monitor.Name.toStdString() + " at " + std::to_string(monitor.Device.x()) + "," +
           std::to_string(monitor.Device.y()) + " scale " + std::to_string(monitor.Scale);
}

/// Where the X server shows a window's client area: its origin plus the frame scaled.
QRect ServerClientRect(const TTranslucentWindow& window, double scale, QSize picture) {
    // The frame width is in logical pixels and has to be scaled, while `picture` is already in
    // device pixels and is used as it stands.
    const int inset = e2e::RoundUp(TTranslucentWindow::FrameWidth * scale);
    return {e2e::ServerOrigin(window.winId()) + QPoint(inset, inset), picture};
}

/// The middle of a window in device pixels, where a drag by the picture starts.
QPoint ServerCentre(const QWidget& window, double scale) {
    // Qt gives the window's size in logical pixels. A width of 100 at scale 1.5 puts the centre 75
    // device pixels from the origin.
    return e2e::ServerOrigin(window.winId()) + QPoint(e2e::RoundUp(window.width() * scale / 2),
                                                      e2e::RoundUp(window.height() * scale / 2));
}

// Checks the desktop, builds the main window on a chosen monitor and drives the capture window it
// opens. A test calls FormOn, installs its steps with WhenOpened and then triggers the capture, in
// that order, because the steps run from a hook that fires while the capture window opens.
class ScreensE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("QV_E2E_NO_DISPLAY") != nullptr) {
            GTEST_SKIP() << "no X server with declared monitors";
        }
        Monitors = e2e::DeclaredLayout();
        // Two monitors are the minimum: the magnifier test parks its window on a different monitor
        // from the pointer.
        ASSERT_GE(Monitors.size(), 2u);
        ASSERT_EQ(QGuiApplication::screens().size(), qsizetype(Monitors.size()));
        // Qt's origins, scales and primary screen have to agree with the declaration first, since
        // the tests convert between logical and device pixels with the declared scale. A mismatch
        // here stops the test body from running.
        for (const TDeclaredMonitor& monitor : Monitors) {
            QScreen* screen = ScreenOf(monitor);
            ASSERT_NE(screen, nullptr) << NameOf(monitor);
            ASSERT_DOUBLE_EQ(screen->devicePixelRatio(), monitor.Scale) << NameOf(monitor);
            ASSERT_EQ(screen == QGuiApplication::primaryScreen(), monitor.Primary);
        }
        ASSERT_TRUE(e2e::PaintKnownPictureOnRoot());
    }

    /// The main window, placed on `monitor`.
    std::unique_ptr<TForm1> FormOn(const TDeclaredMonitor& monitor) {
        auto form = std::make_unique<TForm1>(TForm1Options{Folder.File("quorvane")}, Services);
        form->CheckBoxMin->setChecked(false);
        form->move(monitor.Device.topLeft() + QPoint(8, 8));
        form->show();
        QScreen* screen = ScreenOf(monitor);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(e2e::WaitFor([&] { return form->isVisible() && form->screen() == screen; }));
        return form;
    }

    // Arranges for `drive` to run on the next capture window that `form` opens, which has to be of
    // type Window. The callable is copied into the hook and the timer, since both run after this
    // function has returned; what it captures by reference must still live then.
    template <typename Window>
    static void WhenOpened(TForm1& form, std::function<void(Window&)> drive) {
        form.CaptureHooks.SniperOpened = [drive](QWidget& opened) {
            auto* window = dynamic_cast<Window*>(&opened);
            ASSERT_NE(window, nullptr);
            // A zero timer postpones the steps until the event loop runs again, so they do not run
            // inside the opening call itself. With `window` as the timer's context, the steps are
            // dropped if the window is destroyed first.
            QTimer::singleShot(0, window, [window, drive] {
                e2e::WaitFor([window] { return window->isVisible(); });
                drive(*window);
                // Reached even when a fatal assertion made `drive` return early, so a failed check
                // does not leave the window open.
                window->CloseModal(TModalResult::Cancel);
            });
        };
    }

    std::vector<TDeclaredMonitor> Monitors;
    test::TTempFolder Folder;
    TRecordingServices Services;
};

TEST_F(ScreensE2eTest, SniperPhotographsTheDevicePixelsUnderItsClientAreaOnEveryMonitor) {
    // Has to agree with the colour and the value 70 entered in the form below, because the
    // expected tinted picture is computed from it.
    const TGlassSettings glass{true, RGBColor(200, 40, 90), 70};
    for (const TDeclaredMonitor& monitor : Monitors) {
        for (const bool tinted : {false, true}) {
            SCOPED_TRACE(NameOf(monitor) + (tinted ? ", tinted" : ", untinted"));
            auto form = FormOn(monitor);
            form->AlignEditW->setText(QStringLiteral("200"));
            form->AlignEditH->setText(QStringLiteral("150"));
            form->CheckBoxGlass->setChecked(tinted);
            form->SpinEdit1->setValue(70);
            form->ColorPalette1->SetColor(QColor(200, 40, 90));
            // Lives outside the steps because the sniper's picture is compared with the form's
            // document after the capture has finished.
            TBitmap captured;
            WhenOpened<TfrmTranslucent>(*form, [&](TfrmTranslucent& sniper) {
                // Opens on the main window's monitor, sized in the photograph's pixels.
                EXPECT_EQ(sniper.screen(), ScreenOf(monitor));
                EXPECT_EQ(sniper.DeviceClientRect().size(), QSize(200, 150));
                EXPECT_EQ(sniper.Label2->text(), "200 ");
                EXPECT_EQ(sniper.Label1->text(), "150 ");
                e2e::DragOnDevice(ServerCentre(sniper, monitor.Scale), QPoint(-37, 23));
                // The drag returns before the window has settled, so the checks wait until it has
                // stopped moving and holds a photograph.
                ASSERT_TRUE(e2e::WaitFor([&] { return sniper.HasPicture() && !sniper.Moving(); }));
                // The expected place comes from the X server and not from the sniper, so a wrong
                // position in DeviceClientRect cannot hide a photograph taken from the wrong
                // place.
                const QRect beneath = ServerClientRect(sniper, monitor.Scale, QSize(200, 150));
                EXPECT_TRUE(monitor.Device.contains(beneath));
                EXPECT_EQ(sniper.DeviceClientRect(), beneath);
                const TBitmap known = e2e::KnownPicture(beneath);
                EXPECT_TRUE(
                    test::SameBitmap(tinted ? e2e::Tinted(known, glass) : known, sniper.Picture()));
                EXPECT_EQ(sniper.Label2->text(), "200 ");
                captured = sniper.Picture();
                sniper.BitBtn1->click();
            });
            form->ButtonGoClick();
            // Fails when the steps never ran or left early, in which case the comparison below
            // would mean nothing.
            ASSERT_FALSE(captured.Empty());
            EXPECT_TRUE(test::SameBitmap(captured, form->Document().Current()));
        }
    }
}

TEST_F(ScreensE2eTest, IconSniperGivesAnNByNPhotographOnEveryMonitor) {
    for (const TDeclaredMonitor& monitor : Monitors) {
        SCOPED_TRACE(NameOf(monitor));
        auto form = FormOn(monitor);
        // Filled in by the steps and read after the click has returned, when the form's document
        // is compared with the same rectangle.
        QRect beneath;
        WhenOpened<TicoFrmTranslucent>(*form, [&](TicoFrmTranslucent& icon) {
            EXPECT_EQ(icon.screen(), ScreenOf(monitor));
            EXPECT_EQ(icon.DeviceClientRect().size(), QSize(32, 32));
            e2e::DragOnDevice(ServerCentre(icon, monitor.Scale), QPoint(41, -29));
            ASSERT_TRUE(e2e::WaitFor([&] { return icon.HasPicture() && !icon.Moving(); }));
            beneath = ServerClientRect(icon, monitor.Scale, QSize(32, 32));
            EXPECT_EQ(icon.DeviceClientRect(), beneath);
            // The photograph's geometry is what this test checks; Space through the keyboard,
            // which needs the input focus that a desktop without a window manager hands out
            // unreliably, is covered on the single screen by the capture tests.
            QTest::keyClick(&icon, Qt::Key_Space);
            // Waits here, before WhenOpened closes the window with Cancel, until the 32-pixel
            // photograph has reached the document.
            EXPECT_TRUE(e2e::WaitFor([&] { return form->Document().Current().Width() == 32; }));
        });
        form->SB3232->click();
        const TBitmap& current = form->Document().Current();
        ASSERT_EQ(current.Width(), 32);
        ASSERT_EQ(current.Height(), 32);
        EXPECT_TRUE(test::SameBitmap(e2e::KnownPicture(beneath), current));
    }
}

TEST_F(ScreensE2eTest, IconSniperKeepsNByNWhenDraggedOntoAMonitorOfAnotherScale) {
    for (std::size_t i = 0; i < Monitors.size(); ++i) {
        // Starting at i + 1 visits a pair once, which is enough because the window travels both
        // ways. Three monitors give the pairs 0-1, 0-2 and 1-2.
        for (std::size_t j = i + 1; j < Monitors.size(); ++j) {
            const TDeclaredMonitor& from = Monitors[i];
            const TDeclaredMonitor& to = Monitors[j];
            // Between monitors of equal scale there is no change of scale to test.
            if (from.Scale == to.Scale) {
                continue;
            }
            SCOPED_TRACE("from " + NameOf(from) + " to " + NameOf(to) + " and back");
            auto form = FormOn(from);
            WhenOpened<TicoFrmTranslucent>(*form, [&](TicoFrmTranslucent& icon) {
                // There and back: each time it comes to rest, the photograph is 32 x 32 device
                // pixels of what lies beneath, whatever the scale it left.
                const TDeclaredMonitor* on = &from;
                for (const TDeclaredMonitor* onto : {&to, &from}) {
                    SCOPED_TRACE("resting on " + NameOf(*onto));
                    const QPoint start = ServerCentre(icon, on->Scale);
                    // The offset is measured from the grab point, so the pointer ends at the
                    // centre of the target monitor and the small window lands well inside it.
                    e2e::DragOnDevice(start, onto->Device.center() - start);
                    // A function and not a value, because the window's origin can still change
                    // while it adapts to the new scale; each poll asks the server again.
                    const auto beneath = [&] {
                        return ServerClientRect(icon, onto->Scale, QSize(32, 32));
                    };
                    // The picture itself is part of the condition, since a photograph from before
                    // the change of scale could still be there when the window first reports the
                    // new screen. The cheap tests come first, so the known picture is built only
                    // when they hold.
                    ASSERT_TRUE(e2e::WaitFor([&] {
                        return icon.screen() == ScreenOf(*onto) && !icon.Moving() &&
                               icon.HasPicture() && icon.Picture() == e2e::KnownPicture(beneath());
                    })) << "photograph "
                        << icon.Picture().Width() << " x " << icon.Picture().Height();
                    EXPECT_TRUE(onto->Device.contains(beneath()));
                    EXPECT_EQ(icon.DeviceClientRect(), beneath());
                    on = onto;
                }
            });
            form->SB3232->click();
        }
    }
}

TEST_F(ScreensE2eTest, WithoutACompositorAMovingSniperShowsTheScreenThroughItsClientArea) {
    // Xvfb runs no compositing manager: whole-window opacity shows nothing there.
    for (const TDeclaredMonitor& monitor : Monitors) {
        SCOPED_TRACE(NameOf(monitor));
        auto form = FormOn(monitor);
        form->AlignEditW->setText(QStringLiteral("200"));
        form->AlignEditH->setText(QStringLiteral("150"));
        WhenOpened<TfrmTranslucent>(*form, [&](TfrmTranslucent& sniper) {
            // Leaves the button held down, so the window is still being moved while the screen is
            // examined.
            e2e::PressAndMove(ServerCentre(sniper, monitor.Scale), QPoint(-31, 17));
            ASSERT_TRUE(e2e::WaitFor([&] { return sniper.Moving(); }));
            // The middle of the client area (clear of the buttons and read-outs) shows the
            // screen beneath; the read-outs stay.
            const QRect client = ServerClientRect(sniper, monitor.Scale, QSize(200, 150));
            // Columns 60 to 139 and rows 40 to 89 of the 200 x 150 client area, in device pixels.
            const QRect middle(client.x() + 60, client.y() + 40, 80, 50);
            EXPECT_TRUE(e2e::WaitUntilShown(middle));
            auto grabber = platform::CreateScreenGrabber();
            // Two logical pixels inside the label's corner, then scaled to device pixels, because
            // the grabber works on the screen and not on the widget.
            const QPoint inside = sniper.Label1->mapTo(&sniper, QPoint(2, 2));
            const QPoint label = e2e::ServerOrigin(sniper.winId()) +
                                 QPoint(e2e::RoundUp(inside.x() * monitor.Scale),
                                        e2e::RoundUp(inside.y() * monitor.Scale));
            TBitmap readout;
            ASSERT_TRUE(grabber->Grab({label.x(), label.y(), 8, 8}, readout));
            // A patch equal to the known picture would mean that the label had vanished along with
            // the client area.
            EXPECT_FALSE(readout == e2e::KnownPicture(QRect(label, QSize(8, 8))));
            e2e::ReleaseButton();
            // The release returns at once, so the mask is examined only after the window has come
            // to rest with its photograph.
            ASSERT_TRUE(e2e::WaitFor([&] { return sniper.HasPicture() && !sniper.Moving(); }));
            // At rest the whole window is back: the photograph fills the client area.
            EXPECT_TRUE(sniper.mask().isEmpty());
        });
        form->ButtonGoClick();
    }
}

/// The magnifier's view as the known picture predicts it: the 2dx x 2dy block around the
/// pointer, kept on the pointer's monitor, enlarged by pixel replication to the view's device
/// pixels.
QImage ExpectedView(QPoint pointer, const QRect& monitor, QSize view, int position) {
    // Half the block's size, rounded to a whole pixel. A 324 x 257 view gives 81 and 64 at
    // position 1, a block of 162 x 128, and 10 and 8 at position 8, a block of 20 x 16.
    const int dx = static_cast<int>(std::nearbyint(view.width() / (4.0 * position)));
    const int dy = static_cast<int>(std::nearbyint(view.height() / (4.0 * position)));
    int left = pointer.x() - dx;
    int top = pointer.y() - dy;
    // The block is shifted and not cut at an edge. On a monitor 1920 wide starting at 0 with dx =
    // 81, a pointer at x = 0 gives left = 0 instead of -81, and one at x = 1919 gives 1758 instead
    // of 1838. The right and bottom limits come last and so win if the block is larger than the
    // monitor.
    left = std::max(left, monitor.left());
    top = std::max(top, monitor.top());
    left = std::min(left, monitor.left() + monitor.width() - 2 * dx);
    top = std::min(top, monitor.top() + monitor.height() - 2 * dy);
    QImage image(view, QImage::Format_RGB32);
    for (int y = 0; y < view.height(); ++y) {
        for (int x = 0; x < view.width(); ++x) {
            image.setPixel(x, y,
                           e2e::KnownColourAt(left + x * 2 * dx / view.width(),
                                              top + y * 2 * dy / view.height()));
        }
    }
    return image;
}

TEST_F(ScreensE2eTest, MagnifierShowsTheBlockAroundThePointerOnEveryMonitorNearEveryEdge) {
    peerglass::TForm1 magnifier;
    magnifier.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&magnifier));
    auto grabber = platform::CreateScreenGrabber();
    ASSERT_NE(grabber, nullptr);
    for (std::size_t m = 0; m < Monitors.size(); ++m) {
        const TDeclaredMonitor& monitor = Monitors[m];
        // The magnifier waits on the next monitor, out of the pointer's way.
        const TDeclaredMonitor& home = Monitors[(m + 1) % Monitors.size()];
        magnifier.move(ScreenOf(home)->geometry().center() - QPoint(170, 140));
        ASSERT_TRUE(e2e::WaitFor([&] { return magnifier.screen() == ScreenOf(home); }));
        // The view's device size follows the scale of the monitor the magnifier stands on, not
        // that of the monitor it looks at. At scale 1.5 it is 486 x 386.
        const QSize view(e2e::RoundUp(324 * home.Scale), e2e::RoundUp(257 * home.Scale));
        const QRect d = monitor.Device;
        // QRect's right() and bottom() are the last pixels inside, so the corner points still lie
        // on this monitor and exercise the shift at the edges.
        const QPoint points[] = {d.center(),
                                 d.topLeft(),
                                 d.topRight(),
                                 d.bottomLeft(),
                                 d.bottomRight(),
                                 QPoint(d.left() + 3, d.center().y()),
                                 QPoint(d.center().x(), d.bottom() - 2)};
        for (const int position : {1, 8}) {
            magnifier.Slider->SetPosition(position);
            for (const QPoint& pointer : points) {
                SCOPED_TRACE(NameOf(monitor) + ", zoom position " + std::to_string(position) +
                             ", pointer at " + std::to_string(pointer.x()) + "," +
                             std::to_string(pointer.y()));
                e2e::MovePointerToDevice(pointer.x(), pointer.y());
                const QImage expected = ExpectedView(pointer, d, view, position);
                // Kept outside the polling function so that the last grab is still there for the
                // report when the wait runs out.
                QImage seen;
                const bool shown = QTest::qWaitFor(
                    [&] {
                        // Read on each poll, so the grab follows the magnifier's current place on
                        // the server.
                        const QPoint origin = e2e::ServerOrigin(magnifier.winId());
                        TBitmap bitmap;
                        if (!grabber->Grab({origin.x(), origin.y(), view.width(), view.height()},
                                           bitmap)) {
                            return false;
                        }
                        seen = BitmapToQImage(bitmap).convertToFormat(QImage::Format_RGB32);
                        return seen == expected;
                    },
                    3000);
                if (!shown) {
                    e2e::ReportFirstWrongPixel(seen, expected);
                }
            }
        }
    }
}

} // namespace
} // namespace qv
