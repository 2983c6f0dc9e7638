#include "core/filters/BandedFilter.h"

#include "core/filters/NeighbourhoodFilters.h"

#include <algorithm>
#include <vector>

namespace qv {

namespace {

// Rows per band and row of reach when the caller names none: a window of a wide picture and its
// result stay in the nearest caches (larger bands measured slower), while the rows filtered twice
// at the windows' edges, and the engine's slower edge handling there, stay a small share.
constexpr int DefaultBandRows = 32;

} // namespace

std::optional<int> BandReach(const TImageBaseFilter& filter) {
    // A kernel reaches (height - 1) / 2 rows one way and height / 2 the other.
    if (dynamic_cast<const TWithoutKernelBaseFilter*>(&filter) == nullptr) {
        return filter.KernelHeight() / 2;
    }
    // Of the neighbourhood filters, these pick from their own box alone.
    if (dynamic_cast<const TMinimumFilter*>(&filter) != nullptr ||
        dynamic_cast<const TMaximumFilter*>(&filter) != nullptr ||
        dynamic_cast<const TMedianFilter*>(&filter) != nullptr) {
        return filter.KernelHeight() / 2;
    }
    return std::nullopt;
}

bool FilterInBands(TImageBaseFilter& filter, int width, int height, int reach,
                   const TBandLoad& load, const TBandRow& row, const TBandEmit& emit,
                   int bandRows) {
    if (width <= 0 || height <= 0) {
        return false;
    }
    const int rowsPerBand = bandRows > 0 ? bandRows : DefaultBandRows * std::max(1, reach);
    // Every band is filtered in a window of the same height, so the engine reuses its memory
    // from band to band instead of faulting in fresh pages: the rows kept are the window's less
    // `reach` on each side that is not the picture's edge, and the last window is moved down to
    // full height.
    const int window = std::min(height, rowsPerBand + 2 * reach);
    const std::size_t stride = DibStride(width, 24);
    const std::size_t used = 3 * static_cast<std::size_t>(width);
    TBitmap source;
    TBitmap output;
    std::vector<std::uint8_t> packed;
    for (int bottom = height; bottom > 0;) {
        const int last = std::min(height, std::max(bottom + reach, window));
        const int first = last - window;
        const int top = first == 0 ? 0 : first + reach;
        load(first, window);
        source.PrepareForOverwrite(width, window, pf32bit);
        for (int y = first; y < last; ++y) {
            ExpandRow24To32(row(y), source.ScanLine(y - first), width);
        }
        if (!filter.Apply(output, &source)) {
            return false;
        }
        // The kept rows in file order, the padding zero as WriteBmp leaves it.
        packed.resize(stride * static_cast<std::size_t>(bottom - top));
        for (int y = bottom; y-- > top;) {
            std::uint8_t* out = packed.data() + static_cast<std::size_t>(bottom - 1 - y) * stride;
            PackRow32To24(output.ScanLine(y - first), out, width);
            std::fill(out + used, out + stride, std::uint8_t{0});
        }
        emit(packed.data(), packed.size());
        bottom = top;
    }
    return true;
}

} // namespace qv
