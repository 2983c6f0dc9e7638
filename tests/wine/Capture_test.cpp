// Screen capture by the Windows programs under wine: the sniper and the icon sniper over the known
// picture (every pixel of the screen has a colour of its own, so a photograph shows exactly where
// it came from), the Print Screen keys of tray mode, and peerglass's magnified view. GDI reads
// the X root window's pixels under wine.
#include "core/image/PictureFile.h"
#include "support/CaptureE2eSupport.h"
#include "support/KnownPictureWindow.h"
#include "support/MagnifierX11.h"
#include "support/MainWindowDriver.h"
#include "support/PixelReport.h"
#include "support/XInput.h"
#include "ui/common/BitmapImage.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

#include <fstream>

namespace qv::wine {
namespace {

class WineCapture : public ::testing::Test {
protected:
    void SetUp() override {
        QV_SKIP_WITHOUT_WINE();
        Picture = std::make_unique<e2e::TKnownPictureWindow>();
        ASSERT_TRUE(Picture->ShowAndWait());
    }

    // The main window's current picture, as Copy puts it on the X clipboard.
    static TBitmap CopiedPicture(const TMainWindow& window, const TWorkFolder& work) {
        window.Press({"ctrl+c"});
        QByteArray copied;
        EXPECT_TRUE(WaitFor([&] {
            copied = XClip({"-selection", "clipboard", "-t", "image/bmp", "-o"});
            return copied.startsWith("BM");
        })) << "no image on the X clipboard";
        const fs::path file = work.File("copied.bmp");
        std::ofstream(file, std::ios::binary).write(copied.constData(), copied.size());
        return LoadPictureFile(file);
    }

