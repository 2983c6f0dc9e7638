// Hand-written AVX-512 row loops of the per-pixel effects, for the one effect whose arithmetic
// outweighs its memory traffic by far: the palette's ten distances a pixel. Sixteen pixels fill a
// register; masked loads and stores take the row's last pixels too, so a routine does the whole
// row. Call them only where UseAvx512() says so; the bytes are the portable loops' own.
#pragma once

#include "core/base/Vectorise.h"

#include <cstddef>
#include <cstdint>

#ifdef QV_AVX2_PATHS

namespace qv::avx512 {

/// Each of the `pixels` pixels becomes the nearest of the ten `colours` (blue | green << 8 |
/// red << 16) by squared distance, the lower index winning a tie.
void NearestColourRow(std::uint8_t* row, std::size_t pixels, const std::uint32_t* colours);

} // namespace qv::avx512

#else

namespace qv::avx512 {

inline void NearestColourRow(std::uint8_t*, std::size_t, const std::uint32_t*) {}

} // namespace qv::avx512

#endif
