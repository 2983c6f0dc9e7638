// Hand-written AVX-512 row loops of the per-pixel effects whose arithmetic outweighs their memory
// traffic: the palette's ten distances a pixel and the relief's luminance. Sixteen pixels fill a
// register. Call them only where UseAvx512() says so; the bytes are the portable loops' own.
#pragma once

#include "core/base/Vectorise.h"

#include <cstddef>
#include <cstdint>

#ifdef QV_AVX2_PATHS

namespace qv::avx512 {

/// Each of the `pixels` pixels becomes the nearest of the ten `colours` (blue | green << 8 |
/// red << 16) by squared distance, the lower index winning a tie; returns `pixels`.
std::size_t NearestColourRow(std::uint8_t* row, std::size_t pixels, const std::uint32_t* colours);

/// avx2::ReliefRow sixteen pixels at a time; leaves at least the row's last 22 pixels, read as the
/// row was, to the caller.
std::size_t ReliefRow(std::uint8_t* row, std::size_t pixels, const std::int32_t* below,
                      std::int32_t offset);

} // namespace qv::avx512

#else

namespace qv::avx512 {

inline std::size_t NearestColourRow(std::uint8_t*, std::size_t, const std::uint32_t*) {
    return 0;
}
inline std::size_t ReliefRow(std::uint8_t*, std::size_t, const std::int32_t*, std::int32_t) {
    return 0;
}

} // namespace qv::avx512

#endif
