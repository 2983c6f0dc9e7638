/*
 * Decodes Windows bitmaps from memory or disk and writes 24-bit and 32-bit ones. Reading has a
 * fixed order: ReadHeader parses the fields, StartPicture checks format, compression and data size
 * before it allocates, a pixel step fills the rows, and FinishPicture rearranges unusual 32-bit
 * channels. Later steps rely on the limits set by earlier ones. Long uncompressed files are
 * decoded from a short head plus direct reads into the picture, and TBmpRowReader reuses the same
 * checks to serve 24-bit rows in bands. Both writers share one header builder and emit the
 * picture's memory as it is, after converting other formats to 24-bit.
 */
#include "core/image/BmpFile.h"

#include "core/base/Exception.h"
#include "core/base/FileIO.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace qv {

namespace {

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;
constexpr std::uint32_t BI_BITFIELDS = 3;
constexpr std::uint32_t BI_ALPHABITFIELDS = 6;
// Pictures larger than this many pixels are refused before anything is allocated.
constexpr std::int64_t MaxPixels = std::int64_t{1} << 28;

/// Bounds-checked little-endian reading of the file image.
class TReader {
public:
    // Keeps only views of the bytes and the name, so the owner of both has to outlive the reader.
    // Here the file size equals the bytes at hand, which makes Whole() true.
    TReader(std::span<const std::uint8_t> bytes, std::string_view name)
        : fBytes(bytes)
        , fName(name)
        , fFileSize(bytes.size()) {}
    /// A reader of the file's first bytes only, for a file of `fileSize` bytes.
    TReader(std::span<const std::uint8_t> head, std::uint64_t fileSize, std::string_view name)
        : fBytes(head)
        , fName(name)
        , fFileSize(fileSize) {}

    [[noreturn]] void Fail(const std::string& problem) const {
        throw EInvalidGraphic("Invalid bitmap file \"" + std::string(fName) + "\": " + problem);
    }

    // Tests the offset first, so the subtraction cannot wrap; comparing offset + count instead
    // could overflow. With 26 bytes, offset 24 and count 4 fail because only 2 bytes remain.
    void Need(std::size_t offset, std::size_t count, const char* what) const {
        if (offset > fBytes.size() || count > fBytes.size() - offset) {
            Fail(std::string("the file ends inside the ") + what);
        }
    }

    [[nodiscard]] std::uint16_t U16(std::size_t offset) const {
        Need(offset, 2, "header");
        return static_cast<std::uint16_t>(fBytes[offset] | (fBytes[offset + 1] << 8));
    }

    [[nodiscard]] std::uint32_t U32(std::size_t offset) const {
        Need(offset, 4, "header");
        return static_cast<std::uint32_t>(fBytes[offset]) |
               (static_cast<std::uint32_t>(fBytes[offset + 1]) << 8) |
               (static_cast<std::uint32_t>(fBytes[offset + 2]) << 16) |
               (static_cast<std::uint32_t>(fBytes[offset + 3]) << 24);
    }

    [[nodiscard]] std::int32_t I32(std::size_t offset) const {
        return static_cast<std::int32_t>(U32(offset));
    }

    [[nodiscard]] std::span<const std::uint8_t> Bytes() const noexcept { return fBytes; }
    [[nodiscard]] std::uint64_t FileSize() const noexcept { return fFileSize; }
    /// Whether the whole file is in Bytes().
    [[nodiscard]] bool Whole() const noexcept { return fFileSize == fBytes.size(); }

