// Pins and the delayed capture on a Wayland desktop, with Qt on Wayland or through XWayland,
// driven by the compositor's own pointer and keyboard and read back from the screen by grim.
// A Wayland client cannot place its windows nor learn where they are: the compositor places a
// pin (sway floats it centred) and moves it when it is dragged, and a pin under Qt on Wayland
// does not know its own place on the screen. Only through XWayland is that place the window's.
#include "KnownPicture.h"
#include "WaylandInput.h"
#include "core/image/PictureFile.h"
#include "support/RecordingServices.h"
#include "support/TestSupport.h"
#include "ui/app/TForm1.h"
#include "ui/capture/TCountdownWindow.h"
#include "ui/capture/TPinWindow.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv {
namespace {

using test::WaitFor;

/// Lets the program take what the compositor sent it for `milliseconds`.
void Settle(int milliseconds) {
    WaitFor([] { return false; }, milliseconds);
}

bool OnWayland() {
    return QGuiApplication::platformName() == QLatin1String("wayland");
}

/// Every place where `screen` shows `picture` pixel for pixel.
std::vector<QPoint> PlacesOf(const TBitmap& picture, const TBitmap& screen) {
    std::vector<QPoint> places;
    const auto rowAt = [](const TBitmap& bitmap, int x, int y) {
        return bitmap.ScanLine(y) + static_cast<std::ptrdiff_t>(x) * 3;
    };
    const std::size_t rowBytes = static_cast<std::size_t>(picture.Width()) * 3;
    for (int y = 0; y + picture.Height() <= screen.Height(); ++y) {
        for (int x = 0; x + picture.Width() <= screen.Width(); ++x) {
            bool same = true;
            for (int row = 0; row < picture.Height() && same; ++row) {
                same = std::equal(rowAt(picture, 0, row), rowAt(picture, 0, row) + rowBytes,
                                  rowAt(screen, x, y + row));
            }
            if (same) {
                places.emplace_back(x, y);
            }
        }
    }
    return places;
}

/// A picture none of whose 61 x 47 blocks is part of the desktop's known picture.
TBitmap PinnedPicture() {
    TBitmap picture(61, 47, pf24bit);
    for (int y = 0; y < picture.Height(); ++y) {
        std::uint8_t* p = picture.ScanLine(y);
        for (int x = 0; x < picture.Width(); ++x, p += 3) {
            p[0] = static_cast<std::uint8_t>(200 - 3 * y);
            p[1] = static_cast<std::uint8_t>(4 * x);
            p[2] = static_cast<std::uint8_t>(255 - x - y);
        }
    }
    return picture;
}

TCountdownWindow* ShownCountdown() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* countdown = qobject_cast<TCountdownWindow*>(widget);
            countdown != nullptr && countdown->isVisible()) {
            return countdown;
        }
    }
    return nullptr;
}

/// How many pixels of `screen` have the countdown's navy.
int NavyPixels(const TBitmap& screen) {
    int count = 0;
    for (int y = 0; y < screen.Height(); ++y) {
        const std::uint8_t* p = screen.ScanLine(y);
        for (int x = 0; x < screen.Width(); ++x, p += 3) {
            count += p[0] == 128 && p[1] == 0 && p[2] == 0 ? 1 : 0;
        }
    }
    return count;
}

/// Notes when a widget has been handed a press of the left button.
class TPressSeen : public QObject {
public:
    explicit TPressSeen(QWidget& widget)
        : fWidget(widget) {
        fWidget.installEventFilter(this);
    }
    ~TPressSeen() override { fWidget.removeEventFilter(this); }
    TPressSeen(const TPressSeen&) = delete;
    TPressSeen& operator=(const TPressSeen&) = delete;

    bool Seen = false;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        Seen = Seen || event->type() == QEvent::MouseButtonPress;
        return false;
    }

private:
    QWidget& fWidget;
};

