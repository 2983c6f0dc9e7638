// The program's colour value: $00BBGGRR, red in the low byte.
#pragma once

#include <cstdint>

namespace qv {

/// A colour as stored in settings: red in bits 0-7, green 8-15, blue 16-23, upper byte 0.
using TColor = std::int32_t;

/// A colour split into pixel-byte order.
struct TColorBytes {
    std::uint8_t Blue;
    std::uint8_t Green;
    std::uint8_t Red;
};

/// Splits a TColor into its blue, green and red bytes by the bit fields above.
constexpr TColorBytes SplitColor(TColor color) noexcept {
    const auto bits = static_cast<std::uint32_t>(color);
    return {static_cast<std::uint8_t>((bits >> 16) & 0xFFu),
            static_cast<std::uint8_t>((bits >> 8) & 0xFFu),
            static_cast<std::uint8_t>(bits & 0xFFu)};
}

/// Builds a TColor from red, green and blue bytes.
constexpr TColor RGBColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) noexcept {
    return static_cast<TColor>(static_cast<std::uint32_t>(red) |
                               (static_cast<std::uint32_t>(green) << 8) |
                               (static_cast<std::uint32_t>(blue) << 16));
}

} // namespace qv
