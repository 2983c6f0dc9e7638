/*
 * Builds the expected bitmaps of the capture tests and waits until the screen or a window reaches
 * a wanted state. KnownPicture is the common source: the target window paints it, and
 * WaitUntilShown compares grabs of the screen with it. The waits poll through WaitFor, which
 * processes events between checks so that windows in the same process can repaint and move.
 */
#include "support/CaptureE2eSupport.h"

#include "core/capture/DrawTranslucent.h"
#include "platform/UScreenshotFunc.h"
#include "support/KnownPictureWindow.h"
#include "support/RunTool.h"
#include "ui/common/BitmapImage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QThread>

namespace qv::e2e {

TBitmap KnownPicture(const QRect& desktopRect) {
    TBitmap picture(desktopRect.width(), desktopRect.height(), pf24bit);
    for (int y = 0; y < picture.Height(); ++y) {
        std::uint8_t* pixel = picture.ScanLine(y);
        for (int x = 0; x < picture.Width(); ++x, pixel += 3) {
            const QRgb known = KnownColourAt(desktopRect.x() + x, desktopRect.y() + y);
            // The bytes of a pixel are stored blue, green, red.
            pixel[0] = static_cast<std::uint8_t>(qBlue(known));
            pixel[1] = static_cast<std::uint8_t>(qGreen(known));
            pixel[2] = static_cast<std::uint8_t>(qRed(known));
        }
    }
    return picture;
}

TCaptureTargetWindow::TCaptureTargetWindow(const QRect& desktopRect)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    // paintEvent covers the whole window, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(desktopRect);
    show();
}

void TCaptureTargetWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Asks for the window's present global position, so the picture matches the screen wherever
    // the window ended up.
    painter.drawImage(0, 0, BitmapToQImage(KnownPicture(QRect(mapToGlobal(QPoint(0, 0)), size()))));
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    // The condition is checked first, so one that already holds returns at once without processing
    // events, even with a timeout of 0.
    while (!condition()) {
        if (timer.elapsed() > timeout.count()) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

bool WaitUntilShown(const QRect& desktopRect) {
    const auto grabber = platform::CreateScreenGrabber();
    if (!grabber) {
        return false;
    }
    const TBitmap expected = KnownPicture(desktopRect);
    return WaitFor([&] {
        TBitmap seen;
        // A failed grab counts as not shown yet and is tried again until the timeout.
        return grabber->Grab(
                   {desktopRect.x(), desktopRect.y(), desktopRect.width(), desktopRect.height()},
                   seen) &&
               seen == expected;
    });
}

bool XDoTool(const QStringList& arguments) {
    return RunTool(QStringLiteral("xdotool"), arguments);
}

TBitmap Tinted(TBitmap picture, const TGlassSettings& glass) {
    DrawTranslucent(picture, glass.Color, glass.Transparency);
    return picture;
}

} // namespace qv::e2e
