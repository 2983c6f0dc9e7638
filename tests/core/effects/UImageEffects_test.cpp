// The effects against plain references written straight from their rules, on awkward sizes, plus
// the worked examples and the failure and cancellation behaviour.
#include "core/base/RowBands.h"
#include "core/effects/ReliefLuminance.h"
#include "core/effects/UImageEffects.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace qv {
namespace {

using test::OnEachVectorPath;
using test::RandomBitmap;
using test::SameBitmap;

// ---- References: one pixel at a time, as the rules read ----

struct TPixel {
    // The fields follow the byte order in the row, so braces list blue, green, red throughout
    // these tests. They are int so that a rule can form sums and negative differences before it
    // limits them.
    int B;
    int G;
    int R;
};

// Steps three bytes per pixel, so the bitmap must already be pf24bit; x and y are not checked.
TPixel Get(const TBitmap& bitmap, int x, int y) {
    const std::uint8_t* p = bitmap.ScanLine(y) + 3 * x;
    return {p[0], p[1], p[2]};
}

// The casts keep only the low eight bits, so a rule has to deliver 0..255 itself; 256 would be
// stored as 0.
void Put(TBitmap& bitmap, int x, int y, TPixel pixel) {
    std::uint8_t* p = bitmap.ScanLine(y) + 3 * x;
    p[0] = static_cast<std::uint8_t>(pixel.B);
    p[1] = static_cast<std::uint8_t>(pixel.G);
    p[2] = static_cast<std::uint8_t>(pixel.R);
}

int Clamp(int v) {
    return std::min(255, std::max(0, v));
}

// Converts to 24 bits first, as Get and Put need. Working in place is fine here because the rule
// sees nothing but the pixel it replaces. The bitmap is taken by value, so a caller's input
// survives unless it is moved in.
TBitmap PerPixel(TBitmap bitmap, const std::function<TPixel(TPixel)>& rule) {
    bitmap.SetPixelFormat(pf24bit);
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            Put(bitmap, x, y, rule(Get(bitmap, x, y)));
        }
    }
    return bitmap;
}

// Blue takes the truncated mean, green adds the depth and red adds it twice. {200, 210, 230} at
// depth 20 has the mean 640 / 3 = 213 and gives {213, 233, 253}; at depth 60 green and red both
// stop at 255. There is no lower limit, so d must not be negative.
TPixel RefSepia(TPixel p, int d) {
    const int a = (p.B + p.G + p.R) / 3;
    return {a, std::min(255, a + d), std::min(255, a + 2 * d)};
}

// The same mean as sepia, but blue gets twice the depth, red gets it once and green stays at the
// mean: {10, 20, 30} at 20 gives {60, 20, 40}.
TPixel RefPurple(TPixel p, int d) {
    const int a = (p.B + p.G + p.R) / 3;
    return {std::min(255, a + 2 * d), a, std::min(255, a + d)};
}

// The new green feeds the new blue, so the order of the lines matters. For {30, 60, 90}: r = 180 /
// 3 = 60, g = (120 + 30) / 3 = 50, b = (60 + 50) / 3 = 36. A grey stays as it is, since each sum
// is then three times its value.
TPixel RefFlaxen(TPixel p) {
    const int r = (p.R + p.G + p.B) / 3;
    const int g = (2 * p.G + p.B) / 3;
    const int b = (2 * p.B + g) / 3;
    return {b, g, r};
}

// The weights add up to 256, so the shift returns a grey unchanged. It truncates: pure blue is 29
// * 255 = 7395, and 7395 / 256 gives 28.
int RefLuma(TPixel p) {
    return (77 * p.R + 150 * p.G + 29 * p.B) >> 8;
}

// Rounds v / s to the nearest whole number, with halves going to the even one, and multiplies
// back. For step 10, 25 is 2.5 and goes to 2, giving 20; 35 is 3.5 and goes to 4, giving 40; 255
// goes to 26, and 260 is limited to 255. The step must not be zero.
int RefPosterizeByte(int v, int s) {
    const double q = static_cast<double>(v) / s;
    double n = std::floor(q);
    const double frac = q - n;
    // For negative steps floor goes downwards and fmod of an odd n is -1, hence the test against
    // zero and not against 1. 25 with step -10 is -2.5, n is -3 and odd, so it becomes -2 and the
    // result is 20.
    if (frac > 0.5 || (frac == 0.5 && std::fmod(n, 2.0) != 0.0)) {
        n += 1;
    }
    // The product is a double because n is one, so even the largest int steps cannot overflow
    // before the limit is applied.
    return static_cast<int>(std::min<double>(255, s * n));
}

