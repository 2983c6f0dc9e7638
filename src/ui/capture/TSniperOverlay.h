// On Wayland a window can neither place itself nor learn where it is, so a sniper window could
// not find the pixels beneath it. There every monitor is covered by a full-screen overlay that
// shows a screenshot of it, and the sniper's frame lives inside the overlay of its home monitor,
// where its place is known. The frame's own logic stays the same; only its host changes.
#pragma once

#include "core/capture/SniperGeometry.h"
#include "core/image/TBitmap.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QScreen;

namespace qv {

/// One monitor's overlay: its screenshot, full-screen.
class TOverlaySurface : public QWidget {
    Q_OBJECT
public:
    TOverlaySurface(QScreen* screen, std::function<void()> closed);
    void SetBackdrop(QPixmap backdrop);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPixmap fBackdrop;
    std::function<void()> fClosed;
};

class TSniperOverlay {
public:
    /// Overlays for every monitor; `home`'s holds the frame. `closed` runs when the desktop
    /// closes an overlay.
    TSniperOverlay(QScreen* home, const std::function<void()>& closed);
    ~TSniperOverlay();
    TSniperOverlay(const TSniperOverlay&) = delete;
    TSniperOverlay& operator=(const TSniperOverlay&) = delete;

    /// The home monitor's overlay, the frame's parent.
    [[nodiscard]] QWidget* Home() const { return fHome; }
    /// The home monitor's logical rectangle on the desktop: the frame's coordinates are
    /// relative to its top-left corner.
    [[nodiscard]] TDesktopRect HomeLogical() const { return fHomeLogical; }
    /// The device rectangle holding every monitor: what one screenshot takes.
    [[nodiscard]] TDesktopRect DeviceBounds() const { return fDeviceBounds; }

    /// Shows every monitor its part of `shot`, a screenshot of DeviceBounds().
    void SetBackdrop(const TBitmap& shot);
    void Show();
    /// Takes every overlay off the screen (for a fresh screenshot: a compositor draws nothing
    /// beneath a full-screen window, so a clear one would not do).
    void Hide();

private:
    struct TPlace {
        QPointer<TOverlaySurface> Surface;
        TDesktopRect Device;
        double Scale = 1.0;
    };
    std::vector<TPlace> fPlaces;
    TOverlaySurface* fHome = nullptr;
    TDesktopRect fHomeLogical;
    TDesktopRect fDeviceBounds;
};

} // namespace qv
