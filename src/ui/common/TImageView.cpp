/*
 * Paints a picture from one of two sources: an image it keeps, or a bitmap it reads through a
 * pointer. A null fBitmap selects the image, so each SetPicture overload clears what the other one
 * left. Painting converts just the exposed part of a bitmap, while Picture converts it whole.
 */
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
    fBitmap = nullptr;
    fConverted.reset();
    fPatch = QImage();
    fPicture = image;
    resize(image.size());
    update();
}

void TImageView::SetPicture(const TBitmap& bitmap) {
    fPicture = QImage();
    if (bitmap.PixelFormat() == pf24bit || bitmap.PixelFormat() == pf32bit) {
        fConverted.reset();
        fBitmap = &bitmap;
    } else {
        fConverted = bitmap;
        fConverted->SetPixelFormat(pf24bit);
        // The pointer now leads into the view's own fConverted, so resetting that member without
        // changing fBitmap would leave it dangling.
        fBitmap = &*fConverted;
    }
    resize(bitmap.Width(), bitmap.Height());
    update();
}

QRect TImageView::PictureRect() const {
    return fBitmap != nullptr ? QRect(0, 0, fBitmap->Width(), fBitmap->Height()) : fPicture.rect();
}

QImage TImageView::Picture() const {
    if (fBitmap == nullptr) {
        return fPicture;
    }
    QImage picture;
    BitmapIntoScreenImage(*fBitmap, picture);
    return picture;
}

void TImageView::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event); // frame and background, as any label
    // The picture sits at (0, 0) of the widget, so one rectangle serves as source and target.
    const QRect exposed = event->rect() & PictureRect();
    if (exposed.isEmpty()) {
        return;
    }
    QPainter painter(this);
    if (fBitmap == nullptr) {
        painter.drawImage(exposed.topLeft(), fPicture, exposed);
        return;
    }
    BitmapPartIntoScreenImage(*fBitmap, exposed, fPatch);
    painter.drawImage(exposed.topLeft(), fPatch);
}

void TImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit Clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

} // namespace qv
