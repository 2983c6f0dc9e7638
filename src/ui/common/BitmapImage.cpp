#include "ui/common/BitmapImage.h"

#include <cstring>

namespace qv {

QImage BitmapToQImage(const TBitmap& bitmap) {
    if (bitmap.PixelFormat() != pf24bit && bitmap.PixelFormat() != pf32bit) {
        TBitmap converted = bitmap;
        converted.SetPixelFormat(pf24bit);
        return BitmapToQImage(converted);
    }
    const bool wide = bitmap.PixelFormat() == pf32bit;
    QImage image(bitmap.Width(), bitmap.Height(),
                 wide ? QImage::Format_RGB32 : QImage::Format_BGR888);
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::memcpy(image.scanLine(y), bitmap.ScanLine(y), bitmap.RowBytes());
        if (wide) {
            // The fourth byte of a bitmap pixel is no alpha; Qt's RGB32 wants it 0xFF.
            auto* pixels = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
            for (int x = 0; x < bitmap.Width(); ++x) {
                pixels[x] |= 0xFF000000u;
            }
        }
    }
    return image;
}

TBitmap QImageToBitmap(const QImage& image) {
    const QImage source =
        image.hasAlphaChannel()
            ? image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_BGR888)
            : image.convertToFormat(QImage::Format_BGR888);
    TBitmap bitmap(source.width(), source.height(), pf24bit);
    for (int y = 0; y < source.height(); ++y) {
        std::memcpy(bitmap.ScanLine(y), source.constScanLine(y), bitmap.RowBytes());
    }
    return bitmap;
}

} // namespace qv
