#include "FilterTestSupport.h"
#include "core/base/RowBands.h"
#include "core/filters/NeighbourhoodFilters.h"
#include "core/filters/RankPasses.h"

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <memory>

namespace qv {
namespace {

struct TNeighbourhoodCase {
    const char* name;
    std::function<std::unique_ptr<TWithoutKernelBaseFilter>()> make;
    std::function<test::TImage(const test::TImage&, int)> reference;
};

std::vector<TNeighbourhoodCase> Cases() {
    return {
        {"Minimum", [] { return std::make_unique<TMinimumFilter>(); },
         [](const test::TImage& s, int n) { return test::RefExtreme(s, n, true); }},
        {"Maximum", [] { return std::make_unique<TMaximumFilter>(); },
         [](const test::TImage& s, int n) { return test::RefExtreme(s, n, false); }},
        {"MaxMin", [] { return std::make_unique<TMaxMinFilter>(); },
         [](const test::TImage& s, int n) { return test::RefBoundary(s, n, 3, true); }},
        {"MinMax", [] { return std::make_unique<TMinMaxFilter>(); },
         [](const test::TImage& s, int n) { return test::RefBoundary(s, n, 3, false); }},
        {"Median", [] { return std::make_unique<TMedianFilter>(); },
         [](const test::TImage& s, int n) { return test::RefMedian(s, n); }},
        {"Mosaic", [] { return std::make_unique<TMosaicFilter>(); },
         [](const test::TImage& s, int n) { return test::RefMosaic(s, n); }},
        {"DegrainBright", [] { return std::make_unique<TDegrainBrightFilter>(); },
         [](const test::TImage& s, int n) { return test::RefDegrain(s, n, 0); }},
        {"DegrainDark", [] { return std::make_unique<TDegrainDarkFilter>(); },
         [](const test::TImage& s, int n) { return test::RefDegrain(s, n, 1); }},
        {"Degrain", [] { return std::make_unique<TDegrainFilter>(); },
         [](const test::TImage& s, int n) { return test::RefDegrain(s, n, 2); }},
    };
}

/// Random pictures of distinct colours that share one of three luminances, so ties (and the tie
/// rules) decide which colour comes out. The colours take the channel extremes 0 and 255 as well,
/// which the comparisons of whole pixel words must tell apart from the luminance.
TBitmap TiedPicture(int w, int h, std::uint32_t seed) {
    static const auto palette = [] {
        std::vector<std::array<std::uint8_t, 3>> colours; // blue, green, red
        for (const int luma : {40, 128, 215}) {
            for (int red = 0; red <= 255; red += 51) {
                for (int green = 0; green <= 255; green += 51) {
                    // The least and the greatest blue giving the luminance, where one does.
                    for (const int step : {1, -1}) {
                        for (int blue = step > 0 ? 0 : 255; blue >= 0 && blue <= 255;
                             blue += step) {
                            if (test::RefLuma({blue, green, red, 0}) == luma) {
                                colours.push_back({static_cast<std::uint8_t>(blue),
                                                   static_cast<std::uint8_t>(green),
                                                   static_cast<std::uint8_t>(red)});
                                break;
                            }
                        }
                    }
                }
            }
        }
        return colours;
    }();
    TBitmap bitmap = test::RandomBitmap(w, h, pf24bit, seed);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const auto& colour = palette[row[x * 3] % palette.size()];
            std::copy(colour.begin(), colour.end(), row + x * 3);
        }
    }
    return bitmap;
}

TEST(NeighbourhoodFilters, MatchTheRuleForEveryBoxSize) {
    for (const auto& c : Cases()) {
        for (int n = 1; n <= 7; ++n) {
            for (const auto& [w, h] : test::AwkwardSizes()) {
                SCOPED_TRACE(testing::Message()
                             << c.name << " box " << n << " image " << w << "x" << h);
                auto filter = c.make();
                filter->SetSamplingBox(static_cast<std::uint16_t>(n));
                for (const TBitmap& source :
                     {test::RandomBitmap(w, h, pf24bit, 50), TiedPicture(w, h, 51)}) {
                    const auto expected = c.reference(test::ImageOf(source), n);
                    EXPECT_TRUE(test::SameColours(expected, test::Filtered(*filter, source), true));
                }
            }
        }
    }
}

