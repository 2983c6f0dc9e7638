// The magnifier's window on a real X server: a known picture on screen, the pointer moved with
// XTest, and the view read back from the screen.
#include "platform/UScreenshotFunc.h"
#include "support/KnownPictureWindow.h"
#include "support/MagnifierX11.h"
#include "support/PixelReport.h"
#include "support/XInput.h"
#include "ui/magnifier/uZoom.h"

#include <QGuiApplication>
#include <QPalette>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

using qv::e2e::KnownColourAt;
using qv::e2e::MovePointerTo;

constexpr int WaitMs = 5000;

class MagnifierView : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("QV_E2E_NO_DISPLAY") != nullptr) {
            GTEST_SKIP() << "no X display";
        }
        fPicture = std::make_unique<qv::e2e::TKnownPictureWindow>();
        ASSERT_TRUE(fPicture->ShowAndWait());
        fForm = std::make_unique<peerglass::TForm1>();
        fForm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fForm.get()));
        fGrabber = qv::platform::CreateScreenGrabber();
        ASSERT_NE(fGrabber, nullptr);
    }

    // What a person sees in the magnifier's client area.
    QImage ScreenOfView() {
        const QPoint origin = fForm->Image1->mapToGlobal(QPoint(0, 0));
        qv::TBitmap bitmap;
        if (!fGrabber->Grab(
                {origin.x(), origin.y(), fForm->Image1->width(), fForm->Image1->height()},
                bitmap)) {
            return {};
        }
        QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
        for (int y = 0; y < bitmap.Height(); ++y) {
            const std::uint8_t* p = bitmap.ScanLine(y);
            for (int x = 0; x < bitmap.Width(); ++x, p += 3) {
                image.setPixel(x, y, qRgb(p[2], p[1], p[0]));
            }
        }
        return image;
    }

    // Whether the view comes to show `expected` in time; where not, says where it differs.
    bool ViewShows(const QImage& expected) {
        QImage seen;
        const bool shown = QTest::qWaitFor(
            [&] {
                seen = ScreenOfView();
                return seen == expected;
            },
            WaitMs);
        if (!shown) {
            qv::e2e::ReportFirstWrongPixel(seen, expected);
        }
        return shown;
    }

    // The nearest-neighbour enlargement of the 2dx by 2dy block of the known picture at
    // (left, top) to the view's size.
    QImage Expected(int left, int top, int dx, int dy) const {
        const int w = fForm->Image1->width();
        const int h = fForm->Image1->height();
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                image.setPixel(x, y, KnownColourAt(left + x * 2 * dx / w, top + y * 2 * dy / h));
            }
        }
        return image;
    }

    std::unique_ptr<qv::e2e::TKnownPictureWindow> fPicture;
    std::unique_ptr<peerglass::TForm1> fForm;
    std::unique_ptr<qv::platform::TScreenGrabber> fGrabber;
};

TEST_F(MagnifierView, ShowsTheEnlargedBlockAroundThePointerAtZoomTwoAndSixteen) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    ASSERT_EQ(fForm->Image1->size(), QSize(324, 257));
    struct TZoom {
        int Position;
        const char* Label;
        int Dx; // from the designed table for a 324 x 257 view
        int Dy;
    };
    struct TPointer {
        const char* Name = nullptr;
        QPoint At;
    };
    const TZoom zooms[] = {{1, "2 x", 81, 64}, {8, "16 x", 10, 8}};
    const TPointer pointers[] = {
        {"centre", {screen.width() / 2, screen.height() / 2}},
        {"top-left corner", {0, 0}},
        {"bottom-right corner", {screen.width() - 1, screen.height() - 1}},
    };
    for (const TZoom& zoom : zooms) {
        fForm->Slider->SetPosition(zoom.Position);
        EXPECT_EQ(fForm->Label1->text().toStdString(), zoom.Label);
        for (const TPointer& pointer : pointers) {
            SCOPED_TRACE(std::string(zoom.Label) + ", pointer at the " + pointer.Name);
            MovePointerTo(pointer.At.x(), pointer.At.y());
            // The block centred on the pointer, slid back onto the screen where it sticks out.
            const int left = std::clamp(pointer.At.x() - zoom.Dx, 0, screen.width() - 2 * zoom.Dx);
            const int top = std::clamp(pointer.At.y() - zoom.Dy, 0, screen.height() - 2 * zoom.Dy);
            EXPECT_TRUE(ViewShows(Expected(left, top, zoom.Dx, zoom.Dy)));
        }
    }
    // What was read back came through the shared-memory put, not the toolkit's painting.
    EXPECT_TRUE(fForm->Image1->DrawsDirectly());
}

