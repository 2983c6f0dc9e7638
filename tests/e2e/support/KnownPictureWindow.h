// A known picture on screen: a frameless window over the whole primary screen whose every pixel
// has a colour of its own, so a grab or a magnified view shows exactly which pixels it came from.
#pragma once

#include <QImage>
#include <QWidget>

namespace qv::e2e {

/// The colour of the known picture at screen pixel (x, y), 0xFFRRGGBB: red = x mod 256,
/// green = y mod 256, blue = (x / 256) + 16 * (y / 256). Unique on screens up to 4096 x 4096.
QRgb KnownColourAt(int x, int y);

class TKnownPictureWindow : public QWidget {
public:
    TKnownPictureWindow();
    /// Shows the window and waits (up to 5 s) until the server's screen shows the picture.
    [[nodiscard]] bool ShowAndWait();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage fPicture;
};

} // namespace qv::e2e
