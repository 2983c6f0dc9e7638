// The magnifier's enlargement: nearest-neighbour pixel replication of a small screen block into
// the view, each source row expanded once and copied for the rows that repeat it.
#pragma once

#include "core/image/TBitmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

/// Target pixel (x, y) becomes source pixel (x * sourceWidth / width, y * sourceHeight / height),
/// rounded down, as 0xFFRRGGBB. Keeps its column runs between calls, so repeated enlargements of
/// one size allocate nothing.
class TNearestEnlarger {
public:
    /// Fills `width` by `height` pixels starting at `target`, rows `targetStride` bytes apart,
    /// from a 24-bit bitmap. Throws EInvalidOperation when the source is not a non-empty 24-bit
    /// bitmap.
    void Enlarge(const TBitmap& source, std::uint32_t* target, std::size_t targetStride, int width,
                 int height);
    /// The same from 32-bit pixels 0x??RRGGBB (the top byte is ignored), rows `sourceStride`
    /// bytes apart, as a display server keeps them. An empty source leaves the target as it is.
    void Enlarge(const std::uint32_t* source, std::size_t sourceStride, int sourceWidth,
                 int sourceHeight, std::uint32_t* target, std::size_t targetStride, int width,
                 int height);

private:
    void PrepareColumns(int sourceWidth, int width);
    void ExpandRow(const std::uint32_t* source, std::uint32_t* target) const;
    template <typename SourceRow>
    void EnlargeRows(int sourceHeight, SourceRow sourceRow, std::uint32_t* target,
                     std::size_t targetStride, int height) const;

    // First target column of each source column, then the width: column c fills
    // [fRunStarts[c], fRunStarts[c + 1]).
    std::vector<int> fRunStarts;
    std::vector<std::int32_t> fColumns; // source column of each target column
    std::vector<std::uint32_t> fRow;    // one 24-bit source row widened to 32-bit pixels
    int fSourceWidth = -1;
    int fWidth = -1;
};

} // namespace qv
