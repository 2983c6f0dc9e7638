/*
 * Covers picture files from the choice of format by extension through encoding and decoding to
 * saving and loading on disk. Encoded PNG data is taken apart with zlib, and the decoder is fed
 * PNG files made by hand, so writer and reader are also checked independently of each other.
 * Saving must leave an existing file intact when it fails, and loading must report which file was
 * wrong and why. Tests that need an absent codec are skipped.
 */
#include "core/base/Exception.h"
#include "core/base/FileIO.h"
#include "core/image/PictureFile.h"
#include "support/TestSupport.h"

#include <zlib.h>

#include <filesystem>

namespace qv {
namespace {

// A build without libpng or libjpeg knows those formats by name but cannot read or write them.
#define QV_REQUIRE(format)                                                                         \
    do {                                                                                           \
        if (!QV_WITH_##format) {                                                                   \
            GTEST_SKIP() << #format " files are not available in this build";                      \
        }                                                                                          \
    } while (false)

std::uint32_t BigEndian32(const std::uint8_t* p) {
    // The bytes are widened before the shift because a plain byte promotes to signed int, where a
    // value of 0x80 or more shifted by 24 would run into the sign bit.
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

TEST(FormatFromExtension, ChoosesTheReaderByExtensionInAnyCase) {
    EXPECT_EQ(FormatFromExtension("a.BMP"), TPictureFormat::Bmp);
    EXPECT_EQ(FormatFromExtension("a.Png"), TPictureFormat::Png);
    EXPECT_EQ(FormatFromExtension("a.jpg"), TPictureFormat::Jpeg);
    EXPECT_EQ(FormatFromExtension("a.JPEG"), TPictureFormat::Jpeg);
    EXPECT_EQ(FormatFromExtension("a.jpe"), TPictureFormat::Jpeg);
    EXPECT_EQ(FormatFromExtension("a.gif"), std::nullopt);
    // Without a dot the whole name is a base name, so there is no extension to match.
    EXPECT_EQ(FormatFromExtension("bmp"), std::nullopt);
}

TEST(EncodePicture, PngIsEightBitRgbWithSubFilterAndSmallIdatChunks) {
    // The skip returns from the test body, so it has to come before any call that needs the codec.
    QV_REQUIRE(PNG);
    // Random pixels hardly compress, so the 200 x 901 = 180,200 raw bytes cannot fit in one chunk
    // of at most 65,535 bytes and the split into several is really exercised.
    const TBitmap picture = test::RandomBitmap(300, 200, pf32bit, 3);
    const auto png = EncodePicture(picture, TPictureFormat::Png);
    // The 8-byte signature and the 25-byte IHDR chunk make 33 bytes, so the fixed offsets read
    // below are inside the data.
    ASSERT_GT(png.size(), 33u);
    // IHDR: width, height, depth 8, colour type 2 (RGB), compression 0, filter 0, interlace 0.
    EXPECT_EQ(BigEndian32(&png[16]), 300u);
    EXPECT_EQ(BigEndian32(&png[20]), 200u);
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 2);
    EXPECT_EQ(png[28], 0);
    std::vector<std::uint8_t> compressed;
    int idatChunks = 0;
    // The walk starts after the signature. A chunk is a 4-byte length, a 4-byte type, the data and
    // a 4-byte CRC, hence the step of 12 + length; the loop condition keeps the length and type
    // reads inside the vector.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = BigEndian32(&png[at]);
        const std::string type(png.begin() + static_cast<long>(at) + 4,
                               png.begin() + static_cast<long>(at) + 8);
        // The fourth byte of the 32-bit source must not come out as transparency.
        EXPECT_NE(type, "tRNS");
        if (type == "IDAT") {
            ++idatChunks;
            EXPECT_LE(length, 65535u);
            // The IDAT chunks carry one zlib stream cut into pieces, so they are joined in file
            // order before anything is decompressed.
            compressed.insert(compressed.end(), png.begin() + static_cast<long>(at) + 8,
                              png.begin() + static_cast<long>(at) + 8 + length);
        }
        at += 12 + length;
    }
    EXPECT_GT(idatChunks, 1);
    // zlib header: levels 7 to 9 are reported as the "maximum" compression class (FLEVEL 3).
    EXPECT_EQ((compressed[1] >> 6) & 3, 3);
    std::vector<std::uint8_t> raw(200 * (1 + 300 * 3));
    // The variable passes the buffer's capacity in and brings the decompressed size back, so the
    // later comparison proves that the stream fills 200 rows of one filter byte and 900 colour
    // bytes.
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, compressed.data(), compressed.size()), Z_OK);
    ASSERT_EQ(rawSize, raw.size());
    for (int y = 0; y < 200; ++y) {
        EXPECT_EQ(raw[static_cast<std::size_t>(y) * (1 + 900)], 1) << "row " << y << " filter";
    }
    // Sub filter of the first pixel is the pixel itself: red, green, blue of the top-left pixel.
    EXPECT_EQ(raw[1], picture.ScanLine(0)[2]);
    EXPECT_EQ(raw[3], picture.ScanLine(0)[0]);
}

