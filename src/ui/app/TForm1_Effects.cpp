// The main window's effects commands: "Apply Effect" and the effect settings dialog.
#include "core/effects/EffectList.h"
#include "ui/app/TForm1.h"
#include "ui/common/TImageView.h"
#include "ui/effects/ModalRunner.h"
#include "ui/effects/TLongWorkProgress.h"
#include "ui/effects/UConfigImgEff.h"

#include <QComboBox>

namespace qv {

namespace {

TEffectSettings EffectSettingsOf(const TSettings& s) {
    return TEffectSettings{s.sepia_depth,   s.purple_depth, s.posterize_amt,
                           s.solarize_amt,  s.relief_amt,   s.emboss_amt,
                           s.threshold_amt, s.light_color,  s.dark_color};
}

} // namespace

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
    TLongWorkProgress progress(
        this, QStringLiteral("Applying %1...").arg(ImgEffectComboBox->itemText(index)));
    TEffectObserver observer;
    observer.Progress = progress.Hook();
    if (index == 11) {
        // Gold shows each of its three steps; the last one goes in through ReplaceCurrentImage.
        observer.StepDone = [this](const TBitmap& step) {
            fDocument.SetCurrentImage(step);
            RefreshFromState();
            Image1->repaint();
        };
    }
    const TBitmap before = index == 11 ? fDocument.Current() : TBitmap();
    try {
        ApplyEffect(index, EffectSettingsOf(fSettings), work, observer);
    } catch (const EAborted&) {
        // Cancelled: the picture is as it was before the command.
        if (index == 11) {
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
    if (RunModal(dialog) == QDialog::Accepted) {
        dialog.StoreInto(fSettings);
    }
    RelabelEffectList();
}

} // namespace qv
