/*
 * Covers each screen with a full-screen surface that paints its piece of one desktop screenshot.
 * The constructor creates the surfaces and records every monitor's device rectangle and scale;
 * SetBackdrop cuts the shot along those rectangles. Hide and Show leave surfaces and backdrops in
 * place, so a hide, a new shot, SetBackdrop and Show can be repeated.
 */
#include "ui/capture/TSniperOverlay.h"

#include "core/capture/ScreenshotCut.h"
#include "ui/common/BitmapImage.h"
#include "ui/common/CurrentDesktop.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace qv {

TOverlaySurface::TOverlaySurface(QScreen* screen, std::function<void()> closed)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , fClosed(std::move(closed)) {
    setObjectName(QStringLiteral("SniperOverlay"));
    setWindowTitle(QStringLiteral(" Grab a block"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setScreen(screen);
    setGeometry(screen->geometry());
}

void TOverlaySurface::SetBackdrop(QPixmap backdrop) {
    fBackdrop = std::move(backdrop);
    update();
}

void TOverlaySurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // WA_OpaquePaintEvent stops Qt from clearing the widget, so whatever the pixmap does not cover
    // has to be filled here.
    painter.fillRect(rect(), Qt::black);
    painter.drawPixmap(0, 0, fBackdrop);
}

// Qt sends this for a close but not for hide(), so taking the overlays down for a screenshot does
// not run the callback.
void TOverlaySurface::closeEvent(QCloseEvent* event) {
    if (fClosed) {
        fClosed();
    }
    event->accept();
}

TSniperOverlay::TSniperOverlay(QScreen* home, const std::function<void()>& closed) {
    const TDesktopLayout desktop = CurrentDesktop();
    if (home == nullptr) {
        home = QGuiApplication::primaryScreen();
    }
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const TMonitor& monitor = MonitorOf(desktop, *screen);
        auto* surface = new TOverlaySurface(screen, closed);
        fPlaces.push_back({surface, monitor.Device, monitor.Scale});
        // Seeded from the first monitor: starting at 0 would stretch the bounds to the origin when
        // no monitor touches it.
        if (fPlaces.size() == 1) {
            left = monitor.Device.Left;
            top = monitor.Device.Top;
            right = monitor.Device.Right();
            bottom = monitor.Device.Bottom();
        }
        left = std::min(left, monitor.Device.Left);
        top = std::min(top, monitor.Device.Top);
        right = std::max(right, monitor.Device.Right());
        bottom = std::max(bottom, monitor.Device.Bottom());
        if (screen == home) {
            fHome = surface;
            fHomeLogical = monitor.Logical();
        }
    }
    // Reached when `home` is not among the listed screens; the first surface then hosts the frame.
    if (fHome == nullptr && !fPlaces.empty()) {
        fHome = fPlaces.front().Surface;
        fHomeLogical = ToDesktopRect(fHome->geometry());
    }
    fDeviceBounds = {left, top, right - left, bottom - top};
    if (fHome != nullptr) {
        // The frame inside it is modal, as the sniper window is.
        fHome->setWindowModality(Qt::ApplicationModal);
    }
}

// The surfaces have no parent, so they are deleted here, along with any child still inside; the
// frame must be reparented first.
TSniperOverlay::~TSniperOverlay() {
    for (const TPlace& place : fPlaces) {
        delete place.Surface.data();
    }
}

void TSniperOverlay::SetBackdrop(const TBitmap& shot) {
    TBitmap part;
    for (const TPlace& place : fPlaces) {
        if (place.Surface == nullptr) {
            continue;
        }
        // The shot's pixel (0, 0) is the top-left of the bounds: with bounds starting at -1920, a
        // monitor at 0 is cut from x = 1920.
        CutOut(shot,
               {place.Device.Left - fDeviceBounds.Left, place.Device.Top - fDeviceBounds.Top,
                place.Device.Width, place.Device.Height},
               part);
        QPixmap backdrop = QPixmap::fromImage(BitmapToQImage(part));
        // Makes device pixels land one to one: 2880 pixels at scale 1.5 paint 1920 logical units
        // wide.
        backdrop.setDevicePixelRatio(place.Scale);
        place.Surface->SetBackdrop(std::move(backdrop));
    }
}

void TSniperOverlay::Show() {
    for (const TPlace& place : fPlaces) {
        if (place.Surface != nullptr && place.Surface != fHome) {
            place.Surface->showFullScreen();
        }
    }
    // The home overlay last, so it is the one on top with the keyboard.
    if (fHome != nullptr) {
        fHome->showFullScreen();
        fHome->raise();
        fHome->activateWindow();
    }
}

void TSniperOverlay::Hide() {
    for (const TPlace& place : fPlaces) {
        if (place.Surface != nullptr) {
            place.Surface->hide();
        }
    }
}

} // namespace qv
