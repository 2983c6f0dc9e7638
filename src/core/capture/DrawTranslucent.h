// The stained-glass tint of the sniper windows: a weighted mix of every pixel with one colour.
#pragma once

#include "core/base/TColor.h"
#include "core/image/TBitmap.h"

#include <array>
#include <cstdint>

namespace qv {

/// One channel's tint as a lookup table: entry v is the new value of a channel whose old value is
/// v, that is (T * v + (100 - T) * c) / 100 rounded to the nearest integer with exact halves
/// going to the even neighbour. T above 100 would give weights outside 0..1; the result is then
/// clamped to 0..255 instead of wrapping.
std::array<std::uint8_t, 256> TintTable(std::uint8_t tint, std::uint8_t transparency) noexcept;

/// Tints a 24-bit bitmap in place: every channel of every pixel is mixed with the matching
/// channel of `color` (a TColor, red in the low byte), `transparency` percent of the old value
/// and the rest of the colour. Throws EInvalidOperation for a bitmap that is not 24-bit.
void DrawTranslucent(TBitmap& bitmap, TColor color, std::uint8_t transparency);

} // namespace qv
