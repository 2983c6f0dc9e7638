/*
 * Replaces each pixel of a row span by the darkest, brightest or median pixel of a box around it.
 * The constructor copies the luminances into a plane and lists the array offsets of the box cells
 * in scan order. Extreme and Median then pack luminance above scan position into 16-bit keys, one
 * box cell at a time across the whole span, and the low six bits of the winning key lead back
 * through the offsets to the source pixel to copy. Both overwrite the object's scratch rows.
 */
#include "core/filters/NeighbourhoodKeys.h"

#include "core/base/Vectorise.h"

#include <algorithm>
#include <memory>

namespace qv::filters {
namespace {

/// best = min(best, ((luma ^ flip) << 6) | rank) lane by lane.
QV_LANES void MinKeys(std::uint16_t* __restrict best, const std::uint8_t* __restrict luma,
                      int count, std::uint8_t flip, std::uint16_t rank) {
    for (int i = 0; i < count; ++i) {
        // The largest key is 255 * 64 + 63 = 16383, so sixteen bits always hold it.
        const auto key = static_cast<std::uint16_t>(((luma[i] ^ flip) << 6) | rank);
        best[i] = std::min(best[i], key);
    }
}

QV_LANES void MakeKeys(std::uint16_t* __restrict keys, const std::uint8_t* __restrict luma,
                       int count, std::uint16_t rank) {
    for (int i = 0; i < count; ++i) {
        keys[i] = static_cast<std::uint16_t>((luma[i] << 6) | rank);
    }
}

// Summed over the other cells, this gives the place of `mine` in descending order; with at most 62
// others a byte is enough.
QV_LANES void CountGreater(std::uint8_t* __restrict count, const std::uint16_t* __restrict other,
                           const std::uint16_t* __restrict mine, int lanes) {
    for (int i = 0; i < lanes; ++i) {
        count[i] = static_cast<std::uint8_t>(count[i] + (other[i] > mine[i] ? 1 : 0));
    }
}

QV_LANES void SelectRank(std::uint16_t* __restrict chosen, const std::uint8_t* __restrict count,
                         const std::uint16_t* __restrict mine, int lanes, std::uint8_t rank) {
    for (int i = 0; i < lanes; ++i) {
        chosen[i] = count[i] == rank ? mine[i] : chosen[i];
    }
}

} // namespace

TKeyedBox::TKeyedBox(const TRGBQuad* src, int width, int height, int left, int right, int up,
                     int down)
    : fSrc(src)
    , fWidth(width)
    , fHeight(height)
    , fLeft(left)
    , fRight(right)
    , fUp(up)
    , fDown(down) {
    // A 7 x 9 box just fits. An 8 x 8 one leaves here without luminance plane or offsets, so
    // Extreme and Median must not be called on it.
    if ((right - left + 1) * (down + up + 1) > MaxCells) {
        return; // too many cells for the keys: the caller takes the plain path
    }
    fBest.resize(static_cast<std::size_t>(width));
    fCount.resize(static_cast<std::size_t>(width));
    // A separate luminance plane lets the key loops read contiguous bytes.
    auto luma = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(width) *
                                                            static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < luma->size(); ++i) {
        (*luma)[i] = src[i].rgbReserved;
    }
    fLuma = std::move(luma);
    // This order must match the cell counting in Extreme and Median. For a 3 x 3 box at width 100
    // the first offset is 100 - 1 = 99 and the last -99.
    for (int r = -up; r <= down; ++r) {
        for (int c = left; c <= right; ++c) {
            // Image rows grow downwards, array rows upwards.
            fOffsets.push_back(-static_cast<std::ptrdiff_t>(r) * width + c);
        }
    }
    fKeys.resize(fOffsets.size() * static_cast<std::size_t>(width));
}

const std::uint8_t* TKeyedBox::LumaAt(int x, int y) const {
    return fLuma->data() + static_cast<std::ptrdiff_t>(fHeight - 1 - y) * fWidth + x;
}

