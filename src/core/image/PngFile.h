// PNG files through libpng.
#pragma once

#include "core/image/TBitmap.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qv {

/// Reads any PNG (all bit depths, palettes, grey, alpha, interlacing) into a 24-bit bitmap, or a
/// 32-bit one whose fourth byte is the alpha when the file has transparency. Throws
/// EInvalidGraphic naming `name`.
TBitmap ReadPng(std::span<const std::uint8_t> bytes, std::string_view name);

/// Writes 8-bit RGB without alpha, deflate level 7, filter Sub on every row, no interlacing,
/// IDAT chunks of at most 65535 bytes.
std::vector<std::uint8_t> WritePng(const TBitmap& bitmap);

} // namespace qv
