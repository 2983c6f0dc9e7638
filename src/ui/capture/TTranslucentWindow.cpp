#include "ui/capture/TTranslucentWindow.h"

#include "core/capture/DrawTranslucent.h"
#include "core/capture/ScreenshotCut.h"
#include "platform/DisplayQueries.h"
#include "ui/capture/OffScreen.h"
#include "ui/capture/TSniperOverlay.h"
#include "ui/common/BitmapImage.h"
#include "ui/common/CurrentDesktop.h"
#include "ui/common/ProgramFont.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <qdrawutil.h>

namespace qv {

namespace {

/// Light green, the window's colour until the first photograph (TColor 14483420).
const QColor BackgroundColour(220, 255, 220);

/// One frame of a compositor at 60 Hz.
constexpr int CompositorFrameMilliseconds = 17;

Qt::CursorShape CursorFor(unsigned edges) {
    const bool horizontal = (edges & (EdgeLeft | EdgeRight)) != 0;
    const bool vertical = (edges & (EdgeTop | EdgeBottom)) != 0;
    if (horizontal && vertical) {
        const bool falling = edges == (EdgeLeft | EdgeTop) || edges == (EdgeRight | EdgeBottom);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    if (horizontal) {
        return Qt::SizeHorCursor;
    }
    return vertical ? Qt::SizeVerCursor : Qt::ArrowCursor;
}

} // namespace

TTranslucentWindow::TTranslucentWindow(const TGlassSettings& glass, const TSizeLimits& limits,
                                       IUiServices& services, TGrabFunction grab, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , fServices(services)
    , fGrab(std::move(grab))
    , fGlass(glass)
    , fLimits(limits) {
    setWindowTitle(QStringLiteral(" Grab a block"));
    setFont(ProgramFont());
    setMinimumSize(limits.MinWidth, limits.MinHeight);
    setMaximumSize(std::min(limits.MaxWidth, QWIDGETSIZE_MAX),
                   std::min(limits.MaxHeight, QWIDGETSIZE_MAX));
    setMouseTracking(true);
    fClient = new QWidget(this);
    // The frame paints the client's light green: a child that filled itself would count as
    // opaque, and the overlay would not paint its screenshot beneath it while the frame is drawn
    // see-through.
    QPalette palette = fClient->palette();
    palette.setColor(QPalette::Window, BackgroundColour);
    fClient->setPalette(palette);
    fClient->setMouseTracking(true);
    imgRect = new QLabel(fClient);
    imgRect->setObjectName(QStringLiteral("imgRect"));
    imgRect->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The picture drags the window: presses go through it to the window.
    imgRect->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (glass.Enabled) {
        const TColorBytes tint = SplitColor(glass.Color);
        TintRed = tint.Red;
        TintGreen = tint.Green;
        TintBlue = tint.Blue;
        GlassTransparency = glass.Transparency;
    }
    fExternalSettle = new QTimer(this);
    fExternalSettle->setSingleShot(true);
    fExternalSettle->setInterval(SettleMilliseconds);
    connect(fExternalSettle, &QTimer::timeout, this, &TTranslucentWindow::ExternalMoveSettled);
    SetClientSize(limits.MinWidth, limits.MinHeight);
}

TTranslucentWindow::~TTranslucentWindow() = default;

void TTranslucentWindow::SetHomeScreen(QScreen* screen) {
    fHome = screen;
    if (screen != nullptr) {
        const TDesktopLayout desktop = CurrentDesktop();
        fHomeScale = MonitorOf(desktop, *screen).Scale;
    }
}

void TTranslucentWindow::SetPictureSize(int width, int height) {
    fAskedPicture = QSize(width, height);
    SizeForPicture(fAskedPicture, fHomeScale);
}

void TTranslucentWindow::SizeForPicture(QSize picture, double scale) {
    const QSize logical(ToLogicalExtent(picture.width(), scale),
                        ToLogicalExtent(picture.height(), scale));
    SetClientSize(logical.width(), logical.height());
    // A size the limits changed is no longer the one asked for.
    const bool kept = ClientSize() == logical && !picture.isEmpty();
    fPictureSize = kept ? picture : QSize();
    fPictureLogical = ClientSize();
    fPictureScale = scale;
}

void TTranslucentWindow::RefitPictureToMonitor() {
    // A size the user gave the window is theirs; only the size asked for follows the scale.
    if (!fKeepPictureSize || fAskedPicture.isEmpty() || ClientSize() != fPictureLogical) {
        return;
    }
    const double scale = CurrentDesktop().MonitorOfWindow(DesktopOuterRect()).Scale;
    if (scale != fPictureScale) {
        SizeForPicture(fAskedPicture, scale);
    }
}

QRect TTranslucentWindow::DeviceClientRect() const {
    const TDesktopLayout desktop = CurrentDesktop();
    const TDesktopRect window = DesktopOuterRect();
    const QSize client = ClientSize();
    QRect device = ToQRect(
        desktop.DeviceRectOf(window, {FrameLeft, FrameTop, client.width(), client.height()}));
    // At fractional scales no logical size gives every device size; the asked-for picture size
    // stands for as long as the window keeps the size and scale it was asked at.
    if (fPictureSize.isValid() && client == fPictureLogical &&
        desktop.MonitorOfWindow(window).Scale == fPictureScale) {
        device.setSize(fPictureSize);
    }
    return device;
}

TDesktopRect TTranslucentWindow::DesktopOuterRect() const {
    if (fOverlay) {
        const TDesktopRect home = fOverlay->HomeLogical();
        return {home.Left + x(), home.Top + y(), width(), height()};
    }
    return {x(), y(), width(), height()};
}

QWidget* TTranslucentWindow::OverlayWindow() const {
    return fOverlay ? fOverlay->Home() : nullptr;
}

TModalResult TTranslucentWindow::ShowModal() {
    if (fUseOverlay) {
        return ShowModalInOverlay();
    }
    const QScreen* home = fHome != nullptr ? fHome.data() : QGuiApplication::primaryScreen();
    const QRect screen = home->geometry();
    move(screen.left() + (screen.width() - width()) / 2,
         screen.top() + (screen.height() - height()) / 2);
    AfterPlacing();
    fOwnGeometry = geometry();
    fResult = TModalResult::None;
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    RunModalLoop();
    return fResult;
}

void TTranslucentWindow::RunModalLoop() {
    fShownFor.start();
    QEventLoop loop;
    fLoop = &loop;
    // A key or timer handled while showing may already have closed the window.
    if (fResult == TModalResult::None) {
        loop.exec(QEventLoop::DialogExec);
    }
    fLoop = nullptr;
    hide();
}

TModalResult TTranslucentWindow::ShowModalInOverlay() {
    QScreen* home = fHome != nullptr ? fHome.data() : QGuiApplication::primaryScreen();
    fOverlay = std::make_unique<TSniperOverlay>(home, [this] {
        CloseModal(fResult == TModalResult::None ? TModalResult::Cancel : fResult);
    });
    // The overlays open with the screen as it is; without a screenshot there is nothing to
    // show or photograph (the grab has told the user why).
    TBitmap shot;
    if (fOverlay->Home() == nullptr || !GrabDesktop(shot)) {
        fOverlay.reset();
        return TModalResult::Cancel;
    }
    fOverlay->SetBackdrop(shot);
    QWidget* focus = focusWidget();
    setParent(fOverlay->Home(), Qt::Widget);
    const TDesktopRect area = fOverlay->HomeLogical();
    move((area.Width - width()) / 2, (area.Height - height()) / 2);
    AfterPlacing();
    fOwnGeometry = geometry();
    fResult = TModalResult::None;
    fOverlay->Show();
    show();
    raise();
    (focus != nullptr ? focus : this)->setFocus();
    RunModalLoop();
    BecomeSolid();
    setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
    fOverlay.reset();
    return fResult;
}

bool TTranslucentWindow::GrabDesktop(TBitmap& shot) const {
    const TDesktopRect bounds = fOverlay->DeviceBounds();
    return fGrab && fGrab({bounds.Left, bounds.Top, bounds.Width, bounds.Height}, shot);
}

void TTranslucentWindow::CloseModal(TModalResult result) {
    fResult = result;
    if (fLoop != nullptr) {
        fLoop->exit();
    }
}

void TTranslucentWindow::closeEvent(QCloseEvent* event) {
    // Closed by the window manager: ends without a capture.
    CloseModal(fResult == TModalResult::None ? TModalResult::Cancel : fResult);
    event->accept();
}

void TTranslucentWindow::SetClientSize(int width, int height) {
    ApplyOuterRect({x(), y(), width + 2 * FrameWidth, height + 2 * FrameWidth});
}

QSize TTranslucentWindow::ClientSize() const {
    return size() - QSize(2 * FrameWidth, 2 * FrameWidth);
}

void TTranslucentWindow::LayoutClient() {
    // Done at once, not only on the resize event, which a hidden window receives only later.
    fClient->setGeometry(FrameWidth, FrameWidth, width() - 2 * FrameWidth,
                         height() - 2 * FrameWidth);
    imgRect->resize(fClient->size());
    const TFrameOffsets offsets =
        FrameOffsets(width(), height(), fClient->width(), fClient->height());
    FrameLeft = offsets.FrameLeft;
    FrameTop = offsets.FrameTop;
    if (fShaped) {
        // Never during construction: the window is shaped only once it moves.
        setMask(MovingShape()); // NOLINT(clang-analyzer-optin.cplusplus.VirtualCall)
    }
}

QRect TTranslucentWindow::ClientRectOnScreen() const {
    if (fOverlay) {
        const TDesktopRect outer = DesktopOuterRect();
        return {outer.Left + FrameLeft, outer.Top + FrameTop, ClientSize().width(),
                ClientSize().height()};
    }
    return {mapToGlobal(QPoint(FrameLeft, FrameTop)), ClientSize()};
}

TDesktopRect TTranslucentWindow::OuterRect() const {
    return {x(), y(), width(), height()};
}

void TTranslucentWindow::ApplyOuterRect(const TDesktopRect& rect) {
    const int width = ClampExtent(rect.Width, fLimits.MinWidth, fLimits.MaxWidth);
    const int height = ClampExtent(rect.Height, fLimits.MinHeight, fLimits.MaxHeight);
    fOwnGeometry = QRect(rect.Left, rect.Top, width, height);
    setGeometry(fOwnGeometry);
    LayoutClient();
}

void TTranslucentWindow::DrawTranslucent(TColor color, std::uint8_t transparency) {
    qv::DrawTranslucent(BackBitmap, color, transparency);
}

void TTranslucentWindow::DrawBackground() {
    // The photograph holds the device pixels under the client area.
    const QRect device = DeviceClientRect();
    const double ratio = devicePixelRatioF();
    BackBitmap.SetPixelFormat(pf24bit);
    BackBitmap.SetSize(device.width(), device.height());
    fPhotographing = true;
    LeaveScreen();
    if (Photograph(device)) {
        if (fGlass.Enabled) {
            DrawTranslucent(RGBColor(TintRed, TintGreen, TintBlue), GlassTransparency);
        }
        QPixmap picture = QPixmap::fromImage(BitmapToQImage(BackBitmap));
        picture.setDevicePixelRatio(ratio);
        imgRect->setPixmap(picture);
        fHasPicture = true;
    }
    ReturnToScreen();
    fPhotographing = false;
}

void TTranslucentWindow::LeaveScreen() {
    if (fOverlay) {
        fOverlay->Hide();
        WaitUntilOffScreen(*fOverlay->Home());
        // However the display server reports it, a compositor draws the screen without the
        // overlays only with its next frame.
        fServices.Wait(CompositorFrameMilliseconds);
        return;
    }
    hide();
    WaitUntilOffScreen(*this);
}

bool TTranslucentWindow::Photograph(const QRect& device) {
    if (!fOverlay) {
        return fGrab &&
               fGrab({device.x(), device.y(), device.width(), device.height()}, BackBitmap);
    }
    // One fresh screenshot: the frame's part becomes the photograph, the rest the overlays'
    // new backdrop.
    TBitmap shot;
    if (!GrabDesktop(shot)) {
        return false;
    }
    fOverlay->SetBackdrop(shot);
    const TDesktopRect bounds = fOverlay->DeviceBounds();
    CutOut(shot,
           {device.x() - bounds.Left, device.y() - bounds.Top, device.width(), device.height()},
           BackBitmap);
    return true;
}

void TTranslucentWindow::ReturnToScreen() {
    if (fOverlay) {
        // The keyboard comes back with the overlay's activation, to the control that had it.
        QWidget* focus = focusWidget();
        fOverlay->Show();
        (focus != nullptr ? focus : this)->setFocus();
        return;
    }
    setGeometry(fOwnGeometry);
    show();
    raise();
    activateWindow();
}

void TTranslucentWindow::WaitUntilOffScreen(const QWidget& hidden) {
    qv::WaitUntilOffScreen(hidden, fServices);
}

QRegion TTranslucentWindow::MovingShape() const {
    return QRegion(rect()).subtracted(QRegion(fClient->geometry()));
}

void TTranslucentWindow::BecomeSeeThrough() {
    if (fOverlay) {
        // Inside an overlay the frame is no window of its own: it is drawn at 60 % over the
        // frozen screenshot.
        auto* effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(MovingOpacity);
        setGraphicsEffect(effect);
        return;
    }
    setWindowOpacity(MovingOpacity);
    // Without a compositor the opacity changes nothing: show the screen through the window by
    // leaving only its frame and read-outs.
    fShaped = DisplayServerAnswers() && !platform::WindowOpacityShows();
    if (fShaped) {
        setMask(MovingShape());
    }
}

void TTranslucentWindow::BecomeSolid() {
    setGraphicsEffect(nullptr);
    setWindowOpacity(1.0);
    if (fShaped) {
        clearMask();
        fShaped = false;
    }
}

bool TTranslucentWindow::Capture(const TCaptureFunction& capture) const {
    if (!fHasPicture || !capture) {
        return false;
    }
    capture(BackBitmap);
    return true;
}

void TTranslucentWindow::WMENTERSIZEMOVE() {
    fMoving = true;
    imgRect->hide();
    BecomeSeeThrough();
}

void TTranslucentWindow::WMEXITSIZEMOVE() {
    fMoving = false;
    fExternalSettle->stop();
    BecomeSolid();
    RefitPictureToMonitor();
    DrawBackground();
    imgRect->show();
    AfterPhotograph();
}

void TTranslucentWindow::paintEvent(QPaintEvent*) {
    // The sizing frame: a raised edge around the client area.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.fillRect(fClient->geometry(), BackgroundColour);
    qDrawShadePanel(&painter, rect(), palette(), false, 2);
    qDrawShadePanel(&painter,
                    rect().adjusted(FrameWidth - 1, FrameWidth - 1, 1 - FrameWidth, 1 - FrameWidth),
                    palette(), true, 1);
}

void TTranslucentWindow::resizeEvent(QResizeEvent*) {
    LayoutClient();
    GeometryChanged();
}

void TTranslucentWindow::moveEvent(QMoveEvent*) {
    GeometryChanged();
}

void TTranslucentWindow::GeometryChanged() {
    if (fDragging || fPhotographing || !isVisible() || geometry() == fOwnGeometry) {
        return;
    }
    if (!fShownFor.isValid() || fShownFor.elapsed() < 500) {
        // The window manager placing the window as it appears.
        fOwnGeometry = geometry();
        return;
    }
    // Someone else moves or sizes the window: the move ends once the geometry rests.
    if (!fMoving) {
        WMENTERSIZEMOVE();
    }
    fExternalSettle->start();
}

void TTranslucentWindow::ExternalMoveSettled() {
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        fExternalSettle->start();
        return;
    }
    fOwnGeometry = geometry();
    WMEXITSIZEMOVE();
}

void TTranslucentWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    fDragEdges = FrameEdgesAt(event->position().toPoint().x(), event->position().toPoint().y(),
                              width(), height(), FrameWidth);
    fDragStart = event->globalPosition().toPoint();
    fDragRect = OuterRect();
    fDragging = true;
    WMENTERSIZEMOVE();
}

void TTranslucentWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!fDragging) {
        const QPoint at = event->position().toPoint();
        setCursor(CursorFor(FrameEdgesAt(at.x(), at.y(), width(), height(), FrameWidth)));
        return;
    }
    const QPoint delta = event->globalPosition().toPoint() - fDragStart;
    ApplyOuterRect(DragRect(fDragRect, fDragEdges, delta.x(), delta.y(), fLimits));
}

void TTranslucentWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (!fDragging || event->button() != Qt::LeftButton) {
        return;
    }
    fDragging = false;
    WMEXITSIZEMOVE();
}

} // namespace qv
