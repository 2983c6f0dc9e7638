// An image control that shows a picture at its own size, clipped by its panel.
#pragma once

#include "core/image/TBitmap.h"

#include <QImage>
#include <QLabel>

#include <optional>

namespace qv {

class TImageView : public QLabel {
    Q_OBJECT
public:
    explicit TImageView(QWidget* parent = nullptr);
    /// Shows a copy of `image` and takes its size.
    void SetPicture(const QImage& image);
    /// Shows `bitmap` and takes its size, without a copy: the view reads the bitmap each time it
    /// paints and converts only the part on screen, so a picture far larger than its panel costs
    /// no whole-picture conversion. `bitmap` must outlive the view or the next SetPicture; a
    /// change to it shows at the next paint, and a change of size needs SetPicture again.
    void SetPicture(const TBitmap& bitmap);
    /// The picture as the view shows it, in full.
    [[nodiscard]] QImage Picture() const;

signals:
    void Clicked();

protected:
    /// Draws the exposed part of the picture at its own size; no pixmap copy, no scaling.
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] QRect PictureRect() const;

    QImage fPicture;
    const TBitmap* fBitmap = nullptr;
    /// A bitmap of a palette or 16-bit format, converted once to 24 bits for drawing.
    std::optional<TBitmap> fConverted;
    /// The exposed part of `fBitmap` last drawn, reused while the exposed size stays.
    QImage fPatch;
};

} // namespace qv