// The threshold itself is kept: at 128, 127 turns into 128 and 128 stays. A threshold of 0 or less
// changes nothing, and 256 or more inverts every byte.
TPixel RefSolarize(TPixel p, int t) {
    const auto f = [t](int v) { return v < t ? 255 - v : v; };
    return {f(p.B), f(p.G), f(p.R)};
}

TBitmap RefRelief(TBitmap bitmap, int k) {
    bitmap.SetPixelFormat(pf24bit);
    // Copied after the conversion, because Get reads 24-bit pixels.
    const TBitmap before = bitmap;
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            const TPixel here = Get(before, x, y);
            // The neighbour is three pixels to the right; near the row's end the last pixel stands
            // in. The last pixel is therefore compared with itself and becomes k, limited to
            // 0..255.
            const TPixel right = Get(before, std::min(x + 3, bitmap.Width() - 1), y);
            const int v = Clamp(k + LumEmulated(right.R, right.G, right.B) -
                                LumEmulated(here.R, here.G, here.B));
            Put(bitmap, x, y, {v, v, v});
        }
    }
    return bitmap;
}

// Runs n + 1 passes, so amount 0 still makes one and a negative amount makes none. The bottom row
// has no row below it and is never written.
TBitmap RefEmboss(TBitmap bitmap, int n) {
    bitmap.SetPixelFormat(pf24bit);
    for (int pass = 0; pass <= n; ++pass) {
        // Works in place and depends on going from top to bottom: the neighbour lies in row y + 1,
        // which still holds its values from before this pass. Going upwards would mix in results
        // of the current pass.
        for (int y = 0; y + 1 < bitmap.Height(); ++y) {
            for (int x = 0; x < bitmap.Width(); ++x) {
                const TPixel c = Get(bitmap, x, y);
                const TPixel d = Get(bitmap, std::min(x + 3, bitmap.Width() - 1), y + 1);
                Put(bitmap, x, y,
                    {((255 - d.B) + c.B) >> 1, ((255 - d.G) + c.G) >> 1, ((255 - d.R) + c.R) >> 1});
            }
        }
    }
    return bitmap;
}

TPixel RefPalette(TPixel p) {
    // This is 3 * 255 * 255, the largest squared distance two colours can have, so no candidate
    // can lie beyond it.
    int best = 195075;
    int index = 0;
    for (int i = 0; i < 10; ++i) {
        const auto& c = kEffectPalette[i];
        const int d = (p.R - c.Red) * (p.R - c.Red) + (p.G - c.Green) * (p.G - c.Green) +
                      (p.B - c.Blue) * (p.B - c.Blue);
        // Strictly less, so when two entries are equally near the one with the lower index stays.
        if (d < best) {
            best = d;
            index = i;
        }
    }
    const auto& c = kEffectPalette[index];
    return {c.Blue, c.Green, c.Red};
}

// Gold is solarize at 128, then flaxen, then sepia at depth 30, each applied to the result of the
// one before.
TBitmap RefGold(TBitmap bitmap) {
    bitmap = PerPixel(std::move(bitmap), [](TPixel p) { return RefSolarize(p, 128); });
    bitmap = PerPixel(std::move(bitmap), RefFlaxen);
    return PerPixel(std::move(bitmap), [](TPixel p) { return RefSepia(p, 30); });
}

// Fast changes the bitmap it is given, while Reference takes its own and returns the result, so
// both can start from the same input.
struct TEffectCase {
    std::string Name;
    std::function<void(TBitmap&)> Fast;
    std::function<TBitmap(TBitmap)> Reference;
};