    /// Like Need, against the whole file's length.
    void NeedInFile(std::uint64_t offset, std::uint64_t count, const char* what) const {
        // A reader of the head holds only the start of a longer file, so pixel data is measured
        // against the real length here, while Need guards what is indexed in memory.
        if (offset > fFileSize || count > fFileSize - offset) {
            Fail(std::string("the file ends inside the ") + what);
        }
    }

private:
    std::span<const std::uint8_t> fBytes;
    std::string_view fName;
    std::uint64_t fFileSize;
};

// The header variants brought to one form. Sizes are 64-bit so that the product of two 32-bit
// fields cannot overflow; Masks are in red, green, blue, alpha order and mean something only when
// HasMasks is set.
struct THeader {
    std::int64_t Width = 0;
    std::int64_t Height = 0; // positive
    bool TopDown = false;
    int Bits = 0;
    std::uint32_t Compression = BI_RGB;
    std::uint32_t PaletteCount = 0;
    std::size_t PaletteOffset = 0;
    std::size_t PaletteEntrySize = 4;
    std::uint32_t Masks[4] = {0, 0, 0, 0};
    bool HasMasks = false;
    std::size_t DataOffset = 0;
};

THeader ReadHeader(const TReader& in) {
    if (in.Bytes().size() < 14 + 12 || in.U16(0) != 0x4D42) {
        in.Fail("not a Windows bitmap");
    }
    THeader h;
    h.DataOffset = in.U32(10);
    const std::uint32_t headerSize = in.U32(14);
    if (headerSize == 12) {
        // OS/2 core header: 16-bit sizes, 3-byte palette entries.
        h.Width = in.U16(18);
        h.Height = in.U16(20);
        if (in.U16(22) != 1) {
            in.Fail("the number of planes is not 1");
        }
        h.Bits = in.U16(24);
        h.PaletteEntrySize = 3;
    } else if (headerSize >= 40 && headerSize <= 256) {
        in.Need(14, headerSize, "header");
        h.Width = in.I32(18);
        const std::int32_t height = in.I32(22);
        if (height == INT32_MIN) {
            in.Fail("the height is out of range");
        }
        h.TopDown = height < 0;
        // Widened before the sign is flipped: -600 gives Height 600 and TopDown true.
        h.Height = height < 0 ? -static_cast<std::int64_t>(height) : height;
        if (in.U16(26) != 1) {
            in.Fail("the number of planes is not 1");
        }
        h.Bits = in.U16(28);
        h.Compression = in.U32(30);
        h.PaletteCount = in.U32(46);
        if (h.Compression == BI_BITFIELDS || h.Compression == BI_ALPHABITFIELDS) {
            // The masks follow the 40-byte header (or sit inside a V2+ header at the same place).
            const int count = h.Compression == BI_ALPHABITFIELDS ? 4 : 3;
            for (int i = 0; i < count; ++i) {
                h.Masks[i] = in.U32(14 + 40 + static_cast<std::size_t>(4 * i));
            }
            h.HasMasks = true;
        } else if (headerSize >= 56) {
            // V3 and later headers carry masks even for BI_RGB; they are ignored then.
        }
    } else {
        in.Fail("unknown header size " + std::to_string(headerSize));
    }
    h.PaletteOffset = 14 + (headerSize == 12 ? 12 : headerSize);
    // Only the 40-byte header has its masks behind it, and the palette then starts after them: 54
    // becomes 66 with three masks and 70 with four. Longer headers count the masks in their own
    // size.
    if (headerSize == 40 && h.HasMasks) {
        h.PaletteOffset += h.Compression == BI_ALPHABITFIELDS ? 16 : 12;
    }
    if (h.Width <= 0 || h.Height <= 0) {
        in.Fail("the size " + std::to_string(h.Width) + " x " + std::to_string(h.Height) +
                " is not a picture size");
    }
    // Both factors are positive and at most 32 bits wide, so the product fits. The limit of 2^28
    // lets 16384 x 16384 just pass; it also means that each side fits an int, which the later
    // casts rely on.
    if (h.Width * h.Height > MaxPixels) {
        in.Fail("the picture of " + std::to_string(h.Width) + " x " + std::to_string(h.Height) +
                " pixels is too large");
    }
    return h;
}

TPixelFormat FormatFor(const TReader& in, const THeader& h) {
    switch (h.Bits) {
    case 1:
        return pf1bit;
    case 4:
        return pf4bit;
    case 8:
        return pf8bit;
    case 16:
        // Only the green mask decides: 0x07E0, six bits of green, selects pf16bit, and other
        // masks, or none, select pf15bit. StartPicture then passes the file's masks to the bitmap.
        return h.HasMasks && h.Masks[1] == 0x07E0u ? pf16bit : pf15bit;
    case 24:
        return pf24bit;
    case 32:
        return pf32bit;
    default:
        in.Fail("unsupported bit count " + std::to_string(h.Bits));
    }
}

// Accepts only pairs of compression and bit count that a decoder here handles. Run-length data
// must be bottom-up, because ReadRle counts its rows from the bottom and does not look at TopDown.
void CheckCompression(const TReader& in, const THeader& h) {
    const bool ok = (h.Compression == BI_RGB) ||
                    (h.Compression == BI_RLE8 && h.Bits == 8 && !h.TopDown) ||
                    (h.Compression == BI_RLE4 && h.Bits == 4 && !h.TopDown) ||
                    ((h.Compression == BI_BITFIELDS || h.Compression == BI_ALPHABITFIELDS) &&
                     (h.Bits == 16 || h.Bits == 32));
    if (!ok) {
        in.Fail("unsupported compression " + std::to_string(h.Compression) + " at " +
                std::to_string(h.Bits) + " bits");
    }
    if (h.HasMasks) {
        const std::uint32_t limit = h.Bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        for (int i = 0; i < 3; ++i) {
            if ((h.Masks[i] & ~limit) != 0) {
                in.Fail("a colour mask is wider than the pixel");
            }
        }
    }
}

std::vector<TPaletteEntry> ReadPalette(const TReader& in, const THeader& h) {
    // Meant for 1, 4 or 8 bits only, which StartPicture ensures before the call. A stored count of
    // 0 means a full palette: 256 entries at 8 bits, 16 at 4 bits.
    const std::uint32_t maximum = 1u << h.Bits;
    std::uint32_t count = h.PaletteCount == 0 ? maximum : h.PaletteCount;
    if (count > maximum) {
        // Some writers store 256 entries for a 4-bit picture; only the usable ones matter.
        count = maximum;
    }
    in.Need(h.PaletteOffset, static_cast<std::size_t>(count) * h.PaletteEntrySize, "palette");
    // Sized to the full index range rather than to count, so a pixel index past the stored colours
    // still has an entry: an 8-bit file with 10 colours yields 256 entries.
    std::vector<TPaletteEntry> palette(maximum);
    const auto bytes = in.Bytes();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = bytes.data() + h.PaletteOffset + i * h.PaletteEntrySize;
        palette[i] = {entry[0], entry[1], entry[2], 0};
    }
    return palette;
}

