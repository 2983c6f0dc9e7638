/*
 * Turns a source bitmap into a filtered one by sliding integer kernels over its pixels, and keeps
 * the kernel values, shape, scale, bias and merge rule that steer the pass. Apply checks the
 * source and the shape, prepares the destination and hands both pixel arrays to one of two virtual
 * passes, which by default end in the same banded convolution. Setters call Changed only on a real
 * difference, whereas ResizeKernel leaves that call to its caller. The kernel-less variant at the
 * end reuses the shape fields as a sampling window and stores no values.
 */
#include "core/filters/TImageBaseFilter.h"

#include "core/base/RowBands.h"
#include "core/filters/KernelPasses.h"

#include <algorithm>
#include <string>

namespace qv {

namespace {
/// Rows between two progress reports.
constexpr int BandRows = 64;
} // namespace

TImageBaseFilter::TImageBaseFilter(TPersistent* AOwner)
    : TImageBaseProcess(AOwner) {}

bool TImageBaseFilter::Apply(TBitmap& bmpDst, TBitmap* grSrc) {
    // Filtering a bitmap into itself must not read pixels already written, so the
    // source is then read from a copy.
    std::unique_ptr<TBitmap> copy;
    if (grSrc == &bmpDst) {
        copy = std::make_unique<TBitmap>(bmpDst);
        grSrc = copy.get();
    }
    const TGraphicRGB source(grSrc);
    // Both checks come before PrepareOutputBitmap, so a refused run has not touched the
    // destination.
    if (!source.Valid() || !CanProcess()) {
        return false;
    }
    PRGBQuad target = nullptr;
    if (!PrepareOutputBitmap(bmpDst, source.Width(), source.Height(), target)) {
        return false;
    }
    // A count of 0 also goes this way, which is how filters without kernel values reach their
    // ProcessPixels.
    if (fKernelCount <= 1) {
        ProcessPixels(target, source.RGBs(), source.Width(), source.Height());
    } else {
        ProcessPixelsMultiKernel(target, source.RGBs(), source.Width(), source.Height());
    }
    return true;
}

std::int32_t TImageBaseFilter::GetKernels(std::uint16_t K, std::uint16_t R, std::uint16_t C) const {
    // The kernel is the fastest index, then the column, then the row. With 2 kernels of width 3, K
    // = 2, R = 2, C = 1 gives (1 * 3 + 0) * 2 + 1 = 7.
    const std::size_t index =
        (static_cast<std::size_t>(R - 1) * fKernelWidth + static_cast<std::size_t>(C - 1)) *
            fKernelCount +
        static_cast<std::size_t>(K - 1);
    return fKernel.at(index);
}

void TImageBaseFilter::SetKernels(std::uint16_t K, std::uint16_t R, std::uint16_t C,
                                  std::int32_t Value) {
    const std::size_t index =
        (static_cast<std::size_t>(R - 1) * fKernelWidth + static_cast<std::size_t>(C - 1)) *
            fKernelCount +
        static_cast<std::size_t>(K - 1);
    std::int32_t& cell = fKernel.at(index);
    if (cell != Value) {
        cell = Value;
        Changed();
    }
}

void TImageBaseFilter::LoadKernelValues(std::span<const std::int32_t> values) {
    if (values.size() != fKernel.size()) {
        throw EInvalidOperation("The kernel needs " + std::to_string(fKernel.size()) +
                                " values, not " + std::to_string(values.size()));
    }
    // Each differing cell makes SetKernels call Changed; the bracket folds these into one notice.
    // The values arrive kernel by kernel while the storage interleaves them: for 2 kernels of 1
    // row and 2 columns, 1, 2, 3, 4 is stored as 1, 3, 2, 4.
    const TUpdateBracket bracket(*this);
    std::size_t next = 0;
    for (std::uint16_t k = 1; k <= fKernelCount; ++k) {
        for (std::uint16_t r = 1; r <= fKernelHeight; ++r) {
            for (std::uint16_t c = 1; c <= fKernelWidth; ++c) {
                SetKernels(k, r, c, values[next++]);
            }
        }
    }
}

bool TImageBaseFilter::ResizeKernel(std::uint16_t count, std::uint16_t width,
                                    std::uint16_t height) {
    if (count == fKernelCount && width == fKernelWidth && height == fKernelHeight) {
        return false;
    }
    // Widening the first factor makes the whole product 64-bit; three 16-bit sizes can exceed 32
    // bits before the limit is tested.
    const std::int64_t values = std::int64_t{count} * width * height;
    if (values > MaxKernelValues) {
        throw EInvalidOperation("A kernel of " + std::to_string(count) + " x " +
                                std::to_string(width) + " x " + std::to_string(height) +
                                " values is larger than the " + std::to_string(MaxKernelValues) +
                                " values a filter holds");
    }
    fKernel.assign(static_cast<std::size_t>(values), 0);
    fKernelCount = count;
    fKernelWidth = width;
    fKernelHeight = height;
    fKernelBytes = static_cast<int>(values * 4);
    // The halves truncate, so width 3 spans -1..1 and width 4 spans -2..1; width 0 leaves both
    // ends at 0.
    fKWL = -(width / 2);
    fKWH = (width - 1) / 2;
    fKHL = -(height / 2);
    fKHH = (height - 1) / 2;
    return true;
}

void TImageBaseFilter::SetBias(int Value) {
    if (fBias != Value) {
        fBias = Value;
        Changed();
    }
}

void TImageBaseFilter::SetScaleFactor(int Value) {
    if (fScaleFactor != Value) {
        fScaleFactor = Value;
        Changed();
    }
}

void TImageBaseFilter::SetKernelMergeOp(TKernelMergeOp Value) {
    if (fKernelMergeOp != Value) {
        fKernelMergeOp = Value;
        // With one kernel the merge plays no part, so nobody needs to hear of it.
        if (fKernelCount > 1) {
            Changed();
        }
    }
}

void TImageBaseFilter::ResizeKernelSquare(std::uint16_t size) {
    if (ResizeKernel(fKernelCount, size, size)) {
        Changed();
    }
}

std::uint16_t TImageBaseFilter::SquareKernelSize() const noexcept {
    return fKernelWidth == fKernelHeight ? fKernelWidth : std::uint16_t{0};
}

std::int32_t TImageBaseFilter::MergeKernelSums(std::span<const std::int32_t> sums) const {
    return filters::MergeSums(fKernelMergeOp, sums.data(), static_cast<int>(sums.size()));
}

bool TImageBaseFilter::CanProcess() const noexcept {
    return fKernelCount >= 1 && fKernelWidth >= 1 && fKernelHeight >= 1;
}

void TImageBaseFilter::ReportProgress(int rowsDone, int rowsTotal) const {
    if (fProgress) {
        // An image of no rows counts as complete, which avoids 0 / 0; 64 of 256 rows reports 0.25.
        qv::ReportProgress(fProgress,
                           rowsTotal > 0 ? static_cast<double>(rowsDone) / rowsTotal : 1.0);
    }
}

void TImageBaseFilter::ProcessPixels(PRGBQuad dst, PRGBQuad src, int width, int height) {
    // The call is virtual, so a descendant overriding only the multi-kernel pass also gets the
    // single-kernel case.
    ProcessPixelsMultiKernel(dst, src, width, height);
}

void TImageBaseFilter::ProcessPixelsMultiKernel(PRGBQuad dst, PRGBQuad src, int width, int height) {
    // SetScaleFactor stores 0 like any other value, so the divisor is checked here, before any row
    // is convolved.
    if (fScaleFactor == 0) {
        throw EDivByZero("Division by zero");
    }
    const filters::TKernelSet kernels{fKernel.data(), fKernelCount, fKernelWidth,
                                      fKernelHeight,  fKWL,         fKHH,
                                      fScaleFactor,   fBias,        fKernelMergeOp};
    // Rows are independent (each reads the source, writes only itself): bands in parallel.
    ForEachRowBand(
        height, BandRows,
        [&](int y0, int y1) { filters::ConvolveRows(kernels, dst, src, width, height, y0, y1); },
        [&](int done) { ReportProgress(done, height); });
}

TWithoutKernelBaseFilter::TWithoutKernelBaseFilter(TPersistent* AOwner)
    : TImageBaseFilter(AOwner) {
    // A count of 0 keeps the 3 x 3 shape but leaves the storage empty, hence the CanProcess
    // override that accepts it.
    ResizeKernel(0, 3, 3);
}

void TWithoutKernelBaseFilter::SetSamplingBox(std::uint16_t Value) {
    // A box below 1 would divide by zero in the averaging filters and leave the
    // median nothing to choose from; it means the pixel alone. Beyond the maximum
    // the channel sums would overflow.
    ResizeKernelSquare(std::clamp<std::uint16_t>(Value, 1, MaxSamplingBox));
}

void TWithoutKernelBaseFilter::Assign(const TPersistent& source) {
    const TUpdateBracket bracket(*this);
    if (const auto* filter = dynamic_cast<const TImageBaseFilter*>(&source)) {
        // A source whose kernel is not square reports 0, which SetSamplingBox raises to 1: a 3 x 5
        // kernel becomes a one-pixel box.
        SetSamplingBox(filter->SquareKernelSize());
    }
    TImageBaseProcess::Assign(source);
}

} // namespace qv
