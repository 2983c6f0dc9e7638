#include "ui/common/TImageView.h"

#include "ui/common/BitmapImage.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace qv {

TImageView::TImageView(QWidget* parent)
    : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TImageView::SetPicture(const QImage& image) {
    fPicture = image;
    resize(image.size());
    update();
}

void TImageView::SetPicture(const TBitmap& bitmap) {
    BitmapIntoScreenImage(bitmap, fPicture);
    resize(fPicture.size());
    update();
}

void TImageView::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event); // frame and background, as any label
    const QRect exposed = event->rect() & fPicture.rect();
    if (!exposed.isEmpty()) {
        QPainter painter(this);
        painter.drawImage(exposed.topLeft(), fPicture, exposed);
    }
}

void TImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit Clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

} // namespace qv
