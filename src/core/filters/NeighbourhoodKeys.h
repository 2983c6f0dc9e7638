// Fast selection for the pixels whose whole box lies inside the image: each box cell gets a
// 16-bit key of its luminance and its scan position, so the rules' tie-breaking becomes a plain
// minimum or rank of distinct keys that the compiler computes for many pixels at once.
#pragma once

#include "core/filters/TGraphicRGB.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qv::filters {

/// A copy shares the luminance plane and has scratch rows of its own, so each band of rows works
/// on its own copy.
class TKeyedBox {
public:
    /// The most cells a box may have for the keys (scan positions take 6 bits).
    static constexpr int MaxCells = 63;

    /// Box columns x + left .. x + right, image rows y - up .. y + down; `src` holds each
    /// pixel's luminance in its fourth byte.
    TKeyedBox(const TRGBQuad* src, int width, int height, int left, int right, int up, int down);

    /// Minimum (darker) or Maximum of image row y, columns [x0, x1): the first darkest (brightest)
    /// cell in scan order, the pixel itself when nothing is strictly darker (brighter).
    void Extreme(TRGBQuad* dst, int y, int x0, int x1, bool darker);
    /// Median of image row y, columns [x0, x1): entry cells div 2 of the stable descending order.
    void Median(TRGBQuad* dst, int y, int x0, int x1);

private:
    [[nodiscard]] const std::uint8_t* LumaAt(int x, int y) const;

    const TRGBQuad* fSrc;
    int fWidth;
    int fHeight;
    int fLeft;
    int fRight;
    int fUp;
    int fDown;
    std::shared_ptr<const std::vector<std::uint8_t>> fLuma;
    std::vector<std::ptrdiff_t> fOffsets; ///< array offset of each cell from the pixel, scan order
    std::vector<std::uint16_t> fKeys;
    std::vector<std::uint16_t> fBest;
    std::vector<std::uint8_t> fCount;
};

} // namespace qv::filters
