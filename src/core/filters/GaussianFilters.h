// The Gaussian blur and the unsharp mask: kernels computed from a radius.
#pragma once

#include "core/filters/TImageBaseFilter.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qv {

/// The normalised single-precision Gaussian table, indexed -50..50 both ways,
/// and the half-size q of the cropped kernel (1..49).
struct TGaussianTable {
    static constexpr int Half = 50;
    std::array<std::array<float, 2 * Half + 1>, 2 * Half + 1> G{};
    int q = 1;
    /// The array index of the coordinate `k` (-Half..Half).
    [[nodiscard]] static constexpr std::size_t Index(int k) {
        const int index = k + Half;
        return static_cast<std::size_t>(index);
    }
    [[nodiscard]] float At(int i, int j) const { return G[Index(i)][Index(j)]; }
};

/// Builds the table for radius r in single precision, cropped where the tail
/// falls below 1/510.
void ComputeGaussianTable(float r, TGaussianTable& table);

/// A kernel built from the table: values in external order (one kernel) and its
/// scale factor.
struct TGaussianKernel {
    int Side = 0;
    std::vector<std::int64_t> Values;
    std::int64_t ScaleFactor = 0;
};

/// Base of the two Gaussian filters: one square kernel rebuilt on every
/// accepted Radius.
class TGaussianBaseFilter : public TImageBaseFilter {
public:
    explicit TGaussianBaseFilter(TPersistent* AOwner = nullptr);

    [[nodiscard]] float Radius() const noexcept { return fRadius; }
    /// Values that are not positive are ignored. A radius so small that its
    /// kernel would overflow the 32-bit channel sums (below about 0.25) is
    /// refused with EInvalidOperation and changes nothing; any other value is
    /// stored and the kernel rebuilt.
    void SetRadius(float Value);

    void Assign(const TPersistent& source) override;

protected:
    /// The kernel for the cropped table, whose corner value `factor` scales to 1.
    [[nodiscard]] virtual TGaussianKernel BuildKernel(const TGaussianTable& table,
                                                      float factor) const = 0;
    /// Computes the table and kernel for `radius` and installs it (one OnChange).
    void RebuildKernel(float radius);

private:
    float fRadius = 1.0f;
};

class TGaussianBlurFilter : public TGaussianBaseFilter {
public:
    QV_FILTER_CLASS(TGaussianBlurFilter)
    explicit TGaussianBlurFilter(TPersistent* AOwner = nullptr);

protected:
    [[nodiscard]] TGaussianKernel BuildKernel(const TGaussianTable& table,
                                              float factor) const override;
};

/// Twice the pixel minus its Gaussian blur (an unsharp mask of amount 1).
class TUnsharpMaskFilter : public TGaussianBaseFilter {
public:
    QV_FILTER_CLASS(TUnsharpMaskFilter)
    explicit TUnsharpMaskFilter(TPersistent* AOwner = nullptr);

protected:
    [[nodiscard]] TGaussianKernel BuildKernel(const TGaussianTable& table,
                                              float factor) const override;
};

} // namespace qv