void ReadUncompressed(const TReader& in, const THeader& h, TBitmap& bitmap) {
    const std::size_t fileStride = DibStride(h.Width, h.Bits);
    const auto rows = static_cast<std::size_t>(h.Height);
    // The last row is counted without its padding, since a file may end right after the pixels.
    // With 5 pixels at 24 bits a row has 15 bytes and the stride is 16, so 3 rows need 16 * 2 + 15
    // = 47 bytes.
    in.Need(h.DataOffset, fileStride * (rows - 1) + bitmap.RowBytes(), "pixel data");
    const std::uint8_t* data = in.Bytes().data() + h.DataOffset;
    for (std::size_t row = 0; row < rows; ++row) {
        // Row 0 of the file is the bottom row unless the height was negative.
        const int y = h.TopDown ? static_cast<int>(row) : static_cast<int>(rows - 1 - row);
        std::memcpy(bitmap.ScanLine(y), data + row * fileStride, bitmap.RowBytes());
    }
}

// Two 4-bit pixels share a byte, the left one in the high half, so the other half is kept while
// one is written. At x = 5 the low half of byte 2 changes. The caller must have checked x and y.
void SetIndex(TBitmap& bitmap, int bits, std::int64_t x, int y, unsigned index) {
    std::uint8_t* row = bitmap.ScanLine(y);
    if (bits == 8) {
        row[x] = static_cast<std::uint8_t>(index);
    } else {
        std::uint8_t& byte = row[x / 2];
        byte = (x % 2 == 0) ? static_cast<std::uint8_t>((byte & 0x0F) | (index << 4))
                            : static_cast<std::uint8_t>((byte & 0xF0) | (index & 0x0F));
    }
}

