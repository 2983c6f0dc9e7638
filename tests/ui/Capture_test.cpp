/*
 * Drives the two sniper windows through the main form, with fake services and a grabber whose
 * picture depends only on the desktop position. Opening a sniper blocks in its modal loop, so a
 * test first registers its steps with WhenOpened, then presses the form's button, and checks the
 * document once that call returns. Photographs are compared with the picture computed for the
 * window's place, so a grab that is off by a single pixel fails.
 */
#include "CaptureTestSupport.h"
#include "FakeServices.h"
#include "core/capture/DrawTranslucent.h"
#include "support/TestSupport.h"
#include "ui/app/TForm1.h"
#include "ui/capture/icoTranslucent.h"
#include "ui/capture/pasTranslucent.h"
#include "ui/editor/TFormEditor.h"
#include "ui/widgets/TAlignEdit.h"
#include "ui/widgets/TColorPalette.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

/// Presses at `from` (window coordinates), drags by `by` and releases, as a user's mouse does.
void Drag(QWidget& window, QPoint from, QPoint by) {
    // The window may move during the drag, so the path is kept in screen coordinates and each
    // event is mapped back to where the window is at that moment.
    const QPoint globalFrom = window.mapToGlobal(from);
    const auto send = [&window](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(window.mapFromGlobal(global)), QPointF(global),
                          Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&window, &event);
    };
    send(QEvent::MouseButtonPress, globalFrom, Qt::LeftButton);
    // An extra move half way shows that steps add up correctly: a drag by (40, -30) passes (20,
    // -15), and must not count that part twice.
    send(QEvent::MouseMove, globalFrom + by / 2, Qt::LeftButton);
    send(QEvent::MouseMove, globalFrom + by, Qt::LeftButton);
    // Qt gives the buttons still held after the event, so a release of the only button carries
    // none.
    send(QEvent::MouseButtonRelease, globalFrom + by, Qt::NoButton);
}

/// The picture the known desktop shows under a window's client area, tinted when asked.
TBitmap KnownPictureUnder(const TTranslucentWindow& window, const TGlassSettings* glass = nullptr) {
    // The window's present place decides the picture: desktop pixel (300, 200) has blue 300 - 256
    // = 44, green 200 and red 500 - 256 = 244. Call it after the window has come to rest.
    const QRect client = window.ClientRectOnScreen();
    TBitmap expected;
    test::PaintKnownDesktop({client.x(), client.y(), client.width(), client.height()}, expected);
    if (glass != nullptr) {
        DrawTranslucent(expected, glass->Color, glass->Transparency);
    }
    return expected;
}

// GoogleTest builds a new fixture for each test, so the messages, waits and grabs start empty. The
// form is a local of the test and dies before the members it refers to.
class CaptureTest : public ::testing::Test {
protected:
    std::unique_ptr<TForm1> Open() {
        auto form = std::make_unique<TForm1>(TForm1Options{Folder.File("quorvane")}, Services);
        // Each grabber made here adds its rectangles to the same Grabs, so the record outlives the
        // grabbers.
        form->CaptureHooks.MakeGrabber = [this] {
            return std::make_unique<test::TKnownDesktopGrabber>(Grabs);
        };
        form->show();
        return form;
    }

    /// Runs `drive` with the sniper once its modal loop runs; the sniper must close itself.
    template <typename Window>
    void WhenOpened(TForm1& form, std::function<void(Window&)> drive) {
        // The hook keeps its own copy of `drive`, but what a test captures by reference must live
        // until the button call has returned.
        form.CaptureHooks.SniperOpened = [drive](QWidget& opened) {
            auto* window = dynamic_cast<Window*>(&opened);
            ASSERT_NE(window, nullptr);
            // The hook only queues the steps; they run once the sniper's event loop turns. With
            // the window as context, they are dropped if it is destroyed first. A failed ASSERT
            // inside `drive` leaves only `drive`, so the closing call after it still runs.
            QTimer::singleShot(0, window, [window, drive] {
                drive(*window);
                // Whatever the test did, never leave a modal loop running.
                window->CloseModal(TModalResult::Cancel);
            });
        };
    }

    test::TTempFolder Folder;
    test::TFakeServices Services;
    std::vector<TDesktopRect> Grabs;
};

