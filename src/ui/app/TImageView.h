// An image control that shows a picture at its own size, clipped by its panel.
#pragma once

#include <QImage>
#include <QLabel>

namespace qv {

class TImageView : public QLabel {
    Q_OBJECT
public:
    explicit TImageView(QWidget* parent = nullptr);
    /// Shows `image` and takes its size.
    void SetPicture(const QImage& image);
    [[nodiscard]] const QImage& Picture() const noexcept { return fPicture; }

signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage fPicture;
};

} // namespace qv
