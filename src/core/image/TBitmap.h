// The device-independent bitmap every effect, capture and steganography routine works on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv {

/// Pixel formats. pf24bit and pf32bit are the working formats; the others arrive from BMP files
/// and are reported as such until a caller converts them.
enum class TPixelFormat {
    pf1bit,
    pf4bit,
    pf8bit,
    pf15bit, ///< 16 bits per pixel, 5-5-5 (the BMP default for 16 bits)
    pf16bit, ///< 16 bits per pixel, 5-6-5
    pf24bit,
    pf32bit,
};
using enum TPixelFormat;

/// Bits per pixel of a format.
int BitsPerPixel(TPixelFormat format) noexcept;

/// One palette entry in file order: blue, green, red, reserved.
struct TPaletteEntry {
    std::uint8_t Blue = 0;
    std::uint8_t Green = 0;
    std::uint8_t Red = 0;
    std::uint8_t Reserved = 0;
    friend bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};

/// A bitmap laid out as a bottom-up device-independent bitmap: rows padded to 4 bytes, the
/// bottom row first in memory, so ScanLine(Height() - 1) is the start of the pixel memory (the
/// filter engine borrows a 32-bit bitmap's pixels that way). Row 0 of ScanLine is the top row as
/// displayed. 24-bit pixels are blue, green, red; 32-bit pixels add a fourth byte.
/// Copies are deep (value semantics).
class TBitmap {
public:
    TBitmap() = default;
    /// A bitmap of the given size and format with all pixel bytes zero. Throws EInvalidOperation
    /// for negative sizes or sizes whose pixel memory exceeds MaxPixelBytes.
    TBitmap(int width, int height, TPixelFormat format = pf24bit);
    /// A bitmap whose pixel bytes the caller is about to write in full (decoders, conversions):
    /// the memory is not filled first, only the row padding is zeroed. Same limits as above.
    [[nodiscard]] static TBitmap ForOverwrite(int width, int height, TPixelFormat format = pf24bit);

    TBitmap(const TBitmap& other);
    TBitmap& operator=(const TBitmap& other);
    TBitmap(TBitmap&& other) noexcept;
    TBitmap& operator=(TBitmap&& other) noexcept;
    ~TBitmap() = default;

    [[nodiscard]] int Width() const noexcept { return fWidth; }
    [[nodiscard]] int Height() const noexcept { return fHeight; }
    [[nodiscard]] TPixelFormat PixelFormat() const noexcept { return fFormat; }
    [[nodiscard]] bool Empty() const noexcept { return fWidth == 0 || fHeight == 0; }

    /// Changes the pixel format. The format it already has leaves the bitmap untouched; otherwise
    /// pixels are converted (to 24 or 32 bits from any format; a 32-bit result gets a fourth byte
    /// of 0). Conversion to the palette and 16-bit formats is not offered (EInvalidOperation).
    /// 32 to 24 bits works in place; 24 to 32 bits too when the memory has room (see Allocate).
    void SetPixelFormat(TPixelFormat format);

    /// Makes this a bitmap of the given size and format whose pixel bytes the caller is about to
    /// write in full, as ForOverwrite does, but keeps the memory already held when it is large
    /// enough: no allocation and no fresh pages. The palette is dropped. Same limits as above.
    void PrepareForOverwrite(int width, int height, TPixelFormat format);

    /// Changes the size, keeping the overlapping top-left part of the picture; new pixels are 0.
    void SetSize(int width, int height);
    void SetWidth(int width) { SetSize(width, fHeight); }
    void SetHeight(int height) { SetSize(fWidth, height); }

    /// Address of the first pixel byte of row y, counted from the top (0 <= y < Height()).
    [[nodiscard]] std::uint8_t* ScanLine(int y) noexcept {
        return fPixels.get() + static_cast<std::size_t>(fHeight - 1 - y) * fStride;
    }
    [[nodiscard]] const std::uint8_t* ScanLine(int y) const noexcept {
        return fPixels.get() + static_cast<std::size_t>(fHeight - 1 - y) * fStride;
    }