// Run-length decoding; pixels the runs skip keep index 0, as the platform leaves them.
void ReadRle(const TReader& in, const THeader& h, TBitmap& bitmap) {
    const auto bytes = in.Bytes();
    std::size_t at = h.DataOffset;
    std::int64_t x = 0;
    std::int64_t row = 0; // counted from the bottom
    auto next = [&]() -> unsigned {
        if (at >= bytes.size()) {
            in.Fail("the file ends inside the pixel data");
        }
        return bytes[at++];
    };
    // Drops pixels outside the picture but still advances x, so an overlong run is cut at the
    // right edge instead of spilling into the next row. In a picture 10 pixels wide, a run of 12
    // from x = 0 writes 10 and leaves x at 12.
    auto put = [&](unsigned index) {
        if (x < h.Width && row < h.Height) {
            SetIndex(bitmap, h.Bits, x, static_cast<int>(h.Height - 1 - row), index);
        }
        ++x;
    };
    // Ends at the end code or once row passes the top of the picture, whichever comes first, so a
    // missing end code is accepted after the last end of line. Data that stops earlier makes next
    // throw.
    while (row < h.Height) {
        const unsigned count = next();
        const unsigned value = next();
        if (count > 0) {
            for (unsigned i = 0; i < count; ++i) {
                // At 4 bits the value byte holds two indices used in turn: count 5 with value 0x12
                // gives 1, 2, 1, 2, 1.
                put(h.Bits == 8 ? value : ((i % 2 == 0) ? value >> 4 : value & 0x0F));
            }
        } else if (value == 0) {
            x = 0;
            ++row;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            x += next();
            row += next();
        } else {
            unsigned pair = 0;
            for (unsigned i = 0; i < value; ++i) {
                if (h.Bits == 8) {
                    put(next());
                } else {
                    if (i % 2 == 0) {
                        pair = next();
                    }
                    put(i % 2 == 0 ? pair >> 4 : pair & 0x0F);
                }
            }
            // Counts bytes, not pixels: 5 pixels at 4 bits take 3 bytes, so one padding byte
            // follows, while 3 pixels take 2 bytes and need none. Without the skip, the codes
            // after an odd run would be read one byte out of step.
            const unsigned used = h.Bits == 8 ? value : (value + 1) / 2;
            if (used % 2 != 0) {
                next(); // runs are padded to a 16-bit boundary
            }
        }
    }
}

// Refuses files whose pixel data cannot fill the picture before anything is allocated: an
// uncompressed picture needs all its rows; a run-length one may skip pixels, but a few bytes may
// not claim a huge picture.
void CheckDataSize(const TReader& in, const THeader& h) {
    // An offset at or past the end counts as no data, which keeps the unsigned subtraction from
    // wrapping to a huge size.
    const std::uint64_t available = h.DataOffset < in.FileSize() ? in.FileSize() - h.DataOffset : 0;
    if (h.Compression == BI_RLE8 || h.Compression == BI_RLE4) {
        const auto pixels =
            static_cast<std::uint64_t>(h.Width) * static_cast<std::uint64_t>(h.Height);
        // For example, 100 bytes of data allow 1048576 + 6553600 = 7602176 pixels.
        if (pixels > (std::uint64_t{1} << 20) + static_cast<std::uint64_t>(available) * 65536u) {
            in.Fail("the pixel data is too short for a picture of " + std::to_string(h.Width) +
                    " x " + std::to_string(h.Height) + " pixels");
        }
        return;
    }
    const std::size_t fileStride = DibStride(h.Width, h.Bits);
    const std::size_t rowBytes =
        (static_cast<std::size_t>(h.Width) * static_cast<std::size_t>(h.Bits) + 7u) / 8u;
    in.NeedInFile(h.DataOffset, fileStride * (static_cast<std::size_t>(h.Height) - 1) + rowBytes,
                  "pixel data");
}

