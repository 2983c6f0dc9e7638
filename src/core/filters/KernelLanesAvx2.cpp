#include "core/filters/KernelLanesAvx2.h"

#include "core/base/Vectorise.h"

#include <cstdlib>

#ifdef QV_AVX2_PATHS
#include <immintrin.h>
#endif

namespace qv::filters::avx2 {

TFusedPlan MakeFusedPlan(const TKernelSet& kernels, bool floatScale) {
    TFusedPlan plan;
#ifdef QV_AVX2_PATHS
    const bool rms = kernels.Count == 2 && kernels.MergeOp == opRMS;
    if ((kernels.Count != 1 && !rms) || kernels.Width * kernels.Height > 49 ||
        std::llabs(kernels.Bias) > 255 || kernels.ScaleFactor == 0) {
        return plan;
    }
    // One kernel with a negative scale: the negated kernel over the magnitude truncates alike.
    const int sign = !rms && kernels.ScaleFactor < 0 ? -1 : 1;
    for (int k = 0; k < kernels.Count; ++k) {
        std::int64_t magnitude = 0;
        std::vector<TCellPair>& pairs = plan.Pairs[static_cast<std::size_t>(k)];
        bool open = false;
        for (int r = 0; r < kernels.Height; ++r) {
            for (int c = 0; c < kernels.Width; ++c) {
                const std::int32_t value =
                    sign * kernels.Values[(r * kernels.Width + c) * kernels.Count + k];
                // Weights are signed bytes; the sums must stay within 16 bits, also the sum of a
                // pair, which the byte multiply-add saturates.
                if (value < -127 || value > 127) {
                    return plan;
                }
                magnitude += std::llabs(value);
                if (value == 0) {
                    continue;
                }
                const auto weight = static_cast<std::uint8_t>(static_cast<std::int8_t>(value));
                const int column = c + kernels.KWL;
                if (open) {
                    pairs.back().Row2 = r;
                    pairs.back().Col2 = column;
                    pairs.back().Weights =
                        static_cast<std::int16_t>(pairs.back().Weights | (weight << 8));
                } else {
                    pairs.push_back({r, column, r, column, static_cast<std::int16_t>(weight)});
                }
                open = !open;
            }
        }
        if (255 * magnitude > 32767) {
            return plan;
        }
    }
    plan.Rms = rms;
    plan.Bias = kernels.Bias;
    if (rms) {
        // The root over the scale in single precision, exact as the engine's lanes show.
        if (kernels.ScaleFactor != 1 && !floatScale) {
            return plan;
        }
        plan.Scale = kernels.ScaleFactor;
    } else {
        const std::int64_t divisor = std::llabs(kernels.ScaleFactor);
        plan.Divide = divisor != 1;
        if (divisor >= 32768) {
            plan.Reciprocal = 0; // every |sum| is below the divisor
        } else if (divisor > 1) {
            // l = ceil(log2 d), m = ceil(2^(15 + l) / d) < 2^16: floor(n m / 2^(15 + l)) is
            // floor(n / d) for every n below 2^15.
            int l = 0;
            while ((std::int64_t{1} << l) < divisor) {
                ++l;
            }
            const std::int64_t scaled = std::int64_t{1} << (15 + l);
            plan.Reciprocal = static_cast<std::uint16_t>((scaled + divisor - 1) / divisor);
            plan.Shift = l - 1;
        }
    }
    plan.Usable = true;
#else
    (void)kernels;
    (void)floatScale;
#endif
    return plan;
}

#ifdef QV_AVX2_PATHS

namespace {

/// The sums of one kernel over eight pixels, as sixteen 16-bit lanes each for the bytes 0-7 and
/// 16-23 (`low`) and 8-15 and 24-31 (`high`) of the pixels: the order the byte unpacking gives.
QV_AVX2 inline void KernelSums(const std::vector<TCellPair>& pairs, const std::uint8_t* const* rows,
                               int x, __m256i& low, __m256i& high) {
    low = _mm256_setzero_si256();
    high = _mm256_setzero_si256();
    for (const TCellPair& pair : pairs) {
        const __m256i a = _mm256_loadu_si256(
            reinterpret_cast<const __m256i*>(rows[pair.Row1] + 4 * (x + pair.Col1)));
        const __m256i b = _mm256_loadu_si256(
            reinterpret_cast<const __m256i*>(rows[pair.Row2] + 4 * (x + pair.Col2)));
        const __m256i weights = _mm256_set1_epi16(pair.Weights);
        low = _mm256_add_epi16(low, _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), weights));
        high = _mm256_add_epi16(high, _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), weights));
    }
}

