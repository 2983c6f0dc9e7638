/*
 * Shows a picture unscaled in a label resized to match, and reports a released left button as
 * Clicked.
 */
#include "ui/app/TImageView.h"

#include <QMouseEvent>
#include <QPixmap>

namespace qv {

TImageView::TImageView(QWidget* parent)
    : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TImageView::SetPicture(const QImage& image) {
    // Kept beside the pixmap so Picture() returns the image itself.
    fPicture = image;
    setPixmap(QPixmap::fromImage(image));
    resize(image.size());
}

void TImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit Clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

} // namespace qv