bool IsRle(const THeader& h) {
    return h.Compression == BI_RLE8 || h.Compression == BI_RLE4;
}

// The checks and the empty picture every reading starts from; uncompressed pixels overwrite all
// of it, runs may skip pixels that must stay index 0.
TBitmap StartPicture(const TReader& in, const THeader& h) {
    // The order matters: FormatFor limits the bit count to the supported ones, the next two checks
    // refuse bad files before memory is taken, and ReadPalette shifts by a bit count that must be
    // at most 8.
    const TPixelFormat format = FormatFor(in, h);
    CheckCompression(in, h);
    CheckDataSize(in, h);
    const auto width = static_cast<int>(h.Width);
    const auto height = static_cast<int>(h.Height);
    TBitmap bitmap =
        IsRle(h) ? TBitmap(width, height, format) : TBitmap::ForOverwrite(width, height, format);
    if (h.Bits <= 8) {
        bitmap.SetPalette(ReadPalette(in, h));
    }
    if (h.Bits == 16 && h.HasMasks) {
        bitmap.SetColorMasks({h.Masks[0], h.Masks[1], h.Masks[2]});
    }
    return bitmap;
}

void FinishPicture(const THeader& h, TBitmap& bitmap);

/// The file's first bytes: the headers, masks and the largest palette fit in them.
std::vector<std::uint8_t> ReadHead(TInputFile& file) {
    // The furthest palette starts at 14 + 256 = 270 and takes at most 256 * 4 = 1024 bytes, so it
    // ends by byte 1294.
    constexpr std::size_t HeadBytes = 4096;
    std::vector<std::uint8_t> head(
        static_cast<std::size_t>(std::min<std::uint64_t>(file.Size(), HeadBytes)));
    if (!head.empty()) {
        file.ReadAt(0, head.data(), head.size());
    }
    return head;
}

} // namespace

TBitmap ReadBmp(std::span<const std::uint8_t> bytes, std::string_view name) {
    const TReader in(bytes, name);
    const THeader h = ReadHeader(in);
    TBitmap bitmap = StartPicture(in, h);
    if (IsRle(h)) {
        ReadRle(in, h, bitmap);
    } else {
        ReadUncompressed(in, h, bitmap);
    }
    FinishPicture(h, bitmap);
    return bitmap;
}

TBitmap LoadBmpFile(const std::filesystem::path& path) {
    TInputFile file(path);
    const std::string name = PathText(path);
    const std::vector<std::uint8_t> head = ReadHead(file);
    const TReader headReader(head, file.Size(), name);
    // Whole() is tested first, so a file that fits in the head is parsed by ReadBmp alone. Only
    // longer files have their header parsed here, to find out whether they are run-length coded.
    if (headReader.Whole() || IsRle(ReadHeader(headReader))) {
        // Small files and run-length data: decoded from the whole file in memory.
        if (headReader.Whole()) {
            return ReadBmp(head, name);
        }
        const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
        return ReadBmp(bytes, name);
    }
    const THeader h = ReadHeader(headReader);
    TBitmap bitmap = StartPicture(headReader, h);
    // The file's rows have the memory's stride: a bottom-up file is read in one piece, straight
    // into the picture, and only the padding bytes the file carried are cleared again.
    const std::size_t stride = bitmap.RowStride();
    const std::size_t rowBytes = bitmap.RowBytes();
    const auto rows = static_cast<std::size_t>(h.Height);
    if (!h.TopDown) {
        file.ReadAt(h.DataOffset, bitmap.Bits(), stride * (rows - 1) + rowBytes);
        if (rowBytes != stride) {
            // Also reaches the row stored last in the file, whose padding the read above leaves
            // out.
            for (int y = 0; y < bitmap.Height(); ++y) {
                std::memset(bitmap.ScanLine(y) + rowBytes, 0, stride - rowBytes);
            }
        }
    } else {
        // A top-down file has its rows in the opposite order to memory, so each is read into its
        // own scan line, without the padding.
        for (std::size_t row = 0; row < rows; ++row) {
            file.ReadAt(h.DataOffset + row * stride, bitmap.ScanLine(static_cast<int>(row)),
                        rowBytes);
        }
    }
    FinishPicture(h, bitmap);
    return bitmap;
}

