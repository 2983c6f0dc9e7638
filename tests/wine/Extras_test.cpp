// The extras of the Windows programs under wine: peerglass's colour readout read from the X
// clipboard by xclip, a pin shown at one screen pixel per picture pixel and closed by Esc, and
// the delayed capture whose countdown shows on the screen but not in the photograph. The screen
// shows the known picture, so a colour or a photograph tells exactly where it came from.
#include "core/image/PictureFile.h"
#include "support/CaptureE2eSupport.h"
#include "support/KnownPictureWindow.h"
#include "support/MagnifierX11.h"
#include "support/MainWindowDriver.h"
#include "support/PixelReport.h"
#include "ui/common/BitmapImage.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace qv::wine {
namespace {

class WineExtras : public ::testing::Test {
protected:
    void SetUp() override {
        QV_SKIP_WITHOUT_WINE();
        Picture = std::make_unique<e2e::TKnownPictureWindow>();
        ASSERT_TRUE(Picture->ShowAndWait());
    }

    std::unique_ptr<e2e::TKnownPictureWindow> Picture;
    TProgramFolder Folder;
    TWorkFolder Work;
};

/// How many pixels of `picture` have the countdown's navy.
int NavyPixels(const TBitmap& picture) {
    int count = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* p = picture.ScanLine(y);
        for (int x = 0; x < picture.Width(); ++x, p += 3) {
            count += p[0] == 128 && p[1] == 0 && p[2] == 0 ? 1 : 0;
        }
    }
    return count;
}

// C in peerglass.exe puts the colour of the screen pixel under the pointer on the Windows
// clipboard, which wine hands on as the X clipboard, and shows it in the caption.
TEST_F(WineExtras, PeerglassKeyCCopiesTheColourUnderThePointerAsText) {
    TWineProgram peerglass(Folder.Program("peerglass.exe"));
    const auto magnifier =
        WaitForWindow(QStringLiteral("^Magnifier for Quorvane$"), peerglass.Pid());
    ASSERT_TRUE(magnifier);
    const QPoint at(1200, 500);
    e2e::MovePointerTo(at.x(), at.y());
    const QRgb colour = e2e::KnownColourAt(at.x(), at.y());
    const QString expected =
        QString::asprintf("#%02X%02X%02X", qRed(colour), qGreen(colour), qBlue(colour));
    const QString caption = QStringLiteral("^Magnifier for Quorvane - %1  \\(R %2, G %3, B %4\\)$")
                                .arg(expected)
                                .arg(qRed(colour))
                                .arg(qGreen(colour))
                                .arg(qBlue(colour));
    QString pasted;
    bool captioned = false;
    const auto copied = [&] {
        // The caption shows the colour for two seconds only: looked at while waiting.
        captioned = captioned || !Windows(caption, peerglass.Pid()).isEmpty();
        pasted = QString::fromUtf8(XClip({"-selection", "clipboard", "-o"}));
        return pasted == expected && captioned;
    };
    // The magnifier takes keys once a click on its caption (which wine draws inside the X window
    // of this tool window) has activated it, as the user is told to do. Without a window manager
    // neither half does it alone under wine: the X focus (Focus(), KeysUntil()) does not activate
    // the tool window, and the click does not move the X focus, so both are given. Repeated when
    // wine took them late.
    bool done = false;
    for (int attempt = 0; attempt < 3 && !done; ++attempt) {
        Focus(magnifier->Id);
        Click(GeometryOf(magnifier->Id).topLeft() + QPoint(magnifier->Geometry.width() / 2, 8));
        e2e::MovePointerTo(at.x(), at.y());
        QThread::msleep(250);
        Keys({"c"});
        done = WaitFor(copied, 4000);
    }
    EXPECT_TRUE(done) << "xclip read '" << pasted.toStdString() << "', not "
                      << expected.toStdString()
                      << (captioned ? "" : "; the caption did not show the colour");
    // After two seconds the caption is the title again.
    EXPECT_TRUE(WaitForWindow(QStringLiteral("^Magnifier for Quorvane$"), peerglass.Pid()));
}