    /// Bytes per row including the padding to a multiple of 4.
    [[nodiscard]] std::size_t RowStride() const noexcept { return fStride; }
    /// Bytes of pixel data in a row without padding.
    [[nodiscard]] std::size_t RowBytes() const noexcept;
    /// All pixel memory, bottom row first.
    [[nodiscard]] std::uint8_t* Bits() noexcept { return fPixels.get(); }
    [[nodiscard]] const std::uint8_t* Bits() const noexcept { return fPixels.get(); }
    [[nodiscard]] std::size_t SizeInBytes() const noexcept { return fSize; }

    /// The palette of a 1-, 4- or 8-bit bitmap (empty otherwise).
    [[nodiscard]] const std::vector<TPaletteEntry>& Palette() const noexcept { return fPalette; }
    void SetPalette(std::vector<TPaletteEntry> palette) { fPalette = std::move(palette); }

    /// For 16-bit bitmaps read with explicit masks: red, green, blue masks (else the defaults of
    /// the format).
    [[nodiscard]] const std::array<std::uint32_t, 3>& ColorMasks() const noexcept { return fMasks; }
    void SetColorMasks(const std::array<std::uint32_t, 3>& masks) { fMasks = masks; }

    /// The largest pixel memory a bitmap may hold (1 GiB); larger requests throw.
    static constexpr std::size_t MaxPixelBytes = std::size_t{1} << 30;

    /// Equal size, format, palette and pixel bytes (padding bytes ignored).
    friend bool operator==(const TBitmap& a, const TBitmap& b) noexcept;

private:
    struct TFree {
        void operator()(std::uint8_t* memory) const noexcept;
    };
    enum class TFill {
        Zero,
        Padding
    };

    void Allocate(int width, int height, TPixelFormat format, TFill fill);
    void ZeroPadding() noexcept;
    /// Sets the size, format, stride and the 15/16-bit colour masks of the pixels held.
    void SetGeometry(int width, int height, TPixelFormat format, std::size_t stride) noexcept;
    void Expand24To32InPlace();
    void Pack32To24InPlace();

    int fWidth = 0;
    int fHeight = 0;
    TPixelFormat fFormat = pf24bit;
    std::size_t fStride = 0;
    std::unique_ptr<std::uint8_t[], TFree> fPixels;
    std::size_t fSize = 0;
    /// Bytes the memory can hold; a 24-bit picture gets room for its 32-bit form, so the filter
    /// engine's conversion needs no second picture (untouched room costs no physical memory).
    std::size_t fCapacity = 0;
    std::vector<TPaletteEntry> fPalette;
    std::array<std::uint32_t, 3> fMasks{0x7C00u, 0x03E0u, 0x001Fu};
};

/// The stride of a row of `width` pixels at `bitsPerPixel`, padded to 4 bytes.
std::size_t DibStride(std::int64_t width, int bitsPerPixel) noexcept;

/// Calls rowFn(y) for each row y in [top, bottom), the bottom one first. A bitmap keeps its bottom
/// row first in memory, so this walks the memory upwards, which the processor's prefetching
/// follows far better than a walk down the picture: a pass over a large picture whose rows stand
/// alone takes about half the time.
template <class RowFn>
void ForRowsUpwards(int top, int bottom, RowFn&& rowFn) {
    for (int y = bottom; y-- > top;) {
        rowFn(y);
    }
}

/// Widens `width` blue, green, red pixels to four bytes each, the fourth 0. The rows must not
/// overlap (the loop is vectorised on that promise).
void ExpandRow24To32(const std::uint8_t* __restrict in, std::uint8_t* __restrict out,
                     int width) noexcept;

/// Narrows `width` pixels of four bytes to blue, green, red, dropping the fourth byte. The rows
/// must not overlap.
void PackRow32To24(const std::uint8_t* __restrict in, std::uint8_t* __restrict out,
                   int width) noexcept;

/// Told about every fresh picture-sized block before its first use, so the platform can advise
/// the system about it (large pages); nothing by default. Set once at start-up.
using TLargeBlockAdvice = void (*)(void* memory, std::size_t bytes);
void SetLargeBlockAdvice(TLargeBlockAdvice advice) noexcept;

} // namespace qv