class WaylandExtras : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Input = new test::TWaylandInput(); }
    static void TearDownTestSuite() {
        delete Input;
        Input = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(Input->Ready()) << "the virtual pointer and keyboard did not start";
        // A countdown second of 600 ms: long enough for grim to look while each one is shown.
        std::ofstream(Folder.File("quorvane.ini")) << "[Extras]\r\ncountdown_second_ms=600\r\n";
        Form = std::make_unique<TForm1>(TForm1Options{Folder.File("quorvane"), {}}, Services);
        ASSERT_EQ(Form->ExtraSettings().CountdownSecondMs, 600);
    }

    /// Where grim sees `picture` now (waiting until it is seen exactly once).
    std::optional<QPoint> PlaceOnScreen(const TBitmap& picture) {
        std::vector<QPoint> places;
        WaitFor([&] {
            places = PlacesOf(picture, test::GrimShot(Folder.Path()));
            return places.size() == 1;
        });
        EXPECT_EQ(places.size(), 1U)
            << "the picture is on the screen " << places.size() << " times";
        return places.size() == 1 ? std::optional<QPoint>(places.front()) : std::nullopt;
    }

    std::string Move(QPoint to) {
        return Input->Send("move " + std::to_string(to.x()) + " " + std::to_string(to.y()));
    }

    static test::TWaylandInput* Input;
    test::TTempFolder Folder;
    e2e::TRecordingServices Services;
    std::unique_ptr<TForm1> Form;
};

test::TWaylandInput* WaylandExtras::Input = nullptr;

TEST_F(WaylandExtras, CtrlPPinsOnePixelPerPixelTheCompositorMovesItAndEscClosesIt) {
    const TBitmap picture = PinnedPicture();
    Form->InstallNewImage(picture);
    Form->show();
    ASSERT_TRUE(WaitFor([&] { return Form->isActiveWindow(); }));
    ASSERT_EQ(Input->Send("key p ctrl"), "ok");
    ASSERT_TRUE(WaitFor([&] { return Form->Pins().size() == 1; })) << "Ctrl+P pinned nothing";
    TPinWindow* pin = Form->Pins().front();
    // The main window goes, so the pin is the only place that shows the picture; the pin stays.
    Form->hide();
    ASSERT_TRUE(WaitFor([&] { return pin->isVisible(); }));
    EXPECT_EQ(pin->size(), QSize(61, 47));
    std::optional<QPoint> placed = PlaceOnScreen(picture);
    ASSERT_TRUE(placed) << "the pin does not show its picture at one screen pixel per pixel";
    // Through XWayland the pin learns its place from the X server as far as sway tells it: sway
    // maps a new floating X window where it likes (not where the pin asked to be) without
    // telling it, and tells it its place once it has moved it (below, after the drag).

    if (OnWayland()) {
        // Through XWayland the virtual pointer's wheel reached no X client in this headless
        // session, so only Qt on Wayland is checked here; the X11 suite checks the wheel too.
        SCOPED_TRACE("the wheel zooms in a step and back");
        ASSERT_EQ(Move(*placed + QPoint(5, 5)), "ok");
        ASSERT_EQ(Input->Send("wheel 1"), "ok");
        ASSERT_TRUE(WaitFor([&] { return pin->Zoom() == 1.5; })) << pin->Zoom();
        EXPECT_TRUE(WaitFor([&] { return pin->size() == QSize(92, 71); }));
        ASSERT_EQ(Input->Send("wheel -1"), "ok");
        ASSERT_TRUE(WaitFor([&] { return pin->Zoom() == 1 && pin->size() == QSize(61, 47); }));
        // sway may place a resized floating window anew.
        placed = PlaceOnScreen(picture);
        ASSERT_TRUE(placed) << "not one pixel per pixel after zooming back";

        // Wayland has no request by which a window sets its own opacity: the setting changes,
        // the screen keeps showing the picture opaque.
        ASSERT_EQ(Input->Send("wheel -2 ctrl"), "ok");
        EXPECT_TRUE(WaitFor([&] { return pin->Opacity() == 80; })) << pin->Opacity();
        EXPECT_EQ(pin->Zoom(), 1);
        EXPECT_TRUE(PlaceOnScreen(picture)) << "shown faded";
        ASSERT_EQ(Input->Send("wheel 2 ctrl"), "ok");
        EXPECT_TRUE(WaitFor([&] { return pin->Opacity() == 100; })) << pin->Opacity();
    }
    QPoint moved;
    {
        SCOPED_TRACE("a drag moves it through the compositor's own window move");
        const QPoint from = *placed + QPoint(10, 10);
        ASSERT_EQ(Move(from), "ok");
        TPressSeen press(*pin);
        ASSERT_EQ(Input->Send("down"), "ok");
        // The pin asks the compositor to move it when it sees the press; motion before that
        // would not move it.
        ASSERT_TRUE(WaitFor([&] { return press.Seen; })) << "the pin did not see the press";
        Settle(200);
        for (int step = 1; step <= 4; ++step) {
            ASSERT_EQ(Move(from + QPoint(150, 90) * step / 4), "ok");
        }
        ASSERT_EQ(Input->Send("up"), "ok");
        Settle(100);
        const std::optional<QPoint> after = PlaceOnScreen(picture);
        ASSERT_TRUE(after);
        moved = *after;
        EXPECT_EQ(moved, *placed + QPoint(150, 90));
        if (!OnWayland()) {
            EXPECT_TRUE(WaitFor([&] { return pin->geometry().topLeft() == moved; }))
                << "XWayland did not tell the pin its new place: it is at " << pin->geometry().x()
                << "," << pin->geometry().y() << ", seen at " << moved.x() << "," << moved.y();
        }
    }
    {
        SCOPED_TRACE("Esc closes it once it has the keyboard");
        ASSERT_TRUE(WaitFor([&] { return pin->isActiveWindow(); }));
        ASSERT_EQ(Input->Send("key escape"), "ok");
        EXPECT_TRUE(WaitFor([&] { return Form->Pins().isEmpty(); }));
        EXPECT_TRUE(
            WaitFor([&] { return PlacesOf(picture, test::GrimShot(Folder.Path())).empty(); }));
    }
    EXPECT_TRUE(Services.Messages.empty());
}

