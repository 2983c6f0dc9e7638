#include "ui/common/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace qv {

namespace {

/// The frame the window manager draws around `owner` (none before it is shown or without one).
QMargins FrameOf(const QWidget* owner) {
    if (owner == nullptr || !owner->isVisible()) {
        return {};
    }
    const QRect outer = owner->frameGeometry();
    const QRect inner = owner->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

int StartInside(int centredStart, int size, int areaStart, int areaSize) {
    // Centred, then pushed back inside; when too large the start stays inside the area.
    return std::max(areaStart, std::min(centredStart, areaStart + areaSize - size));
}

} // namespace

QScreen* ScreenOf(const QWidget* owner) {
    if (owner != nullptr) {
        // Where the owner is now: the screen under its centre, else the one Qt assigned it.
        const QWidget* window = owner->window();
        if (QScreen* screen = QGuiApplication::screenAt(window->geometry().center())) {
            return screen;
        }
        if (QScreen* screen = window->screen()) {
            return screen;
        }
    }
    return QGuiApplication::primaryScreen();
}

QSize LargestClientSize(const QWidget* owner) {
    const QScreen* screen = ScreenOf(owner);
    if (screen == nullptr) {
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    }
    const QMargins frame = FrameOf(owner);
    return screen->availableGeometry().size() -
           QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}

QPoint CentredInside(const QRect& area, QSize client, const QMargins& frame) {
    const QSize outer(client.width() + frame.left() + frame.right(),
                      client.height() + frame.top() + frame.bottom());
    const QPoint centred = area.center() - QPoint(outer.width() / 2, outer.height() / 2);
    const int left = StartInside(centred.x(), outer.width(), area.left(), area.width());
    const int top = StartInside(centred.y(), outer.height(), area.top(), area.height());
    return {left, top};
}

void CentreOnScreenOf(QWidget& window, const QWidget* owner) {
    const QScreen* screen = ScreenOf(owner);
    if (screen == nullptr) {
        return;
    }
    // A window's position is that of its frame; the frame to allow for is the owner's.
    window.move(CentredInside(screen->availableGeometry(), window.size(), FrameOf(owner)));
}

} // namespace qv
