// The kernel filter engine: integer kernels with bias, scale factor and a merge
// rule for several kernels, applied to the 32-bit pixel array of a picture.
#pragma once

#include "core/base/Progress.h"
#include "core/filters/TGraphicRGB.h"
#include "core/filters/TImageBaseProcess.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace qv {

/// How the channel sums of several kernels become one value.
enum TKernelMergeOp : std::uint8_t {
    opSUM,
    opABS,
    opDIF,
    opRMS,
};

class TImageBaseFilter;

/// A filter class as a value: its name and its constructor, so a filter can be
/// chosen by class and created without knowing the type at compile time.
struct TImageFilterClassInfo {
    const char* ClassName;
    std::unique_ptr<TImageBaseFilter> (*Create)(TPersistent* AOwner);
};
using TImageFilterClass = const TImageFilterClassInfo*;

/// The class reference of filter type T (one object per type).
template <class T>
TImageFilterClass ClassOf() {
    static const TImageFilterClassInfo info{
        T::StaticClassName, [](TPersistent* owner) -> std::unique_ptr<TImageBaseFilter> {
            return std::make_unique<T>(owner);
        }};
    return &info;
}

/// Declares the class name and class reference of a concrete filter type.
#define QV_FILTER_CLASS(Name)                                                                      \
    static constexpr const char* StaticClassName = #Name;                                          \
    [[nodiscard]] std::string_view ClassName() const override {                                    \
        return StaticClassName;                                                                    \
    }                                                                                              \
    [[nodiscard]] TImageFilterClass ClassType() const override {                                   \
        return ClassOf<Name>();                                                                    \
    }

/// Base of every filter. Kernel values are kept in storage order: the values of
/// all kernels for one cell side by side, cells row by row from the top left.
/// Window geometry: cell (R, C) of the output pixel (x, y) samples column x +
/// (C - 1) + fKWL and image row y + (R - 1) - fKHH, so odd sizes are centred
/// and even sizes reach one further left and down. Cells outside the image take
/// the centre pixel. Each channel sum is divided by ScaleFactor (truncating),
/// Bias is added and the value clamped to 0..255; the fourth byte of an output
/// pixel is not written.
class TImageBaseFilter : public TImageBaseProcess {
public:
    /// The most kernel values a filter holds (64 MiB of storage).
    static constexpr std::int64_t MaxKernelValues = std::int64_t{1} << 24;

    explicit TImageBaseFilter(TPersistent* AOwner = nullptr);

    [[nodiscard]] virtual TImageFilterClass ClassType() const = 0;

    /// Filters `grSrc` into `bmpDst` (32-bit, the source's size). False, with the
    /// destination untouched, when the source has no pixels or the kernel shape
    /// is empty. Throws EDivByZero for ScaleFactor 0 and EAborted when the
    /// progress function says stop.
    [[nodiscard]] bool Apply(TBitmap& bmpDst, TBitmap* grSrc);

    [[nodiscard]] int Bias() const noexcept { return fBias; }
    [[nodiscard]] int ScaleFactor() const noexcept { return fScaleFactor; }
    [[nodiscard]] TKernelMergeOp KernelMergeOp() const noexcept { return fKernelMergeOp; }
    [[nodiscard]] std::uint16_t KernelCount() const noexcept { return fKernelCount; }
    [[nodiscard]] std::uint16_t KernelWidth() const noexcept { return fKernelWidth; }
    [[nodiscard]] std::uint16_t KernelHeight() const noexcept { return fKernelHeight; }
    [[nodiscard]] int KernelBytes() const noexcept { return fKernelBytes; }
    /// The kernel storage in storage order (empty when the shape is).
    [[nodiscard]] std::span<const std::int32_t> Storage() const noexcept { return fKernel; }

