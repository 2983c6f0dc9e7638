#include "core/image/TBitmap.h"

#include "core/base/Exception.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace qv {

int BitsPerPixel(TPixelFormat format) noexcept {
    switch (format) {
    case pf1bit:
        return 1;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    case pf15bit:
    case pf16bit:
        return 16;
    case pf24bit:
        return 24;
    case pf32bit:
        return 32;
    }
    return 24;
}

std::size_t DibStride(std::int64_t width, int bitsPerPixel) noexcept {
    const auto bits = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitsPerPixel);
    return static_cast<std::size_t>(((bits + 31u) / 32u) * 4u);
}

TBitmap::TBitmap(int width, int height, TPixelFormat format) {
    Allocate(width, height, format);
}

std::size_t TBitmap::RowBytes() const noexcept {
    return (static_cast<std::size_t>(fWidth) * static_cast<std::size_t>(BitsPerPixel(fFormat)) +
            7u) /
           8u;
}

void TBitmap::Allocate(int width, int height, TPixelFormat format) {
    if (width < 0 || height < 0) {
        throw EInvalidOperation("Invalid bitmap size " + std::to_string(width) + " x " +
                                std::to_string(height));
    }
    const std::size_t stride = DibStride(width, BitsPerPixel(format));
    if (height != 0 && stride > MaxPixelBytes / static_cast<std::size_t>(height)) {
        throw EInvalidOperation("Bitmap of " + std::to_string(width) + " x " +
                                std::to_string(height) + " pixels is too large");
    }
    std::vector<std::uint8_t> pixels(stride * static_cast<std::size_t>(height));
    fPixels = std::move(pixels);
    fWidth = width;
    fHeight = height;
    fFormat = format;
    fStride = stride;
    if (format == pf15bit) {
        fMasks = {0x7C00u, 0x03E0u, 0x001Fu};
    } else if (format == pf16bit) {
        fMasks = {0xF800u, 0x07E0u, 0x001Fu};
    }
}

void TBitmap::SetSize(int width, int height) {
    if (width == fWidth && height == fHeight) {
        return;
    }
    TBitmap resized(width, height, fFormat);
    resized.fPalette = fPalette;
    resized.fMasks = fMasks;
    const int rows = std::min(height, fHeight);
    const std::size_t bytes = std::min(resized.RowBytes(), RowBytes());
    for (int y = 0; y < rows; ++y) {
        std::memcpy(resized.ScanLine(y), ScanLine(y), bytes);
    }
    *this = std::move(resized);
}

namespace {

// Expands a masked channel value to 8 bits by replicating its top bits.
std::uint8_t Expand(std::uint32_t pixel, std::uint32_t mask) noexcept {
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) {
        ++shift;
    }
    int width = 0;
    while (shift + width < 32 && ((mask >> (shift + width)) & 1u) != 0) {
        ++width;
    }
    std::uint32_t value = (pixel & mask) >> shift;
    if (width >= 8) {
        return static_cast<std::uint8_t>(value >> (width - 8));
    }
    std::uint32_t result = 0;
    int filled = 0;
    while (filled < 8) {
        result = (result << width) | value;
        filled += width;
    }
    return static_cast<std::uint8_t>(result >> (filled - 8));
}

} // namespace

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == fFormat) {
        return;
    }
    if (format != pf24bit && format != pf32bit) {
        throw EInvalidOperation("Conversion to this pixel format is not supported");
    }
    TBitmap converted(fWidth, fHeight, format);
    const int outStep = format == pf32bit ? 4 : 3;
    const int bits = BitsPerPixel(fFormat);
    for (int y = 0; y < fHeight; ++y) {
        const std::uint8_t* in = ScanLine(y);
        std::uint8_t* out = converted.ScanLine(y);
        for (int x = 0; x < fWidth; ++x, out += outStep) {
            std::uint8_t b = 0;
            std::uint8_t g = 0;
            std::uint8_t r = 0;
            if (bits <= 8) {
                const int perByte = 8 / bits;
                const int shift = 8 - bits * (x % perByte + 1);
                const auto index = static_cast<unsigned>(in[x / perByte] >> shift) &
                                   ((1u << static_cast<unsigned>(bits)) - 1u);
                if (index < fPalette.size()) {
                    b = fPalette[index].Blue;
                    g = fPalette[index].Green;
                    r = fPalette[index].Red;
                }
            } else if (bits == 16) {
                const std::uint32_t pixel = static_cast<std::uint32_t>(in[2 * x]) |
                                            (static_cast<std::uint32_t>(in[2 * x + 1]) << 8);
                r = Expand(pixel, fMasks[0]);
                g = Expand(pixel, fMasks[1]);
                b = Expand(pixel, fMasks[2]);
            } else {
                const std::uint8_t* p = in + static_cast<std::ptrdiff_t>(x) * (bits / 8);
                b = p[0];
                g = p[1];
                r = p[2];
            }
            out[0] = b;
            out[1] = g;
            out[2] = r;
        }
    }
    *this = std::move(converted);
}

bool operator==(const TBitmap& a, const TBitmap& b) noexcept {
    if (a.fWidth != b.fWidth || a.fHeight != b.fHeight || a.fFormat != b.fFormat ||
        a.fPalette != b.fPalette) {
        return false;
    }
    const std::size_t bytes = a.RowBytes();
    for (int y = 0; y < a.fHeight; ++y) {
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), bytes) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace qv
