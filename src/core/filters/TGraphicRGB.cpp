#include "core/filters/TGraphicRGB.h"

#include "core/base/RowBands.h"

#include <cstring>
#include <memory>

namespace qv {

namespace {

// A bottom-up 32-bit bitmap's last row is the start of its whole pixel memory, and its rows need
// no padding, so its memory already is the array.
PRGBQuad PixelArrayOf(TBitmap& bitmap) {
    return reinterpret_cast<PRGBQuad>(bitmap.ScanLine(bitmap.Height() - 1));
}

constexpr int ConversionBandRows = 64;

} // namespace

TGraphicRGB::TGraphicRGB(TBitmap* AGraphic) {
    if (AGraphic == nullptr) {
        return;
    }
    fWidth = AGraphic->Width();
    fHeight = AGraphic->Height();
    if (AGraphic->Empty()) {
        return;
    }
    if (AGraphic->PixelFormat() == pf32bit) {
        fRGBs = PixelArrayOf(*AGraphic);
    } else if (AGraphic->PixelFormat() == pf24bit) {
        // The common case: each row widened once, straight into the array, on every core.
        fCopy = TBitmap::ForOverwrite(fWidth, fHeight, pf32bit);
        const TBitmap& source = *AGraphic;
        ForEachRowBand(fHeight, ConversionBandRows, [&](int y0, int y1) {
            ForRowsUpwards(y0, y1, [&](int y) {
                ExpandRow24To32(source.ScanLine(y), fCopy.ScanLine(y), fWidth);
            });
        });
        fRGBs = PixelArrayOf(fCopy);
    } else {
        fCopy = *AGraphic;
        fCopy.SetPixelFormat(pf32bit);
        fRGBs = PixelArrayOf(fCopy);
    }
    fValid = true;
}

bool PrepareOutputBitmap(TBitmap& bitmap, int width, int height, PRGBQuad& pixels) {
    if (bitmap.Empty() && width > 0 && height > 0) {
        // A fresh output is one zeroed allocation rather than a resize and a conversion.
        bitmap = TBitmap(width, height, pf32bit);
    }
    bitmap.SetWidth(width);
    bitmap.SetHeight(height);
    bitmap.SetPixelFormat(pf32bit);
    if (bitmap.Empty()) {
        pixels = nullptr;
        return false;
    }
    pixels = PixelArrayOf(bitmap);
    return true;
}

bool StorePixels(TBitmap& bitmap, int width, int height, const TRGBQuad* pixels) {
    // The source may be this bitmap's own memory (an operator whose first picture
    // is the output), which a resize would free, so keep a copy unless the memory
    // stays put.
    const bool same = !bitmap.Empty() && bitmap.PixelFormat() == pf32bit &&
                      bitmap.Width() == width && bitmap.Height() == height &&
                      pixels == reinterpret_cast<const TRGBQuad*>(bitmap.Bits());
    if (same) {
        return true;
    }
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::unique_ptr<TRGBQuad[]> saved;
    const std::uint8_t* begin = bitmap.Bits();
    const std::uint8_t* end = begin + bitmap.SizeInBytes();
    const auto* source = reinterpret_cast<const std::uint8_t*>(pixels);
    if (source >= begin && source < end) {
        saved = std::make_unique<TRGBQuad[]>(count);
        std::memcpy(saved.get(), pixels, count * sizeof(TRGBQuad));
        pixels = saved.get();
    }
    PRGBQuad target = nullptr;
    if (!PrepareOutputBitmap(bitmap, width, height, target)) {
        return false;
    }
    std::memcpy(target, pixels, count * sizeof(TRGBQuad));
    return true;
}

} // namespace qv
