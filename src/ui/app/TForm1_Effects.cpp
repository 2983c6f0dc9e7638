// The main window's effects commands: "Apply Effect" and the effect settings dialog.
#include "core/effects/EffectList.h"
#include "ui/app/TForm1.h"
#include "ui/common/TImageView.h"
#include "ui/effects/UConfigImgEff.h"

#include <QComboBox>

namespace qv {

void TForm1::ButtonEffectClick() {
    const int index = ImgEffectComboBox->currentIndex();
    if (index < 0) {
        fServices.ShowMessage(this, TMessageKind::Information,
                              QString::fromLatin1(kSelectEffectMessage));
        return;
    }
    // The effect reads the current image and writes a new picture in the same pass: a cancel
    // leaves the document as it was, and no copy is taken first.
    TBitmap work;
    const auto progress = fServices.StartProgress(
        this, QStringLiteral("Applying %1...").arg(ImgEffectComboBox->itemText(index)));
    const bool showsEachStep = EffectEntries()[static_cast<std::size_t>(index)].ShowsEachStep;
    TEffectObserver observer;
    observer.Progress = progress->Hook();
    if (showsEachStep) {
        // Each step is shown as it is done; the last one goes in through ReplaceCurrentImage.
        observer.StepDone = [this](const TBitmap& step) {
            fDocument.SetCurrentImage(step);
            RefreshFromState();
            Image1->repaint();
        };
    }
    // Shown steps replace the current image while the effect runs, so it reads a copy then.
    const TBitmap before = showsEachStep ? fDocument.Current() : TBitmap();
    const TBitmap& source = showsEachStep ? before : fDocument.Current();
    try {
        ApplyEffect(index, fSettings, source, work, observer);
    } catch (const EAborted&) {
        // Cancelled: the picture is as it was before the command.
        if (showsEachStep) {
            fDocument.SetCurrentImage(before);
            RefreshFromState();
        }
        return;
    }
    ReplaceCurrentImage(std::move(work));
}

void TForm1::ButtonConfigImgEClick() {
    TFormImgEffConf dialog(fSettings, fServices, this);
    QPoint place(330, 111);
    if (Panel1->isHidden()) {
        place.rx() += Panel1->width();
    }
    dialog.move(mapToGlobal(place));
    if (fServices.RunModal(dialog) == QDialog::Accepted) {
        dialog.StoreInto(fSettings);
    }
    RelabelEffectList();
}

} // namespace qv
