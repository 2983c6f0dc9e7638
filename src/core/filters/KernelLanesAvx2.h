// The convolution of small kernels in AVX2 registers: eight pixels at a time, two kernel cells
// per multiply-add of bytes, the division by the scale factor as a multiplication, nothing
// written to memory between the cells. Serves one kernel, or two merged by their root mean
// square (the edge filters), whose channel sums fit 16 bits; the engine's lane loops do the
// rest. Results are the engine's to the bit.
#pragma once

#include "core/filters/KernelPasses.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qv::filters::avx2 {

/// Two cells of one kernel: their window rows, their columns relative to the pixel, and their
/// weights as two signed bytes (the first cell's in the low byte).
struct TCellPair {
    int Row1;
    int Col1;
    int Row2;
    int Col2;
    std::int16_t Weights;
};

/// What the fused loop needs of a kernel set; `Usable` false when it does not serve the set.
struct TFusedPlan {
    bool Usable = false;
    bool Rms = false; ///< two kernels merged by the root of the sum of squares
    std::array<std::vector<TCellPair>, 2> Pairs;
    int Scale = 1;                ///< the scale factor (Rms); 1 means no division
    std::uint16_t Reciprocal = 0; ///< one kernel: |scale| as a high multiplication ...
    int Shift = 0;                ///< ... and a shift; Reciprocal 0 and no shift: quotient 0
    bool Divide = false;          ///< one kernel: whether there is a division at all
    int Bias = 0;
};

/// The plan for `kernels`; only the processor's support is left for the caller to check.
TFusedPlan MakeFusedPlan(const TKernelSet& kernels, bool floatScale);

/// Convolves image row y from column x0 on, eight pixels at a time while they lie before x1 (the
/// whole window inside the image); returns the first column not done.
int FusedRow(const TFusedPlan& plan, const TKernelSet& kernels, TRGBQuad* dst, const TRGBQuad* src,
             int width, int height, int y, int x0, int x1);

} // namespace qv::filters::avx2