// Covers the first state of the sniper and the way out without a photograph: BitBtn1 then closes
// it, but the document stays as it was and the grabber is never asked.
TEST_F(CaptureTest, SniperOpensCentredWithTheDesignedSizeAndCapturesNothingBeforeAPhotograph) {
    auto form = Open();
    const TBitmap before = form->Document().Current();
    // Expectations inside the callback prove nothing if it never runs, so this flag is checked
    // after the call.
    bool checked = false;
    WhenOpened<TfrmTranslucent>(*form, [&](TfrmTranslucent& sniper) {
        EXPECT_EQ(sniper.ClientSize(), QSize(200, 210));
        // Label1 shows the height and Label2 the width, each with a trailing space.
        EXPECT_EQ(sniper.Label1->text(), "210 ");
        EXPECT_EQ(sniper.Label2->text(), "200 ");
        // The readouts hang from the bottom edge: 210 - 30 = 180 and 210 - 15 = 195.
        EXPECT_EQ(sniper.LabelH->y(), 180);
        EXPECT_EQ(sniper.LabelW->y(), 195);
        EXPECT_EQ(sniper.Label1->x(), 38);
        // The button keeps its distance from the right edge: 200 - 36 = 164.
        EXPECT_EQ(sniper.ButtonExit->x(), 164);
        EXPECT_EQ(sniper.geometry().center(),
                  QGuiApplication::primaryScreen()->geometry().center());
        // A platform may refuse to activate the window, and focus can be demanded only of an
        // active one.
        EXPECT_TRUE(sniper.BitBtn1->hasFocus() || !sniper.isActiveWindow());
        EXPECT_TRUE(form->isMinimized());
        sniper.BitBtn1->click();
        checked = true;
    });
    form->ButtonGoClick();
    ASSERT_TRUE(checked);
    EXPECT_TRUE(form->Document().Current() == before);
    EXPECT_TRUE(Grabs.empty());
    // Only the one wait of 100 is recorded; the waits of 80 that go with photographs are absent.
    EXPECT_EQ(Services.Waits, std::vector<int>{100});
    EXPECT_FALSE(form->isMinimized());
    EXPECT_EQ(form->width(), TMainWindowLayout::FullClientWidth);
}

TEST_F(CaptureTest, SizeFieldsFollowTheScreenRule) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    struct TCase {
        const char* Name = nullptr;
        QString Width;
        QString Height;
        QSize Expected;
    };
    // The limits work on the outer size, while the cases state the client area, which is 10
    // smaller each way: a smallest window of 84 x 72 leaves 74 x 62.
    const TCase cases[] = {
        {"BeyondTheScreen", "5000", "9999", screen - QSize(100, 100)},
        {"EmptyMeansDesigned", "", "", QSize(200, 210)},
        {"BelowTheMinimum", "0", "0", QSize(84 - 10, 72 - 10)},
    };
    for (const TCase& c : cases) {
        // A new form for each case keeps one case's texts and document from reaching the next.
        auto form = Open();
        form->AlignEditW->setText(c.Width);
        form->AlignEditH->setText(c.Height);
        QSize seen;
        QSize picture;
        WhenOpened<TfrmTranslucent>(*form, [&](TfrmTranslucent& sniper) {
            seen = sniper.ClientSize();
            picture = sniper.DeviceClientRect().size();
        });
        form->ButtonGoClick();
        EXPECT_EQ(seen, c.Expected) << c.Name;
        // Unscaled, the photograph is the client area, also where the limits overrode the size.
        EXPECT_EQ(picture, c.Expected) << c.Name;
    }
}

TEST_F(CaptureTest, TextThatIsNotANumberIsReportedAndNoSniperOpens) {
    auto form = Open();
    form->AlignEditW->setText(QStringLiteral("12a"));
    bool opened = false;
    form->CaptureHooks.SniperOpened = [&](QWidget&) { opened = true; };
    form->ButtonGo->click();
    EXPECT_FALSE(opened);
    // Stops here when there is no message, since the lines below index the first one.
    ASSERT_EQ(Services.Messages.size(), 1u);
    EXPECT_EQ(Services.Messages[0].Kind, TMessageKind::Error);
    EXPECT_EQ(Services.Messages[0].Text, "'12a' is not a valid integer value");
}

