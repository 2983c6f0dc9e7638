// The magnifier's colour readout: the colour of one screen pixel as the text put on the clipboard
// and the caption that shows it for a moment.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

/// A screen pixel's colour as red, green and blue bytes.
struct TPixelColour {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
};

/// "#RRGGBB" with upper-case hexadecimal digits, the form colour fields and style sheets accept.
std::string HexColourText(TPixelColour colour);

/// The caption that shows a read colour: `caption`, then the hexadecimal text and the decimal
/// channel values ("Magnifier for Quorvane - #1E90FF  (R 30, G 144, B 255)").
std::string ColourReadoutCaption(const std::string& caption, TPixelColour colour);

} // namespace qv