void TKeyedBox::Extreme(TRGBQuad* dst, int y, int x0, int x1, bool darker) {
    const int lanes = x1 - x0;
    // Flipping makes the brightest the smallest: 200 becomes 55 and 10 becomes 245, so one minimum
    // serves both rules.
    const auto flip = static_cast<std::uint8_t>(darker ? 0 : 255);
    std::fill_n(fBest.begin(), lanes, std::uint16_t{0xFFFF});
    // The pixel itself ranks first (it is the starting candidate); the other cells follow in
    // scan order, so the smallest key is the rule's choice.
    std::uint16_t cell = 0;
    for (int r = -fUp; r <= fDown; ++r) {
        for (int c = fLeft; c <= fRight; ++c, ++cell) {
            // If cell 2 and the centre both have luminance 10 (unflipped), their keys are 643 and
            // 640, and the pixel keeps itself.
            const auto rank = static_cast<std::uint16_t>(r == 0 && c == 0 ? 0 : cell + 1);
            MinKeys(fBest.data(), LumaAt(x0 + c, y + r), lanes, flip, rank);
        }
    }
    const std::ptrdiff_t base = static_cast<std::ptrdiff_t>(fHeight - 1 - y) * fWidth + x0;
    // In a 3 x 3 box, 1 * 3 + 1 = 4.
    const int centreCell = fUp * (fRight - fLeft + 1) - fLeft;
    for (int i = 0; i < lanes; ++i) {
        const int rank = fBest[static_cast<std::size_t>(i)] & 63;
        const int chosen = rank == 0 ? centreCell : rank - 1;
        // Neighbours are read from the source while results are written, so `dst` must be a
        // separate buffer.
        dst[base + i] = fSrc[base + i + fOffsets[static_cast<std::size_t>(chosen)]];
    }
}

void TKeyedBox::Median(TRGBQuad* dst, int y, int x0, int x1) {
    const int lanes = x1 - x0;
    const auto cells = static_cast<int>(fOffsets.size());
    const auto stride = static_cast<std::size_t>(fWidth);
    // Earlier cells get larger low bits, so among equal luminances they sort first, as the
    // rule's stable insertion keeps them.
    int cell = 0;
    for (int r = -fUp; r <= fDown; ++r) {
        for (int c = fLeft; c <= fRight; ++c, ++cell) {
            // Cells 0 and 4 of equal luminance 10 get 703 and 699, so cell 0 comes first in
            // descending order.
            MakeKeys(fKeys.data() + static_cast<std::size_t>(cell) * stride, LumaAt(x0 + c, y + r),
                     lanes, static_cast<std::uint16_t>(MaxCells - cell));
        }
    }
    const auto pick = static_cast<std::uint8_t>(cells / 2);
    for (int i = 0; i < cells; ++i) {
        const std::uint16_t* mine = fKeys.data() + static_cast<std::size_t>(i) * stride;
        std::fill_n(fCount.begin(), lanes, std::uint8_t{0});
        for (int j = 0; j < cells; ++j) {
            if (j != i) {
                CountGreater(fCount.data(), fKeys.data() + static_cast<std::size_t>(j) * stride,
                             mine, lanes);
            }
        }
        // Keys within a lane are distinct, so exactly one cell matches and overwrites whatever an
        // earlier call left in fBest.
        SelectRank(fBest.data(), fCount.data(), mine, lanes, pick);
    }
    const std::ptrdiff_t base = static_cast<std::ptrdiff_t>(fHeight - 1 - y) * fWidth + x0;
    for (int i = 0; i < lanes; ++i) {
        const int chosen = MaxCells - (fBest[static_cast<std::size_t>(i)] & 63);
        dst[base + i] = fSrc[base + i + fOffsets[static_cast<std::size_t>(chosen)]];
    }
}

} // namespace qv::filters
