// An image control that shows a picture at its own size, clipped by its panel.
#pragma once

#include "core/image/TBitmap.h"

#include <QImage>
#include <QLabel>

namespace qv {

class TImageView : public QLabel {
    Q_OBJECT
public:
    explicit TImageView(QWidget* parent = nullptr);
    /// Shows `image` and takes its size.
    void SetPicture(const QImage& image);
    /// Shows `bitmap` and takes its size; the view's own image is refilled in place when the
    /// size stays, so showing a new picture of the same size allocates nothing.
    void SetPicture(const TBitmap& bitmap);
    [[nodiscard]] const QImage& Picture() const noexcept { return fPicture; }

signals:
    void Clicked();

protected:
    /// Draws the exposed part of the picture at its own size; no pixmap copy, no scaling.
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage fPicture;
};

} // namespace qv
