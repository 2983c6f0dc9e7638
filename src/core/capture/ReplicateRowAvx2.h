// AVX2 row replication for the magnifier: each source pixel broadcast into its run of target
// columns with whole 8-pixel stores. A store may run past its run; the next run's store writes
// over the excess, so runs are written left to right and none is skipped.
#pragma once

#include "core/base/Vectorise.h"

#include <cstdint>

#ifdef QV_AVX2_PATHS

namespace qv::avx2 {

/// Fills the runs of source columns 0, 1, ... (column c fills target [runStarts[c],
/// runStarts[c + 1]) with source[c] | 0xFF000000) while their stores stay inside the `width`
/// target pixels, and returns how many columns it did; the caller does the rest.
int ReplicateRow(const std::uint32_t* source, const int* runStarts, int sourceWidth,
                 std::uint32_t* target, int width);

} // namespace qv::avx2

#endif