std::vector<TEffectCase> EffectCases() {
    // Locals of this function, so the threshold lambdas capture them by value with [=]; references
    // would dangle once the list is returned.
    const TColorBytes light{200, 150, 100};
    const TColorBytes dark{1, 2, 3};
    std::vector<TEffectCase> cases = {
        {"Sepia20", [](TBitmap& b) { Sepia(b, 20); },
         [](TBitmap b) {
             return PerPixel(std::move(b), [](TPixel p) { return RefSepia(p, 20); });
         }},
        {"Sepia200", [](TBitmap& b) { Sepia(b, 200); },
         [](TBitmap b) {
             return PerPixel(std::move(b), [](TPixel p) { return RefSepia(p, 200); });
         }},
        {"PurpleHaze37", [](TBitmap& b) { PurpleHaze(b, 37); },
         [](TBitmap b) {
             return PerPixel(std::move(b), [](TPixel p) { return RefPurple(p, 37); });
         }},
        {"Flaxen", [](TBitmap& b) { Flaxen(b); },
         [](TBitmap b) { return PerPixel(std::move(b), RefFlaxen); }},
        {"GrayScaleAvg", [](TBitmap& b) { GrayScaleAvg(b); },
         [](TBitmap b) {
             return PerPixel(std::move(b), [](TPixel p) {
                 const int y = (p.R + p.G + p.B) / 3;
                 return TPixel{y, y, y};
             });
         }},
        {"GrayScaleAdv", [](TBitmap& b) { GrayScaleAdv(b); },
         [](TBitmap b) {
             return PerPixel(std::move(b), [](TPixel p) {
                 const int y = RefLuma(p);
                 return TPixel{y, y, y};
             });
         }},
        {"Negative", [](TBitmap& b) { Negative(b); },
         [](TBitmap b) {
             return PerPixel(std::move(b), [](TPixel p) {
                 return TPixel{255 - p.B, 255 - p.G, 255 - p.R};
             });
         }},
        {"Threshold", [=](TBitmap& b) { Threshold(b, 120, light, dark); },
         [=](TBitmap b) {
             return PerPixel(std::move(b), [=](TPixel p) {
                 const TColorBytes& c = RefLuma(p) > 120 ? light : dark;
                 return TPixel{c.Blue, c.Green, c.Red};
             });
         }},
        {"Relief80", [](TBitmap& b) { Relief(b, 80); },
         [](TBitmap b) { return RefRelief(std::move(b), 80); }},
        {"ReliefNegative", [](TBitmap& b) { Relief(b, -30); },
         [](TBitmap b) { return RefRelief(std::move(b), -30); }},
        {"Emboss0", [](TBitmap& b) { Emboss(b, 0); },
         [](TBitmap b) { return RefEmboss(std::move(b), 0); }},
        {"Emboss5", [](TBitmap& b) { Emboss(b, 5); },
         [](TBitmap b) { return RefEmboss(std::move(b), 5); }},
        {"Emboss300", [](TBitmap& b) { Emboss(b, 300); },
         [](TBitmap b) { return RefEmboss(std::move(b), 300); }},
        {"PaletteMap", [](TBitmap& b) { PaletteMap(b); },
         [](TBitmap b) { return PerPixel(std::move(b), RefPalette); }},
        {"Gold", [](TBitmap& b) { Gold(b); }, RefGold},
    };
    // Covers both ends of the byte range: -5 and 0 must keep every byte, 256 and 300 must invert
    // every byte, and 255 spares only the value 255.
    for (const int threshold : {-5, 0, 1, 100, 255, 256, 300}) {
        cases.push_back({"Solarize" + std::to_string(threshold),
                         [threshold](TBitmap& b) { Solarize(b, threshold); },
                         [threshold](TBitmap b) {
                             return PerPixel(std::move(b), [threshold](TPixel p) {
                                 return RefSolarize(p, threshold);
                             });
                         }});
    }
    // Zero is left out because the reference divides by the step; it has its own test below. At
    // 256 the value 128 is an exact half and goes to 0 while 129 goes to 255; at 511 even 255 is
    // below one half, so everything becomes 0. The smallest int is written as a difference because
    // 2147483648 does not fit an int.
    for (const int step : {1, 3, 10, 25, 75, -10, 255, 256, 511, 2147483647, -2147483647 - 1}) {
        cases.push_back(
            {"Posterize" + std::to_string(step), [step](TBitmap& b) { Posterize(b, step); },
             [step](TBitmap b) {
                 return PerPixel(std::move(b), [step](TPixel p) {
                     return TPixel{RefPosterizeByte(p.B, step), RefPosterizeByte(p.G, step),
                                   RefPosterizeByte(p.R, step)};
                 });
             }});
    }
    return cases;
}

