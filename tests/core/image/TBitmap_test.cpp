#include "core/base/Exception.h"
#include "core/base/FileIO.h"
#include "core/image/BmpFile.h"
#include "support/TestSupport.h"

#include <cstring>

namespace qv {
namespace {

// The plain conversion, pixel by pixel into a separate bitmap.
TBitmap ConvertedByHand(const TBitmap& source, TPixelFormat format) {
    TBitmap out(source.Width(), source.Height(), format);
    const int inStep = source.PixelFormat() == pf32bit ? 4 : 3;
    const int outStep = format == pf32bit ? 4 : 3;
    for (int y = 0; y < source.Height(); ++y) {
        for (int x = 0; x < source.Width(); ++x) {
            std::memcpy(out.ScanLine(y) + outStep * x, source.ScanLine(y) + inStep * x, 3);
        }
    }
    return out;
}

bool PaddingIsZero(const TBitmap& bitmap) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (std::size_t i = bitmap.RowBytes(); i < bitmap.RowStride(); ++i) {
            if (bitmap.ScanLine(y)[i] != 0) {
                return false;
            }
        }
    }
    return true;
}

// Widths around the eight-pixel pieces and the row padding; 1000 x 1400 is large enough that a
// 24-bit picture has room for its 32-bit form and converts in place.
TEST(TBitmapConversion, TwentyFourAndThirtyTwoBitsMatchThePlainConversion) {
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 9}, {2, 3},       {3, 5},      {7, 4},
                                         {8, 2}, {9, 3}, {15, 2},      {17, 11},    {33, 7},
                                         {0, 5}, {5, 0}, {1000, 1400}, {1001, 1399}};
    std::uint32_t seed = 1;
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const TBitmap narrow = test::RandomBitmap(width, height, pf24bit, seed++);
        TBitmap wide = narrow;
        wide.SetPixelFormat(pf32bit);
        EXPECT_TRUE(test::SameBitmap(ConvertedByHand(narrow, pf32bit), wide));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(wide.ScanLine(y)[4 * x + 3], 0);
            }
        }
        TBitmap back = test::RandomBitmap(width, height, pf32bit, seed++);
        const TBitmap expected = ConvertedByHand(back, pf24bit);
        back.SetPixelFormat(pf24bit);
        EXPECT_TRUE(test::SameBitmap(expected, back));
        EXPECT_TRUE(PaddingIsZero(back));
        back.SetPixelFormat(pf32bit);
        back.SetPixelFormat(pf24bit);
        EXPECT_TRUE(test::SameBitmap(expected, back));
    }
}

TEST(TBitmapConversion, CopiesAndMovesKeepPixelsApart) {
    TBitmap original = test::RandomBitmap(13, 6, pf24bit, 5);
    TBitmap copy = original;
    copy.ScanLine(2)[4] ^= 0xFF;
    EXPECT_FALSE(copy == original);
    TBitmap moved = std::move(copy);
    // The moved-from picture is read on purpose: a move promises to leave it empty.
    // NOLINTBEGIN(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
    EXPECT_TRUE(copy.Empty());
    EXPECT_EQ(copy.SizeInBytes(), 0u);
    // NOLINTEND(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
    moved = original;
    EXPECT_TRUE(test::SameBitmap(original, moved));
    const TBitmap fresh = TBitmap::ForOverwrite(5, 3, pf24bit);
    EXPECT_TRUE(PaddingIsZero(fresh));
}

TEST(TBitmapConversion, AssigningIntoLargerMemoryReusesItAndCopiesEverything) {
    // Each assignment lands in the memory of a larger picture: format, size, stride, palette,
    // masks and padding must all be the source's, and the memory the same.
    TBitmap target = test::RandomBitmap(40, 30, pf32bit, 8);
    const std::uint8_t* memory = target.Bits();
    TBitmap paletted = test::RandomBitmap(7, 5, pf8bit, 9);
    paletted.SetPalette({{1, 2, 3, 0}, {4, 5, 6, 0}});
    TBitmap masked = test::RandomBitmap(9, 4, pf16bit, 10);
    masked.SetColorMasks({0xF800u, 0x07E0u, 0x001Fu});
    for (const TBitmap& source : {test::RandomBitmap(13, 6, pf24bit, 11), paletted, masked,
                                  test::RandomBitmap(40, 30, pf32bit, 12)}) {
        target = source;
        EXPECT_EQ(target.Bits(), memory);
        EXPECT_TRUE(target == source);
        EXPECT_EQ(target.RowStride(), source.RowStride());
        EXPECT_EQ(target.Palette(), source.Palette());
        EXPECT_EQ(target.ColorMasks(), source.ColorMasks());
        EXPECT_TRUE(PaddingIsZero(target));
    }
}

// The file reader reads pixel data straight into the picture; it must agree with the reader of
// bytes in memory for every layout, small files and large, padded rows and top-down ones.
TEST(LoadBmpFile, AgreesWithTheReaderOfBytesInMemory) {
    const test::TTempFolder folder;
    struct TCase {
        int Width;
        int Height;
        TPixelFormat Format;
        bool TopDown;
    };
    const TCase cases[] = {{1, 1, pf24bit, false},       {5, 3, pf24bit, false},
                           {5, 3, pf24bit, true},        {7, 2, pf32bit, true},
                           {1283, 1001, pf24bit, false}, {1283, 1001, pf24bit, true},
                           {1280, 900, pf32bit, false}};
    std::uint32_t seed = 40;
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
        const TBitmap picture = test::RandomBitmap(c.Width, c.Height, c.Format, seed++);
        std::vector<std::uint8_t> bytes = WriteBmp(picture);
        // Non-zero padding in the file must not reach the picture.
        const std::size_t stride = picture.RowStride();
        for (std::size_t row = 0; row < static_cast<std::size_t>(c.Height); ++row) {
            for (std::size_t i = picture.RowBytes(); i < stride; ++i) {
                bytes[54 + row * stride + i] = 0xA5;
            }
        }
        if (c.TopDown) {
            const std::int32_t negative = -c.Height;
            std::memcpy(&bytes[22], &negative, 4);
            std::vector<std::uint8_t> flipped(bytes.begin(), bytes.begin() + 54);
            for (std::size_t row = static_cast<std::size_t>(c.Height); row-- > 0;) {
                const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(54 + row * stride);
                flipped.insert(flipped.end(), at, at + static_cast<std::ptrdiff_t>(stride));
            }
            bytes = flipped;
        }
        const std::string path = folder.File("picture.bmp");
        WriteFileAtomically(path, bytes);
        const TBitmap fromFile = LoadBmpFile(path);
        EXPECT_TRUE(test::SameBitmap(picture, fromFile));
        EXPECT_TRUE(test::SameBitmap(ReadBmp(bytes, "x"), fromFile));
        EXPECT_TRUE(PaddingIsZero(fromFile));
        // Cut short: the same refusal as from memory, before anything is read into a picture.
        bytes.resize(bytes.size() - stride);
        WriteFileAtomically(path, bytes);
        EXPECT_THROW((void)LoadBmpFile(path), EInvalidGraphic);
    }
}

TEST(SaveBmpFile, WritesWhatWriteBmpProduces) {
    const test::TTempFolder folder;
    const TBitmap picture = test::RandomBitmap(9, 4, pf24bit, 77);
    SaveBmpFile(picture, folder.File("out.bmp"));
    EXPECT_EQ(ReadFileBytes(folder.File("out.bmp")), WriteBmp(picture));
}

} // namespace
} // namespace qv
