#include "core/filters/TGraphicRGB.h"

#include <cstring>
#include <memory>

namespace qv {

TGraphicRGB::TGraphicRGB(TBitmap* AGraphic) {
    if (AGraphic == nullptr) {
        return;
    }
    fWidth = AGraphic->Width();
    fHeight = AGraphic->Height();
    fValid = ReadGraphicPixels(*AGraphic, fRGBs, fFreeRGBs);
}

TGraphicRGB::~TGraphicRGB() {
    if (fFreeRGBs) {
        delete[] fRGBs;
    }
}

bool ReadGraphicPixels(TBitmap& bitmap, PRGBQuad& pixels, bool& owned) {
    owned = false;
    pixels = nullptr;
    if (bitmap.Empty()) {
        return false;
    }
    if (bitmap.PixelFormat() == pf32bit) {
        // A bottom-up 32-bit bitmap's last row is the start of its whole pixel
        // memory, and its rows need no padding, so it already is the array.
        pixels = reinterpret_cast<PRGBQuad>(bitmap.ScanLine(bitmap.Height() - 1));
        return true;
    }
    const std::size_t width = static_cast<std::size_t>(bitmap.Width());
    const std::size_t count = width * static_cast<std::size_t>(bitmap.Height());
    auto copy = std::make_unique_for_overwrite<TRGBQuad[]>(count);
    if (bitmap.PixelFormat() == pf24bit) {
        // The common case converts once, straight into the array.
        for (int y = 0; y < bitmap.Height(); ++y) {
            const std::uint8_t* in = bitmap.ScanLine(y);
            TRGBQuad* out = copy.get() + static_cast<std::size_t>(bitmap.Height() - 1 - y) * width;
            for (std::size_t x = 0; x < width; ++x, in += 3) {
                out[x] = {in[0], in[1], in[2], 0};
            }
        }
    } else {
        TBitmap converted = bitmap;
        converted.SetPixelFormat(pf32bit);
        std::memcpy(copy.get(), converted.Bits(), count * sizeof(TRGBQuad));
    }
    pixels = copy.release();
    owned = true;
    return true;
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
    pixels = reinterpret_cast<PRGBQuad>(bitmap.ScanLine(height - 1));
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
