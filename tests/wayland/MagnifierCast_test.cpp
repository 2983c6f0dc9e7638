// The magnifier's live view under Wayland: the screen and the pointer arrive through the portal's
// screen cast and PipeWire. The desktop's side of the cast is the test's own (FakeScreenCast.h);
// the magnifier runs in the test on XWayland. Its colour readout takes the key from the
// compositor's virtual keyboard and is read back from the clipboard by wl-paste, a Wayland client.
#include "FakePortalBus.h"
#include "FakeScreenCast.h"
#include "KnownPicture.h"
#include "platform/UScreenshotFunc.h"
#include "support/TestSupport.h"
#include "ui/WaylandInput.h"
#include "ui/magnifier/uZoom.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace qv::test {
namespace {

constexpr int kWaitMs = 20000;

QApplication& Application() {
    static int argc = 1;
    static char name[] = "wayland_tests";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> application = [] {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *application;
}

/// Moves XWayland's pointer; the query afterwards makes sure the server has done it.
void MovePointerTo(int x, int y) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root,
                        static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
    std::free(xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr));
    xcb_disconnect(c);
}

/// What wl-paste reads from the desktop's clipboard. The clipboard's owner is the magnifier in
/// this very process (through XWayland), so the event loop runs while wl-paste waits for it.
std::string Pasted() {
    QProcess paste;
    paste.start(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
    if (!QTest::qWaitFor([&] { return paste.state() == QProcess::NotRunning; }, 5000)) {
        paste.kill();
        paste.waitForFinished();
        return "(wl-paste did not end)";
    }
    return paste.readAllStandardOutput().toStdString();
}

/// The view's picture as the nearest-neighbour enlargement of the shown picture's block.
QImage Expected(const TBitmap& shown, int left, int top, int dx, int dy, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const std::uint8_t* p = shown.ScanLine(top + y * 2 * dy / size.height()) +
                                    (left + x * 2 * dx / size.width()) * 3;
            image.setPixel(x, y, qRgb(p[2], p[1], p[0]));
        }
    }
    return image;
}

TEST(MagnifierCast, ViewIsTheEnlargedBlockAroundTheCastPointerAndTheAnswerIsKept) {
    Application();
    const TBitmap shown = ShownPicture();
    TFakeScreenCast cast(shown);
    const TSessionBusOf bus(cast.Address());
    // XWayland's pointer stays off the magnifier, wherever the compositor put it.
    MovePointerTo(kOutputWidth - 1, 0);
    std::string kept;
    peerglass::TForm1 form(platform::CreateLiveViewGrabber(
        {[] { return std::string(); }, [&kept](const std::string& token) { kept = token; }}));
    form.show();

    struct TCase {
        int Position;
        int Dx; // the designed table for a 324 x 257 view
        int Dy;
        int X;
        int Y;
    };
    const TCase cases[] = {{1, 81, 64, 640, 360},
                           {1, 81, 64, 0, 0},
                           {8, 10, 8, kOutputWidth - 1, kOutputHeight - 1},
                           {8, 10, 8, 901, 77}};
    for (const TCase& c : cases) {
        SCOPED_TRACE("position " + std::to_string(c.Position) + " at " + std::to_string(c.X) + "," +
                     std::to_string(c.Y));
        form.Slider->SetPosition(c.Position);
        cast.MovePointer(c.X, c.Y);
        const int left = std::clamp(c.X - c.Dx, 0, kOutputWidth - 2 * c.Dx);
        const int top = std::clamp(c.Y - c.Dy, 0, kOutputHeight - 2 * c.Dy);
        const QImage expected = Expected(shown, left, top, c.Dx, c.Dy, form.Image1->size());
        const bool seen = QTest::qWaitFor(
            [&] { return form.Image1->Message().isEmpty() && form.Image1->Picture() == expected; },
            kWaitMs);
        EXPECT_TRUE(seen) << form.Image1->Message().toStdString();
    }
    // The desktop's answer is kept, and the next start hands it back instead of asking.
    ASSERT_EQ(kept, "token-1");
    const auto again = platform::CreateLiveViewGrabber({[&kept] { return kept; }, {}});
    TBitmap block;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return again->Grab({0, 0, 8, 8}, block);
        },
        kWaitMs))
        << again->Problem();
    EXPECT_EQ(cast.RestoreTokenAsked(), "token-1");
}

