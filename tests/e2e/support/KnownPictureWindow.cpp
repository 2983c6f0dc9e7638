/*
 * Defines a colour for each screen position and shows the resulting picture in a window over the
 * primary screen. The picture is computed once in the constructor and painted from memory.
 * ShowAndWait then reads pixels back through the screen grabber, so it reports what is on the
 * screen and not merely that the window was exposed.
 */
#include "support/KnownPictureWindow.h"

#include "platform/UScreenshotFunc.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>

namespace qv::e2e {

QRgb KnownColourAt(int x, int y) {
    const auto red = static_cast<unsigned>(x & 0xFF);
    const auto green = static_cast<unsigned>(y & 0xFF);
    // The low four bits count 256-pixel columns, the high four 256-pixel rows. For (300, 600) red
    // is 44, green 88 and blue 1 + 2 * 16 = 33, which gives 0xFF2C5821.
    const auto blue = static_cast<unsigned>(((x >> 8) & 0x0F) | ((y >> 8) & 0x0F) << 4);
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

TKnownPictureWindow::TKnownPictureWindow()
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    fPicture = QImage(screen.size(), QImage::Format_RGB32);
    for (int y = 0; y < fPicture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(fPicture.scanLine(y));
        for (int x = 0; x < fPicture.width(); ++x) {
            // Uses positions within the window, which equal screen positions when the primary
            // screen starts at (0, 0).
            row[x] = KnownColourAt(x, y);
        }
    }
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(screen);
}

bool TKnownPictureWindow::ShowAndWait() {
    show();
    if (!QTest::qWaitForWindowExposed(this)) {
        return false;
    }
    auto grabber = platform::CreateScreenGrabber();
    if (!grabber) {
        return false;
    }
    // Three probes spread over the screen: the picture is up when all three match.
    const int w = width();
    const int h = height();
    const QPoint probes[] = {{0, 0}, {w / 2 + 3, h / 2 + 1}, {w - 1, h - 1}};
    return QTest::qWaitFor(
        [&] {
            for (const QPoint& probe : probes) {
                TBitmap pixel;
                if (!grabber->Grab({probe.x(), probe.y(), 1, 1}, pixel)) {
                    return false;
                }
                const std::uint8_t* p = pixel.ScanLine(0);
                // The grabbed bytes are blue, green, red; they are put together with full alpha to
                // match the form KnownColourAt returns.
                if ((0xFF000000u | QRgb{p[2]} << 16 | QRgb{p[1]} << 8 | p[0]) !=
                    KnownColourAt(probe.x(), probe.y())) {
                    return false;
                }
            }
            return true;
        },
        5000);
}

void TKnownPictureWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.drawImage(0, 0, fPicture);
}

} // namespace qv::e2e
