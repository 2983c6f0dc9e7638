// The neighbourhood filters: they compare or average the pixels of a square
// box, no kernel values.
#pragma once

#include "core/filters/TImageBaseFilter.h"

#include <cstdint>

namespace qv {

/// Writes every pixel's luminance, (red x 30 + green x 59 + blue x 11) div 100,
/// into its fourth byte, where the neighbourhood filters compare it.
void SetLuminanceAlpha(PRGBQuad pixels, int width, int height);

/// Averages blocks anchored every SamplingBox pixels from the bottom-left
/// corner. Pixels that no anchor's block reaches (at the right and top edges)
/// take the value of the nearest block, as if the last block column and row
/// were stretched to the edge.
class TMosaicFilter : public TWithoutKernelBaseFilter {
public:
    QV_FILTER_CLASS(TMosaicFilter)
    using TWithoutKernelBaseFilter::TWithoutKernelBaseFilter;

protected:
    void ProcessPixels(PRGBQuad dst, PRGBQuad src, int width, int height) override;
};

/// Each pixel becomes the darkest of its box (the first in scan order on a tie,
/// the pixel itself when nothing is strictly darker).
class TMinimumFilter : public TWithoutKernelBaseFilter {
public:
    QV_FILTER_CLASS(TMinimumFilter)
    using TWithoutKernelBaseFilter::TWithoutKernelBaseFilter;

protected:
    void ProcessPixels(PRGBQuad dst, PRGBQuad src, int width, int height) override;
};

/// Each pixel becomes the brightest of its box.
class TMaximumFilter : public TWithoutKernelBaseFilter {
public:
    QV_FILTER_CLASS(TMaximumFilter)
    using TWithoutKernelBaseFilter::TWithoutKernelBaseFilter;

protected:
    void ProcessPixels(PRGBQuad dst, PRGBQuad src, int width, int height) override;
};

/// Base of Max Min and Min Max: boxes whose luminance spans at most Hysteresis
/// are averaged, others snap to an extreme.
class TBoundaryBaseFilter : public TWithoutKernelBaseFilter {
public:
    explicit TBoundaryBaseFilter(TPersistent* AOwner = nullptr);

    [[nodiscard]] std::uint8_t Hysteresis() const noexcept { return fHysteresis; }
    void SetHysteresis(std::uint8_t Value);

    void Assign(const TPersistent& source) override;

protected:
    /// The shared pass; `nearer` picks the nearer extreme (Max Min), else the
    /// farther (Min Max).
    void ProcessBoundary(PRGBQuad dst, PRGBQuad src, int width, int height, bool nearer);

private:
    std::uint8_t fHysteresis = 3;
};

class TMaxMinFilter : public TBoundaryBaseFilter {
public:
    QV_FILTER_CLASS(TMaxMinFilter)
    using TBoundaryBaseFilter::TBoundaryBaseFilter;

protected:
    void ProcessPixels(PRGBQuad dst, PRGBQuad src, int width, int height) override;
};

class TMinMaxFilter : public TBoundaryBaseFilter {
public:
    QV_FILTER_CLASS(TMinMaxFilter)
    using TBoundaryBaseFilter::TBoundaryBaseFilter;

protected:
    void ProcessPixels(PRGBQuad dst, PRGBQuad src, int width, int height) override;
};

/// Each pixel becomes entry (n x n) div 2 of its box sorted by descending
/// luminance (stable; cells outside the image count as the pixel itself).
class TMedianFilter : public TWithoutKernelBaseFilter {
public:
    QV_FILTER_CLASS(TMedianFilter)
    using TWithoutKernelBaseFilter::TWithoutKernelBaseFilter;

protected:
    void ProcessPixels(PRGBQuad dst, PRGBQuad src, int width, int height) override;
};

/// Lowers pixels brighter than something on every arm of the box's cross.
class TDegrainBrightFilter : public TWithoutKernelBaseFilter {
public:
    QV_FILTER_CLASS(TDegrainBrightFilter)
    using TWithoutKernelBaseFilter::TWithoutKernelBaseFilter;

protected:
    void ProcessPixels(PRGBQuad dst, PRGBQuad src, int width, int height) override;
};

/// Raises pixels darker than something on every arm of the box's cross.
class TDegrainDarkFilter : public TWithoutKernelBaseFilter {
public:
    QV_FILTER_CLASS(TDegrainDarkFilter)
    using TWithoutKernelBaseFilter::TWithoutKernelBaseFilter;

protected:
    void ProcessPixels(PRGBQuad dst, PRGBQuad src, int width, int height) override;
};

/// Degrain Dark where every arm holds something brighter than the pixel,
/// Degrain Bright elsewhere.
class TDegrainFilter : public TWithoutKernelBaseFilter {
public:
    QV_FILTER_CLASS(TDegrainFilter)
    using TWithoutKernelBaseFilter::TWithoutKernelBaseFilter;

protected:
    void ProcessPixels(PRGBQuad dst, PRGBQuad src, int width, int height) override;
};

} // namespace qv
