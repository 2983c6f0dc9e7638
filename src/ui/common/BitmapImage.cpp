/*
 * Copies pixels between core bitmaps and Qt images, row by row, because the two may pad their
 * lines differently. Bitmaps that are neither 24- nor 32-bit first become a 24-bit copy, so the
 * copying loops deal with two layouts only. BitmapToQImage makes a new image near the bitmap's own
 * layout, while the screen functions write RGB32 into an image the caller keeps between calls.
 */
#include "ui/common/BitmapImage.h"

#include "core/base/RowBands.h"
#include "core/simd/Kernels.h"

#include <cstring>

namespace qv {

QImage BitmapToQImage(const TBitmap& bitmap) {
    if (bitmap.PixelFormat() != pf24bit && bitmap.PixelFormat() != pf32bit) {
        // The copy leaves the caller's bitmap unchanged, and its 24-bit format passes the test
        // above, so the recursion goes one level deep.
        TBitmap converted = bitmap;
        converted.SetPixelFormat(pf24bit);
        return BitmapToQImage(converted);
    }
    const bool wide = bitmap.PixelFormat() == pf32bit;
    QImage image(bitmap.Width(), bitmap.Height(),
                 wide ? QImage::Format_RGB32 : QImage::Format_BGR888);
    for (int y = 0; y < bitmap.Height(); ++y) {
        // Qt pads each line to a multiple of four bytes: 5 pixels of 24 bits are 15 bytes in a
        // line of 16. Each side's own line address is therefore used.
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

void BitmapIntoScreenImage(const TBitmap& bitmap, QImage& target) {
    if (bitmap.PixelFormat() != pf24bit && bitmap.PixelFormat() != pf32bit) {
        TBitmap converted = bitmap;
        converted.SetPixelFormat(pf24bit);
        BitmapIntoScreenImage(converted, target);
        return;
    }
    BitmapPartIntoScreenImage(bitmap, QRect(0, 0, bitmap.Width(), bitmap.Height()), target);
}

void BitmapPartIntoScreenImage(const TBitmap& bitmap, const QRect& part, QImage& target) {
    const QSize size = part.size();
    // A shared target gets fresh memory, so other holders of the old image keep their pixels and
    // no useless copy of them is made.
    if (target.size() != size || target.format() != QImage::Format_RGB32 || !target.isDetached()) {
        target = QImage(size, QImage::Format_RGB32);
    }
    const bool wide = bitmap.PixelFormat() == pf32bit;
    simd::TExpandRow24* const expand = simd::kExpandRow24.Active();
    const int width = part.width();
    // Byte offset of the part's first column: a left of 10 gives 40 in a 32-bit row and 30 in a
    // 24-bit one.
    const auto left = static_cast<std::size_t>(part.left()) * (wide ? 4u : 3u);
    // Taken once before the bands start, since bits() may detach the image; the bands then write
    // through the plain pointer, each to its own rows.
    std::uint8_t* const top = target.bits();
    const auto stride = static_cast<std::size_t>(target.bytesPerLine());
    // Rows are independent: bands of them go to both cores.
    ForEachRowBand(part.height(), 64, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            // `y` counts rows of the target: with a part top of 20, target row 0 reads bitmap row
            // 20.
            const std::uint8_t* in = bitmap.ScanLine(part.top() + y) + left;
            auto* out =
                reinterpret_cast<std::uint32_t*>(top + stride * static_cast<std::size_t>(y));
            if (wide) {
                // The fourth byte of a bitmap pixel is no alpha; Qt's RGB32 wants it 0xFF.
                for (int x = 0; x < width; ++x) {
                    std::uint32_t pixel;
                    std::memcpy(&pixel, in + 4 * static_cast<std::size_t>(x), 4);
                    out[x] = pixel | 0xFF000000u;
                }
                continue;
            }
            expand(in, out, width);
        }
    });
}

TBitmap QImageToBitmap(const QImage& image) {
    const QImage source =
        image.hasAlphaChannel()
            ? image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_BGR888)
            : image.convertToFormat(QImage::Format_BGR888);
    // BGR888 has the byte order of a 24-bit bitmap, as BitmapToQImage relies on too, so whole rows
    // are copied unconverted.
    TBitmap bitmap(source.width(), source.height(), pf24bit);
    for (int y = 0; y < source.height(); ++y) {
        std::memcpy(bitmap.ScanLine(y), source.constScanLine(y), bitmap.RowBytes());
    }
    return bitmap;
}

} // namespace qv
