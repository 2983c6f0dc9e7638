/*
 * Mixes one colour into a bitmap through three lookup tables, one for each channel. A channel's
 * new value depends on nothing but its old value, the tint and the percentage, so the weighted
 * rounding is done 256 times per channel and each pixel costs three lookups.
 */
#include "core/capture/DrawTranslucent.h"

#include "core/base/Exception.h"
#include "core/base/Numeric.h"

#include <cstddef>

namespace qv {

std::array<std::uint8_t, 256> TintTable(std::uint8_t tint, std::uint8_t transparency) noexcept {
    std::array<std::uint8_t, 256> table{};
    const int weight = transparency;
    for (int value = 0; value < 256; ++value) {
        // Integer arithmetic gives the exact quotient; the remainder decides the rounding.
        const int sum = weight * value + (100 - weight) * tint;
        int quotient = sum / 100;
        int remainder = sum % 100;
        // Division truncates towards zero, so a negative sum leaves a negative remainder. With
        // transparency 101, tint 50 and value 0 the sum is -50: quotient 0 and remainder -50
        // become -1 and 50.
        if (remainder < 0) {
            // Floor division, so that the rounding below sees a remainder in 0..99.
            quotient -= 1;
            remainder += 100;
        }
        // An exact half moves up from an odd quotient and stays on an even one: 150 gives 2, 50
        // gives 0.
        if (remainder > 50 || (remainder == 50 && (quotient & 1) != 0)) {
            ++quotient;
        }
        table[static_cast<std::size_t>(value)] = Clamp255(quotient);
    }
    return table;
}

void DrawTranslucent(TBitmap& bitmap, TColor color, std::uint8_t transparency) {
    // The loop below steps three bytes per pixel, which fits no other format.
    if (bitmap.PixelFormat() != pf24bit) {
        throw EInvalidOperation("DrawTranslucent needs a 24-bit bitmap");
    }
    const TColorBytes tint = SplitColor(color);
    const auto blue = TintTable(tint.Blue, transparency);
    const auto green = TintTable(tint.Green, transparency);
    const auto red = TintTable(tint.Red, transparency);
    const auto width = static_cast<std::size_t>(bitmap.Width());
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* pixel = bitmap.ScanLine(y);
        for (std::size_t x = 0; x < width; ++x, pixel += 3) {
            // Pixels are stored blue, green, red, the reverse of TColor's byte order.
            pixel[0] = blue[pixel[0]];
            pixel[1] = green[pixel[1]];
            pixel[2] = red[pixel[2]];
        }
    }
}

} // namespace qv
