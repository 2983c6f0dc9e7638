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
    // The effect works on a copy (a cancel leaves the picture as it was), made into the memory
    // of the picture the previous effect replaced, which is already mapped.
    TBitmap work = std::move(fEffectSpare);
    work = fDocument.Current();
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
    const TBitmap before = showsEachStep ? fDocument.Current() : TBitmap();
    try {
        ApplyEffect(index, fSettings, work, observer);
    } catch (const EAborted&) {
        // Cancelled: the picture is as it was before the command.
        if (showsEachStep) {
            fDocument.SetCurrentImage(before);
            RefreshFromState();
        }
        return;
    }
    fEffectSpare = ReplaceCurrentImage(std::move(work));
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
