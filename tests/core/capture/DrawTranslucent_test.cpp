/*
 * Checks that DrawTranslucent blends a tint into a 24-bit bitmap in place, rounding exact halves
 * to the even neighbour. Hand-worked single pixels fix the arithmetic, then random bitmaps are
 * compared with ReferenceTint, a plain version of the same formula. The remaining tests cover row
 * padding, a refused pixel format and an empty bitmap.
 */
#include "core/base/Exception.h"
#include "core/base/Numeric.h"
#include "core/capture/DrawTranslucent.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qv {
namespace {

// The tint written out per pixel with a floating-point quotient: the halves of (n / 100.0) are
// exact binary fractions, so RoundHalfEven sees them exactly.
TBitmap ReferenceTint(TBitmap bitmap, TColor color, int transparency) {
    const TColorBytes tint = SplitColor(color);
    // Pixels are stored blue, green, red, so x % 3 picks the tint value for the byte at x.
    const int channelTint[3] = {tint.Blue, tint.Green, tint.Red};
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width() * 3; ++x) {
            // Transparency is the share of the old pixel that stays: 100 would keep it, 0 would
            // give the pure tint. Up to 100 the sum is at most 25500, so the quotient fits a byte;
            // there is no clamping for larger values.
            const int sum = transparency * row[x] + (100 - transparency) * channelTint[x % 3];
            row[x] = static_cast<std::uint8_t>(RoundHalfEven(sum / 100.0));
        }
    }
    return bitmap;
}

struct TPixelCase {
    const char* Name;
    std::uint8_t Transparency;
    TColor Tint;
    // Braced values list blue first, unlike RGBColor, which takes red first: a half-strength
    // RGBColor(10, 20, 30) on black is expected as {15, 10, 5}.
    TColorBytes Before;
    TColorBytes After;
};

class DrawTranslucentPixel : public ::testing::TestWithParam<TPixelCase> {};

TEST_P(DrawTranslucentPixel, GivesTheWorkedValue) {
    const TPixelCase& c = GetParam();
    TBitmap bitmap(1, 1);
    bitmap.ScanLine(0)[0] = c.Before.Blue;
    bitmap.ScanLine(0)[1] = c.Before.Green;
    bitmap.ScanLine(0)[2] = c.Before.Red;
    DrawTranslucent(bitmap, c.Tint, c.Transparency);
    EXPECT_EQ(bitmap.ScanLine(0)[0], c.After.Blue);
    EXPECT_EQ(bitmap.ScanLine(0)[1], c.After.Green);
    EXPECT_EQ(bitmap.ScanLine(0)[2], c.After.Red);
}

// At 85 on black, 15 * 204 / 100 = 30.6 gives 31 and 15 * 255 / 100 = 38.25 gives 38. At 50, a
// pixel of 1 gives 0.5 -> 0 and one of 3 gives 1.5 -> 2. At 200 the bare formula would reach 510
// or -255, which must end as 255 and 0.
const TColor DesignTint = RGBColor(204, 255, 204);

// clang-format off
INSTANTIATE_TEST_SUITE_P(WorkedValues, DrawTranslucentPixel, ::testing::Values(
    TPixelCase{"DefaultsOnBlack",      85, DesignTint, {0, 0, 0},       {31, 38, 31}},
    TPixelCase{"DefaultsOnWhite",      85, DesignTint, {255, 255, 255}, {247, 255, 247}},
    TPixelCase{"NinetyNineOnBlackTint", 99, 0,         {200, 100, 50},  {198, 99, 50}},
    TPixelCase{"TenIsMostlyTint",      10, RGBColor(0, 100, 200), {0, 0, 0}, {180, 90, 0}},
    TPixelCase{"HalfDownToEven",       50, 0,          {1, 1, 1},       {0, 0, 0}},
    TPixelCase{"HalfUpToEven",         50, 0,          {3, 3, 3},       {2, 2, 2}},
    TPixelCase{"ChannelsKeepTheirTint", 50, RGBColor(10, 20, 30), {0, 0, 0}, {15, 10, 5}},
    TPixelCase{"AboveHundredClampsHigh", 200, 0,       {255, 255, 255}, {255, 255, 255}},
    TPixelCase{"AboveHundredClampsLow", 200, RGBColor(255, 255, 255), {0, 0, 0}, {0, 0, 0}}
), [](const auto& param) { return std::string(param.param.Name); });
// clang-format on

TEST(DrawTranslucent, MatchesThePlainFormulaOnAwkwardSizes) {
    const int sizes[][2] = {{1, 1}, {3, 1}, {1, 3}, {5, 7}, {127, 33}};
    const std::uint8_t weights[] = {10, 50, 85, 99};
    const TColor tints[] = {DesignTint, RGBColor(1, 2, 3), RGBColor(255, 0, 128)};
    // Each of the 60 combinations gets its own seed, and the failure text names the size, weight
    // and tint.
    std::uint32_t seed = 1;
    for (const auto& size : sizes) {
        for (const std::uint8_t weight : weights) {
            for (const TColor tint : tints) {
                const TBitmap original = test::RandomBitmap(size[0], size[1], pf24bit, seed++);
                // The original is read again after the call, so the copy must have pixels of its
                // own.
                TBitmap tinted = original;
                DrawTranslucent(tinted, tint, weight);
                EXPECT_TRUE(test::SameBitmap(ReferenceTint(original, tint, weight), tinted))
                    << size[0] << "x" << size[1] << " T=" << int{weight} << " tint=" << tint;
            }
        }
    }
}

TEST(DrawTranslucent, LeavesRowPaddingAlone) {
    TBitmap bitmap = test::RandomBitmap(5, 3, pf24bit, 7);
    const std::size_t padding = bitmap.RowStride() - bitmap.RowBytes();
    // Five pixels take 15 bytes. Without padding the loops below would check nothing and still
    // pass, so the test stops here instead.
    ASSERT_GT(padding, 0u);
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (std::size_t i = 0; i < padding; ++i) {
            bitmap.ScanLine(y)[bitmap.RowBytes() + i] = 0xAB;
        }
    }
    DrawTranslucent(bitmap, DesignTint, 85);
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (std::size_t i = 0; i < padding; ++i) {
            EXPECT_EQ(bitmap.ScanLine(y)[bitmap.RowBytes() + i], 0xAB) << "row " << y;
        }
    }
}

TEST(DrawTranslucent, RefusesBitmapsThatAreNot24Bit) {
    TBitmap bitmap(2, 2, pf32bit);
    EXPECT_THROW_MSG(DrawTranslucent(bitmap, DesignTint, 85), EInvalidOperation,
                     "DrawTranslucent needs a 24-bit bitmap");
}

TEST(DrawTranslucent, EmptyBitmapIsFine) {
    TBitmap bitmap;
    // Must return without raising the format error of the test above.
    DrawTranslucent(bitmap, DesignTint, 85);
    EXPECT_TRUE(bitmap.Empty());
}

} // namespace
} // namespace qv
