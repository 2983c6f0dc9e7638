#include "core/base/Exception.h"
#include "core/capture/NearestEnlarger.h"
#include "core/simd/Isa.h"
#include "support/TestSupport.h"
#include "support/VectorPathNotes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qv {
namespace {

// The obviously-correct enlargement, pixel by pixel.
std::vector<std::uint32_t> ReferenceEnlargement(const TBitmap& source, int width, int height) {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int sx = x * source.Width() / width;
            const int sy = y * source.Height() / height;
            const std::uint8_t* p = source.ScanLine(sy) + sx * 3;
            pixels.push_back(0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 |
                             p[0]);
        }
    }
    return pixels;
}

// The bitmap as a display server keeps it: 32-bit pixels with a junk top byte, rows padded.
struct TServerPixels {
    std::vector<std::uint32_t> Pixels;
    int Stride = 0; // in pixels
};

TServerPixels ServerPixels(const TBitmap& source) {
    TServerPixels server;
    server.Stride = source.Width() + 3;
    server.Pixels.assign(static_cast<std::size_t>(server.Stride) *
                             static_cast<std::size_t>(source.Height()),
                         0xDEADBEEFu);
    for (int y = 0; y < source.Height(); ++y) {
        const std::uint8_t* p = source.ScanLine(y);
        for (int x = 0; x < source.Width(); ++x, p += 3) {
            server.Pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(server.Stride)) +
                          static_cast<std::size_t>(x)] = std::uint32_t{0x5Au} << 24 |
                                                         std::uint32_t{p[2]} << 16 |
                                                         std::uint32_t{p[1]} << 8 | p[0];
        }
    }
    return server;
}

struct TCase {
    int SourceWidth;
    int SourceHeight;
    int Width;
    int Height;
};

// The magnifier's designed view at 2x and 16x, odd factors, a view slightly wider than an exact
// multiple (runs of unequal length), tiny blocks and one that shrinks.
// clang-format off
const TCase Cases[] = {
    {162, 128, 324, 257}, { 20,  16, 324, 257}, { 54,  42, 324, 257}, {162, 128, 331, 250},
    {  1,   1,   5,   3}, {  3,   1,   7,   2}, {  2,   2,  32,  32}, {  7,   5,   3,   2},
};
// clang-format on

// Both sources (24-bit bitmap, 32-bit server pixels), on the portable path and the processor's.
TEST(TNearestEnlarger, MatchesThePixelByPixelReferenceOnBothPathsAndSources) {
    const TIsa wasLimit = IsaLimit();
    for (const bool portable : {true, false}) {
        LimitIsa(portable ? TIsa::Portable : TIsa::Avx512);
        test::NotePathRun(test::TPathFamily::Enlarger);
        TNearestEnlarger enlarger; // one for all cases: its column runs must follow the sizes
        for (const TCase& c : Cases) {
            for (const bool server : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << c.SourceWidth << "x" << c.SourceHeight << " -> " << c.Width << "x"
                             << c.Height << (portable ? ", portable" : ", processor's path")
                             << (server ? ", 32-bit source" : ", 24-bit source"));
                const TBitmap source = test::RandomBitmap(c.SourceWidth, c.SourceHeight, pf24bit,
                                                          static_cast<std::uint32_t>(c.Width));
                // Spare pixels per row: the stride is honoured and nothing is written past a row.
                const int stride = c.Width + 9;
                std::vector<std::uint32_t> target(static_cast<std::size_t>(stride * c.Height),
                                                  0x12345678u);
                if (server) {
                    const TServerPixels pixels = ServerPixels(source);
                    enlarger.Enlarge(pixels.Pixels.data(),
                                     static_cast<std::size_t>(pixels.Stride) * 4, c.SourceWidth,
                                     c.SourceHeight, target.data(),
                                     static_cast<std::size_t>(stride) * 4, c.Width, c.Height);
                } else {
                    enlarger.Enlarge(source, target.data(), static_cast<std::size_t>(stride) * 4,
                                     c.Width, c.Height);
                }
                const std::vector<std::uint32_t> expected =
                    ReferenceEnlargement(source, c.Width, c.Height);
                for (int y = 0; y < c.Height; ++y) {
                    for (int x = 0; x < stride; ++x) {
                        const std::uint32_t want =
                            x < c.Width ? expected[(static_cast<std::size_t>(y) *
                                                    static_cast<std::size_t>(c.Width)) +
                                                   static_cast<std::size_t>(x)]
                                        : 0x12345678u;
                        ASSERT_EQ(target[static_cast<std::size_t>(y * stride + x)], want)
                            << "first wrong pixel at (" << x << ", " << y << ")";
                    }
                }
            }
        }
    }
    LimitIsa(wasLimit);
}