TEST(UImageEffects, MatchPlainReferencesOnAwkwardSizes) {
    // Widths on both sides of the vector loops' eight- and sixteen-pixel steps and their 32- and
    // 64-byte loads.
    const int sizes[][2] = {{1, 1},  {2, 1},  {3, 1},  {4, 1},  {5, 7},   {7, 3},  {10, 2},
                            {11, 2}, {19, 3}, {21, 5}, {22, 5}, {33, 17}, {37, 4}, {64, 9}};
    OnEachVectorPath([&sizes](const char* paths) {
        // Starts again at 1 on each call, so every vector path gets the same pictures, while
        // seed++ gives each combination within a call its own.
        std::uint32_t seed = 1;
        for (const auto& effect : EffectCases()) {
            for (const auto& size : sizes) {
                for (const TPixelFormat format : {pf24bit, pf32bit}) {
                    const TBitmap input = RandomBitmap(size[0], size[1], format, seed++);
                    TBitmap fast = input;
                    effect.Fast(fast);
                    EXPECT_TRUE(SameBitmap(effect.Reference(input), fast))
                        << effect.Name << " on " << size[0] << "x" << size[1]
                        << (format == pf32bit ? " (32-bit input)" : "") << ", " << paths;
                }
            }
        }
    });
}

TEST(UImageEffects, LeaveRowPaddingAlone) {
    // 5 pixels = 15 bytes, padded to 16: the padding byte must survive every effect.
    for (const auto& effect : EffectCases()) {
        TBitmap bitmap = RandomBitmap(5, 4, pf24bit, 99);
        for (int y = 0; y < 4; ++y) {
            // The bitmap is already pf24bit, so the effect has no conversion to do that could
            // replace the rows and lose this marker.
            bitmap.ScanLine(y)[15] = 0xA5;
        }
        effect.Fast(bitmap);
        for (int y = 0; y < 4; ++y) {
            EXPECT_EQ(bitmap.ScanLine(y)[15], 0xA5) << effect.Name << " row " << y;
        }
    }
}

// With a zero width or height there are no pixels to work on, yet the format must still change to
// pf24bit and the size must stay.
TEST(UImageEffects, EmptyBitmapsAreOnlyConverted) {
    for (const auto& effect : EffectCases()) {
        for (const auto& size : {std::pair{0, 0}, std::pair{0, 3}, std::pair{4, 0}}) {
            TBitmap bitmap(size.first, size.second, pf32bit);
            effect.Fast(bitmap);
            EXPECT_EQ(bitmap.PixelFormat(), pf24bit) << effect.Name;
            EXPECT_EQ(bitmap.Width(), size.first);
            EXPECT_EQ(bitmap.Height(), size.second);
        }
    }
    TBitmap empty(0, 0, pf32bit);
    // The zero step fails on the first byte of the picture; an empty one has none, so nothing is
    // thrown.
    EXPECT_NO_THROW(Posterize(empty, 0));
}

// One pixel in, one pixel out: the worked examples of each rule.
struct TPixelCase {
    const char* Name;
    std::function<void(TBitmap&)> Effect;
    // In and Out are in the order blue, green, red, so {0, 0, 255} is pure red.
    TPixel In;
    TPixel Out;
};

