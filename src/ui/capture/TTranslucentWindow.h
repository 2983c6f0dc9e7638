// What the sniper and the icon sniper share: a caption-less window with a sizing frame that shows
// a photograph of the screen beneath its client area while it rests, and turns see-through while
// it is moved or sized.
//
// Moving and sizing are done by the window itself from mouse drags (the picture moves it, the
// frame sizes it), so the start and the end of every move are known exactly: the press starts
// it, the release ends it, with or without a window manager, and the window's contents are
// always drawn while it moves. A move made by someone else (a window manager's keyboard move,
// another program) is noticed from the geometry changes and counts as ended once the geometry has
// not changed for SettleMilliseconds.
//
// Where a window cannot learn its place (Wayland), the same window is hosted inside full-screen
// overlays that show a screenshot of every monitor (TSniperOverlay): it then moves within its
// home monitor's overlay, turns see-through over the frozen screenshot, and photographs by
// taking the overlays off the screen and cutting its part out of a fresh screenshot.
#pragma once

#include "core/base/TColor.h"
#include "core/capture/SniperGeometry.h"
#include "core/image/TBitmap.h"
#include "platform/DragFullWindows.h"
#include "platform/UScreenshotFunc.h"
#include "ui/common/TUiServices.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QEventLoop;
class QLabel;
class QTimer;

namespace qv {

class TSniperOverlay;

/// Photographs a desktop rectangle (device pixels) into a bitmap; false when the screen cannot
/// be read.
using TGrabFunction = std::function<bool(const TDesktopRect&, TBitmap&)>;

/// Receives the picture that a sniper captures (the main window's InstallNewImage).
using TCaptureFunction = std::function<void(const TBitmap&)>;

/// The start panel's stained-glass settings, read when a sniper is created.
struct TGlassSettings {
    bool Enabled = false;
    TColor Color = 0;
    std::uint8_t Transparency = 85;
};

enum class TModalResult {
    None,
    Ok,
    Cancel,
};

class TTranslucentWindow : public QWidget {
    Q_OBJECT
public:
    /// Width of the sizing frame around the client area.
    static constexpr int FrameWidth = 5;
    /// A move by someone else counts as ended after this long without a geometry change.
    static constexpr int SettleMilliseconds = 250;
    /// Whole-window opacity while moving: 153 of 255.
    static constexpr double MovingOpacity = 153.0 / 255.0;

    /// The screen the window opens on (the primary one when not set) and whose scale turns the
    /// picture sizes of SetPictureSize into logical ones.
    void SetHomeScreen(QScreen* screen);
    /// Sizes the client area so the photograph is `width` by `height` device pixels: the
    /// closest logical size on the home screen, with the exact picture size kept for as long as
    /// the window keeps that logical size and scale.
    void SetPictureSize(int width, int height);
    /// Keeps the picture size of SetPictureSize on whichever monitor the window comes to rest:
    /// arriving on a monitor of another scale, the client area is sized anew for it (until the
    /// user sizes the window).
    void KeepPictureSizeOnEveryMonitor() noexcept { fKeepPictureSize = true; }
    /// The device rectangle beneath the client area: what a photograph takes.
    [[nodiscard]] QRect DeviceClientRect() const;

    /// Hosts the window in full-screen overlays holding a screenshot (for display servers where
    /// a window cannot learn its place) instead of showing it as a window of its own.
    void UseOverlay(bool overlay) { fUseOverlay = overlay; }
    /// The full-screen overlay of the home monitor while the window is shown in one.
    [[nodiscard]] QWidget* OverlayWindow() const;

    /// Shows the window modally, centred on its home screen, until it closes; returns how it
    /// closed.
    TModalResult ShowModal();
    /// Ends ShowModal with `result`.
    void CloseModal(TModalResult result);
    /// How the window was closed (None while it is open).
    [[nodiscard]] TModalResult ModalResult() const noexcept { return fResult; }

    /// Sets the client area's size (the frame comes on top, within the outer limits).
    void SetClientSize(int width, int height);
    [[nodiscard]] QSize ClientSize() const;
    /// The client area's rectangle in global (logical) coordinates.
    [[nodiscard]] QRect ClientRectOnScreen() const;
    /// The outer rectangle in global (logical) coordinates, in an overlay too.
    [[nodiscard]] TDesktopRect DesktopOuterRect() const;