/// trunc(sum / scale) of 16-bit lanes, the divisor's magnitude as a high multiplication.
QV_AVX2 inline __m256i Quotient(const TFusedPlan& plan, __m256i sums) {
    if (!plan.Divide) {
        return sums;
    }
    const __m256i magnitude = _mm256_abs_epi16(sums);
    const __m256i q = _mm256_srl_epi16(
        _mm256_mulhi_epu16(magnitude, _mm256_set1_epi16(static_cast<short>(plan.Reciprocal))),
        _mm_cvtsi32_si128(plan.Shift));
    return _mm256_sign_epi16(q, sums);
}

/// floor(sqrt(v)) of 32-bit lanes below 2^31 - 2^17: the single-precision root is at most one
/// off, and one step each way mends it as the engine's lanes do.
QV_AVX2 inline __m256i Root(__m256i v) {
    __m256i root = _mm256_cvttps_epi32(_mm256_sqrt_ps(_mm256_cvtepi32_ps(v)));
    const __m256i one = _mm256_set1_epi32(1);
    root = _mm256_add_epi32(root, _mm256_cmpgt_epi32(_mm256_mullo_epi32(root, root), v));
    const __m256i next = _mm256_add_epi32(root, one);
    const __m256i fits = _mm256_cmpgt_epi32(_mm256_mullo_epi32(next, next), v);
    return _mm256_sub_epi32(root, _mm256_andnot_si256(fits, _mm256_set1_epi32(-1)));
}

/// The merged and scaled value of 32-bit root lanes, biased, as 32-bit lanes.
QV_AVX2 inline __m256i ScaleRoot(const TFusedPlan& plan, __m256i roots) {
    if (plan.Scale == 1) {
        return roots;
    }
    return _mm256_cvttps_epi32(
        _mm256_div_ps(_mm256_cvtepi32_ps(roots), _mm256_set1_ps(static_cast<float>(plan.Scale))));
}

QV_AVX2 inline __m256i RmsLanes(const TFusedPlan& plan, __m256i a, __m256i b) {
    const __m256i low = ScaleRoot(
        plan, Root(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), _mm256_unpacklo_epi16(a, b))));
    const __m256i high = ScaleRoot(
        plan, Root(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), _mm256_unpackhi_epi16(a, b))));
    // Saturating to 16 bits keeps every value beyond 255 beyond it, bias included.
    return _mm256_packs_epi32(low, high);
}

} // namespace

QV_AVX2 int FusedRow(const TFusedPlan& plan, const TKernelSet& kernels, TRGBQuad* dst,
                     const TRGBQuad* src, int width, int height, int y, int x0, int x1) {
    const std::uint8_t* rows[64];
    for (int r = 0; r < kernels.Height; ++r) {
        const int sy = y + r - kernels.KHH;
        rows[r] = reinterpret_cast<const std::uint8_t*>(
            src + static_cast<std::ptrdiff_t>(height - 1 - sy) * width);
    }
    auto* out =
        reinterpret_cast<std::uint8_t*>(dst + static_cast<std::ptrdiff_t>(height - 1 - y) * width);
    const __m256i bias = _mm256_set1_epi16(static_cast<short>(plan.Bias));
    // The fourth byte of the destination stays as it was.
    const __m256i fourth = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int x = x0;
    for (; x + 8 <= x1; x += 8) {
        __m256i low;
        __m256i high;
        KernelSums(plan.Pairs[0], rows, x, low, high);
        if (plan.Rms) {
            __m256i low2;
            __m256i high2;
            KernelSums(plan.Pairs[1], rows, x, low2, high2);
            low = RmsLanes(plan, low, low2);
            high = RmsLanes(plan, high, high2);
        } else {
            low = Quotient(plan, low);
            high = Quotient(plan, high);
        }
        const __m256i bytes =
            _mm256_packus_epi16(_mm256_adds_epi16(low, bias), _mm256_adds_epi16(high, bias));
        auto* target = reinterpret_cast<__m256i*>(out + 4 * x);
        _mm256_storeu_si256(target, _mm256_blendv_epi8(bytes, _mm256_loadu_si256(target), fourth));
    }
    return x;
}

#else

int FusedRow(const TFusedPlan&, const TKernelSet&, TRGBQuad*, const TRGBQuad*, int, int, int,
             int x0, int) {
    return x0;
}

#endif

} // namespace qv::filters::avx2