std::optional<TBmpRowReader> TBmpRowReader::Open(const std::filesystem::path& path) {
    TInputFile file(path);
    const std::string name = PathText(path);
    const std::vector<std::uint8_t> head = ReadHead(file);
    const TReader headReader(head, file.Size(), name);
    const THeader h = ReadHeader(headReader);
    // Tested before the data checks, so another kind of bitmap gives nothing rather than an error,
    // even if its pixel data is cut short. A header that ReadHeader refuses has already thrown.
    if (h.Bits != 24 || h.Compression != BI_RGB) {
        return std::nullopt;
    }
    // The checks LoadBmpFile makes before it reads any pixel.
    CheckCompression(headReader, h);
    CheckDataSize(headReader, h);
    return TBmpRowReader(std::move(file), static_cast<int>(h.Width), static_cast<int>(h.Height),
                         h.TopDown, h.DataOffset);
}

TBmpRowReader::TBmpRowReader(TInputFile file, int width, int height, bool topDown,
                             std::uint64_t dataOffset)
    : fFile(std::move(file))
    , fWidth(width)
    , fHeight(height)
    , fTopDown(topDown)
    , fDataOffset(dataOffset)
    , fStride(DibStride(width, 24)) {}

void TBmpRowReader::ReadRows(int top, int count) {
    // Consecutive rows are consecutive in the file either way up: one read. The file's last row
    // may lack its padding, so only its pixels are read.
    const int firstInFile = fTopDown ? top : fHeight - top - count;
    const auto rows = static_cast<std::size_t>(count);
    fRows.resize(fStride * rows);
    if (count > 0) {
        fFile.ReadAt(fDataOffset + static_cast<std::uint64_t>(firstInFile) * fStride, fRows.data(),
                     fStride * (rows - 1) + 3 * static_cast<std::size_t>(fWidth));
    }
    fTop = top;
    fCount = count;
}

const std::uint8_t* TBmpRowReader::Row(int y) const noexcept {
    // A bottom-up band is stored with its lowest picture row first. After ReadRows(2, 3), row 4
    // has index 2 + 3 - 1 - 4 = 0 and row 2 has index 2.
    const int index = fTopDown ? y - fTop : fTop + fCount - 1 - y;
    return fRows.data() + static_cast<std::size_t>(index) * fStride;
}

namespace {

// Unusual 32-bit masks: brings the channels into blue, green, red order.
void FinishPicture(const THeader& h, TBitmap& bitmap) {
    // The usual masks already match the blue, green, red byte order in memory, so those pictures
    // skip the conversion, as do 32-bit ones without masks.
    if (h.Bits == 32 && h.HasMasks &&
        !(h.Masks[0] == 0x00FF0000u && h.Masks[1] == 0x0000FF00u && h.Masks[2] == 0x000000FFu)) {
        TBitmap converted(bitmap.Width(), bitmap.Height(), pf32bit);
        auto channel = [](std::uint32_t pixel, std::uint32_t mask) -> std::uint8_t {
            if (mask == 0) {
                return 0;
            }
            int shift = 0;
            while (((mask >> shift) & 1u) == 0) {
                ++shift;
            }
            std::uint32_t value = (pixel & mask) >> shift;
            std::uint32_t top = mask >> shift;
            // Reduces fields wider than 8 bits by dropping low bits from the value and its maximum
            // together; the division below then stretches narrower ones to the full range. A
            // 10-bit 1023 becomes 255 of 255, and a 5-bit 16 becomes 16 * 255 / 31 = 131.
            while (top > 0xFFu) {
                top >>= 1;
                value >>= 1;
            }
            return top == 0 ? std::uint8_t{0} : static_cast<std::uint8_t>(value * 255u / top);
        };
        for (int y = 0; y < bitmap.Height(); ++y) {
            const std::uint8_t* in32 = bitmap.ScanLine(y);
            std::uint8_t* out = converted.ScanLine(y);
            for (int x = 0; x < bitmap.Width(); ++x) {
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, in32 + 4 * x, 4);
                out[4 * x] = channel(pixel, h.Masks[2]);
                out[4 * x + 1] = channel(pixel, h.Masks[1]);
                out[4 * x + 2] = channel(pixel, h.Masks[0]);
                out[4 * x + 3] = 0;
            }
        }
        bitmap = std::move(converted);
    }
}

} // namespace