// The view skips redrawing a block that has not changed; it must still follow a screen that
// changes under a still pointer, and come back when a window that covered it goes away.
TEST_F(MagnifierView, AStillPointerSeesTheScreenChangeAndACoveredViewComesBack) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const QPoint at(screen.width() / 2, screen.height() / 2);
    fForm->Slider->SetPosition(8); // 16 x: the 20 x 16 block around the pointer
    MovePointerTo(at.x(), at.y());
    const QImage picture = Expected(at.x() - 10, at.y() - 8, 10, 8);
    ASSERT_TRUE(ViewShows(picture));

    QWidget patch(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    patch.setAutoFillBackground(true);
    QPalette palette = patch.palette();
    palette.setColor(QPalette::Window, QColor(0x33, 0x66, 0x99));
    patch.setPalette(palette);
    QImage plain(picture.size(), QImage::Format_RGB32);
    plain.fill(qRgb(0x33, 0x66, 0x99));
    {
        SCOPED_TRACE("a window appears over the block");
        patch.setGeometry(at.x() - 40, at.y() - 40, 80, 80);
        patch.show();
        EXPECT_TRUE(ViewShows(plain));
        patch.hide();
        EXPECT_TRUE(ViewShows(picture));
    }
    {
        SCOPED_TRACE("a window covers the view and goes");
        patch.setGeometry(QRect(fForm->Image1->mapToGlobal(QPoint(0, 0)), fForm->Image1->size()));
        patch.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&patch));
        EXPECT_TRUE(ViewShows(plain));
        patch.hide();
        EXPECT_TRUE(ViewShows(picture));
    }
}

TEST_F(MagnifierView, PointerOverTheWindowShowsTheControlsAndLeavingShowsTheView) {
    MovePointerTo(700, 300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fForm->Image1->isVisible(); }, WaitMs));
    EXPECT_FALSE(fForm->Panel1->isVisible());

    // The window's first and last pixel rows and columns count as over it.
    const QRect outer = fForm->frameGeometry();
    for (const QPoint& over : {outer.center(), outer.topLeft(), outer.bottomRight()}) {
        MovePointerTo(over.x(), over.y());
        ASSERT_TRUE(QTest::qWaitFor([&] { return fForm->Panel1->isVisible(); }, WaitMs));
        EXPECT_FALSE(fForm->Image1->isVisible());
        EXPECT_TRUE(fForm->Button1->isVisible());
        MovePointerTo(outer.right() + 1, outer.bottom() + 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return fForm->Image1->isVisible(); }, WaitMs));
        EXPECT_FALSE(fForm->Panel1->isVisible());
    }
}

TEST_F(MagnifierView, MakesNoScreenCopyWhileMinimisedAndOneSmallOnePerTickOtherwise) {
    MovePointerTo(700, 300);
    fForm->Timer1->stop(); // ticks are driven by hand here
    fForm->Timer1Timer();  // the view follows the pointer to its new block
    const long long before = fForm->GrabCount();
    fForm->Timer1Timer();
    EXPECT_EQ(fForm->GrabCount(), before + 1);

    fForm->showMinimized();
    fForm->Timer1Timer();
    fForm->Timer1Timer();
    EXPECT_EQ(fForm->GrabCount(), before + 1);
}

// Key C with the pointer on a known pixel: another program reads "#RRGGBB" from the clipboard,
// the caption shows the colour for a while and returns, and the view stays as it was.
TEST_F(MagnifierView, KeyCCopiesTheColourUnderThePointerAndShowsItInTheCaption) {
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) {
        GTEST_SKIP() << "xclip (the other program reading the clipboard) is not installed";
    }
    ASSERT_TRUE(qv::e2e::SetKeyboardLayout("us"));
    const QString title = fForm->windowTitle();
    fForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fForm->isActiveWindow(); }, WaitMs));
    fForm->Slider->SetPosition(8);
    struct TPixel {
        const char* Name = nullptr;
        QPoint At;
    };
    const TPixel pixels[] = {{"inside", {700, 300}}, {"high channels", {511 + 256, 255 + 512}}};
    for (const TPixel& pixel : pixels) {
        SCOPED_TRACE(pixel.Name);
        MovePointerTo(pixel.At.x(), pixel.At.y());
        const QImage view = Expected(pixel.At.x() - 10, pixel.At.y() - 8, 10, 8);
        ASSERT_TRUE(ViewShows(view));

        qv::e2e::PressChord({qv::e2e::KeycodeOf('c')});
        const QColor colour = QColor::fromRgb(KnownColourAt(pixel.At.x(), pixel.At.y()));
        const QString hex = colour.name(QColor::HexRgb).toUpper();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fForm->windowTitle() != title; }, WaitMs));
        EXPECT_EQ(fForm->windowTitle(), QStringLiteral("%1 - %2  (R %3, G %4, B %5)")
                                            .arg(title, hex)
                                            .arg(colour.red())
                                            .arg(colour.green())
                                            .arg(colour.blue()));

        // The clipboard is served from this process's event loop while xclip asks for it.
        QProcess reader;
        reader.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, WaitMs));
        EXPECT_EQ(QString::fromLatin1(reader.readAllStandardOutput()), hex);
        EXPECT_TRUE(ViewShows(view));

        EXPECT_EQ(fForm->ReadoutTimer->interval(), 2000);
        fForm->ReadoutTimer->setInterval(50); // the caption's time is up sooner
        ASSERT_TRUE(QTest::qWaitFor([&] { return fForm->windowTitle() == title; }, WaitMs));
        fForm->ReadoutTimer->setInterval(2000);
    }
}

TEST_F(MagnifierView, DestroyingTheWindowStopsTheTimer) {
    ASSERT_TRUE(fForm->Timer1->isActive());
    EXPECT_EQ(fForm->Timer1->interval(), 25);
    fForm->FormDestroy();
    EXPECT_FALSE(fForm->Timer1->isActive());
}

} // namespace
