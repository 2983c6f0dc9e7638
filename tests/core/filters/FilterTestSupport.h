// Helpers of the filter tests: comparing with the references and running a
// filter.
#pragma once

#include "FilterReference.h"
#include "core/filters/TImageBaseFilter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace qv::test {

/// Blue, green and red of every pixel equal; the fourth byte too where the
/// reference has a value
/// (>= 0) and `withFourth` is set. Names the first wrong pixel.
inline ::testing::AssertionResult SameColours(const TImage& expected, const TBitmap& actual,
                                              bool withFourth) {
    const TImage got = ImageOf(actual);
    if (got.W != expected.W || got.H != expected.H) {
        return ::testing::AssertionFailure() << "size " << got.W << "x" << got.H << ", expected "
                                             << expected.W << "x" << expected.H;
    }
    for (int y = 0; y < got.H; ++y) {
        for (int x = 0; x < got.W; ++x) {
            const TPix& e = expected.At(x, y);
            const TPix& a = got.At(x, y);
            const bool fourth = withFourth && e.A >= 0 && e.A != a.A;
            if (e.B != a.B || e.G != a.G || e.R != a.R || fourth) {
                return ::testing::AssertionFailure()
                       << "first wrong pixel at (" << x << ", " << y << "): expected " << e.B << ","
                       << e.G << "," << e.R << "," << e.A << " got " << a.B << "," << a.G << ","
                       << a.R << "," << a.A;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

/// Applies `filter` to a copy of `source` and returns the output bitmap.
inline TBitmap Filtered(TImageBaseFilter& filter, const TBitmap& source) {
    TBitmap input = source;
    TBitmap output;
    EXPECT_TRUE(filter.Apply(output, &input));
    return output;
}

/// A 24-bit picture of one colour.
inline TBitmap Flat(int width, int height, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    TBitmap bitmap(width, height, pf24bit);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = bitmap.ScanLine(y) + x * 3;
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    }
    return bitmap;
}

inline void SetPixel(TBitmap& bitmap, int x, int y, std::uint8_t b, std::uint8_t g,
                     std::uint8_t r) {
    const int bpp = BitsPerPixel(bitmap.PixelFormat()) / 8;
    std::uint8_t* p = bitmap.ScanLine(y) + x * bpp;
    p[0] = b;
    p[1] = g;
    p[2] = r;
}

/// One pixel read straight through ScanLine, as ImageOf reads every pixel (without converting
/// the whole picture for one pixel, which made loops over all pixels quadratic).
inline TPix PixelOf(const TBitmap& bitmap, int x, int y) {
    const int bpp = BitsPerPixel(bitmap.PixelFormat()) / 8;
    const std::uint8_t* p = bitmap.ScanLine(y) + x * bpp;
    return {p[0], p[1], p[2], bpp == 4 ? p[3] : 0};
}

/// The awkward picture sizes every optimised path is checked on; widths around the vector loops'
/// eight-pixel steps among them.
inline const std::vector<std::pair<int, int>>& AwkwardSizes() {
    static const std::vector<std::pair<int, int>> sizes = {{1, 1},  {2, 3},  {5, 7},
                                                           {10, 4}, {19, 6}, {33, 21}};
    return sizes;
}

} // namespace qv::test
