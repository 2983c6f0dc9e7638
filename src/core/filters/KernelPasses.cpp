/*
 * Convolves image rows with one or more integer kernels, merges the sums of each colour channel,
 * then divides, biases and clamps them to bytes. ConvolveRows gives pixels whose window leaves the
 * image to BorderPixel and the run between them to TRowConvolver, which takes the AVX2 route where
 * its plan allows and plain lane loops for the rest. Both routes have to agree to the bit, so a
 * change to rounding, wrapping or merging in one belongs in the other as well. Image row y lies at
 * memory row height - 1 - y. The destination must not overlap the source, because later windows
 * still read the original pixels.
 */
#include "core/filters/KernelPasses.h"

#include "core/base/Exception.h"
#include "core/base/Vectorise.h"
#include "core/filters/KernelLanesAvx2.h"
#include "core/simd/Isa.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace qv::filters {
namespace {

// A float holds every integer up to 2^24 exactly; FinishFloat relies on this.
constexpr std::int64_t FloatExact = std::int64_t{1} << 24;

/// Exact floor of the square root of a non-negative 32-bit value: the float
/// root is at most one off, and one step each way fixes it (the squares fit 32
/// unsigned bits).
inline std::int32_t IntSqrt(std::int32_t value) {
    // For 2147395599 the float root rounds up to 46340, whose square is one too large, so the
    // first step takes it back to 46339.
    auto root = static_cast<std::uint32_t>(std::sqrt(static_cast<float>(value)));
    const auto target = static_cast<std::uint32_t>(value);
    if (root * root > target) {
        --root;
    }
    if ((root + 1) * (root + 1) <= target) {
        ++root;
    }
    return static_cast<std::int32_t>(root);
}

// Sums are kept unsigned because unsigned overflow wraps by definition while signed overflow is
// undefined; this reads the bits back as a signed value.
inline std::int32_t Wrap(std::uint32_t value) {
    return static_cast<std::int32_t>(value);
}

/// Division truncating toward zero, bias, clamp; 64-bit so that no quotient
/// overflows.
inline std::uint8_t FinishChannel(std::int32_t sum, int scale, int bias) {
    // A sum of -7 with scale 2 and bias 128 gives -3 + 128 = 125. In 32 bits, -2147483648 over -1
    // would overflow. The scale must not be zero.
    const std::int64_t value = std::int64_t{sum} / scale + bias;
    return static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// In an image of four rows, y = 0 is the last row in memory.
const TRGBQuad* Pixel(const TRGBQuad* src, int width, int height, int x, int y) {
    return src + static_cast<std::ptrdiff_t>(height - 1 - y) * width + x;
}

/// The rule as written, for pixels whose window leaves the image.
void BorderPixel(const TKernelSet& kernels, TRGBQuad* dst, const TRGBQuad* src, int width,
                 int height, int x, int y, std::vector<std::uint32_t>& sums) {
    const int count = std::max(kernels.Count, 1);
    // The buffer belongs to ConvolveRows and is reused from pixel to pixel, so it has to be
    // cleared here.
    std::fill(sums.begin(), sums.end(), 0u);
    const TRGBQuad* centre = Pixel(src, width, height, x, y);
    // The weights are stored cell by cell, with the weights of all kernels for one cell side by
    // side. The single pointer therefore depends on the loop order row, column, kernel.
    const std::int32_t* value = kernels.Values;
    for (int r = 0; r < kernels.Height; ++r) {
        const int sy = y + r - kernels.KHH;
        for (int c = 0; c < kernels.Width; ++c) {
            const int sx = x + c + kernels.KWL;
            // A cell outside the image takes the centre pixel instead. Its weight still counts, so
            // a flat area keeps its value up to the edge.
            const bool inside = sx >= 0 && sx < width && sy >= 0 && sy < height;
            const TRGBQuad* sample = inside ? Pixel(src, width, height, sx, sy) : centre;
            for (int k = 0; k < count; ++k, ++value) {
                const auto v = static_cast<std::uint32_t>(*value);
                // A weight of -1 becomes 2^32 - 1, and the product with 10 wraps to the bit
                // pattern of -10, which Wrap restores.
                sums[static_cast<std::size_t>(k) * 3 + 0] += sample->rgbBlue * v;
                sums[static_cast<std::size_t>(k) * 3 + 1] += sample->rgbGreen * v;
                sums[static_cast<std::size_t>(k) * 3 + 2] += sample->rgbRed * v;
            }
        }
    }
    std::int32_t merged[3];
    std::vector<std::int32_t> channel(static_cast<std::size_t>(count));
    for (int ch = 0; ch < 3; ++ch) {
        for (int k = 0; k < count; ++k) {
            channel[static_cast<std::size_t>(k)] =
                Wrap(sums[static_cast<std::size_t>(k) * 3 + static_cast<std::size_t>(ch)]);
        }
        // A single kernel skips the merge, so its negative sums stay negative even under opABS or
        // opRMS. Run makes the same exception.
        merged[ch] = count == 1 ? channel[0] : MergeSums(kernels.MergeOp, channel.data(), count);
    }
    // The output has the same offset as the centre pixel, and its fourth byte is left alone.
    TRGBQuad* out = dst + (centre - src);
    out->rgbBlue = FinishChannel(merged[0], kernels.ScaleFactor, kernels.Bias);
    out->rgbGreen = FinishChannel(merged[1], kernels.ScaleFactor, kernels.Bias);
    out->rgbRed = FinishChannel(merged[2], kernels.ScaleFactor, kernels.Bias);
}

QV_LANES void Accumulate16(std::int16_t* __restrict acc, const std::uint8_t* __restrict src,
                           int lanes, std::int16_t k) {
    // Exact only under TPlan::Narrow: the magnitudes of the weights bound each partial sum too, so
    // no step leaves 16 bits, whatever the order of the cells.
    for (int i = 0; i < lanes; ++i) {
        acc[i] = static_cast<std::int16_t>(acc[i] + src[i] * k);
    }
}

QV_LANES void Accumulate32(std::uint32_t* __restrict acc, const std::uint8_t* __restrict src,
                           int lanes, std::uint32_t k) {
    // Wraps modulo 2^32 just as the sums in BorderPixel do.
    for (int i = 0; i < lanes; ++i) {
        acc[i] += src[i] * k;
    }
}

QV_LANES void Widen16(std::int32_t* __restrict out, const std::int16_t* __restrict in, int lanes) {
    for (int i = 0; i < lanes; ++i) {
        out[i] = in[i];
    }
}

/// Merges per-kernel lane sums into `out`; returns false when a sum of squares
/// went negative.
QV_LANES bool MergeLanes(TKernelMergeOp op, std::int32_t* __restrict out,
                         const std::int32_t* __restrict sums, int count, std::size_t stride,
                         int lanes) {
    // Sign bits are collected here and tested once after the loop, since an early exit would
    // hinder vectorising it.
    std::uint32_t negative = 0;
    for (int i = 0; i < lanes; ++i) {
        const std::int32_t first = sums[i];
        const auto f = static_cast<std::uint32_t>(first);
        // The first kernel seeds the result in the form its rule needs: magnitude, square or plain
        // value. Negating as 0u - f also covers the lowest 32-bit value, whose magnitude has no
        // signed form.
        std::uint32_t m = op == opABS ? (first < 0 ? 0u - f : f) : op == opRMS ? f * f : f;
        for (int k = 1; k < count; ++k) {
            const std::int32_t s =
                sums[static_cast<std::size_t>(k) * stride + static_cast<std::size_t>(i)];
            const auto u = static_cast<std::uint32_t>(s);
            switch (op) {
            case opSUM:
                m += u;
                break;
            case opABS:
                m += s < 0 ? 0u - u : u;
                break;
            case opDIF: {
                const std::uint32_t d = m - u;
                m = static_cast<std::int32_t>(d) < 0 ? 0u - d : d;
                break;
            }
            case opRMS:
                m += u * u;
                break;
            }
        }
        if (op == opRMS) {
            negative |= m;
            // Clearing the top bit gives the root a non-negative input even in a lane that will
            // make the whole call fail. The two corrections after it are those of IntSqrt without
            // branches.
            const auto square = static_cast<std::int32_t>(m & 0x7FFFFFFFu);
            auto root = static_cast<std::uint32_t>(std::sqrt(static_cast<float>(square)));
            root -= root * root > static_cast<std::uint32_t>(square) ? 1u : 0u;
            root += (root + 1) * (root + 1) <= static_cast<std::uint32_t>(square) ? 1u : 0u;
            m = root;
        }
        out[i] = static_cast<std::int32_t>(m);
    }
    // On failure the output lanes are already filled, but Run throws before reading them.
    return (negative & 0x80000000u) == 0;
}

/// Divides, biases and clamps the blue, green and red lanes of `pixels` pixels.
QV_LANES void FinishFloat(TRGBQuad* __restrict dst, const std::int32_t* __restrict sums, int pixels,
                          float scale, int bias) {
    // Works on bytes, four to a pixel, and steps over the fourth so that the destination keeps it.
    auto* out = reinterpret_cast<std::uint8_t*>(dst);
    for (int p = 0; p < pixels; ++p) {
        for (int ch = 0; ch < 3; ++ch) {
            // Exact: with |sum| + |scale| below 2^24 the correctly rounded quotient
            // never crosses the integer the truncating division gives.
            const int q = static_cast<int>(static_cast<float>(sums[p * 4 + ch]) / scale) + bias;
            out[p * 4 + ch] = static_cast<std::uint8_t>(q < 0 ? 0 : (q > 255 ? 255 : q));
        }
    }
}

QV_LANES void FinishUnscaled(TRGBQuad* __restrict dst, const std::int32_t* __restrict sums,
                             int pixels, int bias) {
    auto* out = reinterpret_cast<std::uint8_t*>(dst);
    for (int p = 0; p < pixels; ++p) {
        for (int ch = 0; ch < 3; ++ch) {
            // Widened first, because a 32-bit sum near its limit could overflow when the bias is
            // added.
            const std::int64_t q = std::int64_t{sums[p * 4 + ch]} + bias;
            out[p * 4 + ch] = static_cast<std::uint8_t>(q < 0 ? 0 : (q > 255 ? 255 : q));
        }
    }
}

// The integer route for sums or scales too large for FinishFloat.
void FinishExact(TRGBQuad* dst, const std::int32_t* sums, int pixels, int scale, int bias) {
    auto* out = reinterpret_cast<std::uint8_t*>(dst);
    for (int p = 0; p < pixels; ++p) {
        for (int ch = 0; ch < 3; ++ch) {
            out[p * 4 + ch] = FinishChannel(sums[p * 4 + ch], scale, bias);
        }
    }
}

/// Precomputed facts about a kernel set that pick the fast variants.
struct TPlan {
    bool Narrow;     ///< every kernel's sums fit 16 bits, so 16-bit lanes are exact
    bool FloatScale; ///< every merged sum and the scale fit the exact float
                     ///< division
};

// Bounds each sum by 255 times the weights' magnitudes. Merged sums are bounded by the total over
// all kernels, which holds for each merge rule, as a root of squares never exceeds the sum of the
// magnitudes.
TPlan MakePlan(const TKernelSet& kernels) {
    const int cells = kernels.Width * kernels.Height;
    std::int64_t widest = 0;
    std::int64_t total = 0;
    for (int k = 0; k < kernels.Count; ++k) {
        std::int64_t magnitude = 0;
        for (int cell = 0; cell < cells; ++cell) {
            magnitude += std::llabs(kernels.Values[cell * kernels.Count + k]);
        }
        widest = std::max(widest, magnitude);
        total += magnitude;
    }
    TPlan plan{};
    // Magnitudes up to 128 pass, as 255 x 128 = 32640, while 129 gives 32895. A kernel with
    // weights adding up to 331 and scale 331 needs the wide lanes but still divides in float,
    // since 84405 + 331 is below 2^24.
    plan.Narrow = 255 * widest <= 32767;
    plan.FloatScale = 255 * total + std::llabs(kernels.ScaleFactor) < FloatExact;
    return plan;
}

/// Convolves the interior run [x0, x1) of image row y, where the whole window
/// lies inside.
class TRowConvolver {
public:
    TRowConvolver(const TKernelSet& kernels, int width)
        : fSpec(kernels)
        , fPlan(MakePlan(kernels))
        , fLanes(static_cast<std::size_t>(width) * 4)
        , fSums(fLanes * static_cast<std::size_t>(kernels.Count))
        , fMerged(fLanes) {
        // Without AVX2 the plan keeps its default, Usable false, and Run goes straight to the lane
        // loops.
        if (UseAvx2()) {
            fFused = avx2::MakeFusedPlan(kernels, fPlan.FloatScale);
        }
        // Only the accumulator that the plan selects gets storage. It is sized for a full row and
        // reused by each Run, so one convolver cannot work on two rows at once.
        if (fPlan.Narrow) {
            fNarrow.resize(fLanes);
        } else {
            fWide.resize(fLanes);
        }
    }

    void Run(TRGBQuad* dst, const TRGBQuad* src, int width, int height, int y, int x0, int x1) {
        if (fFused.Usable) {
            // The fused loop handles whole groups of eight. Of 21 pixels it does 16, and the lane
            // loops below finish the other 5.
            x0 = avx2::FusedRow(fFused, fSpec, dst, src, width, height, y, x0, x1);
            if (x0 == x1) {
                return;
            }
        }
        // Four lanes to a pixel: the fourth byte is summed along so that the lanes stay
        // contiguous, and the finishing functions skip it.
        const int lanes = (x1 - x0) * 4;
        for (int k = 0; k < fSpec.Count; ++k) {
            AccumulateKernel(k, src, width, height, y, x0, lanes);
        }
        const std::int32_t* sums = fSums.data();
        if (fSpec.Count > 1) {
            if (!MergeLanes(fSpec.MergeOp, fMerged.data(), fSums.data(), fSpec.Count, fLanes,
                            lanes)) {
                // Rows finished earlier have already been written to the destination when this is
                // thrown.
                throw EInvalidOp("Invalid floating point operation");
            }
            sums = fMerged.data();
        }
        TRGBQuad* out = dst + static_cast<std::ptrdiff_t>(height - 1 - y) * width + x0;
        // The cheapest exact way is chosen: no division, then float division where the plan proves
        // it exact, then integer division.
        if (fSpec.ScaleFactor == 1) {
            FinishUnscaled(out, sums, x1 - x0, fSpec.Bias);
        } else if (fPlan.FloatScale) {
            FinishFloat(out, sums, x1 - x0, static_cast<float>(fSpec.ScaleFactor), fSpec.Bias);
        } else {
            FinishExact(out, sums, x1 - x0, fSpec.ScaleFactor, fSpec.Bias);
        }
    }

private:
    // Applies one cell at a time to the whole run, where BorderPixel gathers one pixel at a time.
    // The source is read without bounds checks, so each window of the run must lie inside the
    // image.
    void AccumulateKernel(int k, const TRGBQuad* src, int width, int height, int y, int x0,
                          int lanes) {
        std::int32_t* sums = fSums.data() + static_cast<std::size_t>(k) * fLanes;
        const auto count = static_cast<std::size_t>(lanes);
        if (fPlan.Narrow) {
            std::fill_n(fNarrow.begin(), count, std::int16_t{0});
        } else {
            std::fill_n(fWide.begin(), count, 0u);
        }
        for (int r = 0; r < fSpec.Height; ++r) {
            const int sy = y + r - fSpec.KHH;
            // Points at the window's leftmost column for pixel x0; moving on by c pixels lines
            // cell c up with the whole run.
            const auto* row = reinterpret_cast<const std::uint8_t*>(
                src + static_cast<std::ptrdiff_t>(height - 1 - sy) * width + x0 + fSpec.KWL);
            for (int c = 0; c < fSpec.Width; ++c) {
                const std::int32_t value = fSpec.Values[(r * fSpec.Width + c) * fSpec.Count + k];
                // A zero weight adds nothing, so the pass over the run is saved.
                if (value == 0) {
                    continue;
                }
                if (fPlan.Narrow) {
                    Accumulate16(fNarrow.data(), row + c * 4, lanes,
                                 static_cast<std::int16_t>(value));
                } else {
                    Accumulate32(fWide.data(), row + c * 4, lanes,
                                 static_cast<std::uint32_t>(value));
                }
            }
        }
        if (fPlan.Narrow) {
            Widen16(sums, fNarrow.data(), lanes);
        } else {
            // Copies the bits unchanged; signed and unsigned forms of the same integer type may
            // alias.
            std::copy_n(fWide.begin(), count, reinterpret_cast<std::uint32_t*>(sums));
        }
    }

    // Held by reference, so the kernel set must outlive the convolver.
    const TKernelSet& fSpec;
    TPlan fPlan;
    avx2::TFusedPlan fFused;
    // Must stay declared above fSums and fMerged: members are initialised in declaration order,
    // and both take their size from it.
    std::size_t fLanes;
    std::vector<std::int32_t> fSums;
    std::vector<std::int32_t> fMerged;
    std::vector<std::int16_t> fNarrow;
    std::vector<std::uint32_t> fWide;
};

} // namespace

// The scalar twin of MergeLanes, to be kept in step with it. opDIF reads sums[0] unconditionally,
// so count must be at least 1.
std::int32_t MergeSums(TKernelMergeOp op, const std::int32_t* sums, int count) {
    std::uint32_t m = 0;
    switch (op) {
    case opSUM:
        for (int k = 0; k < count; ++k) {
            m += static_cast<std::uint32_t>(sums[k]);
        }
        return Wrap(m);
    case opABS:
        for (int k = 0; k < count; ++k) {
            const auto u = static_cast<std::uint32_t>(sums[k]);
            m += sums[k] < 0 ? 0u - u : u;
        }
        return Wrap(m);
    case opDIF:
        m = static_cast<std::uint32_t>(sums[0]);
        // The running value is made positive after each step, so the order of the kernels matters:
        // 10, 30, 5 gives 20 and then 15, but 5, 10, 30 gives 5 and then 25.
        for (int k = 1; k < count; ++k) {
            const std::uint32_t d = m - static_cast<std::uint32_t>(sums[k]);
            m = Wrap(d) < 0 ? 0u - d : d;
        }
        return Wrap(m);
    case opRMS:
        // Sums of 3 and 4 give 25 and the root 5; inexact roots are rounded down.
        for (int k = 0; k < count; ++k) {
            const auto u = static_cast<std::uint32_t>(sums[k]);
            m += u * u;
        }
        // A sum of squares beyond the 32-bit range has no root; the original
        // arithmetic fails there as an invalid floating-point operation, and so do
        // we.
        if (Wrap(m) < 0) {
            throw EInvalidOp("Invalid floating point operation");
        }
        return IntSqrt(Wrap(m));
    }
    return 0;
}

// Handles rows y0 up to but not including y1. The scratch buffers are local to the call, so calls
// for different row ranges share none of them.
void ConvolveRows(const TKernelSet& kernels, TRGBQuad* dst, const TRGBQuad* src, int width,
                  int height, int y0, int y1) {
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(std::max(kernels.Count, 1)) * 3);
    TRowConvolver convolver(kernels, width);
    // Columns and rows whose whole window lies inside the image.
    const int xa = std::min(-kernels.KWL, width);
    // With Width 5, KWL -2 and an image 100 wide, the interior runs from 2 up to 98. For a width
    // of 3 the bounds meet at 2, as the maximum keeps xb from falling below xa.
    const int xb = std::max(width - (kernels.Width - 1 + kernels.KWL), xa);
    const int ya = kernels.KHH;
    const int yb = height - (kernels.Height - 1 - kernels.KHH);
    for (int y = y0; y < y1; ++y) {
        // Rows too near the top or bottom, and images with no interior column, go wholly through
        // BorderPixel, so Run never gets an empty run.
        if (y < ya || y >= yb || xb <= xa) {
            for (int x = 0; x < width; ++x) {
                BorderPixel(kernels, dst, src, width, height, x, y, sums);
            }
            continue;
        }
        // The left margin, the interior and the right margin together cover each column exactly
        // once.
        for (int x = 0; x < xa; ++x) {
            BorderPixel(kernels, dst, src, width, height, x, y, sums);
        }
        convolver.Run(dst, src, width, height, y, xa, xb);
        for (int x = xb; x < width; ++x) {
            BorderPixel(kernels, dst, src, width, height, x, y, sums);
        }
    }
}

} // namespace qv::filters