// The rank passes work on runs of 8 or 16 pixels with a plain or masked tail, and read rows
// through a ring: widths on both sides of those run lengths, and pictures tall enough for the ring
// to wrap.
// Minimum and Maximum take the edges in the same runs, rows and columns outside the picture
// repeating the edge: one or two rows or columns, wide enough for the runs, show a wrong repeat.
TEST(NeighbourhoodFilters, RankPassesMatchTheRuleAcrossRunLengths) {
    const std::vector<std::pair<int, int>> sizes = {
        {3, 3},  {4, 9},  {5, 5},  {6, 12}, {9, 4},  {10, 6},  {11, 3}, {17, 9},
        {19, 8}, {20, 5}, {21, 7}, {22, 4}, {33, 8}, {36, 11}, {1, 1},  {2, 7},
        {7, 2},  {40, 1}, {1, 40}, {41, 2}, {2, 33}, {67, 3},  {70, 9}};
    for (const auto& c : Cases()) {
        const std::string name = c.name;
        if (name != "Minimum" && name != "Maximum" && name != "Median") {
            continue;
        }
        // On one thread the luminance is stored row by row as the passes reach it, on several
        // for the whole picture first.
        struct TThreadsRestored {
            ~TThreadsRestored() { SetBandThreads(0); }
        } restore;
        test::OnEachVectorPath([&](const char* paths) {
            for (int threads : {1, 2}) {
                SetBandThreads(threads);
                for (int n : {3, 5}) {
                    for (const auto& [w, h] : sizes) {
                        SCOPED_TRACE(testing::Message()
                                     << c.name << " box " << n << " image " << w << "x" << h
                                     << " threads " << threads << ", " << paths);
                        auto filter = c.make();
                        filter->SetSamplingBox(static_cast<std::uint16_t>(n));
                        for (const TBitmap& source :
                             {test::RandomBitmap(w, h, pf32bit, 52), TiedPicture(w, h, 53),
                              test::Flat(w, h, 9, 9, 9)}) {
                            const auto expected = c.reference(test::ImageOf(source), n);
                            EXPECT_TRUE(
                                test::SameColours(expected, test::Filtered(*filter, source), true));
                        }
                    }
                }
            }
        });
    }
}

// By the 0-1 principle a comparator network selects rank k of every input exactly when it does
// so for every input of zeros and ones; all 2^25 of them, 64 at a time, one per bit.
TEST(SelectionNetwork, PicksTheMiddleOfTwentyFiveForEveryInput) {
    const auto network = filters::SelectionNetwork(25, 12);
    for (std::uint64_t high = 0; high < (std::uint64_t{1} << 19); ++high) {
        std::uint64_t wire[25];
        // Bits 0-5 of an input come from the bit's position in the word, bits 6-24 from `high`.
        for (int i = 0; i < 6; ++i) {
            std::uint64_t pattern = 0;
            for (int bit = 0; bit < 64; ++bit) {
                pattern |= static_cast<std::uint64_t>((bit >> i) & 1) << bit;
            }
            wire[i] = pattern;
        }
        for (int i = 6; i < 25; ++i) {
            wire[i] = ((high >> (i - 6)) & 1) != 0 ? ~std::uint64_t{0} : 0;
        }
        std::uint64_t expected = 0;
        for (unsigned bit = 0; bit < 64; ++bit) {
            const int ones = std::popcount(bit) + std::popcount(high);
            // The 13th smallest of 25 is 1 when at most 12 of them are 0.
            expected |= static_cast<std::uint64_t>(25 - ones <= 12 ? 1 : 0) << bit;
        }
        for (const auto& c : network) {
            const std::uint64_t low = wire[c.Low] & wire[c.High];
            const std::uint64_t hi = wire[c.Low] | wire[c.High];
            wire[c.Low] = (c.Keep & 1) != 0 ? low : wire[c.Low];
            wire[c.High] = (c.Keep & 2) != 0 ? hi : wire[c.High];
        }
        ASSERT_EQ(wire[12], expected) << "inputs " << high << " x 64";
    }
}