// Follows one photograph from the glass controls through the drag into the document. The first
// press and release are sent by hand, so the state in the middle of a drag can be looked at; Drag
// then makes a real move.
TEST_F(CaptureTest, DraggingThePictureMovesSeeThroughThenPhotographsTheScreenBeneath) {
    auto form = Open();
    form->CheckBoxGlass->setChecked(true);
    form->ColorPalette1->SetColor(QColor(10, 200, 30));
    form->SpinEdit1->setValue(60);
    // Written out instead of read back from the form, so the test also proves that the controls'
    // values reach the sniper.
    const TGlassSettings glass{true, RGBColor(10, 200, 30), 60};
    TBitmap shown;
    WhenOpened<TfrmTranslucent>(*form, [&](TfrmTranslucent& sniper) {
        const QPoint startCorner = sniper.pos();
        // Half way through a drag: see-through, picture hidden.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 100),
                          QPointF(sniper.mapToGlobal(QPoint(100, 100))), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&sniper, &press);
        // The press alone starts the move, before the mouse has gone anywhere.
        EXPECT_TRUE(sniper.Moving());
        EXPECT_TRUE(sniper.imgRect->isHidden());
        EXPECT_NEAR(sniper.windowOpacity(), 0.6, 0.01);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(100, 100),
                            QPointF(sniper.mapToGlobal(QPoint(100, 100))), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&sniper, &release);

        Drag(sniper, QPoint(100, 100), QPoint(-37, 23));
        EXPECT_EQ(sniper.pos(), startCorner + QPoint(-37, 23));
        EXPECT_FALSE(sniper.Moving());
        EXPECT_FALSE(sniper.imgRect->isHidden());
        EXPECT_NEAR(sniper.windowOpacity(), 1.0, 0.01);
        // The first release took a photograph too, so the last grab is the one that belongs to the
        // window's present place.
        ASSERT_FALSE(Grabs.empty());
        const QRect client = sniper.ClientRectOnScreen();
        EXPECT_EQ(Grabs.back().Left, client.x());
        EXPECT_EQ(Grabs.back().Top, client.y());
        EXPECT_EQ(Grabs.back().Width, 200);
        EXPECT_EQ(Grabs.back().Height, 210);
        EXPECT_TRUE(test::SameBitmap(KnownPictureUnder(sniper, &glass), sniper.Picture()));
        // Copied while the sniper is open, because the window closes with the click that follows.
        shown = sniper.Picture();
        sniper.BitBtn1->click();
    });
    form->ButtonGoClick();
    // One wait for each of the two releases, even though the first drag covered no distance.
    EXPECT_EQ(std::count(Services.Waits.begin(), Services.Waits.end(), 80), 2);
    ASSERT_FALSE(shown.Empty());
    // Current and original both equal the photograph: it replaces the document instead of counting
    // as an edit of the old picture.
    EXPECT_TRUE(test::SameBitmap(shown, form->Document().Current()));
    EXPECT_TRUE(test::SameBitmap(shown, form->Document().Original()));
    EXPECT_EQ(form->Document().Hint(), "Here is your image.");
    EXPECT_FALSE(form->Document().OriginalButtonVisible());
}

TEST_F(CaptureTest, TheEKeyCapturesAsTheCameraAndOpensTheEditorOnThePhotograph) {
    auto form = Open();
    TBitmap shown;
    WhenOpened<TfrmTranslucent>(*form, [&](TfrmTranslucent& sniper) {
        Drag(sniper, QPoint(100, 100), QPoint(-20, 10));
        shown = sniper.Picture();
        // Sent to the button, not the window, as a key reaches the focused child first; the sniper
        // has to catch it there.
        QTest::keyClick(sniper.BitBtn1, Qt::Key_E);
    });
    int editors = 0;
    const auto answer = Services.Drive<TFormEditor>([&](TFormEditor& editor) {
        ++editors;
        EXPECT_TRUE(test::SameBitmap(shown, editor.Canvas->Base()));
    });
    form->ButtonGoClick();
    ASSERT_FALSE(shown.Empty());
    // Exactly one editor also proves that the comparison inside the callback took place.
    EXPECT_EQ(editors, 1);
    EXPECT_TRUE(test::SameBitmap(shown, form->Document().Current()));
}

