#include "ui/app/TFormPreview.h"

#include "ui/common/ProgramFont.h"
#include "ui/common/TImageView.h"
#include "ui/common/WindowPlacement.h"

namespace qv {

TFormPreview::TFormPreview(const QSize& clientSize, const QImage& picture, QWidget* parent)
    : QDialog(parent, Qt::Tool) {
    setWindowTitle(QStringLiteral(" Picture Preview"));
    setFont(ProgramFont());
    // A picture larger than the screen shows its top-left part: the window stays whole on the
    // main window's screen, where a click on the picture still closes it.
    setFixedSize(clientSize.boundedTo(LargestClientSize(parent)));
    ImageGamma = new TImageView(this);
    ImageGamma->SetPicture(picture);
    ImageGamma->setToolTip(QStringLiteral("Click to close."));
    connect(ImageGamma, &TImageView::Clicked, this, &TFormPreview::ImageGammaClick);
    CentreOnScreenOf(*this, parent);
}

void TFormPreview::ImageGammaClick() {
    accept();
}

} // namespace qv
