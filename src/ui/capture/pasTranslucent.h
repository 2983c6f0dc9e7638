// The sniper window: a see-through-looking frame the user places over the screen; the camera
// button hands the photograph of the screen beneath it to the main window.
#pragma once

#include "ui/capture/TTranslucentWindow.h"

#include <QPoint>
#include <QString>

#include <functional>

class QPushButton;
class QScreen;
class QTimer;

namespace qv {

/// The start panel's values the sniper reads when it is created.
struct TSniperSettings {
    QString Width = QStringLiteral("200");  ///< AlignEditW
    QString Height = QStringLiteral("210"); ///< AlignEditH
    TGlassSettings Glass;
    /// The screen the sniper opens on (the primary one when null) and its size in device
    /// pixels, which the size fields are checked against.
    QScreen* Home = nullptr;
    QSize Screen;
};

class TfrmTranslucent : public TTranslucentWindow {
    Q_OBJECT
public:
    /// Creates the sniper from the start panel's values. Throws EConvertError when a size field
    /// holds text that is not a number (an empty field stands for the default size).
    TfrmTranslucent(const TSniperSettings& settings, IUiServices& services, TGrabFunction grab,
                    TCaptureFunction capture, QWidget* parent = nullptr);

    void FormKeyDown(int key, Qt::KeyboardModifiers shift);
    void FormKeyUp(int key);
    void Timer1Timer();
    void Timer2Timer();
    void BitBtn1Click();
    void ButtonExitClick();
    /// Writes the client size into the read-outs and places them and the Exit button.
    void RefreshReadouts();

    /// Key P: pins the photograph shown with its top-left corner at the given logical screen
    /// position, and the sniper stays open (nothing happens before the first photograph or
    /// when unset).
    std::function<void(const TBitmap&, QPoint)> Pin;

    QPushButton* BitBtn1 = nullptr;
    QPushButton* ButtonExit = nullptr;
    QLabel* LabelH = nullptr;
    QLabel* LabelW = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    /// Ticks of Timer2 since the last arrow key.
    int SettleTicks = 0;
    /// Set by the owner: the E key takes the photograph as the camera button does and sets
    /// this, so the owner opens the annotation editor on it.
    bool* EditRequested = nullptr;

protected:
    void AfterPhotograph() override { RefreshReadouts(); }
    /// The read-outs give the photograph's size, which depends on the screen's scale.
    void AfterPlacing() override { RefreshReadouts(); }
    [[nodiscard]] QRegion MovingShape() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* MakeReadout(const QString& text, Qt::Alignment alignment);

    TCaptureFunction fCapture;
};

} // namespace qv