    std::unique_ptr<e2e::TKnownPictureWindow> Picture;
    TProgramFolder Folder;
    TWorkFolder Work;
};

void ExpectSamePicture(const TBitmap& seen, const TBitmap& expected) {
    ASSERT_EQ(seen.Width(), expected.Width());
    ASSERT_EQ(seen.Height(), expected.Height());
    if (!(seen == expected)) {
        e2e::ReportFirstWrongPixel(BitmapToQImage(seen), BitmapToQImage(expected));
    }
}

// The sniper opens 200 x 210; one step with the arrow key moves it and, once it rests, it
// photographs what lies beneath its client area; Enter (the camera button has the focus) makes
// that photograph the picture.
TEST_F(WineCapture, TheSniperPhotographsExactlyThePixelsBeneathItsClientArea) {
    TMainWindow window(Folder);
    ASSERT_TRUE(window.Started());
    window.Focus();
    Click(window.At(place::StartButton.center()));
    const auto sniper = WaitForWindow(QStringLiteral("Grab a block"), window.Program().Pid());
    ASSERT_TRUE(sniper);
    ASSERT_TRUE(KeysUntil(sniper->Id, {"Right"}, [&] {
        return GeometryOf(sniper->Id).topLeft() != sniper->Geometry.topLeft();
    })) << "the arrow key did not move the sniper";
    const QSize client(200, 210);
    QRect beneath;
    // The middle of the client area is free of the buttons and read-outs.
    ASSERT_TRUE(WaitFor([&] {
        beneath = QRect(ClientOrigin(GeometryOf(sniper->Id), client), client);
        const QRect middle = beneath.adjusted(40, 40, -40, -50);
        return ScreenPicture(middle) == e2e::KnownPicture(middle);
    })) << "the sniper never showed its photograph";
    ASSERT_TRUE(KeysUntil(sniper->Id, {"Return"}, [&] {
        return Windows(QStringLiteral("Grab a block"), window.Program().Pid()).isEmpty();
    })) << "Enter did not take the photograph";
    ExpectSamePicture(CopiedPicture(window, Work), e2e::KnownPicture(beneath));
    EXPECT_TRUE(window.Close());
}

// The 32 pixel button opens the icon sniper; dragged with the mouse it photographs the 32 x 32
// pixels beneath it when it comes to rest, and Space takes that photograph.
TEST_F(WineCapture, TheIconSniperTakesTheSquareBeneathItAfterADrag) {
    TMainWindow window(Folder);
    ASSERT_TRUE(window.Started());
    window.Focus();
    Click(window.At(place::SniperButton32));
    const auto sniper = WaitForWindow(QStringLiteral("Grab a block"), window.Program().Pid());
    ASSERT_TRUE(sniper);
    const QSize client(32, 32);
    const QPoint before = ClientOrigin(sniper->Geometry, client);
    Drag(before + QPoint(16, 16), before + QPoint(16 + 137, 16 + 61));
    QRect beneath;
    ASSERT_TRUE(WaitFor([&] {
        beneath = QRect(ClientOrigin(GeometryOf(sniper->Id), client), client);
        return beneath.topLeft() != before && ScreenPicture(beneath) == e2e::KnownPicture(beneath);
    })) << "the icon sniper did not move or never showed its photograph";
    ASSERT_TRUE(KeysUntil(sniper->Id, {"space"}, [&] {
        return Windows(QStringLiteral("Grab a block"), window.Program().Pid()).isEmpty();
    })) << "Space did not take the photograph";
    ExpectSamePicture(CopiedPicture(window, Work), e2e::KnownPicture(beneath));
    EXPECT_TRUE(window.Close());
}

// Tray mode (Ctrl+I) registers Print Screen, Alt+Print Screen and Ctrl+Print Screen with
// RegisterHotKey; each writes temp_image.bmp beside the program. wine delivers a registered
// hotkey only while one of its own windows has the keyboard focus (it sees keys only through its
// windows), so the keys are pressed with a wine notepad in front, as the active window whose
// frame and client area the Alt and Ctrl variants photograph.
TEST_F(WineCapture, PrintScreenKeysInTrayModeWriteTheDesktopTheWindowAndItsClientArea) {
    TMainWindow window(Folder);
    ASSERT_TRUE(window.Started());
    window.Press({"ctrl+i"});
    ASSERT_TRUE(WaitUntilGone(QStringLiteral("^QVN$"), window.Program().Pid()))
        << "the window did not go to the tray";

    TWineProgram notepad("notepad");
    const auto front = WaitForWindow(QStringLiteral("Notepad$"));
    ASSERT_TRUE(front);
    const fs::path shot = Folder.Program("temp_image.bmp");
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const QRect clear(screen.width() - 700, 100, 500, 300); // no window lies there

    auto press = [&](const QString& key) {
        std::error_code ignored;
        fs::remove(shot, ignored);
        TBitmap written;
        EXPECT_TRUE(KeysUntil(front->Id, {key},
                              [&] {
                                  if (!fs::exists(shot)) {
                                      return false;
                                  }
                                  try {
                                      written = LoadPictureFile(shot);
                                      return true;
                                  } catch (const std::exception&) {
                                      return false; // still being written
                                  }
                              }))
            << key.toStdString() << " wrote no " << shot;
        return written;
    };

    const TBitmap desktop = press(QStringLiteral("Print"));
    EXPECT_EQ(desktop.Width(), screen.width());
    EXPECT_EQ(desktop.Height(), screen.height());
    if (desktop.Width() == screen.width() && desktop.Height() == screen.height()) {
        TBitmap part(clear.width(), clear.height(), pf24bit);
        for (int y = 0; y < clear.height(); ++y) {
            std::copy_n(desktop.ScanLine(clear.y() + y) + 3 * clear.x(), 3 * clear.width(),
                        part.ScanLine(y));
        }
        ExpectSamePicture(part, e2e::KnownPicture(clear));
    }

    // Notepad's X window holds its menu bar too, which lies outside its client area: the client
    // area is the X window's lower part, as wide as it.
    const QRect notepadWindow = GeometryOf(front->Id);
    const TBitmap client = press(QStringLiteral("ctrl+Print"));
    EXPECT_EQ(client.Width(), notepadWindow.width());
    EXPECT_GT(client.Height(), notepadWindow.height() - 40);
    EXPECT_LT(client.Height(), notepadWindow.height()) << "the menu bar is left out";
    if (client.Width() == notepadWindow.width() && client.Height() > 40) {
        // The lower rows, below the blinking caret at the edit field's top.
        const int rows = client.Height() - 40;
        TBitmap lower(client.Width(), rows, pf24bit);
        for (int y = 0; y < rows; ++y) {
            std::copy_n(client.ScanLine(40 + y), 3 * client.Width(), lower.ScanLine(y));
        }
        ExpectSamePicture(
            lower, ScreenPicture(QRect(notepadWindow.left(), notepadWindow.bottom() + 1 - rows,
                                       notepadWindow.width(), rows)));
    }

    const TBitmap framed = press(QStringLiteral("alt+Print"));
    EXPECT_GT(framed.Width(), client.Width()) << "the window with its frame is wider";
    EXPECT_GT(framed.Height(), client.Height()) << "the window with its caption is higher";

    // The way back from the tray is not checked here. Under wine 8 on Xvfb, without a window
    // manager, neither a click on the docked icon nor a second start (which takes the same way
    // back) mapped the hidden window again in most runs, while both did in some, with the same
    // build and input; the cause (wine's shell, its hidden-window handling, or the program on
    // Windows) is not established. The Linux end-to-end tray tests check the way back and that
    // the keys are given up.
}

// peerglass.exe shows the block around the pointer, enlarged by two, while the pointer is away
// from its window. It is a tool window: wine draws its frame itself, inside the X window.
TEST_F(WineCapture, PeerglassShowsTheReplicatedBlockAroundThePointer) {
    TWineProgram peerglass(Folder.Program("peerglass.exe"));
    const auto magnifier =
        WaitForWindow(QStringLiteral("^Magnifier for Quorvane$"), peerglass.Pid());
    ASSERT_TRUE(magnifier);
    const QSize view(324, 257);
    const QPoint origin = ClientOrigin(magnifier->Geometry, view);
    const QPoint at(1200, 500);
    e2e::MovePointerTo(at.x(), at.y());
    // Zoom 2: the 162 x 128 block centred on the pointer, nearest-neighbour to the view's size.
    const int dx = 81;
    const int dy = 64;
    TBitmap expected(view.width(), view.height(), pf24bit);
    for (int y = 0; y < view.height(); ++y) {
        std::uint8_t* p = expected.ScanLine(y);
        for (int x = 0; x < view.width(); ++x, p += 3) {
            const QRgb colour = e2e::KnownColourAt(at.x() - dx + x * 2 * dx / view.width(),
                                                   at.y() - dy + y * 2 * dy / view.height());
            p[0] = static_cast<std::uint8_t>(qBlue(colour));
            p[1] = static_cast<std::uint8_t>(qGreen(colour));
            p[2] = static_cast<std::uint8_t>(qRed(colour));
        }
    }
    TBitmap seen;
    const bool shown = WaitFor([&] {
        seen = ScreenPicture(QRect(origin, view));
        return seen == expected;
    });
    if (!shown) {
        e2e::ReportFirstWrongPixel(BitmapToQImage(seen), BitmapToQImage(expected));
    }
    EXPECT_TRUE(shown);

    // The magnifier and the main program each run once per path, side by side.
    TWineProgram second(Folder.Program("peerglass.exe"));
    EXPECT_TRUE(second.WaitForEnd(20000));
    TMainWindow window(Folder);
    EXPECT_TRUE(window.Started()) << "the main program starts beside the magnifier";
    EXPECT_TRUE(window.Close());
}

} // namespace
} // namespace qv::wine
