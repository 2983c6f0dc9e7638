// Hiding a file's bytes in the low bits of a 24-bit bitmap, and reading them
// back.
//
// The hidden-data layout is a stored format; bitmaps written by any earlier
// version must read back bit-exactly:
//   - The top-left pixel (the header pixel) holds BitsPerChannel n (1..8) as
//   four bits: bits 0
//     and 1 of n in bits 0 and 1 of its blue byte, bit 2 in bit 0 of green, bit
//     3 in bit 0 of red. Its other bits keep the cover's values.
//   - After it, the positions run over the pixels in row-major order from the
//   top row (row 0 as
//     displayed), the colour bytes of a pixel in the order blue, green, red,
//     and within a byte bits 0 to n-1. The image offers P = 3 * n * (W * H - 1)
//     positions.
//   - The payload is the 32-bit data size S, least significant bit first,
//   followed by the S data
//     bytes in order, each least significant bit first. Everything else keeps
//     the cover's bits.
//   - A payload fits only if 32 + 8 * S + 1 <= P: the reader steps past every
//   bit it reads, the
//     last one included, and that step must stay inside the image.
// One-pixel-wide images are accepted: the positions continue from the header
// pixel with the first pixel of row 1, exactly as the row-major order says.
#pragma once

#include "core/image/TBitmap.h"

#include <cstdint>
#include <filesystem>
#include <istream>
#include <ostream>
#include <span>
#include <vector>

namespace qv {

// clang-format off
inline constexpr const char* MsgCoverNot24Bit =
    "The image must have a 24-bit depth.";
inline constexpr const char* MsgSourceEmpty =
    "The source file is 0 bytes. There's nothing to hide.";
inline constexpr const char* MsgImageTooSmall =
    "The image is not big enough to accommodate the file.";
inline constexpr const char* MsgRevealNot24Bit =
    "The image doesn't have a 24-bit depth. It surely hasn't been created by this program.";
inline constexpr const char* MsgBadBitsPerChannel =
    "The BitsPerChannel value is not in the range 1-8.\r\n"
    "This is probably caused by an image that doesn't contain any hidden data.";
inline constexpr const char* MsgBadStoredSize =
    "The stored size of the hidden data is not correct.\r\n"
    "This is probably caused by an image that doesn't contain any hidden data.";
inline constexpr const char* MsgEndOfImage =
    "The end of the image was reached while trying to read the hidden information.\r\n"
    "This is probably caused by an image that doesn't contain any hidden data.";
// clang-format on

/// The number of hidden-bit positions of a `width` x `height` image at
/// `BitsPerChannel` bits per colour byte: 3 * n * (W * H - 1), in 64-bit
/// arithmetic; 0 for an empty image.
[[nodiscard]] std::int64_t StegPositions(int width, int height, int BitsPerChannel) noexcept;

/// True when `size` data bytes fit: 8 * size + 33 <= positions (64-bit
/// arithmetic).
[[nodiscard]] bool StegFits(std::uint64_t size, int width, int height, int BitsPerChannel) noexcept;

/// How many rows from the top hiding `size` bytes with BitsPerChannel bits may change: the
/// header pixel's row down to the row of the payload's last carrier byte, at most all rows.
[[nodiscard]] int StegRowsTouched(int width, int height, int BitsPerChannel,
                                  std::uint64_t size) noexcept;

/// The walk over the positions one bit at a time, as the layout defines it: the
/// current row (0-based), column (1-based), channel (1 blue, 2 green, 3 red),
/// bit index (0..n-1) and the address of the current pixel. The routines below
/// move whole colour bytes at once; this cursor is the definition they are
/// checked against.
class BitCursor {
public:
    /// The start state: row 0, column 2, channel 1, bit 0 (row 1, column 1 for a
    /// one-pixel-wide image). `bitmap` must be 24-bit and outlive the cursor.
    BitCursor(TBitmap& bitmap, int BitsPerChannel);

    /// The colour byte of the current position. Only valid while AtEnd() is
    /// false.
    [[nodiscard]] std::uint8_t& Byte() const noexcept { return Pixel[Channel - 1]; }
    /// True when the cursor has run past the last pixel of the bottom row.
    [[nodiscard]] bool AtEnd() const noexcept { return Row >= fBitmap.Height(); }

    /// Steps to the next position. Throws Exception(MsgEndOfImage) when the step
    /// leads past the last pixel of the bottom row.
    void Advance();

    int Row = 0;
    int Column = 2;
    int Channel = 1;
    int BitIndex = 0;
    std::uint8_t* Pixel = nullptr;

private:
    TBitmap& fBitmap;
    int fBits;
};

/// Writes the header pixel and the payload (size and `data`) into a 24-bit
/// bitmap. Throws Exception(MsgCoverNot24Bit) for another pixel format,
/// Exception(MsgImageTooSmall) when the data do not fit, EInvalidOperation when
/// BitsPerChannel is outside 1..8 or `data` is empty or longer than 2^31 - 1
/// bytes.
void EmbedBytes(TBitmap& bitmap, std::span<const std::uint8_t> data, int BitsPerChannel);

/// As EmbedBytes, with the data read from `source` from its beginning, whatever
/// its position. Throws EFileError when the stream cannot be read.
void EmbedStream(TBitmap& bitmap, std::istream& source, int BitsPerChannel);

/// Reads the header and payload out of a 24-bit bitmap and returns the data
/// bytes. Throws Exception with MsgRevealNot24Bit, MsgBadBitsPerChannel,
/// MsgBadStoredSize or MsgEndOfImage, checked in that order. Nothing is
/// allocated beyond what the image can hold, whatever size is stored.
[[nodiscard]] std::vector<std::uint8_t> ExtractBytes(const TBitmap& bitmap);

/// As ExtractBytes, writing the data bytes to `output`. When the stored size
/// runs past the end of the image, the whole bytes read up to there are written
/// before the error is thrown.
void ExtractStream(const TBitmap& bitmap, std::ostream& output);

/// The checks of a hide on bitmap and data (24-bit, data not empty, data fit)
/// in that order, then EmbedBytes. Throws Exception with MsgCoverNot24Bit,
/// MsgSourceEmpty or MsgImageTooSmall.
void HideInBitmap(TBitmap& bitmap, std::span<const std::uint8_t> data, int BitsPerChannel);

/// Reads a Windows bitmap file whatever its extension. Throws EFileError or
/// EInvalidGraphic.
[[nodiscard]] TBitmap LoadBitmapFile(const std::filesystem::path& path);

/// Hides the bytes of the file `source` in the bitmap file `cover` and writes
/// the result to `output` as an uncompressed 24-bit bitmap. Checks in order:
/// the cover loads and is 24-bit, the source opens, is not empty and fits.
/// Throws Exception with the messages above, or the platform-like file errors.
/// The output is written to a temporary name and renamed: after a failure no
/// new output exists and an earlier file of that name is untouched. Source and
/// cover are never changed.
void HideFileInBitmap(const std::filesystem::path& source, const std::filesystem::path& cover,
                      const std::filesystem::path& output, int BitsPerChannel);

/// Reads the hidden bytes out of the bitmap file `bitmapFile` and writes them
/// to `output`, replacing a file of that name. Throws as ExtractBytes, or the
/// platform-like file errors; after a failure no partial output exists and an
/// earlier file of that name is untouched.
void RevealFileFromBitmap(const std::filesystem::path& bitmapFile,
                          const std::filesystem::path& output);

} // namespace qv
