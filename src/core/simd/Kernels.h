// The table of the core's vectorised operations: each with its entry per instruction set. The
// call sites run `kName.Active()(...)`; tests/core/simd compares every entry with the portable one.
#pragma once

#include "core/simd/Kernel.h"
#include "core/simd/PixelRows.h"

namespace qv::simd {

extern const TKernel<TExpandRow24> kExpandRow24;
extern const TKernel<TReplicateRow> kReplicateRow;

} // namespace qv::simd