    /// One value by 1-based kernel, row and column.
    [[nodiscard]] std::int32_t GetKernels(std::uint16_t K, std::uint16_t R, std::uint16_t C) const;
    void SetKernels(std::uint16_t K, std::uint16_t R, std::uint16_t C, std::int32_t Value);

    /// Sets every value from `values` in external order (kernel by kernel, each
    /// row by row); throws EInvalidOperation when the count does not match the
    /// shape.
    virtual void LoadKernelValues(std::span<const std::int32_t> values);
    /// Reshapes and zeroes the storage; False, changing nothing, when the shape
    /// is the same. Throws EInvalidOperation beyond MaxKernelValues. Does not
    /// call Changed.
    virtual bool ResizeKernel(std::uint16_t count, std::uint16_t width, std::uint16_t height);

    /// Told the fraction of rows done after every band of rows of a pass; not a
    /// setting (Assign does not copy it).
    void SetProgressHook(TProgressFn hook) { fProgress = std::move(hook); }

    /// KernelWidth when the kernel is square, 0 otherwise.
    [[nodiscard]] std::uint16_t SquareKernelSize() const noexcept;

protected:
    void SetBias(int Value);
    void SetScaleFactor(int Value);
    void SetKernelMergeOp(TKernelMergeOp Value);
    /// ResizeKernel(count, size, size) and Changed when it changed something.
    void ResizeKernelSquare(std::uint16_t size);

    /// Merges one channel's per-kernel sums (wrapping 32-bit arithmetic, as the
    /// sums are kept).
    [[nodiscard]] virtual std::int32_t MergeKernelSums(std::span<const std::int32_t> sums) const;
    /// The per-image pass for KernelCount <= 1; the default is the single-kernel
    /// convolution.
    virtual void ProcessPixels(PRGBQuad dst, PRGBQuad src, int width, int height);
    /// The per-image pass for KernelCount >= 2.
    virtual void ProcessPixelsMultiKernel(PRGBQuad dst, PRGBQuad src, int width, int height);
    /// Whether Apply has something to run: the default passes need a kernel of at
    /// least 1 x 1.
    [[nodiscard]] virtual bool CanProcess() const noexcept;

    /// Reports rowsDone / rowsTotal; throws EAborted when the progress function
    /// says stop.
    void ReportProgress(int rowsDone, int rowsTotal) const;
    /// ReportProgress as a function object, for the row loops of a pass.
    [[nodiscard]] auto RowReport() const {
        return [this](int rowsDone, int rowsTotal) { ReportProgress(rowsDone, rowsTotal); };
    }

    int fKWL = 0;
    int fKWH = 0;
    int fKHL = 0;
    int fKHH = 0;

private:
    int fBias = 0;
    int fScaleFactor = 1;
    std::vector<std::int32_t> fKernel;
    std::uint16_t fKernelCount = 0;
    std::uint16_t fKernelWidth = 0;
    std::uint16_t fKernelHeight = 0;
    TKernelMergeOp fKernelMergeOp = opSUM;
    int fKernelBytes = 0;
    TProgressFn fProgress;

    friend class TCustomFilter;
};

/// Base of the neighbourhood filters: they use the window's shape, never kernel
/// values.
class TWithoutKernelBaseFilter : public TImageBaseFilter {
public:
    /// The largest box: 255 x box x box still fits the 32-bit channel sums.
    static constexpr std::uint16_t MaxSamplingBox = 2901;

    explicit TWithoutKernelBaseFilter(TPersistent* AOwner = nullptr);

    /// Side of the square neighbourhood in pixels, default 3.
    [[nodiscard]] std::uint16_t SamplingBox() const noexcept { return SquareKernelSize(); }
    /// Sizes below 1 are taken as 1 (a one-cell box) and sizes above
    /// MaxSamplingBox as that.
    void SetSamplingBox(std::uint16_t Value);

    void Assign(const TPersistent& source) override;

protected:
    [[nodiscard]] bool CanProcess() const noexcept override { return true; }
};

} // namespace qv
