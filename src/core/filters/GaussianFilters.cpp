/*
 * Turns a radius into an integer convolution kernel and loads it into the filter.
 * ComputeGaussianTable makes a normalised, cropped float table, RebuildKernel picks the factor
 * that brings its corner weight to 1, and the virtual BuildKernel rounds the result into the
 * weights of the concrete class. FitsChannelSums then decides whether the kernel is installed or
 * refused with an exception. Only the derived constructors can make the first RebuildKernel call,
 * since BuildKernel has no body in the base.
 */
#include "core/filters/GaussianFilters.h"

#include "core/base/Numeric.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace qv {

void ComputeGaussianTable(float r, TGaussianTable& table) {
    constexpr int half = TGaussianTable::Half;
    // When r is so small that its square underflows to zero, the centre exponent is 0/0 and NaN
    // spreads through the table; RebuildKernel refuses that by its finite check.
    const float a = -2.0f * r * r;
    float sum = 0.0f;
    for (int i = -half; i <= half; ++i) {
        for (int j = -half; j <= half; ++j) {
            // The exponent is taken in extended precision and the value stored as
            // single.
            const auto value = static_cast<float>(
                std::exp(static_cast<long double>(j * j + i * i) / static_cast<long double>(a)));
            table.G[TGaussianTable::Index(i)][TGaussianTable::Index(j)] = value;
            sum += value;
        }
    }
    for (auto& row : table.G) {
        for (float& value : row) {
            value /= sum;
        }
    }
    int q = half;
    float tail = 0.0f;
    // Drops rings from the outside in, including the one that lifts the tail over the limit. For r
    // = 1 the rings 50 to 4 add about 0.0002 and ring 3 about 0.007, so q ends at 2, a 5 x 5
    // kernel.
    while (q > 1 && static_cast<long double>(tail) < 1.0L / 510.0L) {
        tail += 4.0f * table.At(0, q);
        --q;
    }
    float cropped = 0.0f;
    for (int i = -q; i <= q; ++i) {
        for (int j = -q; j <= q; ++j) {
            cropped += table.At(i, j);
        }
    }
    for (int i = -q; i <= q; ++i) {
        for (int j = -q; j <= q; ++j) {
            table.G[TGaussianTable::Index(i)][TGaussianTable::Index(j)] /= cropped;
        }
    }
    table.q = q;
}

namespace {

/// The rounded table values factor x G[i][j], row by row; the product in
/// extended precision.
std::vector<std::int64_t> RoundedValues(const TGaussianTable& table, float factor) {
    // The marker 2^40 lies above the limit in FitsChannelSums, so a single one gets the kernel
    // refused.
    std::vector<std::int64_t> values;
    for (int i = -table.q; i <= table.q; ++i) {
        for (int j = -table.q; j <= table.q; ++j) {
            const long double product =
                static_cast<long double>(factor) * static_cast<long double>(table.At(i, j));
            // Beyond 2^62 the kernel is far outside any usable range; keep the marker
            // finite.
            values.push_back(std::isfinite(product) && std::fabs(product) < 4.0e18L
                                 ? RoundHalfEven(product)
                                 : std::int64_t{1} << 40);
        }
    }
    return values;
}

/// The blur: the rounded values, divided by their sum.
TGaussianKernel BlurKernel(const TGaussianTable& table, float factor) {
    TGaussianKernel kernel;
    kernel.Side = 2 * table.q + 1;
    kernel.Values = RoundedValues(table, factor);
    // Dividing by the sum of the weights keeps flat areas unchanged; for r = 1 the weights 55, 33,
    // 20, 7, 4 and 1 add up to 331.
    for (const std::int64_t value : kernel.Values) {
        kernel.ScaleFactor += value;
    }
    return kernel;
}

/// Whether every channel sum of the kernel stays inside 32 signed bits.
bool FitsChannelSums(const TGaussianKernel& kernel) {
    // The limit is 8421504. Magnitudes are added because negative weights can meet dark pixels and
    // positive ones bright pixels.
    constexpr std::int64_t limit = std::numeric_limits<std::int32_t>::max() / 255;
    std::int64_t magnitude = 0;
    for (const std::int64_t value : kernel.Values) {
        magnitude += std::llabs(value);
        if (magnitude > limit) {
            return false;
        }
    }
    return kernel.ScaleFactor > 0 && kernel.ScaleFactor <= limit;
}

} // namespace

TGaussianBaseFilter::TGaussianBaseFilter(TPersistent* AOwner)
    : TImageBaseFilter(AOwner) {
    ResizeKernel(1, 0, 0);
}

void TGaussianBaseFilter::SetRadius(float Value) {
    // Written as a negation so that NaN is ignored too.
    if (!(Value > 0.0f)) {
        return;
    }
    // Rebuilding may throw, so the radius is stored only afterwards.
    RebuildKernel(Value);
    fRadius = Value;
}

void TGaussianBaseFilter::RebuildKernel(float radius) {
    TGaussianTable table;
    ComputeGaussianTable(radius, table);
    const float corner = table.At(table.q, table.q);
    const float factor = 1.0f / corner;
    TGaussianKernel kernel;
    if (std::isfinite(factor)) {
        kernel = BuildKernel(table, factor);
    }
    // Checked before anything is changed, so a refused radius leaves the installed kernel as it
    // was.
    if (kernel.Values.empty() || !FitsChannelSums(kernel)) {
        std::ostringstream message;
        message << "A Gaussian radius of " << radius
                << " is too small: its kernel would overflow the channel sums";
        throw EInvalidOperation(message.str());
    }
    const TUpdateBracket bracket(*this);
    const auto side = static_cast<std::uint16_t>(kernel.Side);
    ResizeKernelSquare(side);
    // The narrowing loses nothing, as FitsChannelSums has bounded each weight.
    std::vector<std::int32_t> values(kernel.Values.begin(), kernel.Values.end());
    LoadKernelValues(values);
    SetScaleFactor(static_cast<int>(kernel.ScaleFactor));
}

// Blur and unsharp filters accept each other's radius; the kernel is rebuilt with this object's
// own BuildKernel.
void TGaussianBaseFilter::Assign(const TPersistent& source) {
    const TUpdateBracket bracket(*this);
    if (const auto* gaussian = dynamic_cast<const TGaussianBaseFilter*>(&source)) {
        SetRadius(gaussian->Radius());
    }
    TImageBaseProcess::Assign(source);
}

TGaussianBlurFilter::TGaussianBlurFilter(TPersistent* AOwner)
    : TGaussianBaseFilter(AOwner) {
    RebuildKernel(Radius());
}

TGaussianKernel TGaussianBlurFilter::BuildKernel(const TGaussianTable& table, float factor) const {
    return BlurKernel(table, factor);
}

TUnsharpMaskFilter::TUnsharpMaskFilter(TPersistent* AOwner)
    : TGaussianBaseFilter(AOwner) {
    RebuildKernel(Radius());
}

TGaussianKernel TUnsharpMaskFilter::BuildKernel(const TGaussianTable& table, float factor) const {
    TGaussianKernel kernel = BlurKernel(table, factor);
    for (std::int64_t& value : kernel.Values) {
        value = -value;
    }
    // The side is odd, so size / 2 is the middle cell. For r = 1 it becomes -55 + 2 x 331 = 607
    // and the weights still add up to 331.
    const auto centre = kernel.Values.size() / 2;
    kernel.Values[centre] += 2 * kernel.ScaleFactor;
    return kernel;
}

} // namespace qv
