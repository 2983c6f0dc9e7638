// The colour effects: free-standing routines that recolour a bitmap in place.
//
// Every routine first sets the bitmap to 24 bits per pixel (a 24-bit bitmap is left as it is,
// any other is converted), then rewrites the pixels of each row; the padding bytes behind a row
// are never touched. A bitmap without rows or columns is only converted. Each returns the same
// bitmap so calls can be chained. Pixels are blue, green, red in memory.
//
// The optional `progress` is called now and then with the fraction done; when it returns false
// the routine throws EAborted and the bitmap is left partly processed (callers that offer
// cancellation work on a copy or keep one).
//
// Each routine also has a form that reads `source` and writes its result into `bitmap`, leaving
// `source` as it was: `bitmap` takes the source's size (its memory is reused when large enough)
// and the effect is done in the same pass as the copy, so a caller that must keep the picture
// pays one pass over the memory, not a copy and then the effect. `source` and `bitmap` may be
// the same bitmap (the in-place form). A cancel leaves `bitmap` partly done.
#pragma once

#include "core/base/Progress.h"
#include "core/base/TColor.h"
#include "core/image/TBitmap.h"

#include <cstdint>
#include <functional>

namespace qv {

/// a = (B + G + R) div 3; B = a, G = min(255, a + depth), R = min(255, a + 2 depth).
TBitmap& Sepia(TBitmap& bitmap, std::uint8_t depth, const TProgressFn& progress = {});

/// a = (B + G + R) div 3; G = a, R = min(255, a + depth), B = min(255, a + 2 depth).
TBitmap& PurpleHaze(TBitmap& bitmap, std::uint8_t depth, const TProgressFn& progress = {});

/// R = (R + G + B) div 3; G = (2 G + B) div 3; B = (2 B + new G) div 3.
TBitmap& Flaxen(TBitmap& bitmap, const TProgressFn& progress = {});

/// Every byte of a pixel becomes (R + G + B) div 3.
TBitmap& GrayScaleAvg(TBitmap& bitmap, const TProgressFn& progress = {});

/// Every byte of a pixel becomes (77 R + 150 G + 29 B) shr 8.
TBitmap& GrayScaleAdv(TBitmap& bitmap, const TProgressFn& progress = {});

/// Every pixel byte v becomes 255 - v.
TBitmap& Negative(TBitmap& bitmap, const TProgressFn& progress = {});

/// Every pixel byte v becomes min(255, step * n), n = v / step rounded half to even.
/// A step of 0 throws before any pixel byte changes (after the conversion to 24 bits):
/// EInvalidOp "Invalid floating point operation" when the first byte of the top row is 0 (0 / 0),
/// else EZeroDivide "Floating point division by zero".
TBitmap& Posterize(TBitmap& bitmap, std::int32_t step, const TProgressFn& progress = {});

/// Every channel v below `threshold` (signed comparison) becomes 255 - v.
TBitmap& Solarize(TBitmap& bitmap, std::int32_t threshold, const TProgressFn& progress = {});

/// A pixel whose luminance (77 R + 150 G + 29 B) shr 8 exceeds `level` becomes `light`,
/// any other `dark`.
TBitmap& Threshold(TBitmap& bitmap, std::int32_t level, TColorBytes light, TColorBytes dark,
                   const TProgressFn& progress = {});

/// Pixel x becomes grey clamp(offset + lum(x + 3) - lum(x)) with the extended-precision
/// luminance of ReliefLuminance.h, both read from the row as it was. The last three pixels of a
/// row (every pixel of a row narrower than four) take the row's last pixel as their right-hand
/// neighbour, so the relief runs on up to the edge and the last pixel becomes grey clamp(offset).
TBitmap& Relief(TBitmap& bitmap, std::int32_t offset, const TProgressFn& progress = {});

/// amount + 1 passes (none for a negative amount). One pass: for rows 0..Height-2 from the top,
/// each channel c of pixel (x, y) becomes ((255 - c of (x + 3, y + 1)) + c) shr 1, row y + 1 not
/// yet processed in this pass; the bottom row never changes. The last three pixels of a row take
/// the last pixel of the next row as their neighbour. A pass that changes nothing ends the work,
/// since every later pass would change nothing either.
TBitmap& Emboss(TBitmap& bitmap, std::int32_t amount, const TProgressFn& progress = {});

/// Every pixel becomes the nearest (squared RGB distance) of the ten palette colours, the lower
/// index on equal distances.
TBitmap& PaletteMap(TBitmap& bitmap, const TProgressFn& progress = {});

/// Solarize with 128, then Flaxen, then Sepia with 30. `stepDone`, when given, sees the bitmap
/// after each of the three steps.
TBitmap& Gold(TBitmap& bitmap, const TProgressFn& progress = {},
              const std::function<void(const TBitmap&)>& stepDone = {});

// The source-to-result forms of the routines above.
TBitmap& Sepia(const TBitmap& source, TBitmap& bitmap, std::uint8_t depth,
               const TProgressFn& progress = {});
TBitmap& PurpleHaze(const TBitmap& source, TBitmap& bitmap, std::uint8_t depth,
                    const TProgressFn& progress = {});
TBitmap& Flaxen(const TBitmap& source, TBitmap& bitmap, const TProgressFn& progress = {});
TBitmap& GrayScaleAvg(const TBitmap& source, TBitmap& bitmap, const TProgressFn& progress = {});
TBitmap& GrayScaleAdv(const TBitmap& source, TBitmap& bitmap, const TProgressFn& progress = {});
TBitmap& Negative(const TBitmap& source, TBitmap& bitmap, const TProgressFn& progress = {});
TBitmap& Posterize(const TBitmap& source, TBitmap& bitmap, std::int32_t step,
                   const TProgressFn& progress = {});
TBitmap& Solarize(const TBitmap& source, TBitmap& bitmap, std::int32_t threshold,
                  const TProgressFn& progress = {});
TBitmap& Threshold(const TBitmap& source, TBitmap& bitmap, std::int32_t level, TColorBytes light,
                   TColorBytes dark, const TProgressFn& progress = {});
TBitmap& Relief(const TBitmap& source, TBitmap& bitmap, std::int32_t offset,
                const TProgressFn& progress = {});
TBitmap& Emboss(const TBitmap& source, TBitmap& bitmap, std::int32_t amount,
                const TProgressFn& progress = {});
TBitmap& PaletteMap(const TBitmap& source, TBitmap& bitmap, const TProgressFn& progress = {});
TBitmap& Gold(const TBitmap& source, TBitmap& bitmap, const TProgressFn& progress = {},
              const std::function<void(const TBitmap&)>& stepDone = {});

/// The ten colours of PaletteMap in search order.
struct TPaletteColor {
    std::uint8_t Red;
    std::uint8_t Green;
    std::uint8_t Blue;
};
inline constexpr TPaletteColor kEffectPalette[10] = {
    // clang-format off
    {255, 255, 255},
    {238, 191, 187},
    {182,   6,   6},
    {229, 102,  26},
    {246, 176,  67},
    {139, 206,  74},
    {100, 121, 252},
    {131,  27, 157},
    {128, 128, 128},
    {  0,   0,   0},
    // clang-format on
};

} // namespace qv
