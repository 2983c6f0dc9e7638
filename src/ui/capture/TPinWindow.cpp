#include "ui/capture/TPinWindow.h"

#include "core/capture/PinView.h"
#include "ui/common/BindHandler.h"
#include "ui/common/BitmapImage.h"
#include "ui/common/SavePicture.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWindow>

namespace qv {

namespace {

// One wheel notch, in the eighths of a degree that wheel events count.
constexpr int WheelNotch = 120;

} // namespace

TPinWindow::TPinWindow(const TBitmap& picture, IUiServices& services, QPoint topLeft)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , fPicture(picture)
    , fImage(BitmapToQImage(picture))
    , fServices(services) {
    setObjectName(QStringLiteral("PinWindow"));
    setWindowTitle(QStringLiteral("Pinned picture"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A pin neither keeps the program running nor ends it: the main window decides that.
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    move(topLeft);
    FitToZoom();
}

void TPinWindow::FitToZoom() {
    const double ratio = devicePixelRatioF();
    const QSize device(PinDeviceExtent(fImage.width(), fZoom),
                       PinDeviceExtent(fImage.height(), fZoom));
    // Nearest neighbour when enlarging keeps pixels sharp; smoothing when reducing keeps text
    // readable.
    fShown = device == fImage.size()
                 ? fImage
                 : fImage.scaled(device, Qt::IgnoreAspectRatio,
                                 fZoom < 1 ? Qt::SmoothTransformation : Qt::FastTransformation);
    fShown.setDevicePixelRatio(ratio);
    setFixedSize(PinLogicalExtent(fImage.width(), fZoom, ratio),
                 PinLogicalExtent(fImage.height(), fZoom, ratio));
    update();
}

void TPinWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // At fractional scales the window may be up to one device pixel larger than the picture.
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(0, 0, fShown);
}

void TPinWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (QWindow* handle = windowHandle()) {
        // On a screen of another scale the same picture needs another logical size.
        connect(handle, &QWindow::screenChanged, this, &TPinWindow::FitToZoom,
                Qt::UniqueConnection);
    }
    FitToZoom();
}

void TPinWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The window manager moves the window where it can (and must, under Wayland); otherwise the
    // window follows the pointer itself.
    if (windowHandle() != nullptr && windowHandle()->startSystemMove()) {
        return;
    }
    fDragging = true;
    fDragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TPinWindow::mouseMoveEvent(QMouseEvent* event) {
    if (fDragging) {
        move(event->globalPosition().toPoint() - fDragOffset);
    }
}

void TPinWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        fDragging = false;
    }
}

void TPinWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        close();
    }
}

void TPinWindow::wheelEvent(QWheelEvent* event) {
    // High-resolution wheels send parts of a notch; whole notches count.
    fWheelRest += event->angleDelta().y();
    const int notches = fWheelRest / WheelNotch;
    fWheelRest -= notches * WheelNotch;
    if (notches == 0) {
        return;
    }
    if ((event->modifiers() & Qt::ControlModifier) != 0) {
        fOpacity = NextPinOpacity(fOpacity, notches);
        setWindowOpacity(fOpacity / 100.0);
    } else {
        fZoom = NextPinZoom(fZoom, notches);
        FitToZoom();
    }
    event->accept();
}

void TPinWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

QMenu* TPinWindow::ContextMenu() {
    if (fMenu == nullptr) {
        fMenu = new QMenu(this);
        BindHandler(fMenu->addAction(QStringLiteral("Copy")), &QAction::triggered, this,
                    &TPinWindow::CopyClick, fServices);
        BindHandler(fMenu->addAction(QStringLiteral("Save...")), &QAction::triggered, this,
                    &TPinWindow::SaveClick, fServices);
        QAction* annotate = fMenu->addAction(QStringLiteral("Annotate..."));
        annotate->setObjectName(QStringLiteral("Annotate"));
        BindHandler(annotate, &QAction::triggered, this, &TPinWindow::AnnotateClick, fServices);
        fMenu->addSeparator();
        connect(fMenu->addAction(QStringLiteral("Close")), &QAction::triggered, this,
                &QWidget::close);
        connect(fMenu, &QMenu::aboutToShow, this,
                [this, annotate] { annotate->setEnabled(static_cast<bool>(Annotate)); });
    }
    return fMenu;
}

void TPinWindow::contextMenuEvent(QContextMenuEvent* event) {
    ContextMenu()->popup(event->globalPos());
}

void TPinWindow::CopyClick() {
    if (!fServices.SetClipboardImage(fImage)) {
        fServices.ShowMessage(this, TMessageKind::Error, QStringLiteral("Cannot open clipboard"));
    }
}

void TPinWindow::SaveClick() {
    if (const auto choice = AskWhereToSave(fServices, this)) {
        TBitmap picture = fPicture;
        picture.SetPixelFormat(pf24bit);
        SaveAsChosen(picture, *choice);
    }
}

void TPinWindow::AnnotateClick() {
    if (Annotate) {
        Annotate(fPicture);
    }
}

} // namespace qv
