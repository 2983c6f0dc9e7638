// Hand-written AVX2 row loops of the per-pixel effects. The compiler's own vectorisation of the
// three-byte pixel loops spends most of its time moving bytes about; these take eight pixels into
// one register of 32-bit lanes with two instructions, work there, and put them back with three.
//
// Each routine does the whole multiples of eight pixels it can without reading past the row and
// returns how many pixels it did; the caller's portable loop does the rest. Call them only where
// UseAvx2() says so. The arithmetic is the portable loops' own, so the bytes are the same.
#pragma once

#include "core/base/TColor.h"
#include "core/base/Vectorise.h"

#include <cstddef>
#include <cstdint>

#ifdef QV_AVX2_PATHS

namespace qv::avx2 {

/// a = (B + G + R) div 3; each byte becomes min(255, a + its byte of `addend`) (blue in bits
/// 0-7, green 8-15, red 16-23): Sepia, Purple Haze and the averaging grey.
std::size_t AverageTintRow(std::uint8_t* row, std::size_t pixels, std::uint32_t addend);

std::size_t FlaxenRow(std::uint8_t* row, std::size_t pixels);

/// Solarize 128, Flaxen and Sepia 30 on each pixel.
std::size_t GoldRow(std::uint8_t* row, std::size_t pixels);

/// Each pixel becomes the grey of its weighted luminance (77 red + 150 green + 29 blue) >> 8.
std::size_t WeightedGreyRow(std::uint8_t* row, std::size_t pixels);

/// Each pixel becomes the nearest of the ten `colours` (blue | green << 8 | red << 16) by squared
/// distance, the lower index winning a tie.
std::size_t NearestColourRow(std::uint8_t* row, std::size_t pixels, const std::uint32_t* colours);

/// The weighted luminance above `level` (-1..255) gives the light colour, else the dark.
std::size_t ThresholdRow(std::uint8_t* row, std::size_t pixels, std::int32_t level,
                         TColorBytes light, TColorBytes dark);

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

} // namespace qv::avx2

#else

// Builds without the hand-written paths: nothing is done here, the portable loops do it all.
namespace qv::avx2 {
inline std::size_t AverageTintRow(std::uint8_t*, std::size_t, std::uint32_t) {
    return 0;
}
inline std::size_t FlaxenRow(std::uint8_t*, std::size_t) {
    return 0;
}
inline std::size_t GoldRow(std::uint8_t*, std::size_t) {
    return 0;
}
inline std::size_t WeightedGreyRow(std::uint8_t*, std::size_t) {
    return 0;
}
inline std::size_t NearestColourRow(std::uint8_t*, std::size_t, const std::uint32_t*) {
    return 0;
}
inline std::size_t ThresholdRow(std::uint8_t*, std::size_t, std::int32_t, TColorBytes,
                                TColorBytes) {
    return 0;
}
inline std::size_t ReliefLumRow(const std::uint8_t*, std::size_t, std::int32_t*,
                                const std::int32_t*) {
    return 0;
}
inline std::size_t ReliefRow(std::uint8_t*, std::size_t, const std::int32_t*, std::int32_t) {
    return 0;
}
inline std::size_t ReliefGreyRow(std::uint8_t*, std::size_t, const std::int32_t*, std::int32_t) {
    return 0;
}
inline bool PosterizeFits(std::uint32_t, const std::uint8_t*) {
    return false;
}
inline std::size_t PosterizeBytes(std::uint8_t*, std::size_t, std::uint32_t) {
    return 0;
}
} // namespace qv::avx2

#endif
