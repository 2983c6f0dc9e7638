// JPEG files through libjpeg(-turbo).
#pragma once

#include "core/image/TBitmap.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qv {

/// Decodes a JPEG (colour or greyscale) into a 24-bit bitmap. Throws EInvalidGraphic naming
/// `name`.
TBitmap ReadJpeg(std::span<const std::uint8_t> bytes, std::string_view name);

/// Encodes with the encoder's defaults: quality 90, baseline, colour (YCbCr 4:2:0).
std::vector<std::uint8_t> WriteJpeg(const TBitmap& bitmap);

} // namespace qv
