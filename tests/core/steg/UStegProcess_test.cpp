#include "core/base/Exception.h"
#include "core/base/FileIO.h"
#include "core/image/BmpFile.h"
#include "core/steg/UStegBits.h"
#include "core/steg/UStegProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <vector>

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::RandomBitmap;
using test::RandomBytes;
using test::SameBitmap;

void WriteHeaderBits(TBitmap& bitmap, int value) {
    std::uint8_t* pixel = bitmap.ScanLine(0);
    const auto n = static_cast<std::uint32_t>(value);
    pixel[0] = PutByteBit(PutByteBit(pixel[0], 0, TestBit(n, 0)), 1, TestBit(n, 1));
    pixel[1] = PutByteBit(pixel[1], 0, TestBit(n, 2));
    pixel[2] = PutByteBit(pixel[2], 0, TestBit(n, 3));
}

/// The layout written one bit at a time with the cursor: the plain definition
/// that the whole-byte routines must match. `size` is written as given, so
/// tests can store any value.
void ReferenceEmbed(TBitmap& bitmap, std::uint32_t size, const std::vector<std::uint8_t>& data,
                    int n) {
    WriteHeaderBits(bitmap, n);
    BitCursor cursor(bitmap, n);
    const auto put = [&](bool bit) {
        cursor.Byte() = PutByteBit(cursor.Byte(), cursor.BitIndex, bit);
        cursor.Advance();
    };
    for (int i = 0; i < 32; ++i) {
        put(TestBit(size, i));
    }
    for (const std::uint8_t byte : data) {
        for (int i = 0; i < 8; ++i) {
            put(TestBit(byte, i));
        }
    }
}

std::vector<std::uint8_t> ReferenceExtract(TBitmap bitmap, int n) {
    BitCursor cursor(bitmap, n);
    const auto get = [&]() {
        const bool bit = TestBit(cursor.Byte(), cursor.BitIndex);
        cursor.Advance();
        return bit;
    };
    std::uint32_t size = 0;
    for (int i = 0; i < 32; ++i) {
        size = get() ? SetIntBit(size, i) : ClearIntBit(size, i);
    }
    std::vector<std::uint8_t> data(size);
    for (auto& byte : data) {
        for (int i = 0; i < 8; ++i) {
            byte = get() ? SetByteBit(byte, i) : ClearByteBit(byte, i);
        }
    }
    return data;
}

/// The largest payload a bitmap accepts: 8 * S + 33 <= 3 * n * (W * H - 1).
std::size_t LargestPayload(int width, int height, int n) {
    return static_cast<std::size_t>((3 * n * (width * height - 1) - 33) / 8);
}

TEST(UStegProcess, HeaderPixelHoldsBitsPerChannelAndKeepsOtherBits) {
    // n = 5 = 0101b: blue bit 0 = 1, blue bit 1 = 0, green bit 0 = 1, red bit 0 =
    // 0.
    TBitmap cover(4, 4);
    std::uint8_t* header = cover.ScanLine(0);
    header[0] = 0xF2; // bit 1 set, to be cleared
    header[1] = 0xA0;
    header[2] = 0x51; // bit 0 set, to be cleared
    TBitmap bitmap = cover;
    EmbedBytes(bitmap, std::vector<std::uint8_t>{0x42}, 5);
    EXPECT_EQ(bitmap.ScanLine(0)[0], 0xF1);
    EXPECT_EQ(bitmap.ScanLine(0)[1], 0xA1);
    EXPECT_EQ(bitmap.ScanLine(0)[2], 0x50);
}

TEST(UStegProcess, LayoutWorkedOutByHand) {
    // n = 2, W = 4, H = 3 on a cover of all ones, S = 1, data byte 0xB4 = 10 11
    // 01 00b. Positions 0-31 (the size, only bit 0 set) cover pixels (1,0) to
    // (1,1) and blue of (2,1); the data bits go two per byte, bit 0 first, from
    // green of (2,1) to green of (3,1).
    TBitmap bitmap(4, 3);
    for (int y = 0; y < 3; ++y) {
        std::fill_n(bitmap.ScanLine(y), 12, std::uint8_t{0xFF});
    }
    EmbedBytes(bitmap, std::vector<std::uint8_t>{0xB4}, 2);
    // clang-format off
    const std::uint8_t expected[3][12] = {
        // header (n=2)     S bits 0-5        S bits 6-11       S bits 12-17
        {0xFE, 0xFE, 0xFE,  0xFD, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC},
        // S bits 18-23     S bits 24-29      S 30-31, data 0-3 data 4-7, red untouched
        {0xFC, 0xFC, 0xFC,  0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFD, 0xFF, 0xFE, 0xFF},
        {0xFF, 0xFF, 0xFF,  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    };
    // clang-format on
    for (int y = 0; y < 3; ++y) {
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(bitmap.ScanLine(y)[i], expected[y][i]) << "row " << y << " byte " << i;
        }
    }
}

