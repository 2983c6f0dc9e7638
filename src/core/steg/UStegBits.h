// Bit helpers of the steganography routines. Bits are numbered from 0 for the
// least significant.
#pragma once

#include <cstdint>

namespace qv {

/// True when bit `k` (0..31) of `value` is set.
[[nodiscard]] constexpr bool TestBit(std::uint32_t value, int k) noexcept {
    return ((value >> k) & 1u) != 0;
}

/// `value` with bit `k` (0..7) set.
[[nodiscard]] constexpr std::uint8_t SetByteBit(std::uint8_t value, int k) noexcept {
    return static_cast<std::uint8_t>(value | (1u << k));
}

/// `value` with bit `k` (0..7) cleared.
[[nodiscard]] constexpr std::uint8_t ClearByteBit(std::uint8_t value, int k) noexcept {
    return static_cast<std::uint8_t>(value & ~(1u << k));
}

/// `value` with bit `k` (0..7) set or cleared; the seven other bits stay as
/// they are.
[[nodiscard]] constexpr std::uint8_t PutByteBit(std::uint8_t value, int k, bool bit) noexcept {
    return bit ? SetByteBit(value, k) : ClearByteBit(value, k);
}

/// `value` with bit `k` (0..31) set.
[[nodiscard]] constexpr std::uint32_t SetIntBit(std::uint32_t value, int k) noexcept {
    return value | (std::uint32_t{1} << k);
}

/// `value` with bit `k` (0..31) cleared.
[[nodiscard]] constexpr std::uint32_t ClearIntBit(std::uint32_t value, int k) noexcept {
    return value & ~(std::uint32_t{1} << k);
}

} // namespace qv
