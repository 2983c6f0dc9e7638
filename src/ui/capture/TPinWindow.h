// A picture pinned on the screen: a frameless window above all others that shows the picture at
// one screen pixel per picture pixel. Drag moves it, the wheel zooms, Ctrl+wheel changes its
// opacity, the right button offers copy, save, annotate and close; Esc or a double-click closes
// it. It belongs to no other window, so it stays while the main window sits in the tray.
#pragma once

#include "core/image/TBitmap.h"
#include "ui/common/TUiServices.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <functional>

class QMenu;

namespace qv {

class TPinWindow : public QWidget {
    Q_OBJECT
public:
    /// Pins a copy of `picture` with its top-left corner at `topLeft` (logical screen
    /// coordinates); the window deletes itself when closed.
    TPinWindow(const TBitmap& picture, IUiServices& services, QPoint topLeft);

    /// The annotation editor's entry: when set, the menu's "Annotate..." is enabled and hands
    /// it the pinned picture; unset, the item is shown disabled.
    std::function<void(const TBitmap&)> Annotate;

    [[nodiscard]] double Zoom() const noexcept { return fZoom; }
    /// The opacity in percent (20..100).
    [[nodiscard]] int Opacity() const noexcept { return fOpacity; }
    [[nodiscard]] const TBitmap& Picture() const noexcept { return fPicture; }
    /// The right button's menu (built on first use; for tests).
    QMenu* ContextMenu();

    void CopyClick();
    void SaveClick();
    void AnnotateClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    /// Sizes the window for the zoom on the screen it is on and scales the shown picture.
    void FitToZoom();

    TBitmap fPicture;
    QImage fImage;
    QImage fShown;
    IUiServices& fServices;
    double fZoom = 1;
    int fOpacity = 100;
    int fWheelRest = 0;
    QMenu* fMenu = nullptr;
    bool fDragging = false;
    QPoint fDragOffset;
};

} // namespace qv
