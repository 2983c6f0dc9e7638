// The preview window: the current image in a tool window of the image control's size.
#pragma once

#include <QDialog>
#include <QImage>

namespace qv {

class TImageView;

class TFormPreview : public QDialog {
    Q_OBJECT
public:
    TFormPreview(const QSize& clientSize, const QImage& picture, QWidget* parent = nullptr);
    TImageView* ImageGamma = nullptr;

private:
    void ImageGammaClick();
};

} // namespace qv
