// The freely defined kernel filter and its binary formats.
#pragma once

#include "core/filters/TImageBaseFilter.h"

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <span>
#include <vector>

namespace qv {

/// A stream that ends before the data it must hold ("Stream read error").
class EReadError : public Exception {
    using Exception::Exception;
};

/// Stream or property data that is not a valid kernel; the message names the
/// field.
class EInvalidKernelData : public Exception {
    using Exception::Exception;
};

/// The filter whose kernels, bias, scale factor and merge rule the user sets.
/// Starts as one 3 x 3 kernel of zeros, Bias 0, ScaleFactor 1, opSUM.
///
/// Stream format (little-endian, packed): Bias int32, ScaleFactor int32,
/// KernelMergeOp byte (0..3), KernelCount, KernelWidth, KernelHeight uint16
/// each, then the values as int32 in storage order.
class TCustomFilter : public TImageBaseFilter {
public:
    QV_FILTER_CLASS(TCustomFilter)

    explicit TCustomFilter(TPersistent* AOwner = nullptr);

    using TImageBaseFilter::SetBias;
    using TImageBaseFilter::SetKernelMergeOp;
    using TImageBaseFilter::SetScaleFactor;
    void SetKernelCount(std::uint16_t Value);
    void SetKernelWidth(std::uint16_t Value);
    void SetKernelHeight(std::uint16_t Value);

    /// Reshapes (zeroing) and, when `pValues` is given, loads the values in
    /// external order.
    virtual void SetKernel(std::uint16_t aCount, std::uint16_t aWidth, std::uint16_t aHeight,
                           std::optional<std::span<const std::int32_t>> pValues);
    /// All values in external order: kernel by kernel, each row by row from the
    /// top left.
    [[nodiscard]] virtual std::vector<std::int32_t> GetKernel() const;

    virtual void SaveToStream(std::ostream& Stream) const;
    /// Reads a filter written by SaveToStream. Every field is checked and the
    /// whole kernel read before anything changes, so a short or invalid stream
    /// (EReadError, EInvalidKernelData) leaves the filter as it was; a good one
    /// gives its owner one OnChange.
    virtual void LoadFromStream(std::istream& Stream);

    /// The streamed "Kernel" property: the raw storage as little-endian int32 in
    /// storage order, or nothing when every value is zero (then it is not
    /// written).
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> WriteKernelProperty() const;
    /// Fills the existing storage, which the dimension properties streamed before
    /// it have shaped; data of another length is refused with EInvalidKernelData
    /// and changes nothing.
    void ReadKernelProperty(std::span<const std::uint8_t> data);

    /// Copies bias, scale factor, merge rule and kernels of any filter (a
    /// predefined one becomes editable that way).
    void Assign(const TPersistent& source) override;
};

} // namespace qv