// C copies the colour of the screen pixel under the pointer the cast reports, which the
// wlroots portal does not send (the test's cast does, as GNOME's and KDE's portals do).
TEST(MagnifierCast, KeyCPutsTheColourUnderTheCastPointerOnTheDesktopsClipboard) {
    Application();
    const TBitmap shown = ShownPicture();
    TFakeScreenCast cast(shown);
    const TSessionBusOf bus(cast.Address());
    MovePointerTo(kOutputWidth - 1, 0);
    TWaylandInput input;
    ASSERT_TRUE(input.Ready()) << "the virtual keyboard did not start";
    peerglass::TForm1 form(platform::CreateLiveViewGrabber({}));
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isActiveWindow(); }, kWaitMs))
        << "the compositor gave the magnifier no keyboard";
    const int x = 901;
    const int y = 77;
    cast.MovePointer(x, y);
    // The view of the block around the cast pointer shows the cast has arrived.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form.Image1->Message().isEmpty() && !form.Image1->Picture().isNull(); },
        kWaitMs));
    const std::uint8_t* bgr = shown.ScanLine(y) + x * 3;
    const QString expected = QString::asprintf("#%02X%02X%02X", bgr[2], bgr[1], bgr[0]);
    ASSERT_EQ(input.Send("key c"), "ok");
    std::string pasted;
    const bool copied = QTest::qWaitFor(
        [&] {
            pasted = Pasted();
            return pasted == expected.toStdString();
        },
        kWaitMs);
    EXPECT_TRUE(copied) << "wl-paste read '" << pasted << "', not " << expected.toStdString();
    EXPECT_TRUE(form.windowTitle().contains(expected)) << form.windowTitle().toStdString();
}

TEST(MagnifierCast, BottomUpFramesAreReadAndAnInvalidCursorForgetsThePointer) {
    Application();
    const TBitmap shown = ShownPicture();
    TFakeScreenCast cast(shown);
    cast.SendBottomUp(true);
    cast.MovePointer(301, 77);
    const TSessionBusOf bus(cast.Address());
    const auto grabber = platform::CreateLiveViewGrabber({});
    const TBitmap corner = Crop(shown, 0, 0, 24, 16);
    TBitmap block;
    const bool seen = QTest::qWaitFor(
        [&] {
            const std::optional<TDesktopPoint> pointer = grabber->Pointer();
            return grabber->Grab({0, 0, 24, 16}, block) && SameBitmap(corner, block) && pointer &&
                   pointer->X == 301 && pointer->Y == 77;
        },
        kWaitMs);
    EXPECT_TRUE(seen) << grabber->Problem();

    // The pointer left the monitor: its last position is no longer where it is.
    cast.HidePointer(true);
    const bool forgotten = QTest::qWaitFor(
        [&] {
            return grabber->Grab({0, 0, 24, 16}, block) && !grabber->Pointer();
        },
        kWaitMs);
    EXPECT_TRUE(forgotten);
}

TEST(MagnifierCast, MissingPortalIsSaidInTheViewNotABlackPicture) {
    Application();
    const TSessionBusOf noBus(kNoSessionBus);
    peerglass::TForm1 form(platform::CreateLiveViewGrabber({}));
    form.show();
    MovePointerTo(900, 100);
    const bool said = QTest::qWaitFor(
        [&] {
            return form.Image1->Message().contains(QLatin1String("Install xdg-desktop-portal"));
        },
        kWaitMs);
    EXPECT_TRUE(said) << form.Image1->Message().toStdString();
    EXPECT_TRUE(form.Image1->isVisible());
}

} // namespace
} // namespace qv::test