TEST(UImageEffects, WorkedExamples) {
    const TColorBytes white{255, 255, 255};
    // The lowest byte is red: 0x6C gives 108, and the two 0x20 bytes give 32 for green and blue,
    // the {32, 32, 108} expected below.
    const TColorBytes dark = SplitColor(0x20206C);
    const std::vector<TPixelCase> cases = {
        {"SepiaDepth20", [](TBitmap& b) { Sepia(b, 20); }, {10, 20, 30}, {20, 40, 60}},
        {"SepiaClampsRed", [](TBitmap& b) { Sepia(b, 20); }, {200, 210, 230}, {213, 233, 253}},
        {"SepiaDepth60", [](TBitmap& b) { Sepia(b, 60); }, {200, 210, 230}, {213, 255, 255}},
        {"SepiaDepth128RedFull", [](TBitmap& b) { Sepia(b, 128); }, {0, 0, 0}, {0, 128, 255}},
        {"PurpleHaze20", [](TBitmap& b) { PurpleHaze(b, 20); }, {10, 20, 30}, {60, 20, 40}},
        {"Flaxen", [](TBitmap& b) { Flaxen(b); }, {30, 60, 90}, {36, 50, 60}},
        {"FlaxenKeepsGrey", [](TBitmap& b) { Flaxen(b); }, {77, 77, 77}, {77, 77, 77}},
        {"GrayAdvRed", [](TBitmap& b) { GrayScaleAdv(b); }, {0, 0, 255}, {76, 76, 76}},
        {"GrayAdvGreen", [](TBitmap& b) { GrayScaleAdv(b); }, {0, 255, 0}, {149, 149, 149}},
        {"GrayAdvBlue", [](TBitmap& b) { GrayScaleAdv(b); }, {255, 0, 0}, {28, 28, 28}},
        {"GrayAvgRed", [](TBitmap& b) { GrayScaleAvg(b); }, {0, 0, 255}, {85, 85, 85}},
        {"Posterize10", [](TBitmap& b) { Posterize(b, 10); }, {25, 35, 254}, {20, 40, 250}},
        {"Posterize10Top", [](TBitmap& b) { Posterize(b, 10); }, {255, 0, 5}, {255, 0, 0}},
        {"Posterize25", [](TBitmap& b) { Posterize(b, 25); }, {12, 13, 255}, {0, 25, 250}},
        {"PosterizeMinus10", [](TBitmap& b) { Posterize(b, -10); }, {25, 35, 254}, {20, 40, 250}},
        {"Solarize128", [](TBitmap& b) { Solarize(b, 128); }, {127, 128, 0}, {128, 128, 255}},
        {"SolarizeZeroKeeps", [](TBitmap& b) { Solarize(b, 0); }, {0, 1, 2}, {0, 1, 2}},
        {"Solarize256Inverts", [](TBitmap& b) { Solarize(b, 256); }, {255, 1, 2}, {0, 254, 253}},
        // Grey 120 has luminance 120 (dark); grey 121 has 121 (light).
        {"ThresholdEqualIsDark",
         [=](TBitmap& b) { Threshold(b, 120, white, dark); },
         {120, 120, 120},
         {32, 32, 108}},
        {"ThresholdAboveIsLight",
         [=](TBitmap& b) { Threshold(b, 120, white, dark); },
         {121, 121, 121},
         {255, 255, 255}},
        {"PaletteRed", [](TBitmap& b) { PaletteMap(b); }, {0, 0, 255}, {6, 6, 182}},
        {"PaletteBlue", [](TBitmap& b) { PaletteMap(b); }, {255, 0, 0}, {252, 121, 100}},
        {"PaletteGreen", [](TBitmap& b) { PaletteMap(b); }, {0, 255, 0}, {74, 206, 139}},
        {"PaletteTieLowerIndex", [](TBitmap& b) { PaletteMap(b); }, {64, 64, 64}, {128, 128, 128}},
        {"ReliefSinglePixel", [](TBitmap& b) { Relief(b, 80); }, {9, 200, 3}, {80, 80, 80}},
        {"ReliefClampsLow", [](TBitmap& b) { Relief(b, -5); }, {9, 200, 3}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        TBitmap bitmap(1, 1);
        Put(bitmap, 0, 0, c.In);
        c.Effect(bitmap);
        const TPixel out = Get(bitmap, 0, 0);
        // TPixel has no equality operator; vectors supply one, and a failure then prints all three
        // channels.
        EXPECT_EQ((std::vector{out.B, out.G, out.R}), (std::vector{c.Out.B, c.Out.G, c.Out.R}))
            << c.Name;
    }
}

TEST(UImageEffects, ReliefAcrossAStepFromBlackToWhite) {
    TBitmap bitmap(8, 1);
    // Pixels 0 to 3 are not written, so the test relies on a new bitmap starting out black.
    for (int x = 4; x < 8; ++x) {
        Put(bitmap, x, 0, {255, 255, 255});
    }
    Relief(bitmap, 80);
    // Worked out by hand: each pixel becomes 80 + lum(x + 3) - lum(x), clamped to 0..255, with the
    // last pixel standing in for the neighbours past the row's end.
    const int expected[8] = {80, 255, 255, 255, 80, 80, 80, 80};
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(Get(bitmap, x, 0).G, expected[x]) << "pixel " << x;
    }
}

