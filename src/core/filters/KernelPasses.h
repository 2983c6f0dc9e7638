// The convolution passes of the kernel engine, shared by the engine and the
// emboss filter.
#pragma once

#include "core/filters/TGraphicRGB.h"
#include "core/filters/TImageBaseFilter.h"

#include <cstdint>

namespace qv::filters {

/// A kernel set as the passes read it.
struct TKernelSet {
    const std::int32_t* Values; ///< storage order: all kernels' values of a cell side by side
    int Count;
    int Width;
    int Height;
    int KWL; ///< leftmost column offset
    int KHH; ///< row offset of the first kernel row above the pixel
    int ScaleFactor;
    int Bias;
    TKernelMergeOp MergeOp;
};

/// Merges one channel's per-kernel sums; wrapping 32-bit arithmetic as the sums
/// are kept. Throws EInvalidOp when the squares of opRMS leave the 32-bit
/// range.
std::int32_t MergeSums(TKernelMergeOp op, const std::int32_t* sums, int count);

/// Convolves image rows [y0, y1) of `src` into `dst` (both Width x Height,
/// bottom-up), writing blue, green and red only. Vectorised inside the image,
/// the plain rule at the borders.
void ConvolveRows(const TKernelSet& kernels, TRGBQuad* dst, const TRGBQuad* src, int width,
                  int height, int y0, int y1);

} // namespace qv::filters
