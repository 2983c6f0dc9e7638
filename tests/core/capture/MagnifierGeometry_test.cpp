/*
 * Checks the magnifier's arithmetic: the half size of the block to enlarge, the placement of that
 * block around the pointer, and the test for a pointer over the window. A zoom position and an
 * image size give the half size; the pointer and the half size then give the source rectangle,
 * which is pushed back onto the screen. Rectangles are half-open, so their right and bottom edges
 * lie outside.
 */
#include "core/base/Exception.h"
#include "core/capture/MagnifierGeometry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

TEST(MagnifierHalfSize, DesignedImageGivesTheTableForEveryPosition) {
    struct TRow {
        int Position;
        const char* Label;
        int Dx;
        int Dy;
    };
    // clang-format off
    const TRow table[] = {
        {1, "2 x",  81, 64},
        {2, "4 x",  40, 32}, // 40.5 rounds to the even 40
        {3, "6 x",  27, 21},
        {4, "8 x",  20, 16},
        {5, "10 x", 16, 13},
        {6, "12 x", 14, 11}, // 13.5 rounds to the even 14
        {7, "14 x", 12,  9},
        {8, "16 x", 10,  8},
    };
    // clang-format on
    for (const TRow& row : table) {
        // Position p enlarges 2p times, so the half size is the image size / (4p). At position 5
        // that is 324 / 20 = 16.2 -> 16 and 257 / 20 = 12.85 -> 13.
        SCOPED_TRACE(row.Label);
        EXPECT_EQ(MagnifierZoomLabel(row.Position), row.Label);
        EXPECT_EQ(MagnifierHalfSize(324, 257, row.Position), (TMagnifierHalfSize{row.Dx, row.Dy}));
    }
}

TEST(MagnifierHalfSize, ExactHalvesGoToTheEvenNeighbour) {
    EXPECT_EQ(MagnifierHalfSize(10, 6, 1), (TMagnifierHalfSize{2, 2})); // 2.5 -> 2, 1.5 -> 2
    EXPECT_EQ(MagnifierHalfSize(14, 0, 1), (TMagnifierHalfSize{4, 0})); // 3.5 -> 4
    EXPECT_EQ(MagnifierHalfSize(1, 2, 1), (TMagnifierHalfSize{0, 0}));  // 0.25, 0.5 -> 0
}

TEST(MagnifierHalfSize, RejectsPositionsBelowOneAndNegativeSizes) {
    // Position 0 would make the divisor 4p zero.
    EXPECT_THROW_MSG(MagnifierHalfSize(324, 257, 0), EInvalidOperation,
                     "Invalid magnifier zoom position or image size");
    EXPECT_THROW(MagnifierHalfSize(-1, 257, 1), EInvalidOperation);
}

TEST(MagnifierSourceRect, CentredOnThePointerAndPushedOntoTheScreen) {
    struct TCase {
        const char* Name = nullptr;
        int X = 0;
        int Y = 0;
        TMagnifierHalfSize Half;
        TMagnifierRect Expected;
    };
    // clang-format off
    const TCase cases[] = {
        {"centre",              960,  540, {81, 64}, { 879,  476,  1041,  604}},
        {"top-left corner",       0,    0, {81, 64}, {   0,    0,   162,  128}},
        {"bottom-right corner", 1919, 1079, {10, 8}, {1900, 1064,  1920, 1080}},
        {"left edge only",        5,  500, {10, 8}, {   0,  492,    20,  508}},
        {"off the screen below", 300, 5000, {10, 8}, { 290, 1064,   310, 1080}},
        {"exactly fitting",      10,    8, {10, 8}, {   0,    0,    20,   16}},
        {"zero size",            50,   60, { 0, 0}, {  50,   60,    50,   60}},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // This overload takes a screen width and height, with the origin at (0, 0). For the
        // bottom-right corner, 1919 + 10 = 1929 is 9 too far, so the block moves from 1909 to 1900
        // and ends at 1920.
        EXPECT_EQ(MagnifierSourceRect(c.X, c.Y, c.Half, 1920, 1080), c.Expected);
    }
}

TEST(MagnifierSourceRect, ABlockWiderThanTheScreenEndsFlushWithTheRightEdge) {
    // Left is pushed first, right last: the block sticks out on the left.
    EXPECT_EQ(MagnifierSourceRect(5, 5, {81, 64}, 100, 100), (TMagnifierRect{-62, -28, 100, 100}));
}

TEST(MagnifierPointerOverWindow, RightAndBottomEdgesAreOutside) {
    // The window covers x from 10 to 339 and y from 510 to 799.
    const TMagnifierRect window{10, 510, 340, 800};
    EXPECT_TRUE(MagnifierPointerOverWindow(10, 510, window));
    EXPECT_TRUE(MagnifierPointerOverWindow(339, 799, window));
    EXPECT_FALSE(MagnifierPointerOverWindow(340, 600, window));
    EXPECT_FALSE(MagnifierPointerOverWindow(100, 800, window));
    EXPECT_FALSE(MagnifierPointerOverWindow(9, 600, window));
}

} // namespace
} // namespace qv