TEST(EncodePicture, PngRoundTripIsExact) {
    QV_REQUIRE(PNG);
    for (const auto& [w, h] : {std::pair{1, 1}, {3, 1}, {5, 7}}) {
        const TBitmap picture = test::RandomBitmap(w, h, pf24bit, 11);
        const auto png = EncodePicture(picture, TPictureFormat::Png);
        EXPECT_TRUE(test::SameBitmap(picture, DecodePicture(png, TPictureFormat::Png, "x.png")));
    }
}

TEST(EncodePicture, JpegIsBaselineColourAndReadsBackClose) {
    QV_REQUIRE(JPEG);
    TBitmap picture(64, 48, pf24bit);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = picture.ScanLine(y) + 3 * x;
            // The largest values are 63 x 4 = 252 and 47 x 5 = 235, so neither ramp wraps round. A
            // wrap would add a hard edge, which JPEG reproduces badly, and could break the error
            // limit below.
            p[0] = static_cast<std::uint8_t>(x * 4);
            p[1] = static_cast<std::uint8_t>(y * 5);
            p[2] = 128;
        }
    }
    const auto jpeg = EncodePicture(picture, TPictureFormat::Jpeg);
    bool baseline = false;
    bool progressive = false;
    int components = 0;
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        // The marker FF C0 opens a baseline frame header and FF C2 a progressive one. After the
        // marker come length (2 bytes), precision (1), height (2) and width (2), which puts the
        // component count at offset 9.
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            baseline = jpeg[i + 1] == 0xC0;
            progressive = jpeg[i + 1] == 0xC2;
            components = jpeg[i + 9];
            break;
        }
    }
    EXPECT_TRUE(baseline);
    EXPECT_FALSE(progressive);
    EXPECT_EQ(components, 3);
    const TBitmap back = DecodePicture(jpeg, TPictureFormat::Jpeg, "x.jpg");
    ASSERT_EQ(back.Width(), 64);
    int worst = 0;
    for (int y = 0; y < 48; ++y) {
        for (int i = 0; i < 64 * 3; ++i) {
            worst = std::max(worst, std::abs(back.ScanLine(y)[i] - picture.ScanLine(y)[i]));
        }
    }
    EXPECT_LE(worst, 12);
}

TEST(SavePictureFile, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
    test::TTempFolder folder;
    const std::string target = folder.File("picture.png");
    const std::vector<std::uint8_t> old{'o', 'l', 'd'};
    WriteFileAtomically(target, old);
    // An empty bitmap cannot be saved, which forces the failure while the old file is already in
    // place.
    EXPECT_THROW(SavePictureFile(TBitmap(), target, TPictureFormat::Png), EInvalidGraphic);
    EXPECT_EQ(ReadFileBytes(target), old);
    // The folder must hold one entry, the old target; a leftover temporary file would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(LoadPictureFile, NamesTheFileAndTheProblem) {
    test::TTempFolder folder;
    const std::string path = folder.File("broken.png");
    // The full 8-byte signature gets the file recognised as PNG, and the two bytes after it are
    // too few for a chunk length, so the problem reported is truncation.
    WriteFileAtomically(path, std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0});
    EXPECT_THROW_MSG(LoadPictureFile(path), EInvalidGraphic,
                     QV_WITH_PNG ? "Invalid PNG file \"" + path + "\": the file is truncated"
                                 : "PNG files are not available in this build (" + path + ")");
    // The GIF file does not exist either, yet the error is about its extension: the format is
    // settled before the disk is touched. A known extension with no file gives EFileError instead.
    EXPECT_THROW_MSG(LoadPictureFile(folder.File("x.gif")), EInvalidGraphic,
                     "Unknown picture file extension (.gif)");
    EXPECT_THROW(LoadPictureFile(folder.File("missing.bmp")), EFileError);
}

