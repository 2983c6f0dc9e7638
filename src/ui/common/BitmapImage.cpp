#include "ui/common/BitmapImage.h"

#include "core/base/CpuFeatures.h"
#include "core/base/RowBands.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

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

namespace {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
/// Expands the leading pixels of a 24-bit row four at a time (16 bytes read for 12 used) and
/// returns how many it did; the rest is left to the plain loop.
[[gnu::target("avx2")]] int ExpandRowAvx2(const std::uint8_t* in, std::uint32_t* out, int width) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    // 16 bytes from pixel x must lie inside the row's 3 * width bytes.
    for (; 3 * x + 16 <= 3 * width; x += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_or_si128(_mm_shuffle_epi8(bytes, spread), opaque));
    }
    return x;
}
#else
int ExpandRowAvx2(const std::uint8_t*, std::uint32_t*, int) {
    return 0;
}
#endif

} // namespace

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
    if (target.size() != size || target.format() != QImage::Format_RGB32 || !target.isDetached()) {
        target = QImage(size, QImage::Format_RGB32);
    }
    const bool wide = bitmap.PixelFormat() == pf32bit;
    const bool fast = UseAvx2();
    const int width = part.width();
    const auto left = static_cast<std::size_t>(part.left()) * (wide ? 4u : 3u);
    std::uint8_t* const top = target.bits();
    const auto stride = static_cast<std::size_t>(target.bytesPerLine());
    // Rows are independent: bands of them go to both cores.
    ForEachRowBand(part.height(), 64, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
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
            // Four bytes read per pixel, the fourth belonging to the next one and replaced;
            // the part's last pixel is read by bytes, as nothing may follow it in memory.
            int x = fast ? ExpandRowAvx2(in, out, width) : 0;
            for (; x + 1 < width; ++x) {
                std::uint32_t pixel;
                std::memcpy(&pixel, in + 3 * static_cast<std::size_t>(x), 4);
                out[x] = pixel | 0xFF000000u;
            }
            if (x < width) {
                const std::uint8_t* p = in + 3 * static_cast<std::size_t>(x);
                out[x] = 0xFF000000u | std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                         std::uint32_t{p[2]} << 16;
            }
        }
    });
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
