// The table of the core's vectorised operations: each with its entry per instruction set. The
// call sites run `kName.Active()(...)`; tests/core/simd compares every entry with the portable one.
#pragma once

#include "core/simd/EffectRows.h"
#include "core/simd/Kernel.h"
#include "core/simd/PixelRows.h"

namespace qv::simd {

extern const TKernel<TExpandRow24> kExpandRow24;
extern const TKernel<TReplicateRow> kReplicateRow;
extern const TKernel<TAverageTintRow> kAverageTintRow;
extern const TKernel<TPixelRow> kFlaxenRow;
extern const TKernel<TPixelRow> kGoldRow;
extern const TKernel<TPixelRow> kWeightedGreyRow;
extern const TKernel<TThresholdRow> kThresholdRow;

} // namespace qv::simd
