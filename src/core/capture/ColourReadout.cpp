/*
 * Formats a pixel's colour for the clipboard and for the caption, which reuses the clipboard's
 * text so that both show the same digits.
 */
#include "core/capture/ColourReadout.h"

#include <array>

namespace qv {

std::string HexColourText(TPixelColour colour) {
    static constexpr std::array<char, 16> Digits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                    '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    std::string text = "#";
    for (const std::uint8_t channel : {colour.Red, colour.Green, colour.Blue}) {
        // The high four bits give the first digit, the low four the second: 0x1E becomes '1' and
        // then 'E'.
        text += Digits[channel >> 4U];
        text += Digits[channel & 0x0FU];
    }
    return text;
}

std::string ColourReadoutCaption(const std::string& caption, TPixelColour colour) {
    // to_string widens each byte to a number, so 30 prints as "30" and not as a character.
    return caption + " - " + HexColourText(colour) + "  (R " + std::to_string(colour.Red) + ", G " +
           std::to_string(colour.Green) + ", B " + std::to_string(colour.Blue) + ")";
}

} // namespace qv
