// The filters whose kernels are fixed: one data table, one small class per row
// of it.
#pragma once

#include "core/filters/TImageBaseFilter.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace qv {

/// One row of the fixed-kernel table: shape, scale, bias, merge rule and the
/// values in external order (kernel by kernel, rows from the top, each left to
/// right).
struct TFixedKernel {
    std::string_view ClassName;
    std::uint16_t Count;
    std::uint16_t Size;
    int ScaleFactor;
    int Bias;
    TKernelMergeOp MergeOp;
    std::array<std::int32_t, 25> First; ///< the first kernel, Size x Size values used
    std::array<std::int32_t, 9> Second; ///< the second kernel of the two-kernel filters
};

/// The table row of a fixed-kernel class; throws EInvalidOperation for an
/// unknown name.
const TFixedKernel& FixedKernelOf(std::string_view className);

/// A filter configured entirely from its table row: Bias, ScaleFactor, merge
/// rule, then the kernel shape and values.
class TFixedKernelFilter : public TImageBaseFilter {
protected:
    TFixedKernelFilter(TPersistent* AOwner, const TFixedKernel& table);
};

#define QV_FIXED_KERNEL_FILTER(Name)                                                               \
    class Name final : public TFixedKernelFilter {                                                 \
    public:                                                                                        \
        QV_FILTER_CLASS(Name)                                                                      \
        explicit Name(TPersistent* AOwner = nullptr)                                               \
            : TFixedKernelFilter(AOwner, FixedKernelOf(StaticClassName)) {}                        \
    };

QV_FIXED_KERNEL_FILTER(TAverageFilter)
QV_FIXED_KERNEL_FILTER(TAverageMoreFilter)
QV_FIXED_KERNEL_FILTER(TBlurFilter)
QV_FIXED_KERNEL_FILTER(TBlurMoreFilter)
QV_FIXED_KERNEL_FILTER(TLowPassFilter)
QV_FIXED_KERNEL_FILTER(TSmoothFilter)
QV_FIXED_KERNEL_FILTER(TSmoothCircleFilter)
QV_FIXED_KERNEL_FILTER(TSmoothConeFilter)
QV_FIXED_KERNEL_FILTER(TSmoothPyramidalFilter)
QV_FIXED_KERNEL_FILTER(TSharpenFilter)
QV_FIXED_KERNEL_FILTER(TSharpenMoreFilter)
QV_FIXED_KERNEL_FILTER(THighPassFilter)
QV_FIXED_KERNEL_FILTER(TLaplacianFilter)
QV_FIXED_KERNEL_FILTER(TEdgeFilter)
QV_FIXED_KERNEL_FILTER(TPrewittNorthSouthFilter)
QV_FIXED_KERNEL_FILTER(TPrewittSouthNorthFilter)
QV_FIXED_KERNEL_FILTER(TPrewittEastWestFilter)
QV_FIXED_KERNEL_FILTER(TPrewittWestEastFilter)
QV_FIXED_KERNEL_FILTER(TPrewittEdgeFilter)
QV_FIXED_KERNEL_FILTER(TSobelNorthSouthFilter)
QV_FIXED_KERNEL_FILTER(TSobelSouthNorthFilter)
QV_FIXED_KERNEL_FILTER(TSobelEastWestFilter)
QV_FIXED_KERNEL_FILTER(TSobelWestEastFilter)
QV_FIXED_KERNEL_FILTER(TSobelEdgeFilter)
QV_FIXED_KERNEL_FILTER(TLineMaskVerticalFilter)
QV_FIXED_KERNEL_FILTER(TLineMaskHorizontalFilter)
QV_FIXED_KERNEL_FILTER(TLineMaskFilter)
QV_FIXED_KERNEL_FILTER(TEmbossColorFilter)

/// The emboss kernel, then every output pixel turned to its weighted grey.
class TEmbossFilter : public TFixedKernelFilter {
public:
    QV_FILTER_CLASS(TEmbossFilter)
    explicit TEmbossFilter(TPersistent* AOwner = nullptr);

protected:
    void ProcessPixels(PRGBQuad dst, PRGBQuad src, int width, int height) override;
};

/// The weighted grey of a pixel: (red x 30 + green x 59 + blue x 11) div 100.
constexpr std::uint8_t LumaOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) noexcept {
    return static_cast<std::uint8_t>((red * 30 + green * 59 + blue * 11) / 100);
}

} // namespace qv
