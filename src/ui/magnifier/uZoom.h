// The magnifier's window: a small stay-on-top tool window that shows its zoom controls while the
// pointer is over it and, every 25 ms, an enlarged live view of the screen around the pointer
// while the pointer is anywhere else.
#pragma once

#include "core/capture/DesktopLayout.h"
#include "core/capture/MagnifierGeometry.h"
#include "core/capture/NearestEnlarger.h"
#include "core/capture/ShownBlock.h"
#include "core/image/TBitmap.h"
#include "platform/UScreenshotFunc.h"
#include "platform/ViewPresenter.h"
#include "ui/widgets/TThinTrackBar.h"

#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

namespace peerglass {

/// The image control that shows the magnified picture. Its picture is created on first use with
/// the control's size and follows the control's size afterwards.
class TMagnifierImage : public QWidget {
    Q_OBJECT
public:
    explicit TMagnifierImage(QWidget* parent = nullptr);
    /// Draws the view straight into the window through `presenter` from now on (nullptr: the
    /// toolkit paints it).
    void SetPresenter(std::unique_ptr<qv::platform::TViewPresenter> presenter);
    /// The picture drawn into, sized to the control's device pixels (allocated only when that
    /// size changes), so the enlargement replicates screen pixels onto device pixels. With a
    /// presenter it is the presenter's memory.
    QImage& Canvas();
    /// Whether the canvas was made anew, or the toolkit painted the control, since the last call:
    /// what the window shows may no longer be the view last put.
    [[nodiscard]] bool TakeCanvasRenewed() noexcept { return std::exchange(fRenewed, false); }
    /// The window was exposed or changed size on the screen: the next refresh puts the view again.
    void WindowRepainted() noexcept { fRenewed = true; }
    /// Shows what was drawn into the canvas: put into the window at once through the presenter,
    /// else painted by the toolkit.
    void ShowCanvas();
    /// Whether the view goes into the window through a presenter (not the toolkit's painting).
    [[nodiscard]] bool DrawsDirectly() const noexcept { return fPresenter != nullptr; }
    [[nodiscard]] const QImage& Picture() const noexcept { return fPicture; }
    /// Shows `text` instead of the picture (why there is no view); "" shows the picture again.
    void SetMessage(const QString& text);
    [[nodiscard]] const QString& Message() const noexcept { return fMessage; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DropPresenter();

    QImage fPicture;
    bool fRenewed = true;
    QString fMessage;
    std::unique_ptr<qv::platform::TViewPresenter> fPresenter;
};

class TForm1 : public QWidget {
    Q_OBJECT
public:
    /// `grabber` reads the screen (the system's live-view grabber when not given, which keeps a
    /// Wayland desktop's permission in the magnifier's settings file; without a display the view
    /// stays empty).
    explicit TForm1(std::unique_ptr<qv::platform::TScreenGrabber> grabber = nullptr,
                    QWidget* parent = nullptr);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Controls.
    TMagnifierImage* Image1;
    QFrame* Panel1;
    QGroupBox* GroupBox1;
    qv::TThinTrackBar* Slider;
    QLabel* Label1;
    QPushButton* Button1;
    QFrame* PanelCredits;
    QTimer* Timer1;

    /// The refresh step: controls while the pointer is over the window, else the magnified view.
    void Timer1Timer();
    /// Shows the zoom factor 2 * position under the slider.
    void SliderChange();
    /// Fits the outer window size into 245 x 245 .. 800 x 550.
    void WMGetMinMaxInfo();
    void Button1Click();
    void FormCreate() {}
    void FormDestroy();

    /// Key C: copies the colour of the screen pixel under the pointer to the clipboard as
    /// "#RRGGBB" and shows it with its channel values in the caption for ReadoutShownMs; the view
    /// is left as it is. Returns the colour text, or "" when the screen cannot be read there.
    QString CopyColourUnderPointer();
    /// How long the caption shows a read colour before it returns to the window's title.
    static constexpr int ReadoutShownMs = 2000;
    /// Puts the window's title back in the caption when the readout's time is up.
    QTimer* ReadoutTimer;

    /// How many screen grabs the refresh step has made (for tests and the benchmark).
    [[nodiscard]] long long GrabCount() const noexcept { return fGrabCount; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPanel();
    /// The pointer in logical coordinates (which are device pixels on an unscaled desktop).
    [[nodiscard]] QPoint PointerNow();
    [[nodiscard]] bool PointerOverWindow(QPoint pointer) const;
    /// The pointer in desktop device pixels, from the screen cast where it tells, else from the
    /// display server.
    [[nodiscard]] qv::TDesktopPoint DevicePointer(QPoint logicalPointer);
    /// Enlarges the block around the pointer; `guessed` holds the pixels of the block last shown
    /// when they were grabbed with the pointer.
    void Magnify(QPoint logicalPointer, const qv::platform::TLentPixels& guessed);

    /// The desktop's monitors, asked again when the toolkit reports a change of screens.
    const qv::TDesktopLayout& Desktop();
    /// Whether logical and device pixels are the same everywhere on the desktop.
    bool Unscaled();

    std::unique_ptr<qv::platform::TScreenGrabber> fGrabber;
    std::optional<qv::TDesktopLayout> fDesktop;
    bool fUnscaled = false;
    const bool fPlacementUnknown;
    qv::TBitmap fGrab;
    qv::TNearestEnlarger fEnlarger;
    // What the view shows, while it still shows it: an unchanged block is not drawn again.
    qv::TShownBlock fShown;
    // The block last grabbed by lending: grabbed again next tick together with the pointer.
    std::optional<qv::TMagnifierRect> fGuess;
    long long fGrabCount = 0;
};

} // namespace peerglass