TEST(UStegProcess, WholeByteRoutinesMatchTheBitByBitWalk) {
    struct TSizeCase {
        const char* Name;
        int Width;
        int Height;
    };
    // clang-format off
    const TSizeCase sizes[] = {
        {"one pixel wide",   1, 40},
        {"three by twelve",  3, 12},
        {"odd width",        7, 9},
        {"padded rows",      5, 11},
        {"wide",            33, 4},
    };
    // clang-format on
    std::uint32_t seed = 1;
    for (const auto& size : sizes) {
        for (int n = 1; n <= 8; ++n) {
            const std::size_t largest = LargestPayload(size.Width, size.Height, n);
            // Byte, pixel and row boundaries come up among the first sizes and the
            // largest.
            std::vector<std::size_t> lengths{1, 2, 3, 4, 5, 8, 9, largest - 1, largest};
            for (const std::size_t length : lengths) {
                if (length == 0 || length > largest) {
                    continue;
                }
                SCOPED_TRACE(testing::Message() << size.Name << " n=" << n << " S=" << length);
                const TBitmap cover = RandomBitmap(size.Width, size.Height, pf24bit, ++seed);
                const auto data = RandomBytes(length, seed);
                TBitmap fast = cover;
                EmbedBytes(fast, data, n);
                TBitmap slow = cover;
                ReferenceEmbed(slow, static_cast<std::uint32_t>(length), data, n);
                ASSERT_TRUE(SameBitmap(slow, fast));
                ASSERT_EQ(ExtractBytes(fast), data);
                ASSERT_EQ(ReferenceExtract(fast, n), data);
                // The rows an encode must give back: down to the row of the last bit written.
                BitCursor last(slow, n);
                for (std::size_t bit = 1; bit < 32 + 8 * length; ++bit) {
                    last.Advance();
                }
                ASSERT_EQ(StegRowsTouched(size.Width, size.Height, n, length), last.Row + 1);
            }
        }
    }
}

TEST(UStegProcess, PayloadsSplitAcrossCoresMatchTheBitByBitWalk) {
    // Payloads beyond one piece (64 KiB) are walked in pieces on both cores; piece borders fall
    // inside pixels and inside rows for n = 3, on padded rows of an odd width.
    std::uint32_t seed = 100;
    for (const int n : {2, 3, 8}) {
        const std::size_t largest = LargestPayload(301, 299, n);
        for (const std::size_t length : {std::size_t{65536}, std::size_t{65537}, largest}) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " S=" << length);
            const TBitmap cover = RandomBitmap(301, 299, pf24bit, ++seed);
            const auto data = RandomBytes(length, seed);
            TBitmap fast = cover;
            EmbedBytes(fast, data, n);
            TBitmap slow = cover;
            ReferenceEmbed(slow, static_cast<std::uint32_t>(length), data, n);
            ASSERT_TRUE(SameBitmap(slow, fast));
            ASSERT_EQ(ExtractBytes(fast), data);
        }
    }
}

TEST(UStegProcess, OnlyTheLowBitsOfUsedBytesChange) {
    const TBitmap cover = RandomBitmap(17, 13, pf24bit, 7);
    const auto data = RandomBytes(40, 8);
    for (const int n : {1, 8}) {
        TBitmap bitmap = cover;
        EmbedBytes(bitmap, data, n);
        const auto usedBytes = static_cast<std::size_t>((32 + 8 * 40 + n - 1) / n);
        std::size_t index = 0; // carrier bytes seen so far
        for (int y = 0; y < bitmap.Height(); ++y) {
            for (std::size_t i = (y == 0 ? 3 : 0); i < bitmap.RowBytes(); ++i, ++index) {
                const int before = cover.ScanLine(y)[i];
                const int after = bitmap.ScanLine(y)[i];
                if (index >= usedBytes) {
                    ASSERT_EQ(before, after) << "unused byte " << i << " of row " << y;
                } else if (n == 1) {
                    ASSERT_LE(std::abs(before - after), 1);
                }
            }
        }
    }
}

