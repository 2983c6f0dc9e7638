/*
 * Keeps a picture as one block of rows, each padded to a multiple of four bytes, and copies,
 * resizes, converts and compares such pictures. Allocate obtains the block and SetGeometry records
 * the size, format, stride and byte count that describe it. The block may be larger than the
 * picture: fSize counts the bytes in use and fCapacity the bytes held, and the difference lets
 * copy assignment, PrepareForOverwrite and the 24-to-32-bit conversion work without a new
 * allocation. Pixel format conversion runs in place where the block allows it and otherwise builds
 * a second bitmap that is moved over the first.
 */
#include "core/image/TBitmap.h"

#include "core/base/Exception.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace qv {

namespace {

// Blocks from this size on are worth the platform's advice (a picture of about 1200 x 1200).
constexpr std::size_t LargeBlockBytes = std::size_t{4} << 20;

// Null means that no advice is given. It is atomic because one thread may set it while another
// allocates.
std::atomic<TLargeBlockAdvice> largeBlockAdvice{nullptr};

// Zeroed blocks come from calloc, which leaves fresh pages to the system's zero pages instead of
// writing every byte before the picture does.
std::uint8_t* AllocateBlock(std::size_t bytes, bool zero) {
    // An empty picture holds no block, so a null fPixels is a normal state, and a null result
    // further down can only mean that memory ran out.
    if (bytes == 0) {
        return nullptr;
    }
    void* memory = zero ? std::calloc(bytes, 1) : std::malloc(bytes);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    if (bytes >= LargeBlockBytes) {
        if (const TLargeBlockAdvice advice = largeBlockAdvice.load(std::memory_order_relaxed)) {
            advice(memory, bytes);
        }
    }
    return static_cast<std::uint8_t*>(memory);
}

} // namespace

// Affects later allocations only; blocks already held are not advised again. Relaxed order passes
// on the pointer itself but no other data written before it.
void SetLargeBlockAdvice(TLargeBlockAdvice advice) noexcept {
    largeBlockAdvice.store(advice, std::memory_order_relaxed);
}

// Blocks come from malloc or calloc, so they must go back through free, not delete.
void TBitmap::TFree::operator()(std::uint8_t* memory) const noexcept {
    std::free(memory);
}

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
    // Any value without a case of its own is counted as 24 bits.
    return 24;
}

// Rounds a row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 gives 4
// words, so 16 bytes for 15 used. A negative width turns into a huge unsigned number, so callers
// must reject it before they rely on the result.
std::size_t DibStride(std::int64_t width, int bitsPerPixel) noexcept {
    const auto bits = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitsPerPixel);
    return static_cast<std::size_t>(((bits + 31u) / 32u) * 4u);
}

TBitmap::TBitmap(int width, int height, TPixelFormat format) {
    Allocate(width, height, format, TFill::Zero);
}

// The pixels hold whatever the memory held before, so the caller must write every one of them;
// only the row padding is cleared.
TBitmap TBitmap::ForOverwrite(int width, int height, TPixelFormat format) {
    TBitmap bitmap;
    bitmap.Allocate(width, height, format, TFill::Padding);
    return bitmap;
}

TBitmap::TBitmap(const TBitmap& other)
    : fPalette(other.fPalette)
    , fMasks(other.fMasks) {
    Allocate(other.fWidth, other.fHeight, other.fFormat, TFill::Padding);
    // Set again because SetGeometry, called by Allocate, replaces the masks of 15-bit and 16-bit
    // pictures with the standard ones.
    fMasks = other.fMasks;
    // An empty picture has null pixel pointers, which memcpy may not be given even for zero bytes.
    if (fSize != 0) {
        std::memcpy(fPixels.get(), other.fPixels.get(), fSize);
    }
}