TEST_F(WaylandExtras, TheDelayedDesktopCaptureShowsItsCountdownButNeverPhotographsIt) {
    const TBitmap shown = test::ShownPicture();
    Form->SpinEditDelay->setValue(3);
    QMenu* menu = Form->BuildTrayMenu();
    auto* desktop = menu->findChild<QAction*>(QStringLiteral("TrayCaptureDesktop"));
    ASSERT_NE(desktop, nullptr);
    // As in the tray: only the known picture and the countdown are on the screen.
    Form->hide();
    std::vector<int> counted;
    int navyMost = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const TCountdownWindow* countdown = ShownCountdown();
        if (countdown == nullptr || countdown->Remaining() <= 0) {
            return;
        }
        if (counted.empty() || counted.back() != countdown->Remaining()) {
            counted.push_back(countdown->Remaining());
        }
        if (navyMost < 1000) { // grim takes a while: once seen is enough
            navyMost = std::max(navyMost, NavyPixels(test::GrimShot(Folder.Path())));
        }
    });
    watch.start(20);
    bool done = false;
    QTimer::singleShot(0, Form.get(), [&] {
        desktop->trigger();
        done = true;
    });
    ASSERT_TRUE(WaitFor([&] { return done; }, 30000));
    watch.stop();
    EXPECT_EQ(counted, (std::vector<int>{3, 2, 1}));
    // The countdown is 80 x 60 or so; the known picture holds at most one navy pixel.
    EXPECT_GT(navyMost, 1000) << "the countdown never showed on the screen";
    ASSERT_EQ(Services.Painted.size(), 1U)
        << (Services.Messages.empty() ? std::string() : Services.Messages.front().toStdString());
    EXPECT_TRUE(test::SameBitmap(shown, LoadPictureFile(Folder.File("temp_image.bmp"))))
        << "the photograph is not the desktop alone";
    delete menu;
}

TEST_F(WaylandExtras, EscCancelsTheCountdownOnceItHasTheKeyboard) {
    int pressed = 0;
    QElapsedTimer sinceLast;
    QTimer escape;
    QObject::connect(&escape, &QTimer::timeout, [&] {
        // The compositor gives the countdown the keyboard when it maps it. Through XWayland, Qt
        // may take the countdown for active a moment before the X server sends it the keys (seen
        // after earlier tests of this program), so a press that changed nothing is repeated a
        // second later, as a user would: the countdown lasts 36 s.
        if (const TCountdownWindow* countdown = ShownCountdown();
            countdown != nullptr && countdown->isActiveWindow() && pressed < 3 &&
            (pressed == 0 || sinceLast.elapsed() > 1000)) {
            ++pressed;
            sinceLast.start();
            EXPECT_EQ(Input->Send("key escape"), "ok");
        }
    });
    escape.start(10);
    Form->hide();
    bool done = false;
    QTimer::singleShot(0, Form.get(), [&] {
        Form->DelayedCapture(0, 60); // 36 s of 600 ms: Esc comes long before the end
        done = true;
    });
    ASSERT_TRUE(WaitFor([&] { return done; }, 60000)) << "Esc did not end the countdown";
    EXPECT_GT(pressed, 0) << "the countdown never had the keyboard";
    EXPECT_LT(pressed, 3) << "Esc did not reach the countdown";
    EXPECT_TRUE(Services.Painted.empty());
    EXPECT_FALSE(std::filesystem::exists(Folder.File("temp_image.bmp")));
}

} // namespace
} // namespace qv