TEST(NeighbourhoodFilters, WriteTheLuminanceIntoEveryPixelOfA32BitSource) {
    // On several threads each band stores its own rows, short bands and the bands' ends included.
    struct TThreadsRestored {
        ~TThreadsRestored() { SetBandThreads(0); }
    } restore;
    const std::pair<const char*, std::function<std::unique_ptr<TWithoutKernelBaseFilter>()>>
        filters[] = {{"Median", [] { return std::make_unique<TMedianFilter>(); }},
                     {"Minimum", [] { return std::make_unique<TMinimumFilter>(); }},
                     {"Maximum", [] { return std::make_unique<TMaximumFilter>(); }}};
    for (const int threads : {1, 4}) {
        SetBandThreads(threads);
        for (const auto& [name, make] : filters) {
            for (const std::uint16_t box : {3, 5}) {
                for (const auto& [width, height] : {std::pair{4, 4}, {37, 301}, {9, 129}}) {
                    SCOPED_TRACE(testing::Message() << name << " box " << box << " image " << width
                                                    << "x" << height << " threads " << threads);
                    TBitmap source = test::RandomBitmap(width, height, pf32bit, 60);
                    auto filter = make();
                    filter->SetSamplingBox(box);
                    TBitmap out;
                    ASSERT_TRUE(filter->Apply(out, &source));
                    int stale = 0;
                    for (int y = 0; y < height; ++y) {
                        for (int x = 0; x < width; ++x) {
                            const auto p = test::PixelOf(source, x, y);
                            stale += p.A == test::RefLuma(p) ? 0 : 1;
                        }
                    }
                    EXPECT_EQ(stale, 0);
                }
            }
        }
    }
}

// A row whose fourth bytes already hold the luminance is left as it is; one stale byte anywhere in
// a row (inside a run of eight or in the tail after the runs) must still be rewritten and used.
TEST(NeighbourhoodFilters, RewriteStaleLuminanceOfAFilteredSource) {
    TBitmap source = test::RandomBitmap(21, 6, pf32bit, 61);
    TMinimumFilter minimum;
    TBitmap out;
    ASSERT_TRUE(minimum.Apply(out, &source));
    source.ScanLine(2)[3 * 4 + 3] = static_cast<std::uint8_t>(source.ScanLine(2)[3 * 4 + 3] ^ 0x80);
    source.ScanLine(4)[19 * 4 + 3] =
        static_cast<std::uint8_t>(source.ScanLine(4)[19 * 4 + 3] ^ 0x80);
    const auto expected = test::RefExtreme(test::ImageOf(source), 3, true);
    ASSERT_TRUE(minimum.Apply(out, &source));
    EXPECT_TRUE(test::SameColours(expected, out, true));
    for (const auto& [x, y] : {std::pair{3, 2}, std::pair{19, 4}}) {
        const auto p = test::PixelOf(source, x, y);
        EXPECT_EQ(p.A, test::RefLuma(p)) << x << "," << y;
    }
}