// Each corner and edge pixel of the block fills a whole zoom x zoom square of the view, ending
// exactly at the view's edge: no column or row is lost or doubled at the borders.
TEST(TNearestEnlarger, CornersAndEdgesFillWholeSquaresAtTwoAndSixteen) {
    const TIsa wasLimit = IsaLimit();
    for (const int zoom : {2, 16}) {
        for (const bool portable : {true, false}) {
            LimitIsa(portable ? TIsa::Portable : TIsa::Avx512);
            SCOPED_TRACE(testing::Message() << zoom << "x" << (portable ? ", portable" : ""));
            constexpr int SourceWidth = 5;
            constexpr int SourceHeight = 4;
            std::vector<std::uint32_t> source(SourceWidth * SourceHeight);
            for (std::size_t i = 0; i < source.size(); ++i) {
                source[i] = static_cast<std::uint32_t>(i + 1) * 0x010203u;
            }
            const int width = SourceWidth * zoom;
            const int height = SourceHeight * zoom;
            std::vector<std::uint32_t> view(static_cast<std::size_t>(width * height));
            TNearestEnlarger enlarger;
            enlarger.Enlarge(source.data(), SourceWidth * 4, SourceWidth, SourceHeight, view.data(),
                             static_cast<std::size_t>(width) * 4, width, height);
            const auto at = [&](int x, int y) {
                return view[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width)) +
                            static_cast<std::size_t>(x)];
            };
            const auto sourceAt = [&](int x, int y) {
                return source[(static_cast<std::size_t>(y) *
                               static_cast<std::size_t>(SourceWidth)) +
                              static_cast<std::size_t>(x)] |
                       0xFF000000u;
            };
            // Top-left, top-right, bottom-left, bottom-right squares, corner to corner.
            for (const int sx : {0, SourceWidth - 1}) {
                for (const int sy : {0, SourceHeight - 1}) {
                    for (const int y : {sy * zoom, sy * zoom + zoom - 1}) {
                        for (const int x : {sx * zoom, sx * zoom + zoom - 1}) {
                            EXPECT_EQ(at(x, y), sourceAt(sx, sy))
                                << "at (" << x << ", " << y << ")";
                        }
                    }
                }
            }
            // Along the edges, the square boundaries fall exactly every zoom pixels.
            for (int x = 0; x < width; ++x) {
                EXPECT_EQ(at(x, 0), sourceAt(x / zoom, 0)) << "top edge at " << x;
                EXPECT_EQ(at(x, height - 1), sourceAt(x / zoom, SourceHeight - 1))
                    << "bottom edge at " << x;
            }
            for (int y = 0; y < height; ++y) {
                EXPECT_EQ(at(0, y), sourceAt(0, y / zoom)) << "left edge at " << y;
                EXPECT_EQ(at(width - 1, y), sourceAt(SourceWidth - 1, y / zoom))
                    << "right edge at " << y;
            }
        }
    }
    LimitIsa(wasLimit);
}

TEST(TNearestEnlarger, RefusesAnEmptyOrNon24BitBitmap) {
    TNearestEnlarger enlarger;
    std::uint32_t pixel = 0;
    EXPECT_THROW_MSG(enlarger.Enlarge(TBitmap(), &pixel, 4, 1, 1), EInvalidOperation,
                     "The magnifier enlarges non-empty 24-bit bitmaps only");
    EXPECT_THROW(enlarger.Enlarge(TBitmap(2, 2, pf32bit), &pixel, 4, 1, 1), EInvalidOperation);
}

} // namespace
} // namespace qv
