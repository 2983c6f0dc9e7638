// Windows bitmap files.
#pragma once

#include "core/base/FileIO.h"
#include "core/image/TBitmap.h"

#include <cstdint>
#include <filesystem>
#include <optional>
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

/// The rows of a plain 24-bit BMP file (uncompressed, bottom-up or top-down), read a band at a
/// time: a command that works row by row then holds no copy of the whole picture.
class TBmpRowReader {
public:
    /// Opens a BMP file whose pixels are plain 24-bit rows; nothing for any other kind of BMP
    /// (LoadBmpFile reads those). Throws as LoadBmpFile does for a file it cannot read or a header
    /// or pixel data it refuses.
    static std::optional<TBmpRowReader> Open(const std::filesystem::path& path);

    [[nodiscard]] int Width() const noexcept { return fWidth; }
    [[nodiscard]] int Height() const noexcept { return fHeight; }
    /// Reads the rows [top, top + count), counted from the top; Row gives each of them until the
    /// next call.
    void ReadRows(int top, int count);
    /// The blue, green, red pixels of row y, one of those the last ReadRows read.
    [[nodiscard]] const std::uint8_t* Row(int y) const noexcept;

private:
    TBmpRowReader(TInputFile file, int width, int height, bool topDown, std::uint64_t dataOffset);

    TInputFile fFile;
    int fWidth;
    int fHeight;
    bool fTopDown;
    std::uint64_t fDataOffset;
    std::size_t fStride;
    std::vector<std::uint8_t> fRows; ///< the rows read, in file order
    int fTop = 0;
    int fCount = 0;
};

/// The file and information headers WriteBmp writes before the pixels of a bottom-up picture of
/// this size and bit count.
std::vector<std::uint8_t> BmpFileHeader(int width, int height, int bits);

/// Writes an uncompressed bottom-up BMP with a BITMAPINFOHEADER: 24-bit for pf24bit and 32-bit for
/// pf32bit pictures; other formats are written as 24-bit.
std::vector<std::uint8_t> WriteBmp(const TBitmap& bitmap);

} // namespace qv

namespace qv {

/// Writes WriteBmp's file atomically, the pixels straight from the picture's memory.
void SaveBmpFile(const TBitmap& bitmap, const std::filesystem::path& path);

} // namespace qv