TBitmap& TBitmap::operator=(const TBitmap& other) {
    if (this == &other) {
        return *this;
    }
    if (fPixels && other.fSize != 0 && other.fSize <= fCapacity) {
        // The memory already held is large enough: copied into, it needs no allocation and no
        // fresh pages. The palette goes first, the one step that may throw.
        fPalette = other.fPalette;
        std::memcpy(fPixels.get(), other.fPixels.get(), other.fSize);
        fWidth = other.fWidth;
        fHeight = other.fHeight;
        fFormat = other.fFormat;
        fStride = other.fStride;
        // fCapacity is left alone: it describes the block, which has not changed, so a larger
        // picture can still be copied in later.
        fSize = other.fSize;
        fMasks = other.fMasks;
        return *this;
    }
    // Built aside first, so a failed allocation leaves this bitmap as it was. An empty source also
    // comes this way, and the move then releases the old block.
    TBitmap copy(other);
    *this = std::move(copy);
    return *this;
}

// The sizes are reset together with the pointer, so the source becomes an empty 24-bit bitmap
// instead of one whose geometry describes memory it no longer owns.
TBitmap::TBitmap(TBitmap&& other) noexcept
    : fWidth(std::exchange(other.fWidth, 0))
    , fHeight(std::exchange(other.fHeight, 0))
    , fFormat(std::exchange(other.fFormat, pf24bit))
    , fStride(std::exchange(other.fStride, 0))
    , fPixels(std::move(other.fPixels))
    , fSize(std::exchange(other.fSize, 0))
    , fCapacity(std::exchange(other.fCapacity, 0))
    , fPalette(std::move(other.fPalette))
    , fMasks(other.fMasks) {}

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
    if (this != &other) {
        fWidth = std::exchange(other.fWidth, 0);
        fHeight = std::exchange(other.fHeight, 0);
        fFormat = std::exchange(other.fFormat, pf24bit);
        fStride = std::exchange(other.fStride, 0);
        fPixels = std::move(other.fPixels);
        fSize = std::exchange(other.fSize, 0);
        fCapacity = std::exchange(other.fCapacity, 0);
        fPalette = std::move(other.fPalette);
        fMasks = other.fMasks;
    }
    return *this;
}

// Counts the bytes that hold pixels, without the padding: 10 pixels of 1 bit give (10 + 7) / 8 = 2
// bytes, while the stride is 4.
std::size_t TBitmap::RowBytes() const noexcept {
    return (static_cast<std::size_t>(fWidth) * static_cast<std::size_t>(BitsPerPixel(fFormat)) +
            7u) /
           8u;
}

void TBitmap::Allocate(int width, int height, TPixelFormat format, TFill fill) {
    if (width < 0 || height < 0) {
        throw EInvalidOperation("Invalid bitmap size " + std::to_string(width) + " x " +
                                std::to_string(height));
    }
    const std::size_t stride = DibStride(width, BitsPerPixel(format));
    // Dividing the limit instead of multiplying stride by height keeps the test itself from
    // overflowing.
    if (height != 0 && stride > MaxPixelBytes / static_cast<std::size_t>(height)) {
        throw EInvalidOperation("Bitmap of " + std::to_string(width) + " x " +
                                std::to_string(height) + " pixels is too large");
    }
    const std::size_t size = stride * static_cast<std::size_t>(height);
    std::size_t capacity = size;
    // Large 24-bit pictures get room for their 32-bit form, so that SetPixelFormat can expand them
    // in place. At 1200 x 1200 the size is 4,320,000 bytes and the capacity 5,760,000. If the
    // wider form would pass MaxPixelBytes, only the plain size is taken.
    if (format == pf24bit && size >= LargeBlockBytes) {
        const std::size_t wide = DibStride(width, 32) * static_cast<std::size_t>(height);
        capacity = wide <= MaxPixelBytes ? wide : size;
    }
    // The new block is obtained before the old one is released and before any member changes, so a
    // throw leaves the bitmap intact.
    fPixels.reset(AllocateBlock(capacity, fill == TFill::Zero));
    fCapacity = capacity;
    SetGeometry(width, height, format, stride);
    if (fill == TFill::Padding) {
        ZeroPadding();
    }
}

