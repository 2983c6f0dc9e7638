/*
 * Checks the BMP reader against files assembled byte by byte, and the writer by its raw layout and
 * by reading its files back. The builder's calls follow the order of the file: the constructor
 * lays down both headers, then come palette entries or colour masks, and Data closes the file with
 * the pixels. Damaged files must be refused with a message that names the file and the problem.
 */
#include "core/base/Exception.h"
#include "core/image/BmpFile.h"
#include "support/TestSupport.h"

#include <cstring>

namespace qv {
namespace {

// Builds a BMP file by hand, field by field, so the reader is checked against the format and not
// against our own writer.
class TBmpBuilder {
public:
    // Writes the 14-byte file header and the 40-byte info header, so whatever is put next starts
    // at byte 54. A negative height keeps its two's complement bits through the cast, which is how
    // a top-down picture is marked.
    TBmpBuilder(std::int32_t width, std::int32_t height, int bits, std::uint32_t compression = 0) {
        Put16(0x4D42);
        Put32(0); // file size, unused by readers
        Put32(0);
        Put32(0); // data offset, patched by Data()
        Put32(40);
        Put32(static_cast<std::uint32_t>(width));
        Put32(static_cast<std::uint32_t>(height));
        Put16(1);
        Put16(static_cast<std::uint16_t>(bits));
        Put32(compression);
        // The five zero fields are the image size, two resolutions, the number of colours used and
        // the number of important colours. Zero colours used means a full palette for the bit
        // depth.
        for (int i = 0; i < 5; ++i) {
            Put32(0);
        }
    }
    TBmpBuilder& Put16(std::uint16_t v) {
        Bytes.push_back(static_cast<std::uint8_t>(v));
        Bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        return *this;
    }
    TBmpBuilder& Put32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            Bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
        return *this;
    }
    TBmpBuilder& ColorsUsed(std::uint32_t count) {
        // Offset 46 is 14 bytes of file header plus 32 bytes into the info header; the zero from
        // the constructor is overwritten in place.
        std::memcpy(Bytes.data() + 46, &count, 4);
        return *this;
    }
    TBmpBuilder& Color(std::uint8_t b, std::uint8_t g, std::uint8_t r) {
        // Blue goes into the lowest byte, so the entry is stored as blue, green, red, 0.
        return Put32(b | g << 8 | r << 16);
    }
    TBmpBuilder& Data(std::initializer_list<std::uint8_t> data) {
        // The offset is taken before the pixels are appended, so palette entries and masks must
        // already be in place; anything put later would land behind the pixel data.
        const auto offset = static_cast<std::uint32_t>(Bytes.size());
        std::memcpy(Bytes.data() + 10, &offset, 4);
        Bytes.insert(Bytes.end(), data);
        return *this;
    }
    std::vector<std::uint8_t> Bytes;
};

std::array<int, 3> Pixel(TBitmap bitmap, int x, int y) {
    // The bitmap is a by-value parameter, so the conversion to 24 bits leaves the caller's format
    // as it was for later checks.
    bitmap.SetPixelFormat(pf24bit);
    const std::uint8_t* p = bitmap.ScanLine(y) + 3 * x;
    return {p[2], p[1], p[0]}; // red, green, blue
}

TEST(ReadBmp, PaletteFormatsBottomUp) {
    // 2 x 2, 1 bit: bottom row "10", top row "01"; rows padded to 4 bytes.
    auto one = TBmpBuilder(2, 2, 1)
                   .Color(0, 0, 0)
                   .Color(255, 255, 255)
                   .Data({0x80, 0, 0, 0, 0x40, 0, 0, 0});
    const TBitmap bitmap = ReadBmp(one.Bytes, "one.bmp");
    EXPECT_EQ(bitmap.PixelFormat(), pf1bit);
    EXPECT_EQ(Pixel(bitmap, 0, 1), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(Pixel(bitmap, 1, 1), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(Pixel(bitmap, 1, 0), (std::array<int, 3>{255, 255, 255}));

    auto four =
        TBmpBuilder(3, 1, 4).ColorsUsed(2).Color(1, 2, 3).Color(4, 5, 6).Data({0x10, 0x10, 0, 0});
    const TBitmap nibbles = ReadBmp(four.Bytes, "four.bmp");
    EXPECT_EQ(nibbles.PixelFormat(), pf4bit);
    // The high nibble is the left pixel: 0x10 gives index 1, then index 0. Entry 1 was stored as
    // blue 4, green 5, red 6, hence 6, 5, 4 with red first.
    EXPECT_EQ(Pixel(nibbles, 0, 0), (std::array<int, 3>{6, 5, 4}));
    EXPECT_EQ(Pixel(nibbles, 1, 0), (std::array<int, 3>{3, 2, 1}));
}

TEST(ReadBmp, TopDownAnd16BitMasks) {
    // Height -2: the first stored row is the top row. 5-6-5 masks, pure red then pure blue.
    auto bmp = TBmpBuilder(1, -2, 16, 3)
                   .Put32(0xF800)
                   .Put32(0x07E0)
                   .Put32(0x001F)
                   .Data({0x00, 0xF8, 0, 0, 0x1F, 0x00, 0, 0});
    const TBitmap bitmap = ReadBmp(bmp.Bytes, "mask.bmp");
    EXPECT_EQ(bitmap.PixelFormat(), pf16bit);
    // The five red bits are all set (31) and must widen to 255; a plain shift by three would give
    // 248.
    EXPECT_EQ(Pixel(bitmap, 0, 0), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(Pixel(bitmap, 0, 1), (std::array<int, 3>{0, 0, 255}));
}

TEST(ReadBmp, Rle8) {
    // 4 x 2: bottom row is a run of 4 of index 1; top row is absolute 0,1,1 then a run of 1.
    auto bmp = TBmpBuilder(4, 2, 8, 1).ColorsUsed(2).Color(0, 0, 0).Color(0, 0, 200);
    // The pair 0, 0 ends the row, and 0, 3 starts three literal indices, followed by one padding
    // byte to keep an even length. The pair 1, 0 is the run of one, and 0, 1 ends the bitmap.
    bmp.Data({4, 1, 0, 0, 0, 3, 0, 1, 1, 0, 1, 0, 0, 1});
    const TBitmap bitmap = ReadBmp(bmp.Bytes, "rle.bmp");
    EXPECT_EQ(Pixel(bitmap, 3, 1)[0], 200);
    EXPECT_EQ(Pixel(bitmap, 0, 0)[0], 0);
    EXPECT_EQ(Pixel(bitmap, 1, 0)[0], 200);
    EXPECT_EQ(Pixel(bitmap, 3, 0)[0], 0);
}

TEST(ReadBmp, WriteThenReadIsIdentityAt24And32Bits) {
    for (const auto format : {pf24bit, pf32bit}) {
        // At 24 bits these widths give rows of 3, 9, 15 and 99 bytes, so padding of 1 and 3 bytes
        // is covered; 32-bit rows need none.
        for (const auto& [w, h] : {std::pair{1, 1}, {3, 1}, {5, 7}, {33, 2}}) {
            const TBitmap original = test::RandomBitmap(w, h, format, 7);
            const auto bytes = WriteBmp(original);
            EXPECT_TRUE(test::SameBitmap(original, ReadBmp(bytes, "x.bmp")));
        }
    }
}

TEST(WriteBmp, WritesABottomUpInfoHeaderFile) {
    TBitmap bitmap(2, 2, pf24bit);
    bitmap.ScanLine(1)[0] = 0x11; // bottom-left blue
    const auto bytes = WriteBmp(bitmap);
    // Each row has 2 x 3 = 6 bytes of pixels, padded to 8, after 54 bytes of headers.
    ASSERT_EQ(bytes.size(), 54u + 2u * 8u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[14], 40);   // BITMAPINFOHEADER
    EXPECT_EQ(bytes[22], 2);    // positive height: bottom-up
    EXPECT_EQ(bytes[28], 24);   // bits
    EXPECT_EQ(bytes[54], 0x11); // first stored pixel is the bottom-left one
}

struct TBadBmp {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    const char* Problem;
};

TEST(ReadBmp, RefusesBadFilesWithAClearMessage) {
    auto truncated = TBmpBuilder(4, 4, 24).Data({1, 2, 3});
    auto zeroWidth = TBmpBuilder(0, 4, 24).Data({});
    auto huge = TBmpBuilder(1 << 20, 1 << 20, 24).Data({});
    auto badBits = TBmpBuilder(1, 1, 7).Data({0, 0, 0, 0});
    auto shortPalette = TBmpBuilder(1, 1, 8).Data({});
    // This leaves 6 bytes after the headers, where a full 8-bit palette needs 256 x 4 = 1024. The
    // cut has to come before the table below, which copies the bytes.
    shortPalette.Bytes.resize(60);
    auto rleTruncated = TBmpBuilder(4, 2, 8, 1).ColorsUsed(1).Color(0, 0, 0).Data({4, 1});
    const TBadBmp cases[] = {
        {"truncated pixel data", truncated.Bytes, "the file ends inside the pixel data"},
        {"zero width", zeroWidth.Bytes, "the size 0 x 4 is not a picture size"},
        {"huge", huge.Bytes, "the picture of 1048576 x 1048576 pixels is too large"},
        {"bit count", badBits.Bytes, "unsupported bit count 7"},
        {"palette cut short", shortPalette.Bytes, "the file ends inside the palette"},
        {"RLE cut short", rleTruncated.Bytes, "the file ends inside the pixel data"},
        {"not a bitmap", {'G', 'I', 'F', '8', '9', 'a'}, "not a Windows bitmap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_THROW_MSG(ReadBmp(c.Bytes, "bad.bmp"), EInvalidGraphic,
                         std::string("Invalid bitmap file \"bad.bmp\": ") + c.Problem);
    }
}

} // namespace
} // namespace qv
