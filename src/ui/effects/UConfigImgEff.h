// The effect settings dialog: seven amount boxes with their ranges and the two colour panels of
// Threshold. It edits a copy of the settings; the caller takes them back only after OK.
#pragma once

#include "core/app/TSettings.h"
#include "ui/common/TUiServices.h"
#include "ui/widgets/TRangeSpinEdit.h"

#include <QColor>
#include <QDialog>
#include <QLabel>

class QPushButton;

namespace qv {

/// A coloured panel with a caption that reports clicks.
class TColorPanel : public QLabel {
    Q_OBJECT
public:
    TColorPanel(const QString& caption, QWidget* parent = nullptr);
    void SetColor(TColor color);
    [[nodiscard]] TColor Color() const noexcept { return fColor; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TColor fColor = 0;
};

class TFormImgEffConf : public QDialog {
    Q_OBJECT
public:
    /// Builds the dialog and loads the boxes and panels from `settings` (boxes clamp).
    TFormImgEffConf(const TSettings& settings, IUiServices& services, QWidget* parent = nullptr);

    /// The seven box values and two colours written over `settings` (the caller's copy).
    void StoreInto(TSettings& settings) const;

    void Button1Click();
    void LabelLightClick();
    void LabelDarkClick();

    TRangeSpinEdit* SpinEditSepia = nullptr;
    TRangeSpinEdit* SpinEditPurple = nullptr;
    TRangeSpinEdit* SpinEditPoster = nullptr;
    TRangeSpinEdit* SpinEditSolar = nullptr;
    TRangeSpinEdit* SpinEditRelief = nullptr;
    TRangeSpinEdit* SpinEditEmboss = nullptr;
    TRangeSpinEdit* SpinEditThr = nullptr;
    TColorPanel* LabelLight = nullptr;
    TColorPanel* LabelDark = nullptr;
    QPushButton* Button1 = nullptr; ///< OK
    QPushButton* Button2 = nullptr; ///< Cancel

private:
    void ChooseInto(TColorPanel& panel);

    IUiServices& fServices;
    /// The one colour dialog's own colour: black when the dialog opens, then the last choice.
    QColor fColorDialogColor = Qt::black;
};

/// The dialog's colour of a TColor ($00BBGGRR) and back.
QColor ToQColor(TColor color);
TColor ToTColor(const QColor& color);

} // namespace qv