TEST(UStegProcess, CapacityBoundaryIsExact) {
    struct TCase {
        const char* Name;
        int Width;
        int Height;
        int Bits;
    };
    // clang-format off
    const TCase cases[] = {
        {"3x12 at n=1 (105 positions)",  3, 12, 1},
        {"one pixel wide at n=3",        1, 30, 3},
        {"odd size at n=7",             11,  5, 7},
        {"n=8",                          6,  6, 8},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::size_t largest = LargestPayload(c.Width, c.Height, c.Bits);
        EXPECT_TRUE(StegFits(largest, c.Width, c.Height, c.Bits));
        EXPECT_FALSE(StegFits(largest + 1, c.Width, c.Height, c.Bits));
        TBitmap fits(c.Width, c.Height);
        HideInBitmap(fits, RandomBytes(largest, 3), c.Bits);
        EXPECT_EQ(ExtractBytes(fits).size(), largest);
        TBitmap tooSmall(c.Width, c.Height);
        EXPECT_THROW_MSG(HideInBitmap(tooSmall, RandomBytes(largest + 1, 3), c.Bits), Exception,
                         MsgImageTooSmall);
    }
    EXPECT_EQ(LargestPayload(3, 12, 1), 9u);
}

TEST(UStegProcess, CapacityUsesSixtyFourBitArithmetic) {
    // 3 * 8 * (W * H - 1) overflows 32 bits for W = H = 30000.
    EXPECT_EQ(StegPositions(30000, 30000, 8), 3LL * 8 * (900000000LL - 1));
    EXPECT_TRUE(StegFits(2'000'000'000u, 30000, 30000, 8));
    EXPECT_FALSE(StegFits(std::uint64_t{1} << 31, 30000, 30000, 8));
}

TEST(UStegProcess, HideChecksInTheirOrder) {
    TBitmap wide(8, 8, pf32bit);
    EXPECT_THROW_MSG(HideInBitmap(wide, {}, 1), Exception, MsgCoverNot24Bit);
    TBitmap large(100, 100);
    EXPECT_THROW_MSG(HideInBitmap(large, {}, 1), Exception, MsgSourceEmpty);
    TBitmap single(1, 1);
    EXPECT_THROW_MSG(HideInBitmap(single, std::vector<std::uint8_t>{1}, 8), Exception,
                     MsgImageTooSmall);
}

TEST(UStegProcess, RevealReportsImagesWithoutHiddenData) {
    struct TCase {
        const char* Name;
        int Header;
        std::uint32_t StoredSize;
        const char* Message;
    };
    // clang-format off
    const TCase cases[] = {
        {"header 0",                  0,  5,           MsgBadBitsPerChannel},
        {"header 9",                  9,  5,           MsgBadBitsPerChannel},
        {"header 15",                15,  5,           MsgBadBitsPerChannel},
        {"size zero",                 2,  0,           MsgBadStoredSize},
        {"size negative",             2,  0x80000000u, MsgBadStoredSize},
        {"size beyond the image",     2,  1000,        MsgEndOfImage},
        {"largest size",              2,  0x7FFFFFFFu, MsgEndOfImage},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap bitmap = RandomBitmap(6, 5, pf24bit, 11);
        ReferenceEmbed(bitmap, c.StoredSize, {}, 2);
        WriteHeaderBits(bitmap, c.Header);
        EXPECT_THROW_MSG(static_cast<void>(ExtractBytes(bitmap)), Exception, c.Message);
    }
    const TBitmap deep(4, 4, pf32bit);
    EXPECT_THROW_MSG(static_cast<void>(ExtractBytes(deep)), Exception, MsgRevealNot24Bit);
    TBitmap tiny(1, 1);
    WriteHeaderBits(tiny, 1);
    EXPECT_THROW_MSG(static_cast<void>(ExtractBytes(tiny)), Exception, MsgEndOfImage);
}

TEST(UStegProcess, EndOfImageNeedsOneSparePosition) {
    // 3x12 at n = 1 offers 105 positions. 9 bytes need 104 and leave the spare
    // one; a stored size of 10 needs 112: the stream gets the 9 whole bytes read
    // before the cursor runs off.
    TBitmap bitmap(3, 12);
    const auto data = RandomBytes(9, 5);
    EmbedBytes(bitmap, data, 1);
    EXPECT_EQ(ExtractBytes(bitmap), data);
    ReferenceEmbed(bitmap, 10, data, 1);
    std::ostringstream stream;
    EXPECT_THROW_MSG(ExtractStream(bitmap, stream), Exception, MsgEndOfImage);
    EXPECT_EQ(stream.str().size(), 9u);

    // 17x1 at n = 1 offers 48 positions, exactly what a stored size of 2 needs: the step after
    // the last bit leaves the image, so even this fails.
    TBitmap exact(17, 1);
    ReferenceEmbed(exact, 2, {}, 1);
    EXPECT_THROW_MSG(static_cast<void>(ExtractBytes(exact)), Exception, MsgEndOfImage);
    TBitmap roomy(18, 1);
    ReferenceEmbed(roomy, 2, {}, 1);
    EXPECT_EQ(ExtractBytes(roomy).size(), 2u);
}

TEST(UStegProcess, EmbedStreamReadsFromTheBeginning) {
    const auto data = RandomBytes(50, 9);
    std::istringstream stream(std::string(data.begin(), data.end()));
    stream.seekg(20);
    TBitmap bitmap(20, 20);
    EmbedStream(bitmap, stream, 3);
    EXPECT_EQ(ExtractBytes(bitmap), data);
}

TEST(BitCursor, WalksChannelsBitsAndRows) {
    TBitmap bitmap(2, 2);
    BitCursor cursor(bitmap, 2);
    EXPECT_EQ(cursor.Pixel, bitmap.ScanLine(0) + 3);
    for (int i = 0; i < 6; ++i) {
        cursor.Advance();
    }
    EXPECT_EQ(cursor.Row, 1);
    EXPECT_EQ(cursor.Column, 1);
    EXPECT_EQ(cursor.Pixel, bitmap.ScanLine(1));
    for (int i = 0; i < 6 + 5; ++i) {
        cursor.Advance();
    }
    EXPECT_EQ(cursor.Channel, 3);
    EXPECT_EQ(cursor.BitIndex, 1);
    EXPECT_THROW_MSG(cursor.Advance(), Exception, MsgEndOfImage);
}

class UStegProcessFiles : public testing::Test {
protected:
    void WriteCover(const TBitmap& bitmap) { WriteFileAtomically(cover, WriteBmp(bitmap)); }

    test::TTempFolder folder;
    fs::path source = folder.File("secret.bin");
    fs::path cover = folder.File("cover.bmp");
    fs::path output = folder.File("out.bmp");
    fs::path revealed = folder.File("revealed.bin");
};

TEST_F(UStegProcessFiles, RoundTripForEveryBitsPerChannel) {
    const TBitmap picture = RandomBitmap(31, 17, pf24bit, 21);
    WriteCover(picture);
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const auto data = RandomBytes(LargestPayload(31, 17, n), static_cast<std::uint32_t>(n));
        WriteFileAtomically(source, data);
        HideFileInBitmap(source, cover, output, n);
        RevealFileFromBitmap(output, revealed);
        EXPECT_EQ(ReadFileBytes(revealed), data);
        EXPECT_TRUE(SameBitmap(picture, LoadBitmapFile(cover)));
    }
}

TEST_F(UStegProcessFiles, FailedHideWritesNoOutput) {
    WriteCover(TBitmap(3, 12));
    WriteFileAtomically(source, RandomBytes(10, 1));
    EXPECT_THROW_MSG(HideFileInBitmap(source, cover, output, 1), Exception, MsgImageTooSmall);
    EXPECT_FALSE(fs::exists(output));

    WriteFileAtomically(source, std::vector<std::uint8_t>{});
    EXPECT_THROW_MSG(HideFileInBitmap(source, cover, output, 1), Exception, MsgSourceEmpty);
    EXPECT_THROW(HideFileInBitmap(folder.File("missing"), cover, output, 1), EFileError);
    EXPECT_FALSE(fs::exists(output));

    WriteCover(TBitmap(30, 30, pf32bit));
    EXPECT_THROW_MSG(HideFileInBitmap(source, cover, output, 1), Exception, MsgCoverNot24Bit);
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(UStegProcessFiles, FailedRevealLeavesNoPartialOutput) {
    // A good earlier file of the output name survives a failed reveal instead of
    // being deleted.
    const std::vector<std::uint8_t> earlier{'k', 'e', 'e', 'p'};
    WriteFileAtomically(revealed, earlier);
    TBitmap bitmap(3, 12);
    ReferenceEmbed(bitmap, 10, RandomBytes(9, 1), 1);
    WriteCover(bitmap);
    EXPECT_THROW_MSG(RevealFileFromBitmap(cover, revealed), Exception, MsgEndOfImage);
    EXPECT_EQ(ReadFileBytes(revealed), earlier);
    fs::remove(revealed);
    EXPECT_THROW_MSG(RevealFileFromBitmap(cover, revealed), Exception, MsgEndOfImage);
    EXPECT_FALSE(fs::exists(revealed));
    const auto entries =
        std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator());
    EXPECT_EQ(entries, 1) << "only the bitmap, no temporary file";
}

} // namespace
} // namespace qv
