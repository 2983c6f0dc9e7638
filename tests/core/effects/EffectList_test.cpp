// The effect list: row texts from the settings and applying entry N as "Apply Effect" does.
#include "core/effects/EffectList.h"
#include "core/effects/UImageEffects.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qv {
namespace {

using test::RandomBitmap;
using test::SameBitmap;

TEST(EffectList, RowTextsFromTheSettings) {
    // The main window's effect list as the product documents it: the rows in this order, and
    // each amount after two spaces, here the default settings' amounts.
    EXPECT_EQ(EffectRowTexts(TSettings{}),
              (std::vector<std::string>{"Sepia  20", "Purple Haze  20", "Flaxen", "Gray scale avg",
                                        "Gray scale adv", "Negative", "Posterize  25",
                                        "Solarize  128", "Relief  80", "Emboss  0",
                                        "Threshold  120", "Gold", "FarmVille"}));
    TSettings settings;
    settings.sepia_depth = 300;
    settings.emboss_amt = -4;
    EXPECT_EQ(EffectRowText(0, settings), "Sepia  300");
    EXPECT_EQ(EffectRowText(9, settings), "Emboss  -4");
    // The command line's help and manual page give the same defaults by CLI name.
    EXPECT_EQ(EffectAmountDefaults(), "sepia 20, purple-haze 20, posterize 25, solarize 128, "
                                      "relief 80, emboss 0, threshold 120");
}

TEST(EffectList, EachEntryRunsItsActionWithTheSettings) {
    TSettings s;
    s.sepia_depth = 300; // low 8 bits: 44
    s.purple_depth = -1; // 255
    s.posterize_amt = 33;
    s.solarize_amt = 90;
    s.relief_amt = 60;
    s.emboss_amt = 2;
    s.threshold_amt = 100;
    s.light_color = 0x0000FF; // pure red
    s.dark_color = 0x123456;
    // One action per row of the list above, in its order: the documented effect of each row with
    // the settings' amount where the row shows one.
    const std::vector<std::function<void(TBitmap&)>> expected = {
        [](TBitmap& b) { Sepia(b, 44); },
        [](TBitmap& b) { PurpleHaze(b, 255); },
        [](TBitmap& b) { Flaxen(b); },
        [](TBitmap& b) { GrayScaleAvg(b); },
        [](TBitmap& b) { GrayScaleAdv(b); },
        [](TBitmap& b) { Negative(b); },
        [](TBitmap& b) { Posterize(b, 33); },
        [](TBitmap& b) { Solarize(b, 90); },
        [](TBitmap& b) { Relief(b, 60); },
        [](TBitmap& b) { Emboss(b, 2); },
        [](TBitmap& b) {
            Threshold(b, 100, {0, 0, 255}, {0x12, 0x34, 0x56});
        },
        [](TBitmap& b) { Gold(b); },
        [](TBitmap& b) { PaletteMap(b); },
    };
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kEffectCount));
    for (int i = 0; i < kEffectCount; ++i) {
        const TBitmap input = RandomBitmap(7, 5, pf32bit, static_cast<std::uint32_t>(40 + i));
        TBitmap viaList = input;
        int steps = 0;
        ApplyEffect(i, s, viaList, {{}, [&steps](const TBitmap&) { ++steps; }});
        TBitmap direct = input;
        expected[static_cast<std::size_t>(i)](direct);
        EXPECT_TRUE(SameBitmap(direct, viaList)) << EffectRowText(i, s);
        EXPECT_EQ(steps, i == 11 ? 3 : 1) << EffectRowText(i, s);
    }
}

// Reading one picture and writing another must give exactly what the in-place effect gives,
// whatever the source's format and whatever the result held before, and leave the source alone.
// Several bands (1000 x 200) check that each row is copied by the band that rewrites it.
TEST(EffectList, ASourceIntoAResultEqualsTheEffectInPlace) {
    TSettings s;
    s.emboss_amt = 2;
    const int sizes[][2] = {{1, 1}, {19, 3}, {37, 5}, {1000, 200}};
    std::uint32_t seed = 60;
    for (int i = 0; i < kEffectCount; ++i) {
        for (const auto& size : sizes) {
            for (const TPixelFormat format : {pf24bit, pf32bit, pf8bit}) {
                SCOPED_TRACE(testing::Message()
                             << EffectRowText(i, s) << " on " << size[0] << "x" << size[1] << ", "
                             << BitsPerPixel(format) << " bits");
                const TBitmap source = RandomBitmap(size[0], size[1], format, ++seed);
                TBitmap inPlace = source;
                ApplyEffect(i, s, inPlace);
                // The result starts empty, larger than needed (its memory kept) or smaller.
                TBitmap empty;
                TBitmap larger = RandomBitmap(size[0] + 3, size[1] + 2, pf24bit, seed);
                TBitmap smaller(1, 1, pf32bit);
                const std::uint8_t* largerMemory = larger.Bits();
                for (TBitmap* result : {&empty, &larger, &smaller}) {
                    ApplyEffect(i, s, source, *result);
                    EXPECT_TRUE(SameBitmap(inPlace, *result));
                }
                if (format == pf24bit) {
                    EXPECT_EQ(larger.Bits(), largerMemory);
                }
                EXPECT_TRUE(SameBitmap(RandomBitmap(size[0], size[1], format, seed), source));
            }
        }
    }
}

TEST(EffectList, NegativeTwiceGivesTheImageBack) {
    const TBitmap input = RandomBitmap(5, 3, pf24bit, 9);
    TBitmap image = input;
    ApplyEffect(5, {}, image);
    ApplyEffect(5, {}, image);
    EXPECT_TRUE(SameBitmap(input, image));
}

TEST(EffectList, IndexOutsideTheListIsRefused) {
    TBitmap image(2, 2);
    EXPECT_THROW(ApplyEffect(-1, {}, image), EInvalidOperation);
    EXPECT_THROW(ApplyEffect(13, {}, image), EInvalidOperation);
}

TEST(EffectList, CancelledEffectLeavesTheImageAsItWas) {
    const TBitmap input = RandomBitmap(40, 30, pf32bit, 5);
    for (const int index : {5, 9, 11}) { // one band, many passes, a composite
        TSettings settings;
        settings.emboss_amt = 1000000;
        TBitmap image = input;
        TEffectObserver observer;
        observer.Progress = [](double) { return false; }; // cancel at the first report
        EXPECT_THROW(ApplyEffect(index, settings, image, observer), EAborted) << index;
        EXPECT_TRUE(SameBitmap(input, image)) << index; // not even converted to 24 bits
    }
}

TEST(EffectList, CliNames) {
    EXPECT_EQ(EffectIndexByCliName("purple-haze"), 1);
    EXPECT_EQ(EffectIndexByCliName("farmville"), 12);
    EXPECT_EQ(EffectIndexByCliName("Sepia"), std::nullopt);
}

} // namespace
} // namespace qv