TEST_F(CaptureTest, TheFrameSizesTheWindowAndTheReadoutsFollow) {
    auto form = Open();
    WhenOpened<TfrmTranslucent>(*form, [&](TfrmTranslucent& sniper) {
        const QRect before = sniper.geometry();
        // The bottom-right corner of the frame.
        Drag(sniper, QPoint(sniper.width() - 2, sniper.height() - 2), QPoint(40, -30));
        EXPECT_EQ(sniper.geometry().topLeft(), before.topLeft());
        EXPECT_EQ(sniper.ClientSize(), QSize(240, 180));
        EXPECT_EQ(sniper.Label1->text(), "180 ");
        EXPECT_EQ(sniper.Label2->text(), "240 ");
        // The same distances as at the designed size: 180 - 15 = 165 and 240 - 36 = 204.
        EXPECT_EQ(sniper.LabelW->y(), 165);
        EXPECT_EQ(sniper.ButtonExit->x(), 204);
        // Dragging the left edge far right stops at the minimum with the right edge in place.
        const int right = sniper.geometry().right();
        // 500 is more than the window's whole width, so the left edge would pass the right one if
        // the minimum did not hold it.
        Drag(sniper, QPoint(1, sniper.height() / 2), QPoint(500, 0));
        EXPECT_EQ(sniper.width(), 84);
        EXPECT_EQ(sniper.geometry().right(), right);
        EXPECT_TRUE(test::SameBitmap(KnownPictureUnder(sniper), sniper.Picture()));
    });
    form->ButtonGoClick();
}

