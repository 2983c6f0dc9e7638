// Windows bitmap files.
#pragma once

#include "core/image/TBitmap.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace qv {

/// Reads a BMP file: BITMAPCOREHEADER, BITMAPINFOHEADER and the later V4/V5 headers; bottom-up
/// and top-down; BI_RGB and BI_BITFIELDS at 1, 4, 8, 16, 24 and 32 bits; BI_RLE8 and BI_RLE4.
/// Every header field is checked before use. Throws EInvalidGraphic naming `name` and the problem.
TBitmap ReadBmp(std::span<const std::uint8_t> bytes, std::string_view name);

/// Reads a BMP file as ReadBmp does, uncompressed pixel data straight into the picture. Throws
/// EFileError when the file cannot be read.
TBitmap LoadBmpFile(const std::filesystem::path& path);

/// Writes an uncompressed bottom-up BMP with a BITMAPINFOHEADER: 24-bit for pf24bit and 32-bit for
/// pf32bit pictures; other formats are written as 24-bit.
std::vector<std::uint8_t> WriteBmp(const TBitmap& bitmap);

} // namespace qv

namespace qv {

/// Writes WriteBmp's file atomically, the pixels straight from the picture's memory.
void SaveBmpFile(const TBitmap& bitmap, const std::filesystem::path& path);

} // namespace qv