// Ctrl+P pins the loaded picture in a frameless window, one screen pixel per picture pixel;
// Esc closes the pin and leaves the main window.
TEST_F(WineExtras, CtrlPPinsThePictureOnePixelPerPixelAndEscClosesThePin) {
    const TBitmap picture = e2e::KnownPicture(QRect(300, 200, 67, 45));
    SavePictureFile(picture, Work.File("in.bmp"), TPictureFormat::Bmp);
    TMainWindow window(Folder);
    ASSERT_TRUE(window.Started());
    ASSERT_TRUE(window.Load(Work.File("in.bmp")));
    ASSERT_TRUE(WaitUntilScreenShows(window.At(place::Picture), picture));
    const QString pinTitle = QStringLiteral("^Pinned picture$");
    ASSERT_TRUE(KeysUntil(window.Id(), {"ctrl+p"}, [&] {
        return !Windows(pinTitle, window.Program().Pid()).isEmpty();
    })) << "Ctrl+P opened no pin";
    const auto pin = WaitForWindow(pinTitle, window.Program().Pid());
    ASSERT_TRUE(pin);
    // Frameless: the X window is the picture.
    EXPECT_EQ(pin->Geometry.size(), QSize(67, 45));
    TBitmap seen;
    const bool shown = WaitFor([&] {
        seen = ScreenPicture(GeometryOf(pin->Id));
        return seen == picture;
    });
    if (!shown && seen.Width() == picture.Width() && seen.Height() == picture.Height()) {
        e2e::ReportFirstWrongPixel(BitmapToQImage(seen), BitmapToQImage(picture));
    }
    EXPECT_TRUE(shown) << "the pin does not show the picture at one screen pixel per pixel";
    EXPECT_TRUE(KeysUntil(pin->Id, {"Escape"}, [&] {
        return Windows(pinTitle, window.Program().Pid()).isEmpty();
    })) << "Esc did not close the pin";
    const QList<TWindow> left = Windows(QStringLiteral(".*"), window.Program().Pid());
    EXPECT_TRUE(std::any_of(left.begin(), left.end(), [&](const TWindow& open) {
        return open.Id == window.Id();
    })) << "Esc closed the main window too";
    EXPECT_TRUE(window.Close());
}

// "quorvane.exe --capture desktop --delay 2" counts down in its navy window, then photographs
// the desktop into temp_image.bmp beside itself: the photograph shows the screen where the
// countdown was, not the countdown. (It then hands the file to Windows' Paint, which wine does
// not have; the start fails without a word, as it would on Windows.)
TEST_F(WineExtras, TheDelayedCaptureShowsItsCountdownButNeverPhotographsIt) {
    std::ofstream(Folder.Program("quorvane.ini")) << "[Extras]\r\ncountdown_second_ms=1000\r\n";
    const fs::path shot = Folder.Program("temp_image.bmp");
    TWineProgram capture(Folder.Program("quorvane.exe"), {"--capture", "desktop", "--delay", "2"});
    const auto countdown = WaitForWindow(QStringLiteral("^Capture in$"), capture.Pid(), 10000);
    ASSERT_TRUE(countdown) << "no countdown";
    const QRect place = countdown->Geometry;
    int navy = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
            navy = NavyPixels(ScreenPicture(place));
            return navy > place.width() * place.height() / 2;
        },
        1500))
        << "the countdown is not shown: " << navy << " navy pixels of " << place.width() << " x "
        << place.height() << " at " << place.x() << "," << place.y();
    TBitmap photograph;
    ASSERT_TRUE(WaitFor([&] {
        try {
            photograph = LoadPictureFile(shot);
            return true;
        } catch (const std::exception&) {
            return false; // not there yet, or still being written
        }
    })) << "no temp_image.bmp";
    EXPECT_TRUE(capture.WaitForEnd());
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    ASSERT_EQ(photograph.Width(), screen.width());
    ASSERT_EQ(photograph.Height(), screen.height());
    // Where the countdown was, the photograph holds what the screen shows there without it.
    TBitmap there(place.width(), place.height(), pf24bit);
    for (int y = 0; y < place.height(); ++y) {
        std::copy_n(photograph.ScanLine(place.y() + y) + 3 * place.x(), 3 * place.width(),
                    there.ScanLine(y));
    }
    const TBitmap without = ScreenPicture(place);
    EXPECT_EQ(NavyPixels(there), NavyPixels(without)) << "the countdown was photographed";
    if (!(there == without)) {
        e2e::ReportFirstWrongPixel(BitmapToQImage(there), BitmapToQImage(without));
    }
    EXPECT_TRUE(there == without);
}

} // namespace
} // namespace qv::wine
