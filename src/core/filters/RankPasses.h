// Fast rank selection for the neighbourhood filters, for the boxes people use: Minimum and Maximum
// over 3 x 3, Median over 3 x 3 and 5 x 5 (the medians on the pixels whose whole box lies inside
// the image).
//
// The medians give every box cell a 16-bit key: its luminance above, its place in the box below.
// The tie rule (earlier cells in scan order win) then becomes plain order statistics of distinct
// keys, which vector registers compute for many pixels at once. Scan order is lexicographic in
// (row, column), so it agrees with the order of absolute image positions; that is what lets
// neighbouring pixels share work. Minimum and Maximum need no keys: the first extreme in scan order
// is each row's first extreme taken row by row, so the pixels themselves go through the
// comparisons of their fourth bytes.
#pragma once

#include "core/filters/TGraphicRGB.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qv::filters {

/// A comparator of a selection network: wire `Low` receives the smaller key, wire `High` the
/// larger; `Keep` says which of the two is still read later (1 low, 2 high, 3 both).
struct TComparator {
    std::uint8_t Low;
    std::uint8_t High;
    std::uint8_t Keep;
};

/// The comparators of Batcher's odd-even merge sort on `wires` inputs, with every comparator
/// dropped that cannot reach output wire `rank`: a network after which wire `rank` holds the key
/// of that rank (0 the smallest).
std::vector<TComparator> SelectionNetwork(int wires, int rank);

/// The key of rank size / 2 (0 the smallest) of `keys`, which it reorders: by an unrolled
/// selection network for the 3 x 3 and 5 x 5 boxes, by nth_element for the others.
std::uint32_t MiddleKey(std::span<std::uint32_t> keys);

/// Writes the luminance of `count` pixels into their fourth bytes, leaving pixels alone whose
/// fourth byte already holds it.
void StoreLuminance(TRGBQuad* pixels, std::size_t count);

/// The passes for one image and one box of side 3 or 5 (`half` 1 or 2). The luminance is
/// computed row by row as the passes reach it: into each pixel's fourth byte, where the rules and
/// the callers' border code read it, and, for the medians (`lumaRows`), into a ring of rows.
class TRankRows {
public:
    TRankRows(TRGBQuad* src, int width, int height, int half, bool lumaRows);

    /// Makes sure the luminance of every image row from y - half up to y + half is at hand and
    /// stored. Rows come in increasing order; a first row other than 0 (a band of rows) needs the
    /// luminance of the rows above already stored in the picture.
    void Advance(int y);
    /// Minimum (`darker`) or Maximum over the 3 x 3 box of image row y, the whole row, edges
    /// included. Rows come in increasing order (each row's horizontal pass is kept for the next
    /// two rows).
    void Extreme3(TRGBQuad* dst, int y, bool darker);
    /// Median over the 3 x 3 box of image row y, columns [1, width - 1); 1 <= y < height - 1.
    void Median3(TRGBQuad* dst, int y);
    /// Median over the 5 x 5 box of image row y, columns [2, width - 2); 2 <= y < height - 2.
    void Median5(TRGBQuad* dst, int y);

private:
    [[nodiscard]] const std::uint8_t* LumaRow(int y) const;
    [[nodiscard]] std::size_t Base(int y) const;
    /// Copies into row y, columns [x0, x1), the cell each key names: the box row in the bits from
    /// `rowShift` up (3 bits), the box column in the lowest 3 bits.
    void Copy(TRGBQuad* dst, int y, int x0, int x1, int rowShift) const;

    TRGBQuad* fSrc;
    int fWidth;
    int fHeight;
    int fHalf;
    bool fLumaRows;
    int fDone = 0;                                   ///< rows whose luminance is stored
    std::array<std::vector<std::uint8_t>, 5> fLuma;  ///< image row y in fLuma[y % 5]
    std::array<std::vector<std::uint32_t>, 3> fRows; ///< each row's extremes of three columns
    std::array<int, 3> fRowOf{-1, -1, -1};           ///< image row held by each of fRows
    bool fRowsDarker = true;
    std::vector<std::uint16_t> fLow;
    std::vector<std::uint16_t> fMid;
    std::vector<std::uint16_t> fHigh;
    std::vector<std::uint16_t> fKeys;
};

} // namespace qv::filters