TEST(UImageEffects, EmbossKeepsTheBottomRowAndTakesAmountPlusOnePasses) {
    TBitmap grey(6, 2);
    for (int x = 0; x < 6; ++x) {
        Put(grey, x, 0, {100, 100, 100});
        Put(grey, x, 1, {100, 100, 100});
    }
    // One pass on equal rows: ((255 - 100) + 100) >> 1 = 127, while the bottom row stays at 100.
    Emboss(grey, 0);
    EXPECT_EQ(Get(grey, 0, 0).R, 127);
    EXPECT_EQ(Get(grey, 0, 1).R, 100);
    Emboss(grey, 1); // two more passes: (155 + 127) / 2 = 141, then (155 + 141) / 2 = 148
    EXPECT_EQ(Get(grey, 0, 0).R, 148);

    const TBitmap input = RandomBitmap(9, 5, pf32bit, 7);
    TBitmap none = input;
    // Amount -1 means no pass at all, so the 32-bit input is only converted.
    Emboss(none, -1);
    TBitmap converted = input;
    converted.SetPixelFormat(pf24bit);
    EXPECT_TRUE(SameBitmap(converted, none));
}

// The bottom row is constant, and each pass roughly halves the distance of the row above it from
// its final value, so rows settle one after another from the bottom up. After that further passes
// change nothing, and any two large enough amounts must agree. RefEmboss cannot be given the
// largest amount itself, since pass <= n would hold for every int.
TEST(UImageEffects, EmbossWithTheLargestAmountEndsAtItsFixedPoint) {
    const TBitmap input = RandomBitmap(7, 6, pf24bit, 11);
    TBitmap huge = input;
    Emboss(huge, 2147483647);
    TBitmap many = input;
    Emboss(many, 4000); // far beyond the passes a 6-row picture needs to settle
    EXPECT_TRUE(SameBitmap(RefEmboss(input, 4000), many));
    EXPECT_TRUE(SameBitmap(many, huge));
}

// Pictures wide enough for several row bands, so bands on different threads meet inside them
// and each pass's band edges are read as they were before the pass.
TEST(UImageEffects, EmbossOnSeveralThreadsMatchesTheReference) {
    // The destructor puts the thread setting back to 0 however the test ends, so the count chosen
    // here does not carry over to later tests.
    struct TRestore {
        ~TRestore() { SetBandThreads(0); }
    } restore;
    for (const int threads : {1, 4}) {
        SetBandThreads(threads);
        for (const auto& [width, height] : {std::pair{1001, 263}, std::pair{2900, 31}}) {
            const TBitmap input = RandomBitmap(width, height, pf24bit, 21);
            for (const int amount : {0, 3, 40}) {
                TBitmap fast = input;
                Emboss(fast, amount);
                EXPECT_TRUE(SameBitmap(RefEmboss(input, amount), fast))
                    << threads << " threads, " << width << "x" << height << ", amount " << amount;
            }
        }
    }
}

TEST(UImageEffects, PaletteMapMatchesTheFullSearchForEveryColour) {
    // One 256x256 picture per red value covers the whole colour cube.
    OnEachVectorPath([](const char* paths) {
        TBitmap bitmap(256, 256);
        for (int red = 0; red < 256; ++red) {
            for (int y = 0; y < 256; ++y) {
                for (int x = 0; x < 256; ++x) {
                    // x is the blue value and y the green one, so each red shows every blue and
                    // green pair once.
                    Put(bitmap, x, y, {x, y, red});
                }
            }
            TBitmap mapped = bitmap;
            PaletteMap(mapped);
            // ASSERT leaves only this lambda: the first wrong red ends the current path instead of
            // reporting up to 256 failures.
            ASSERT_TRUE(SameBitmap(PerPixel(bitmap, RefPalette), mapped))
                << "red " << red << ", " << paths;
        }
    });
}

