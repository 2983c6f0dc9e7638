// Pins: pictures kept above all windows, one screen pixel per picture pixel.
#include "ui/app/TForm1.h"
#include "ui/capture/TPinWindow.h"
#include "ui/common/TImageView.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace qv {

namespace {

// Each further pin opens this far right of and below the last, so none hides another.
constexpr int PinCascade = 24;

} // namespace

void TForm1::PinToScreenClick() {
    // Over the image while the window shows it, else (in the tray) near the pointer.
    QPoint at = isVisible() && Image1->isVisible() ? Image1->mapToGlobal(QPoint(0, 0))
                                                   : QCursor::pos() - QPoint(40, 40);
    at += QPoint(PinCascade, PinCascade) * static_cast<int>(Pins().size());
    PinPicture(fDocument.Current(), at);
}

void TForm1::PinPicture(const TBitmap& picture, QPoint topLeft) {
    fPins.removeIf([](const QPointer<TPinWindow>& pin) { return pin.isNull(); });
    auto* pin = new TPinWindow(picture, fServices, topLeft);
    // "Annotate" makes the pinned picture the document's and opens the editor on it.
    pin->Annotate = [this](const TBitmap& pinned) {
        InstallNewImage(pinned);
        Annotate1Click();
    };
    fPins.append(pin);
    pin->show();
    pin->raise();
    pin->activateWindow();
}

QList<TPinWindow*> TForm1::Pins() const {
    QList<TPinWindow*> open;
    for (const QPointer<TPinWindow>& pin : fPins) {
        if (!pin.isNull()) {
            open.append(pin.data());
        }
    }
    return open;
}

} // namespace qv