// Leaves fPixels and fCapacity to the caller, who must already hold at least stride * height
// bytes.
void TBitmap::SetGeometry(int width, int height, TPixelFormat format, std::size_t stride) noexcept {
    fWidth = width;
    fHeight = height;
    fFormat = format;
    fStride = stride;
    fSize = stride * static_cast<std::size_t>(height);
    // The masks are in the order red, green, blue, as SetPixelFormat reads them: five bits each
    // here, and 5, 6 and 5 for pf16bit. Other formats leave the masks untouched.
    if (format == pf15bit) {
        fMasks = {0x7C00u, 0x03E0u, 0x001Fu};
    } else if (format == pf16bit) {
        fMasks = {0xF800u, 0x07E0u, 0x001Fu};
    }
}

void TBitmap::PrepareForOverwrite(int width, int height, TPixelFormat format) {
    const std::size_t stride = DibStride(width, BitsPerPixel(format));
    // The sign tests come before the division, which protects it from a zero height and keeps a
    // stride computed from a negative width from being used. Sizes that fail them go to
    // ForOverwrite, where Allocate throws for negative ones.
    const bool fits = fPixels && width > 0 && height > 0 &&
                      stride <= fCapacity / static_cast<std::size_t>(height);
    if (!fits) {
        *this = ForOverwrite(width, height, format);
        return;
    }
    fPalette.clear();
    SetGeometry(width, height, format, stride);
    ZeroPadding();
}

void TBitmap::SetSize(int width, int height) {
    if (width == fWidth && height == fHeight) {
        return;
    }
    // The constructor zeroes the new block, so any area added on growing starts as zero bytes.
    TBitmap resized(width, height, fFormat);
    resized.fPalette = fPalette;
    resized.fMasks = fMasks;
    const int rows = std::min(height, fHeight);
    const std::size_t bytes = std::min(resized.RowBytes(), RowBytes());
    // Copied row by row because the two strides usually differ; only the part common to both
    // pictures is kept.
    for (int y = 0; y < rows; ++y) {
        std::memcpy(resized.ScanLine(y), ScanLine(y), bytes);
    }
    *this = std::move(resized);
}

namespace {

// Expands a masked channel value to 8 bits by replicating its top bits.
std::uint8_t Expand(std::uint32_t pixel, std::uint32_t mask) noexcept {
    // Without this test the search for the lowest set bit would never end.
    if (mask == 0) {
        return 0;
    }
    // Finds the lowest set bit and the length of the run above it, taking the mask to be one
    // unbroken run: 0x7C00 gives shift 10 and width 5.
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
    // Repeats the value until at least 8 bits are filled, then drops the surplus low bits. The
    // 5-bit value 22 becomes 22 * 32 + 22 = 726 with 10 bits filled, and 726 >> 2 is 181. Zero
    // stays 0 and 31 becomes 255, so the full range is reached.
    while (filled < 8) {
        result = (result << width) | value;
        filled += width;
    }
    return static_cast<std::uint8_t>(result >> (filled - 8));
}

} // namespace

// Clears the bytes between the end of the pixels and the end of each row, so that no leftover
// memory contents stay in the block. Rows that fill their stride, as 32-bit ones do, need no pass.
void TBitmap::ZeroPadding() noexcept {
    const std::size_t used = RowBytes();
    if (used == fStride) {
        return;
    }
    for (int y = 0; y < fHeight; ++y) {
        std::memset(ScanLine(y) + used, 0, fStride - used);
    }
}

