/*
 * Checks the two texts made from a pixel colour: the hex form, and the caption that puts it
 * between a title and the decimal values.
 */
#include "core/capture/ColourReadout.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ColourReadout, HexTextHasTwoUpperCaseDigitsPerChannelInRgbOrder) {
    struct TCase {
        const char* Name = nullptr;
        TPixelColour Colour;
        const char* Text = nullptr;
    };
    // Three different channel values expose a swapped order, and values below 16 expose a missing
    // leading zero.
    const TCase cases[] = {
        {"black", {0, 0, 0}, "#000000"},
        {"white", {255, 255, 255}, "#FFFFFF"},
        {"channels kept apart", {0x12, 0xAB, 0x0F}, "#12AB0F"},
        {"low nibbles only", {1, 2, 3}, "#010203"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(HexColourText(c.Colour), c.Text);
    }
}

TEST(ColourReadout, CaptionAddsTheTextAndTheDecimalValues) {
    // 30, 144 and 255 are 1E, 90 and FF in hex.
    EXPECT_EQ(ColourReadoutCaption("Magnifier for Quorvane", {30, 144, 255}),
              "Magnifier for Quorvane - #1E90FF  (R 30, G 144, B 255)");
}

} // namespace
} // namespace qv