TEST(UImageEffects, FlatRunsMatchThePlainReferences) {
    // Runs of one colour, of every length around the eight- and sixteen-pixel steps: the vector
    // paths repeat what they found for the pixel before a run, and each run must still get its
    // own result.
    struct TFlatCase {
        const char* Name;
        std::function<void(TBitmap&)> Fast;
        std::function<TBitmap(TBitmap)> Reference;
    };
    const TFlatCase cases[] = {
        {"PaletteMap", [](TBitmap& b) { PaletteMap(b); },
         [](TBitmap b) { return PerPixel(std::move(b), RefPalette); }},
        {"Relief80", [](TBitmap& b) { Relief(b, 80); },
         [](TBitmap b) { return RefRelief(std::move(b), 80); }},
    };
    OnEachVectorPath([&cases](const char* paths) {
        // Seeded inside the callback, so each vector path sees the same runs.
        std::mt19937 random(11);
        for (const int width : {37, 64, 200}) {
            TBitmap bitmap(width, 24);
            for (int y = 0; y < bitmap.Height(); ++y) {
                int runLeft = 0;
                TPixel colour{};
                for (int x = 0; x < width; ++x) {
                    // The counter is 0 at the start of a row, so the first pixel always picks a
                    // colour. That pixel is followed by up to 39 more of the same colour, making
                    // runs of 1 to 40, cut off at the row's end.
                    if (runLeft-- == 0) {
                        runLeft = static_cast<int>(random() % 40);
                        // Greys as well: their luminance is exact, which the relief looks up.
                        const auto grey = static_cast<int>(random() % 256);
                        colour = random() % 2 == 0 ? TPixel{grey, grey, grey}
                                                   : TPixel{static_cast<int>(random() % 256),
                                                            static_cast<int>(random() % 256),
                                                            static_cast<int>(random() % 256)};
                    }
                    Put(bitmap, x, y, colour);
                }
            }
            for (const auto& effect : cases) {
                TBitmap fast = bitmap;
                effect.Fast(fast);
                EXPECT_TRUE(SameBitmap(effect.Reference(bitmap), fast))
                    << effect.Name << ", width " << width << ", " << paths;
            }
        }
    });
}

// The kind of error depends on the first byte of the picture: 0 / 0 is an invalid operation and 7
// / 0 a division by zero. Both are raised before any value is changed.
TEST(UImageEffects, PosterizeZeroFailsBeforeAnyByteChanges) {
    TBitmap zeroFirst = RandomBitmap(4, 3, pf32bit, 5);
    zeroFirst.ScanLine(0)[0] = 0;
    TBitmap expected = zeroFirst;
    // The conversion to 24 bits comes before the failure and is not undone, so the expected
    // picture is converted too.
    expected.SetPixelFormat(pf24bit);
    EXPECT_THROW_MSG(Posterize(zeroFirst, 0), EInvalidOp, "Invalid floating point operation");
    EXPECT_TRUE(SameBitmap(expected, zeroFirst));

    TBitmap nonZeroFirst = RandomBitmap(4, 3, pf24bit, 6);
    nonZeroFirst.ScanLine(0)[0] = 7;
    nonZeroFirst.ScanLine(2)[0] = 0; // a zero elsewhere does not matter
    const TBitmap before = nonZeroFirst;
    EXPECT_THROW_MSG(Posterize(nonZeroFirst, 0), EZeroDivide, "Floating point division by zero");
    EXPECT_TRUE(SameBitmap(before, nonZeroFirst));
}

// The callback gets the picture after each step: the first must equal a plain solarize at 128 and
// the third the finished effect. The second is only counted.
TEST(UImageEffects, GoldShowsEachOfItsThreeSteps) {
    const TBitmap input = RandomBitmap(5, 3, pf24bit, 3);
    std::vector<TBitmap> steps;
    TBitmap bitmap = input;
    Gold(bitmap, {}, [&steps](const TBitmap& step) { steps.push_back(step); });
    ASSERT_EQ(steps.size(), 3u);
    TBitmap solarized = input;
    Solarize(solarized, 128);
    EXPECT_TRUE(SameBitmap(solarized, steps[0]));
    EXPECT_TRUE(SameBitmap(RefGold(input), steps[2]));
}

TEST(UImageEffects, ProgressRunsToOneAndCancelStopsWithEAborted) {
    TBitmap bitmap = RandomBitmap(300, 2000, pf24bit, 4); // several progress bands
    std::vector<double> seen;
    Negative(bitmap, [&seen](double f) {
        seen.push_back(f);
        return true;
    });
    // At least two reports are needed for the order check to mean anything. Fractions may repeat
    // but not go back, and the last must be 1.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_DOUBLE_EQ(seen.back(), 1.0);

    int calls = 0;
    // The fifth call is the first to return false. The count of exactly five below shows that
    // progress is not asked again after a refusal.
    EXPECT_THROW_MSG(Emboss(bitmap, 1000000, [&calls](double) { return ++calls < 5; }), EAborted,
                     "Operation aborted");
    EXPECT_EQ(calls, 5);
}

} // namespace
} // namespace qv
