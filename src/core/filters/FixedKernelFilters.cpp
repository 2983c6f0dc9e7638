/*
 * Supplies the filters whose kernels are constants: a table holds size, scale, bias and
 * coefficients per class name, and one shared constructor loads a row of it into the general
 * kernel engine of the base class. A filter class finds its row by its own name and passes it to
 * that constructor, after which the engine does the filtering. The emboss filter alone adds a step
 * here, turning the engine's result grey.
 */
#include "core/filters/FixedKernelFilters.h"

#include "core/base/RowBands.h"

#include <string>
#include <vector>

namespace qv {

namespace {

// Row 1 of each kernel is the row above the pixel, the first value of a row its
// leftmost column.
// clang-format off
constexpr TFixedKernel FixedKernels[] = {
    // class                        count size scale bias merge  first kernel / second kernel
    {"TAverageFilter",              1, 3,  9,   0, opSUM, { 1, 1, 1,   1, 1, 1,   1, 1, 1}, {}},
    {"TAverageMoreFilter",          1, 5, 25,   0, opSUM, { 1, 1, 1, 1, 1,   1, 1, 1, 1, 1,   1, 1, 1, 1, 1,
                                                            1, 1, 1, 1, 1,   1, 1, 1, 1, 1}, {}},
    {"TBlurFilter",                 1, 3, 14,   0, opSUM, { 1, 2, 1,   2, 2, 2,   1, 2, 1}, {}},
    {"TBlurMoreFilter",             1, 5, 32,   0, opSUM, { 0, 1, 1, 1, 0,   1, 2, 2, 2, 1,   1, 2, 4, 2, 1,
                                                            1, 2, 2, 2, 1,   0, 1, 1, 1, 0}, {}},
    {"TLowPassFilter",              1, 3, 16,   0, opSUM, { 1, 2, 1,   2, 4, 2,   1, 2, 1}, {}},
    {"TSmoothFilter",               1, 3, 12,   0, opSUM, { 1, 1, 1,   1, 3, 1,   1, 1, 1}, {}},
    {"TSmoothCircleFilter",         1, 5, 21,   0, opSUM, { 0, 1, 1, 1, 0,   1, 1, 1, 1, 1,   1, 1, 1, 1, 1,
                                                            1, 1, 1, 1, 1,   0, 1, 1, 1, 0}, {}},
    {"TSmoothConeFilter",           1, 5, 25,   0, opSUM, { 0, 0, 1, 0, 0,   0, 2, 2, 2, 0,   1, 2, 5, 2, 1,
                                                            0, 2, 2, 2, 0,   0, 0, 1, 0, 0}, {}},
    {"TSmoothPyramidalFilter",      1, 5, 81,   0, opSUM, { 1, 2, 3, 2, 1,   2, 4, 6, 4, 2,   3, 6, 9, 6, 3,
                                                            2, 4, 6, 4, 2,   1, 2, 3, 2, 1}, {}},
    {"TSharpenFilter",              1, 3,  1,   0, opSUM, { 0,-1, 0,  -1, 5,-1,   0,-1, 0}, {}},
    {"TSharpenMoreFilter",          1, 3,  1,   0, opSUM, {-1,-1,-1,  -1, 9,-1,  -1,-1,-1}, {}},
    {"THighPassFilter",             1, 3,  1,   0, opSUM, {-1,-1,-1,  -1, 8,-1,  -1,-1,-1}, {}},
    {"TLaplacianFilter",            1, 3,  1,   0, opSUM, { 0, 1, 0,   1,-4, 1,   0, 1, 0}, {}},
    {"TEdgeFilter",                 1, 3,  1,   0, opSUM, {-1,-2,-1,  -2,12,-2,  -1,-2,-1}, {}},
    {"TPrewittNorthSouthFilter",    1, 3,  1,   0, opSUM, { 1, 1, 1,   0, 0, 0,  -1,-1,-1}, {}},
    {"TPrewittSouthNorthFilter",    1, 3,  1,   0, opSUM, {-1,-1,-1,   0, 0, 0,   1, 1, 1}, {}},
    {"TPrewittEastWestFilter",      1, 3,  1,   0, opSUM, { 1, 0,-1,   1, 0,-1,   1, 0,-1}, {}},
    {"TPrewittWestEastFilter",      1, 3,  1,   0, opSUM, {-1, 0, 1,  -1, 0, 1,  -1, 0, 1}, {}},
    {"TPrewittEdgeFilter",          2, 3,  1,   0, opRMS, { 1, 1, 1,   0, 0, 0,  -1,-1,-1},
                                                          { 1, 0,-1,   1, 0,-1,   1, 0,-1}},
    {"TSobelNorthSouthFilter",      1, 3,  1,   0, opSUM, { 1, 2, 1,   0, 0, 0,  -1,-2,-1}, {}},
    {"TSobelSouthNorthFilter",      1, 3,  1,   0, opSUM, {-1,-2,-1,   0, 0, 0,   1, 2, 1}, {}},
    {"TSobelEastWestFilter",        1, 3,  1,   0, opSUM, { 1, 0,-1,   2, 0,-2,   1, 0,-1}, {}},
    {"TSobelWestEastFilter",        1, 3,  1,   0, opSUM, {-1, 0, 1,  -2, 0, 2,  -1, 0, 1}, {}},
    {"TSobelEdgeFilter",            2, 3,  1,   0, opRMS, { 1, 2, 1,   0, 0, 0,  -1,-2,-1},
                                                          {-1, 0, 1,  -2, 0, 2,  -1, 0, 1}},
    {"TLineMaskVerticalFilter",     1, 3,  1,   0, opSUM, {-1, 2,-1,  -1, 2,-1,  -1, 2,-1}, {}},
    {"TLineMaskHorizontalFilter",   1, 3,  1,   0, opSUM, {-1,-1,-1,   2, 2, 2,  -1,-1,-1}, {}},
    {"TLineMaskFilter",             2, 3,  1,   0, opRMS, {-1, 2,-1,  -1, 2,-1,  -1, 2,-1},
                                                          {-1,-1,-1,   2, 2, 2,  -1,-1,-1}},
    {"TEmbossFilter",               1, 3,  1, 127, opSUM, { 1, 0, 0,   0, 0, 0,   0, 0,-1}, {}},
    {"TEmbossColorFilter",          1, 3,  1,   0, opSUM, { 2, 0, 0,   0, 1, 0,   0, 0,-2}, {}},
};
// clang-format on

} // namespace

// Searches the table from the top for an exact, case-sensitive match. The reference stays valid
// for the whole program because the table has static storage, so callers need not copy the row. A
// name without a row throws, which makes the construction of such a filter fail at once.
const TFixedKernel& FixedKernelOf(std::string_view className) {
    for (const TFixedKernel& row : FixedKernels) {
        if (row.ClassName == className) {
            return row;
        }
    }
    throw EInvalidOperation("No fixed kernel for " + std::string(className));
}

TFixedKernelFilter::TFixedKernelFilter(TPersistent* AOwner, const TFixedKernel& table)
    : TImageBaseFilter(AOwner) {
    SetBias(table.Bias);
    SetScaleFactor(table.ScaleFactor);
    // With a single kernel there is nothing to merge, so the base class keeps its own merge
    // setting and the opSUM in those rows is not applied.
    if (table.Count > 1) {
        SetKernelMergeOp(table.MergeOp);
    }
    // The kernel gets its count and size before the values are loaded, as the list built below is
    // laid out for exactly these dimensions.
    ResizeKernel(table.Count, table.Size, table.Size);
    // The table's arrays have room for a 5 x 5 kernel, so a smaller one fills only the front. For
    // size 3 just the first 9 values are taken, and the unused zeros behind them must not reach
    // the engine.
    const std::size_t cells = static_cast<std::size_t>(table.Size) * table.Size;
    std::vector<std::int32_t> values(table.First.begin(),
                                     table.First.begin() + static_cast<std::ptrdiff_t>(cells));
    // The second kernel follows directly behind the first. TSobelEdgeFilter thus hands over 18
    // values, 0 to 8 for the first kernel and 9 to 17 for the second.
    if (table.Count > 1) {
        values.insert(values.end(), table.Second.begin(),
                      table.Second.begin() + static_cast<std::ptrdiff_t>(cells));
    }
    LoadKernelValues(values);
}

// The class name is the lookup key, so renaming the class means changing its table row as well, or
// the constructor throws.
TEmbossFilter::TEmbossFilter(TPersistent* AOwner)
    : TFixedKernelFilter(AOwner, FixedKernelOf(StaticClassName)) {}

// Runs the ordinary kernel pass first and then replaces each pixel of `dst` by its own luminance.
// The order matters: the grey is taken from the filtered colours, not from `src`.
void TEmbossFilter::ProcessPixels(PRGBQuad dst, PRGBQuad src, int width, int height) {
    TImageBaseFilter::ProcessPixels(dst, src, width, height);
    // Widened before multiplying, because row times width can exceed an int: 50000 x 50000 pixels
    // is 2.5 billion.
    const auto w = static_cast<std::size_t>(width);
    ForEachRowBand(height, 64, [&](int y0, int y1) {
        // Rows lie in `dst` without gaps, so a band is one run of pixels from y0 * w up to, but
        // not including, y1 * w. With a width of 100, rows 64 to 127 are pixels 6400 to 12799. A
        // band touches only its own rows, so the order of the bands does not matter.
        for (std::size_t i = static_cast<std::size_t>(y0) * w; i < static_cast<std::size_t>(y1) * w;
             ++i) {
            // Computed from all three channels before any of them is overwritten. The fourth byte
            // of the pixel is left as the base pass wrote it.
            const std::uint8_t grey = LumaOf(dst[i].rgbRed, dst[i].rgbGreen, dst[i].rgbBlue);
            dst[i].rgbBlue = grey;
            dst[i].rgbGreen = grey;
            dst[i].rgbRed = grey;
        }
    });
}

} // namespace qv