namespace {

// Four pixels are three 32-bit words of blue, green, red and four words of four bytes: moved a
// word at a time, little-endian, they cost a few instructions instead of a dozen byte moves.
constexpr bool WordsAreLittleEndian = std::endian::native == std::endian::little;

// memcpy asks no alignment of the address and breaks no aliasing rule, as reading through a cast
// pointer could.
std::uint32_t LoadWord(const std::uint8_t* at) noexcept {
    std::uint32_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

void StoreWord(std::uint8_t* at, std::uint32_t word) noexcept {
    std::memcpy(at, &word, sizeof word);
}

} // namespace

// The row loops of the in-place conversions work from a copy of the source row, so they may
// assume that nothing overlaps.
void PackRow32To24(const std::uint8_t* __restrict in, std::uint8_t* __restrict out,
                   int width) noexcept {
    int x = 0;
    if constexpr (WordsAreLittleEndian) {
        for (; x + 4 <= width; x += 4) {
            const std::uint8_t* from = in + 4 * static_cast<std::ptrdiff_t>(x);
            std::uint8_t* to = out + 3 * static_cast<std::ptrdiff_t>(x);
            const std::uint32_t p0 = LoadWord(from);
            const std::uint32_t p1 = LoadWord(from + 4);
            const std::uint32_t p2 = LoadWord(from + 8);
            const std::uint32_t p3 = LoadWord(from + 12);
            // In memory order the three words are B0 G0 R0 B1, G1 R1 B2 G2 and R2 B3 G3 R3; the
            // fourth byte of each source pixel is masked or shifted out.
            StoreWord(to, (p0 & 0x00FFFFFFu) | (p1 << 24));
            StoreWord(to + 4, ((p1 >> 8) & 0xFFFFu) | (p2 << 16));
            StoreWord(to + 8, ((p2 >> 16) & 0xFFu) | (p3 << 8));
        }
    }
    // Finishes the last width % 4 pixels, or the whole row on a big-endian machine. For a width of
    // 10 the word loop handles 0 to 7 and this one 8 and 9.
    for (; x < width; ++x) {
        out[3 * x] = in[4 * x];
        out[3 * x + 1] = in[4 * x + 1];
        out[3 * x + 2] = in[4 * x + 2];
    }
}

void ExpandRow24To32(const std::uint8_t* __restrict in, std::uint8_t* __restrict out,
                     int width) noexcept {
    int x = 0;
    if constexpr (WordsAreLittleEndian) {
        for (; x + 4 <= width; x += 4) {
            const std::uint8_t* from = in + 3 * static_cast<std::ptrdiff_t>(x);
            std::uint8_t* to = out + 4 * static_cast<std::ptrdiff_t>(x);
            const std::uint32_t a = LoadWord(from);
            const std::uint32_t b = LoadWord(from + 4);
            const std::uint32_t c = LoadWord(from + 8);
            // The inverse of the packing: each pixel is gathered from one or two source words, and
            // the masks and shifts leave its fourth byte zero. Exactly 12 bytes are read for 4
            // pixels, so the loads stay inside the row.
            StoreWord(to, a & 0x00FFFFFFu);
            StoreWord(to + 4, (a >> 24) | ((b & 0xFFFFu) << 8));
            StoreWord(to + 8, (b >> 16) | ((c & 0xFFu) << 16));
            StoreWord(to + 12, c >> 8);
        }
    }
    for (; x < width; ++x) {
        out[4 * x] = in[3 * x];
        out[4 * x + 1] = in[3 * x + 1];
        out[4 * x + 2] = in[3 * x + 2];
        out[4 * x + 3] = 0;
    }
}

// Row r of the result starts at or before row r of the source, and its end lies before row r + 1
// of the source: walking the rows upwards from the bottom of memory, each row is copied aside
// before its place is overwritten and no later row is touched.
void TBitmap::Pack32To24InPlace() {
    const std::size_t stride = DibStride(fWidth, 24);
    const std::size_t used = 3 * static_cast<std::size_t>(fWidth);
    // Allocated before any pixel moves, so a throw here leaves the picture whole.
    std::vector<std::uint8_t> row(fStride);
    std::uint8_t* base = fPixels.get();
    // An empty picture has no pixel memory to walk (and null is no valid copy source).
    const std::size_t rows = fSize == 0 ? 0 : static_cast<std::size_t>(fHeight);
    for (std::size_t r = 0; r < rows; ++r) {
        std::memcpy(row.data(), base + r * fStride, fStride);
        std::uint8_t* out = base + r * stride;
        PackRow32To24(row.data(), out, fWidth);
        std::memset(out + used, 0, stride - used);
    }
    // Changed only after the loop, which still finds the source rows by the old stride. fCapacity
    // stays, so a later return to 32 bits fits in the same block.
    fStride = stride;
    fSize = stride * static_cast<std::size_t>(fHeight);
    fFormat = pf24bit;
}

// The mirror image: row r of the result starts at or after row r of the source and covers only
// source rows from r on, so walking downwards from the top of memory reads every row before it
// is overwritten.
void TBitmap::Expand24To32InPlace() {
    // The caller must have checked that the 32-bit rows fit in fCapacity. With a width of 5 the
    // stride grows from 16 to 20, so row 1 moves from byte 16 to byte 20.
    const std::size_t stride = DibStride(fWidth, 32);
    std::vector<std::uint8_t> row(fStride);
    std::uint8_t* base = fPixels.get();
    // The decrement inside the test visits fHeight - 1 down to 0 without the unsigned counter
    // wrapping in the body. No padding needs clearing, because 32-bit rows have none.
    for (std::size_t r = fSize == 0 ? 0 : static_cast<std::size_t>(fHeight); r-- > 0;) {
        std::memcpy(row.data(), base + r * fStride, fStride);
        ExpandRow24To32(row.data(), base + r * stride, fWidth);
    }
    fStride = stride;
    fSize = stride * static_cast<std::size_t>(fHeight);
    fFormat = pf32bit;
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == fFormat) {
        return;
    }
    if (format != pf24bit && format != pf32bit) {
        throw EInvalidOperation("Conversion to this pixel format is not supported");
    }
    // The target can only be 24-bit here, as equal formats have already returned. The fourth byte
    // of each pixel is lost.
    if (fFormat == pf32bit) {
        Pack32To24InPlace();
        return;
    }
    if (fFormat == pf24bit &&
        DibStride(fWidth, 32) * static_cast<std::size_t>(fHeight) <= fCapacity) {
        Expand24To32InPlace();
        return;
    }
    // Palette and 16-bit sources come here, and so do 24-bit ones whose block has no room for the
    // wider rows.
    TBitmap converted = ForOverwrite(fWidth, fHeight, format);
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
                // The leftmost pixel sits in the highest bits of its byte. With 4 bits and x = 3,
                // perByte is 2 and the shift is 8 - 4 * 2 = 0, the low half of byte 1.
                const int shift = 8 - bits * (x % perByte + 1);
                const auto index = static_cast<unsigned>(in[x / perByte] >> shift) &
                                   ((1u << static_cast<unsigned>(bits)) - 1u);
                // An index beyond the palette leaves the pixel black instead of reading past the
                // end.
                if (index < fPalette.size()) {
                    b = fPalette[index].Blue;
                    g = fPalette[index].Green;
                    r = fPalette[index].Red;
                }
            } else if (bits == 16) {
                // Put together byte by byte, low byte first, so the result does not depend on the
                // machine's byte order.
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
            if (outStep == 4) {
                // Must be written explicitly, since ForOverwrite leaves the pixel bytes
                // uninitialised.
                out[3] = 0;
            }
        }
    }
    *this = std::move(converted);
}

bool operator==(const TBitmap& a, const TBitmap& b) noexcept {
    if (a.fWidth != b.fWidth || a.fHeight != b.fHeight || a.fFormat != b.fFormat ||
        a.fPalette != b.fPalette) {
        return false;
    }
    // Only the bytes that hold pixels are compared, so differing padding does not make two
    // pictures unequal; the fourth byte of 32-bit pixels does count.
    const std::size_t bytes = a.RowBytes();
    for (int y = 0; y < a.fHeight; ++y) {
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), bytes) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace qv