// A PNG built chunk by chunk with zlib, independent of libpng's writer.
std::vector<std::uint8_t> HandMadePng(std::uint32_t width, std::uint32_t height,
                                      std::uint8_t colorType,
                                      const std::vector<std::uint8_t>& filteredRows) {
    // The rows passed in must already carry their filter byte: {0, 10, 20, 30, 40} is one
    // unfiltered RGBA pixel.
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    auto chunk = [&png](const char* type, const std::vector<std::uint8_t>& data) {
        const auto length = static_cast<std::uint32_t>(data.size());
        for (int shift = 24; shift >= 0; shift -= 8) {
            png.push_back(static_cast<std::uint8_t>(length >> shift));
        }
        // The CRC covers the type and the data but not the length, so those two are gathered in a
        // buffer of their own.
        std::vector<std::uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        png.insert(png.end(), body.begin(), body.end());
        const auto crc =
            static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
        for (int shift = 24; shift >= 0; shift -= 8) {
            png.push_back(static_cast<std::uint8_t>(crc >> shift));
        }
    };
    std::vector<std::uint8_t> ihdr;
    for (std::uint32_t v : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            ihdr.push_back(static_cast<std::uint8_t>(v >> shift));
        }
    }
    // Bit depth 8 and the colour type are followed by zeros for compression, filter method and no
    // interlacing.
    ihdr.insert(ihdr.end(), {8, colorType, 0, 0, 0});
    chunk("IHDR", ihdr);
    // compressBound gives the worst-case size, which compress needs as room; it then stores the
    // real size, and the resize drops the unused tail so that it does not enter the chunk.
    std::vector<std::uint8_t> deflated(compressBound(static_cast<uLong>(filteredRows.size())));
    uLongf size = deflated.size();
    compress(deflated.data(), &size, filteredRows.data(), static_cast<uLong>(filteredRows.size()));
    deflated.resize(size);
    chunk("IDAT", deflated);
    chunk("IEND", {});
    return png;
}

TEST(DecodePicture, ReadsPngColourTypesIntoBlueGreenRed) {
    QV_REQUIRE(PNG);
    // One RGBA pixel (10, 20, 30, 40): alpha is kept in the fourth byte of a 32-bit picture.
    const TBitmap rgba =
        DecodePicture(HandMadePng(1, 1, 6, {0, 10, 20, 30, 40}), TPictureFormat::Png, "a.png");
    ASSERT_EQ(rgba.PixelFormat(), pf32bit);
    EXPECT_EQ(std::vector<int>(rgba.ScanLine(0), rgba.ScanLine(0) + 4),
              (std::vector<int>{30, 20, 10, 40}));
    // Two grey pixels become grey 24-bit pixels.
    const TBitmap grey =
        DecodePicture(HandMadePng(2, 1, 0, {0, 7, 200}), TPictureFormat::Png, "g.png");
    ASSERT_EQ(grey.PixelFormat(), pf24bit);
    // Each grey sample is repeated for blue, green and red, so 7 and 200 become six bytes.
    EXPECT_EQ(std::vector<int>(grey.ScanLine(0), grey.ScanLine(0) + 6),
              (std::vector<int>{7, 7, 7, 200, 200, 200}));
}

TEST(DecodePicture, RefusesAPngWhoseDataIsCutShort) {
    QV_REQUIRE(PNG);
    auto png = HandMadePng(4, 4, 2, std::vector<std::uint8_t>(4 * 13, 9));
    // The IEND chunk takes 12 bytes, so removing 20 also takes the CRC of IDAT and the last 4
    // bytes of its compressed data.
    png.erase(png.end() - 20, png.end());
    EXPECT_THROW(DecodePicture(png, TPictureFormat::Png, "cut.png"), EInvalidGraphic);
}

} // namespace
} // namespace qv
