// Picture files: the readers chosen by extension, and the three encodings Save writes.
#pragma once

#include "core/image/TBitmap.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace qv {

enum class TPictureFormat {
    Jpeg,
    Png,
    Bmp,
};

/// The reader for a file name's extension, compared without regard to case: "bmp"; "png";
/// "jpg", "jpeg" and "jpe" (the open dialog offers .jpe, so it is read as JPEG too).
std::optional<TPictureFormat> FormatFromExtension(const std::filesystem::path& path);

/// Reads a picture file with the reader its extension selects. Throws EFileError when the file
/// cannot be read, EInvalidGraphic for an unknown extension or for contents that are not a valid
/// picture of that kind (the message names the file and the problem).
TBitmap LoadPictureFile(const std::filesystem::path& path);

/// Decodes picture bytes of a known format; `name` appears in error messages.
TBitmap DecodePicture(std::span<const std::uint8_t> bytes, TPictureFormat format,
                      std::string_view name);

/// Encodes a bitmap as Save does: JPEG quality 90 baseline colour; PNG 8-bit RGB, deflate level 7,
/// Sub filter on every row, no interlacing, IDAT chunks of at most 65535 bytes; BMP 24-bit
/// uncompressed bottom-up. Pictures that are not 24-bit are converted on a copy first.
std::vector<std::uint8_t> EncodePicture(const TBitmap& bitmap, TPictureFormat format);

/// Encodes and writes atomically: a failure never leaves a half-written file in place of a good
/// one. Throws EFileError when the file cannot be written.
void SavePictureFile(const TBitmap& bitmap, const std::filesystem::path& path,
                     TPictureFormat format);

} // namespace qv
