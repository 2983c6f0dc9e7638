// Small arithmetic helpers shared by every pixel and cipher routine.
#pragma once

#include <cmath>
#include <cstdint>

namespace qv {

/// Clamps an integer to the byte range 0..255.
constexpr std::uint8_t Clamp255(int value) noexcept {
    return static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

/// Rounds to the nearest integer with exact halves going to the even neighbour, as the
/// platform's Round does (banker's rounding). Values outside the 64-bit range are undefined.
inline std::int64_t RoundHalfEven(double value) noexcept {
    // nearbyint uses the current rounding mode, which is round-to-nearest-even unless a caller
    // changed it; std::rint would be the same. We never change the mode.
    return static_cast<std::int64_t>(std::nearbyint(value));
}

/// RoundHalfEven for the 80-bit extended type where the compiler has it.
inline std::int64_t RoundHalfEven(long double value) noexcept {
    return static_cast<std::int64_t>(std::nearbyintl(value));
}

} // namespace qv
