// Row loops of the per-pixel effects, on rows of 24-bit pixels (blue, green, red) in place.
//
// The AVX2 loops take eight pixels into one register of 32-bit lanes with two instructions, work
// there, and put them back with three: the compiler's own vectorisation of three-byte pixels
// spends most of its time moving bytes about. The AVX-512 ones take sixteen, for the effects
// whose arithmetic outweighs their memory traffic. The arithmetic is the portable loops' own, so
// the bytes are the same.
#pragma once

#include "core/base/TColor.h"

#include <cstddef>
#include <cstdint>

namespace qv::simd {

/// A row loop without parameters.
using TPixelRow = void(std::uint8_t* row, std::size_t pixels);

/// a = (B + G + R) div 3; each byte becomes min(255, a + its byte of `addend`) (blue in bits
/// 0-7, green 8-15, red 16-23): Sepia, Purple Haze and the averaging grey.
using TAverageTintRow = void(std::uint8_t* row, std::size_t pixels, std::uint32_t addend);

/// The weighted luminance (TPixelRow WeightedGreyRow) above `level` (-1..255) gives the light
/// colour, else the dark.
using TThresholdRow = void(std::uint8_t* row, std::size_t pixels, std::int32_t level,
                           TColorBytes light, TColorBytes dark);

// Entries of the table (Kernels.h). FlaxenRow: Flaxen. GoldRow: Solarize 128, Flaxen and Sepia 30
// on each pixel. WeightedGreyRow: each pixel becomes the grey of its weighted luminance
// (77 red + 150 green + 29 blue) >> 8.

namespace portable {
TAverageTintRow AverageTintRow;
TPixelRow FlaxenRow, GoldRow, WeightedGreyRow;
TThresholdRow ThresholdRow;
} // namespace portable

namespace avx2 {
TAverageTintRow AverageTintRow;
TPixelRow FlaxenRow, GoldRow, WeightedGreyRow;
TThresholdRow ThresholdRow;

// Not in the table yet: each does the whole multiples of eight pixels it can without reading
// past the row and returns how many pixels it did, leaving the rest to the caller's portable
// loop. Call them only where UseAvx2() says so.

/// Each pixel becomes the nearest of the ten `colours` (blue | green << 8 | red << 16) by squared
/// distance, the lower index winning a tie.
std::size_t NearestColourRow(std::uint8_t* row, std::size_t pixels, const std::uint32_t* colours);

/// Relief's luminances of `count` pixels; `below` is the fast luminance's table of colours whose
/// exact integral sum the extended arithmetic truncates one lower.
std::size_t ReliefLumRow(const std::uint8_t* pixels, std::size_t count, std::int32_t* lums,
                         const std::int32_t* below);

/// Relief in one pass over a row, in place: pixel i becomes grey clamp(offset + lum(i + 3) -
/// lum(i)), the luminances read as the row was (`below` as for ReliefLumRow). Leaves at least
/// the row's last eleven pixels, read as the row was, to the caller.
std::size_t ReliefRow(std::uint8_t* row, std::size_t pixels, const std::int32_t* below,
                      std::int32_t offset);

/// Relief's greys: pixel i becomes clamp(offset + lums[i + 3] - lums[i]) in all three bytes.
std::size_t ReliefGreyRow(std::uint8_t* pixels, std::size_t count, const std::int32_t* lums,
                          std::int32_t offset);

/// Whether PosterizeBytes with this step magnitude gives exactly `table` (256 bytes): steps of
/// 2..255 whose vector arithmetic agrees with it on every byte.
bool PosterizeFits(std::uint32_t step, const std::uint8_t* table);

/// Posterize byte by byte with a step magnitude that PosterizeFits accepted.
std::size_t PosterizeBytes(std::uint8_t* bytes, std::size_t count, std::uint32_t step);
} // namespace avx2

// Not in the table yet either; call them only where UseAvx512() says so.
namespace avx512 {
/// Each of the `pixels` pixels becomes the nearest of the ten `colours` (blue | green << 8 |
/// red << 16) by squared distance, the lower index winning a tie; returns `pixels`.
std::size_t NearestColourRow(std::uint8_t* row, std::size_t pixels, const std::uint32_t* colours);

/// avx2::ReliefRow sixteen pixels at a time; leaves at least the row's last 22 pixels, read as the
/// row was, to the caller.
std::size_t ReliefRow(std::uint8_t* row, std::size_t pixels, const std::int32_t* below,
                      std::int32_t offset);
} // namespace avx512

} // namespace qv::simd