TEST(NeighbourhoodFilters, StatedShapes) {
    TBitmap dot = test::Flat(7, 7, 0, 0, 0);
    test::SetPixel(dot, 3, 3, 255, 255, 255);
    TBitmap square = test::Flat(7, 7, 0, 0, 0);
    for (int y = 2; y <= 4; ++y) {
        for (int x = 2; x <= 4; ++x) {
            test::SetPixel(square, x, y, 255, 255, 255);
        }
    }
    auto whiteCount = [](const TBitmap& b) {
        int count = 0;
        for (const auto& p : test::ImageOf(b).P) {
            count += p.R == 255 ? 1 : 0;
        }
        return count;
    };
    TMedianFilter median;
    EXPECT_EQ(whiteCount(test::Filtered(median, dot)), 0);
    TMinimumFilter minimum;
    const TBitmap eroded = test::Filtered(minimum, square);
    EXPECT_EQ(whiteCount(eroded), 1);
    EXPECT_EQ(test::PixelOf(eroded, 3, 3).R, 255);
    TMaximumFilter maximum;
    EXPECT_EQ(whiteCount(test::Filtered(maximum, dot)), 9);
}

TEST(NeighbourhoodFilters, DegrainRemovesSpecksButKeepsCorners) {
    TBitmap grey = test::Flat(5, 5, 128, 128, 128);
    TBitmap white = grey;
    test::SetPixel(white, 2, 2, 255, 255, 255);
    test::SetPixel(white, 0, 0, 255, 255, 255);
    TBitmap black = grey;
    test::SetPixel(black, 2, 2, 0, 0, 0);
    test::SetPixel(black, 4, 4, 0, 0, 0);
    TDegrainBrightFilter bright;
    TDegrainDarkFilter dark;
    TDegrainFilter both;
    EXPECT_EQ(test::PixelOf(test::Filtered(bright, white), 2, 2).R, 128);
    EXPECT_EQ(test::PixelOf(test::Filtered(bright, white), 0, 0).R, 255);
    EXPECT_EQ(test::PixelOf(test::Filtered(dark, black), 2, 2).R, 128);
    EXPECT_EQ(test::PixelOf(test::Filtered(dark, black), 4, 4).R, 0);
    EXPECT_EQ(test::PixelOf(test::Filtered(both, white), 2, 2).R, 128);
    EXPECT_EQ(test::PixelOf(test::Filtered(both, black), 2, 2).R, 128);
    EXPECT_EQ(test::PixelOf(test::Filtered(both, black), 4, 4).R, 0);
}

TEST(TMosaicFilter, SixBySixBlocksAndTheStretchedEdges) {
    TBitmap source = test::RandomBitmap(6, 6, pf24bit, 70);
    TMosaicFilter mosaic;
    const TBitmap out = test::Filtered(mosaic, source);
    EXPECT_EQ(mosaic.ScaleFactor(), 9);
    // Blocks: columns 0-1 and 2-4, image rows 4-5 and 1-3; column 5 and row 0 copy their
    // neighbours.
    const int columnBlock[6] = {0, 0, 1, 1, 1, 1};
    const int rowBlock[6] = {0, 0, 0, 0, 1, 1};
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            const int ax = columnBlock[x] * 3;
            const int ay = rowBlock[y] == 1 ? 5 : 2;
            EXPECT_EQ(test::PixelOf(out, x, y), test::PixelOf(out, ax, ay)) << x << "," << y;
        }
    }
}

TEST(TWithoutKernelBaseFilter, BoxesBelowOneAreOneAndAssignTakesTheSquareSize) {
    TMedianFilter median;
    median.SetSamplingBox(0);
    EXPECT_EQ(median.SamplingBox(), 1);
    const TBitmap source = test::RandomBitmap(4, 3, pf24bit, 80);
    EXPECT_TRUE(test::SameColours(test::RefMedian(test::ImageOf(source), 1),
                                  test::Filtered(median, source), true));
    TMosaicFilter other;
    other.SetSamplingBox(5);
    median.Assign(other);
    EXPECT_EQ(median.SamplingBox(), 5);
    TMaxMinFilter boundary;
    boundary.SetHysteresis(9);
    TMinMaxFilter copy;
    copy.Assign(boundary);
    EXPECT_EQ(copy.Hysteresis(), 9);
}

} // namespace
} // namespace qv