    /// Re-photographs the screen under the client area: hides the window, waits 80 ms so the
    /// windows beneath repaint, grabs, tints when stained glass is on, shows the picture.
    void DrawBackground();
    /// Tints BackBitmap in place (see the core DrawTranslucent).
    void DrawTranslucent(TColor color, std::uint8_t transparency);

    /// A move or resize begins: picture hidden, window see-through.
    void WMENTERSIZEMOVE();
    /// A move or resize ends: opaque again, photograph, read-outs.
    void WMEXITSIZEMOVE();

    /// Whether a photograph has been taken since the window opened.
    [[nodiscard]] bool HasPicture() const noexcept { return fHasPicture; }
    [[nodiscard]] bool Moving() const noexcept { return fMoving; }
    [[nodiscard]] const TBitmap& Picture() const noexcept { return BackBitmap; }

    /// The image control filling the client area.
    QLabel* imgRect = nullptr;

    ~TTranslucentWindow() override;

protected:
    TTranslucentWindow(const TGlassSettings& glass, const TSizeLimits& limits,
                       IUiServices& services, TGrabFunction grab, QWidget* parent);

    /// Hands the photograph to the capture function when there is one; false when there is none.
    bool Capture(const TCaptureFunction& capture) const;
    /// Applies a new outer rectangle (a keyboard move or size), within the limits.
    void ApplyOuterRect(const TDesktopRect& rect);
    [[nodiscard]] TDesktopRect OuterRect() const;
    /// Called after every photograph taken at the end of a move.
    virtual void AfterPhotograph() {}
    /// Called once the window has its place on its home screen, before it shows.
    virtual void AfterPlacing() {}
    /// What stays of the window while it moves where whole-window opacity does not show
    /// through (no compositor): the frame, plus what a window adds (window coordinates).
    [[nodiscard]] virtual QRegion MovingShape() const;
    /// Makes the window see-through while it moves: 60 % opacity, and where that shows nothing,
    /// the window cut down to MovingShape.
    void BecomeSeeThrough();
    /// The whole window, opaque, again.
    void BecomeSolid();
    /// The widget holding the client area's controls (client coordinates).
    [[nodiscard]] QWidget* Client() const noexcept { return fClient; }
    [[nodiscard]] IUiServices& Services() const noexcept { return fServices; }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    // What the drawing routines share: the background picture, the tint and the frame offsets.
    TBitmap BackBitmap;
    std::uint8_t TintRed = 0;
    std::uint8_t TintGreen = 0;
    std::uint8_t TintBlue = 0;
    std::uint8_t GlassTransparency = 0;
    int FrameLeft = 0;
    int FrameTop = 0;

private:
    // Window contents are shown while dragging for as long as a sniper is open; the user's own
    // setting comes back when it closes (only where the desktop has such a setting).
    platform::TDragFullWindowsOn fDragFullWindows;
    void LayoutClient();
    void GeometryChanged();
    TModalResult ShowModalInOverlay();
    /// Runs the modal loop until CloseModal, then hides the window.
    void RunModalLoop();
    void LeaveScreen();
    bool Photograph(const QRect& device);
    void ReturnToScreen();
    void WaitUntilOffScreen(const QWidget& hidden);
    bool GrabDesktop(TBitmap& shot) const;
    void ExternalMoveSettled();
    void SizeForPicture(QSize picture, double scale);
    void RefitPictureToMonitor();

    IUiServices& fServices;
    TGrabFunction fGrab;
    TGlassSettings fGlass;
    TSizeLimits fLimits;
    QWidget* fClient = nullptr;
    QTimer* fExternalSettle = nullptr;
    QEventLoop* fLoop = nullptr;
    TModalResult fResult = TModalResult::None;
    bool fHasPicture = false;
    bool fMoving = false;
    bool fPhotographing = false;
    bool fDragging = false;
    unsigned fDragEdges = EdgeNone;
    QPoint fDragStart;
    TDesktopRect fDragRect;
    QRect fOwnGeometry;
    QElapsedTimer fShownFor;
    QPointer<QScreen> fHome;
    double fHomeScale = 1.0;
    // The picture size asked for, and the same when the limits kept it: valid while the client
    // keeps fPictureLogical at fPictureScale.
    QSize fAskedPicture;
    QSize fPictureSize;
    QSize fPictureLogical;
    double fPictureScale = 0.0;
    bool fKeepPictureSize = false;
    bool fShaped = false;
    bool fUseOverlay = false;
    std::unique_ptr<TSniperOverlay> fOverlay;
};

} // namespace qv
