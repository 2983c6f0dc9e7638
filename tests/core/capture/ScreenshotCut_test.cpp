/*
 * Compares CutOut with a slow copy that tests the bounds of every pixel. Shot supplies a picture
 * in which a shifted or swapped pixel shows, Reference builds the expected part from it, and the
 * test then compares the two bitmaps. A rectangle without area is checked separately.
 */
#include "core/capture/ScreenshotCut.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qv {
namespace {

/// A shot whose every pixel differs: blue x, green y, red 7.
TBitmap Shot(int width, int height) {
    TBitmap shot(width, height, pf24bit);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = shot.ScanLine(y) + x * 3;
            // Coordinates fit a byte only up to 256 pixels a side; a larger shot would repeat its
            // colours.
            pixel[0] = static_cast<std::uint8_t>(x);
            pixel[1] = static_cast<std::uint8_t>(y);
            // Nonzero, so that even the pixel at (0, 0) differs from the black fill.
            pixel[2] = 7;
        }
    }
    return shot;
}

/// The plain reference: pixel by pixel, black where the shot has none.
TBitmap Reference(const TBitmap& shot, const TDesktopRect& rect) {
    TBitmap part(rect.Width, rect.Height, pf24bit);
    for (int y = 0; y < rect.Height; ++y) {
        for (int x = 0; x < rect.Width; ++x) {
            const int sx = rect.Left + x;
            const int sy = rect.Top + y;
            const bool inside = sx >= 0 && sy >= 0 && sx < shot.Width() && sy < shot.Height();
            for (int c = 0; c < 3; ++c) {
                part.ScanLine(y)[x * 3 + c] = inside ? shot.ScanLine(sy)[sx * 3 + c] : 0;
            }
        }
    }
    return part;
}

TEST(CutOut, MatchesThePlainCopyInsideAcrossEdgesAndOutside) {
    const TBitmap shot = Shot(37, 23);
    struct TCase {
        const char* Name = nullptr;
        TDesktopRect Rect;
    };
    // Rectangles are left, top, width, height. {30, 20, 11, 6} takes columns 30 to 36 and rows 20
    // to 22 from the 37 x 23 shot; its last four columns and three rows are black.
    const TCase cases[] = {
        {"inside", {3, 4, 10, 7}},
        {"whole", {0, 0, 37, 23}},
        {"over right and bottom", {30, 20, 11, 6}},
        {"over left and top", {-5, -2, 8, 9}},
        {"larger than the shot", {-1, -1, 40, 26}},
        {"entirely outside", {50, -30, 4, 4}},
        {"one pixel", {36, 22, 1, 1}},
    };
    for (const TCase& c : cases) {
        // A reused bitmap of another size and format must come out right too.
        TBitmap into(5, 5, pf32bit);
        CutOut(shot, c.Rect, into);
        EXPECT_TRUE(test::SameBitmap(Reference(shot, c.Rect), into)) << c.Name;
    }
}

TEST(CutOut, EmptyRectangleGivesAnEmptyBitmap) {
    TBitmap into;
    // Width 0 and height -3 both come out as 0.
    CutOut(Shot(4, 4), {1, 1, 0, -3}, into);
    EXPECT_EQ(into.Width(), 0);
    EXPECT_EQ(into.Height(), 0);
}

} // namespace
} // namespace qv