namespace {

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

} // namespace

namespace {

constexpr std::size_t HeaderBytes = 14 + 40;

std::vector<std::uint8_t> FileHeader(const TBitmap& bitmap) {
    return BmpFileHeader(bitmap.Width(), bitmap.Height(), BitsPerPixel(bitmap.PixelFormat()));
}

} // namespace

// Storing the height as a positive number marks the picture as bottom-up. The buffer starts
// zeroed, so fields not written, such as the palette count, stay 0. For 5 x 3 pixels at 24 bits
// the image size is 16 * 3 = 48 and the file size 102.
std::vector<std::uint8_t> BmpFileHeader(int width, int height, int bits) {
    const std::size_t imageSize = DibStride(width, bits) * static_cast<std::size_t>(height);
    const std::size_t offset = HeaderBytes;
    std::vector<std::uint8_t> out(offset);
    Put16(out, 0, 0x4D42);
    Put32(out, 2, static_cast<std::uint32_t>(offset + imageSize));
    Put32(out, 10, static_cast<std::uint32_t>(offset));
    Put32(out, 14, 40);
    Put32(out, 18, static_cast<std::uint32_t>(width));
    Put32(out, 22, static_cast<std::uint32_t>(height));
    Put16(out, 26, 1);
    Put16(out, 28, static_cast<std::uint32_t>(bits));
    Put32(out, 30, BI_RGB);
    Put32(out, 34, static_cast<std::uint32_t>(imageSize));
    return out;
}

std::vector<std::uint8_t> WriteBmp(const TBitmap& bitmap) {
    if (bitmap.PixelFormat() != pf24bit && bitmap.PixelFormat() != pf32bit) {
        TBitmap converted = bitmap;
        converted.SetPixelFormat(pf24bit);
        // Recurses once at most, because the copy is now pf24bit and passes the test; the caller's
        // picture keeps its format.
        return WriteBmp(converted);
    }
    std::vector<std::uint8_t> out = FileHeader(bitmap);
    out.reserve(HeaderBytes + bitmap.SizeInBytes());
    // Our memory is already a bottom-up DIB with 4-byte row padding: one copy writes it.
    out.insert(out.end(), bitmap.Bits(), bitmap.Bits() + bitmap.SizeInBytes());
    return out;
}

void SaveBmpFile(const TBitmap& bitmap, const std::filesystem::path& path) {
    if (bitmap.PixelFormat() != pf24bit && bitmap.PixelFormat() != pf32bit) {
        TBitmap converted = bitmap;
        converted.SetPixelFormat(pf24bit);
        SaveBmpFile(converted, path);
        return;
    }
    const std::vector<std::uint8_t> header = FileHeader(bitmap);
    // The header goes first, and the number of pixel bytes has to equal the image size stored in
    // it, so DibStride and the bitmap's own row layout must stay in step.
    WriteFileAtomically(path, [&](const auto& append) {
        append(header.data(), header.size());
        append(bitmap.Bits(), bitmap.SizeInBytes());
    });
}

} // namespace qv
