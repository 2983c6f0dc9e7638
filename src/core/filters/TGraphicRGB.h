// The flat 32-bit pixel array every filter, operator and blend works on, and
// the helpers that write a result into a 32-bit output bitmap.
#pragma once

#include "core/image/TBitmap.h"

#include <cstdint>

namespace qv {

/// One pixel of the array: blue, green, red and a fourth byte that carries no
/// colour (the neighbourhood filters keep a pixel's luminance there).
struct TRGBQuad {
    std::uint8_t rgbBlue;
    std::uint8_t rgbGreen;
    std::uint8_t rgbRed;
    std::uint8_t rgbReserved;
};
static_assert(sizeof(TRGBQuad) == 4);
using PRGBQuad = TRGBQuad*;

/// The pixels of a picture as Width x Height TRGBQuad, rows bottom-up (element
/// 0 is the bottom left pixel; image row y, counted from the top, starts at
/// element (Height - 1 - y) * Width). A 32-bit bitmap lends its own memory, so
/// writes reach it; any other format is converted into a copy this object owns
/// (24-bit rows on every band thread at once). Lives for one operation and must
/// not outlive a bitmap it borrows from.
class TGraphicRGB {
public:
    /// Reads `AGraphic`'s pixels; nil, an empty picture or unreadable pixels
    /// leave Valid False.
    explicit TGraphicRGB(TBitmap* AGraphic);
    TGraphicRGB(const TGraphicRGB&) = delete;
    TGraphicRGB& operator=(const TGraphicRGB&) = delete;

    [[nodiscard]] PRGBQuad RGBs() const noexcept { return fRGBs; }
    [[nodiscard]] int Width() const noexcept { return fWidth; }
    [[nodiscard]] int Height() const noexcept { return fHeight; }
    [[nodiscard]] bool Valid() const noexcept { return fValid; }
    [[nodiscard]] bool SameSize(const TGraphicRGB& Another) const noexcept {
        return fWidth == Another.fWidth && fHeight == Another.fHeight;
    }

private:
    PRGBQuad fRGBs = nullptr;
    TBitmap fCopy; ///< the converted pixels of a picture that is not 32-bit
    int fWidth = 0;
    int fHeight = 0;
    bool fValid = false;
};

/// Sets the bitmap's width, height and 32-bit format, in that order; gives the
/// address of its pixel array, or nil and False when the bitmap is empty.
[[nodiscard]] bool PrepareOutputBitmap(TBitmap& bitmap, int width, int height, PRGBQuad& pixels);

/// PrepareOutputBitmap, then copies width x height pixels from `pixels` into
/// the bitmap (the source may be the bitmap's own memory).
[[nodiscard]] bool StorePixels(TBitmap& bitmap, int width, int height, const TRGBQuad* pixels);

} // namespace qv
