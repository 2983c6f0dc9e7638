#include "ui/app/TFormPreview.h"

#include "ui/app/TImageView.h"

#include <QGuiApplication>
#include <QScreen>

namespace qv {

TFormPreview::TFormPreview(const QSize& clientSize, const QImage& picture, QWidget* parent)
    : QDialog(parent, Qt::Tool) {
    setWindowTitle(QStringLiteral(" Picture Preview"));
    setFixedSize(clientSize);
    ImageGamma = new TImageView(this);
    ImageGamma->SetPicture(picture);
    ImageGamma->setToolTip(QStringLiteral("Click to close."));
    connect(ImageGamma, &TImageView::Clicked, this, &TFormPreview::ImageGammaClick);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->geometry().center() - rect().center());
    }
}

void TFormPreview::ImageGammaClick() {
    accept();
}

} // namespace qv