// The timer handlers are called by hand, so the order of ticks is fixed and the test does not wait
// for real time.
TEST_F(CaptureTest, ArrowKeysMoveAndSizeAndThePhotographReturnsAfterTheTimersSettle) {
    auto form = Open();
    WhenOpened<TfrmTranslucent>(*form, [&](TfrmTranslucent& sniper) {
        const QRect start = sniper.geometry();
        for (int i = 0; i < 3; ++i) {
            // With Shift and Ctrl, Right pulls in the left edge by 5 a press: three presses make
            // 15 and the right edge stays, so the client width falls from 200 to 185.
            QTest::keyClick(sniper.BitBtn1, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
        }
        EXPECT_EQ(sniper.geometry().left(), start.left() + 15);
        EXPECT_EQ(sniper.geometry().right(), start.right());
        // The arrows did not move the focus between the buttons.
        EXPECT_FALSE(sniper.ButtonExit->hasFocus());
        // Without modifiers an arrow moves the window by a single pixel.
        QTest::keyClick(sniper.BitBtn1, Qt::Key_Up);
        EXPECT_EQ(sniper.geometry().top(), start.top() - 1);
        EXPECT_TRUE(sniper.imgRect->isHidden());
        EXPECT_NEAR(sniper.windowOpacity(), 0.6, 0.01);
        EXPECT_TRUE(sniper.Timer1->isActive());
        EXPECT_TRUE(sniper.Timer2->isActive());
        // Timer1 photographs only when Timer2 has ticked since the last key, which this counter
        // records.
        EXPECT_EQ(sniper.SettleTicks, 0);

        // Timer1 before any Timer2 tick since the last key: not yet.
        sniper.Timer1Timer();
        EXPECT_TRUE(Grabs.empty());
        sniper.Timer2Timer();
        EXPECT_EQ(sniper.SettleTicks, 1);
        sniper.Timer1Timer();
        // One photograph for the whole run of keys, after which both timers stop.
        ASSERT_EQ(Grabs.size(), 1u);
        EXPECT_FALSE(sniper.Timer1->isActive());
        EXPECT_FALSE(sniper.Timer2->isActive());
        EXPECT_FALSE(sniper.imgRect->isHidden());
        EXPECT_EQ(sniper.Label2->text(), QString::number(sniper.ClientSize().width()) + " ");
        EXPECT_TRUE(test::SameBitmap(KnownPictureUnder(sniper), sniper.Picture()));
    });
    form->ButtonGoClick();
}

TEST_F(CaptureTest, ExitClosesWithoutCapturingEvenAfterAPhotograph) {
    auto form = Open();
    const TBitmap before = form->Document().Current();
    WhenOpened<TfrmTranslucent>(*form, [&](TfrmTranslucent& sniper) {
        Drag(sniper, QPoint(100, 100), QPoint(5, 5));
        // Without a photograph in hand, leaving the document alone would prove nothing about the
        // exit button.
        ASSERT_TRUE(sniper.HasPicture());
        sniper.ButtonExit->click();
    });
    form->ButtonGoClick();
    EXPECT_TRUE(form->Document().Current() == before);
    EXPECT_EQ(form->width(), TMainWindowLayout::FullClientWidth);
}

TEST_F(CaptureTest, IconSniperOpensAtItsButtonsSize) {
    // Pointers to members let one loop press the button of each new form; unique_ptr has no ->* of
    // its own, hence the get() below.
    const std::pair<QToolButton * TForm1::*, int> buttons[] = {
        {&TForm1::SB3232, 32}, {&TForm1::SB4040, 40}, {&TForm1::SB4848, 48}, {&TForm1::SB6464, 64}};
    for (const auto& [button, size] : buttons) {
        auto form = Open();
        QSize seen;
        WhenOpened<TicoFrmTranslucent>(*form, [&](TicoFrmTranslucent& icon) {
            seen = icon.ClientSize();
            // Escape ends the modal loop, so the click below can return.
            QTest::keyClick(&icon, Qt::Key_Escape);
        });
        (form.get()->*button)->click();
        EXPECT_EQ(seen, QSize(size, size));
    }
}

TEST_F(CaptureTest, IconSniperKeysShowTheSizeIgnoreSpaceBeforeAPhotographAndCapture) {
    auto form = Open();
    form->CheckBoxGlass->setChecked(true);
    // The test ticks the box but sets neither colour nor strength, so these are the values a new
    // form starts with.
    const TGlassSettings glass{true, RGBColor(204, 255, 204), 85};
    TBitmap shown;
    WhenOpened<TicoFrmTranslucent>(*form, [&](TicoFrmTranslucent& icon) {
        // Both letters share one key code and differ only in their text, so the window must go by
        // the text: the capital shows nothing, the small letter shows the size.
        QTest::keyClick(&icon, 'S');
        EXPECT_TRUE(Services.Messages.empty());
        QTest::keyClick(&icon, 's');
        ASSERT_EQ(Services.Messages.size(), 1u);
        EXPECT_EQ(Services.Messages[0].Kind, TMessageKind::Information);
        EXPECT_EQ(Services.Messages[0].Text, "H 48\nW 48");
        // Space with no photograph: ignored, the window stays.
        QTest::keyClick(&icon, Qt::Key_Space);
        EXPECT_FALSE(icon.HasPicture());
        EXPECT_TRUE(icon.isVisible());
        Drag(icon, QPoint(20, 20), QPoint(3, 4));
        EXPECT_TRUE(test::SameBitmap(KnownPictureUnder(icon, &glass), icon.Picture()));
        shown = icon.Picture();
        // The same key that was ignored above now captures and closes, since a photograph exists.
        QTest::keyClick(&icon, Qt::Key_Space);
    });
    form->SB4848->click();
    // Also fails when the steps stopped early, as `shown` would still be empty.
    ASSERT_EQ(shown.Width(), 48);
    EXPECT_EQ(form->Document().Current().PixelFormat(), pf24bit);
    EXPECT_TRUE(test::SameBitmap(shown, form->Document().Current()));
}

TEST_F(CaptureTest, IconSniperStaysWithinItsOuterLimits) {
    auto form = Open();
    WhenOpened<TicoFrmTranslucent>(*form, [&](TicoFrmTranslucent& icon) {
        // The last pixel inside the window belongs to the frame, so this sizes the window instead
        // of moving it. A pull of 200 goes far past the limit in each direction and must stop at
        // 80 and then at 20.
        Drag(icon, QPoint(icon.width() - 1, icon.height() - 1), QPoint(200, 200));
        EXPECT_EQ(icon.size(), QSize(80, 80));
        Drag(icon, QPoint(icon.width() - 1, icon.height() - 1), QPoint(-200, -200));
        EXPECT_EQ(icon.size(), QSize(20, 20));
        // The photograph is the client area, so the smallest window of 20 leaves 20 - 10 = 10.
        EXPECT_EQ(icon.Picture().Width(), 10);
    });
    form->SB6464->click();
}

} // namespace
} // namespace qv
