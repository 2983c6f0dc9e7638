/*
 * Fixes the numbers of the window geometry: client size from a typed field, the split of the
 * frame, the places of the readouts, and the rectangles that arrow keys and mouse drags lead to.
 * The functions under test take plain values and return results, so the tests need no window and
 * can run in any order. The two sets of limits, SniperLimits and IconSniperLimits, are passed in
 * by the caller.
 */
#include "core/base/Exception.h"
#include "core/capture/SniperGeometry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace qv {

// Failing comparisons print rectangles readably.
inline void PrintTo(const TDesktopRect& r, std::ostream* out) {
    *out << "(" << r.Left << "," << r.Top << " " << r.Width << "x" << r.Height << ")";
}

namespace {

TEST(SniperClientExtent, FollowsTheSizeRules) {
    struct TCase {
        const char* Name;
        std::int32_t Field;
        int Screen;
        int Expected;
    };
    // clang-format off
    const TCase cases[] = {
        {"DesignedWidth",          200, 1920, 200},
        {"EqualToScreenIsKept",   1920, 1920, 1920},
        {"BeyondScreen",          5000, 1920, 1820},
        {"OneBeyondScreen",       1081, 1080, 980},
        {"Zero",                     0, 1080, 0},
        {"NegativeWrapsTo16Bits",   -5, 1920, 1820},
        {"WrapsBelowScreen",     65636, 1920, 100},
    };
    // clang-format on
    for (const TCase& c : cases) {
        EXPECT_EQ(SniperClientExtent(c.Field, c.Screen), c.Expected) << c.Name;
    }
}

TEST(SniperFieldValue, EmptyFieldMeansTheDesignedValueOtherTextMustBeANumber) {
    EXPECT_EQ(SniperFieldValue("", 210), 210);
    EXPECT_EQ(SniperFieldValue("0042", 210), 42);
    EXPECT_THROW_MSG(SniperFieldValue("12a", 210), EConvertError,
                     "'12a' is not a valid integer value");
}

TEST(FrameOffsets, SplitTheFrameLikeTheDesign) {
    // Window size first, client size second. The horizontal surplus is halved, (210 - 200) / 2 =
    // 5; the top gets the vertical surplus less one such border, here 10 - 5 and below 30 - 5 =
    // 25.
    const TFrameOffsets even = FrameOffsets(210, 220, 200, 210);
    EXPECT_EQ(even.FrameLeft, 5);
    EXPECT_EQ(even.FrameTop, 5);
    // An odd horizontal frame rounds FrameLeft down; a title bar lands in FrameTop.
    const TFrameOffsets odd = FrameOffsets(211, 240, 200, 210);
    EXPECT_EQ(odd.FrameLeft, 5);
    EXPECT_EQ(odd.FrameTop, 25);
}

TEST(ReadoutLayout, PlacesRowsAndExitFromTheClientSize) {
    // The rows lie 30 and 15 above the client bottom of 210, the labels 3 beyond the 35 passed in,
    // and the exit 36 left of the client width of 200.
    const TReadoutLayout layout = ReadoutLayout(200, 210, 35, 35);
    EXPECT_EQ(layout.HRowTop, 180);
    EXPECT_EQ(layout.WRowTop, 195);
    EXPECT_EQ(layout.Label1Left, 38);
    EXPECT_EQ(layout.Label2Left, 38);
    EXPECT_EQ(layout.ExitLeft, 164);
    EXPECT_EQ(ReadoutText(210), "210 ");
}

TEST(ArrowKeyRect, MovesOrSizesByTheDesignedStep) {
    const TDesktopRect start{100, 100, 210, 220};
    struct TCase {
        const char* Name = nullptr;
        TArrowKey Key = TArrowKey::Left;
        bool Ctrl = false;
        bool Shift = false;
        TDesktopRect Expected;
    };
    // clang-format off
    const TCase cases[] = {
        {"Left",            TArrowKey::Left,  false, false, {99, 100, 210, 220}},
        {"CtrlDown",        TArrowKey::Down,  true,  false, {100, 105, 210, 220}},
        {"ShiftLeftGrows",  TArrowKey::Left,  false, true,  {99, 100, 211, 220}},
        {"ShiftRight",      TArrowKey::Right, false, true,  {101, 100, 209, 220}},
        {"CtrlShiftUp",     TArrowKey::Up,    true,  true,  {100, 95, 210, 225}},
        {"CtrlShiftDown",   TArrowKey::Down,  true,  true,  {100, 105, 210, 215}},
    };
    // clang-format on
    for (const TCase& c : cases) {
        EXPECT_EQ(ArrowKeyRect(start, c.Key, c.Ctrl, c.Shift, SniperLimits), c.Expected) << c.Name;
    }
}

TEST(ArrowKeyRect, ShiftCtrlRightThreeTimesMovesTheLeftEdgeFifteen) {
    TDesktopRect rect{100, 100, 210, 220};
    for (int i = 0; i < 3; ++i) {
        rect = ArrowKeyRect(rect, TArrowKey::Right, true, true, SniperLimits);
    }
    EXPECT_EQ(rect.Left, 115);
    EXPECT_EQ(rect.Right(), 310);
}

TEST(ArrowKeyRect, ShrinkingStopsAtTheMinimumWithoutMovingTheFarEdges) {
    TDesktopRect rect{100, 100, 86, 74};
    for (int i = 0; i < 3; ++i) {
        rect = ArrowKeyRect(rect, TArrowKey::Right, true, true, SniperLimits);
        rect = ArrowKeyRect(rect, TArrowKey::Down, true, true, SniperLimits);
    }
    // Only 2 pixels remain down to the minimum of 84 x 72, so the first step of 5 is cut to 2 and
    // later ones do nothing. The right edge stays at 186 and the bottom edge at 174.
    EXPECT_EQ(rect, (TDesktopRect{102, 102, 84, 72}));
}

TEST(FrameEdgesAt, SidesCornersAndInside) {
    struct TCase {
        const char* Name;
        int X;
        int Y;
        unsigned Expected;
    };
    // clang-format off
    const TCase cases[] = {
        {"Inside",       100, 100, EdgeNone},
        {"LeftSide",       2, 100, EdgeLeft},
        {"RightSide",    207, 100, EdgeRight},
        {"TopSide",      100,   0, EdgeTop},
        {"BottomSide",   100, 219, EdgeBottom},
        {"TopLeft",        1,   1, EdgeLeft | EdgeTop},
        {"NearTopLeft",   12,   2, EdgeLeft | EdgeTop},
        {"BottomRight",  209, 218, EdgeRight | EdgeBottom},
        {"InsideCorner",   6,   6, EdgeNone},
    };
    // clang-format on
    for (const TCase& c : cases) {
        EXPECT_EQ(FrameEdgesAt(c.X, c.Y, 210, 220, 5), c.Expected) << c.Name;
    }
}

TEST(DragRect, KeepsTheOppositeEdgesAndTheLimits) {
    const TDesktopRect start{100, 100, 50, 50};
    struct TCase {
        const char* Name = nullptr;
        unsigned Edges = 0;
        int Dx = 0;
        int Dy = 0;
        TDesktopRect Expected;
    };
    // clang-format off
    const TCase cases[] = {
        {"Move",               EdgeNone,               -7, 9,   {93, 109, 50, 50}},
        {"RightGrows",         EdgeRight,              20, 0,   {100, 100, 70, 50}},
        {"RightAtMaximum",     EdgeRight,              90, 0,   {100, 100, 80, 50}},
        {"LeftAtMinimum",      EdgeLeft,               45, 0,   {130, 100, 20, 50}},
        {"TopLeftGrows",       EdgeLeft | EdgeTop,    -10, -20, {90, 80, 60, 70}},
        {"BottomBelowMinimum", EdgeBottom,              0, -60, {100, 100, 50, 20}},
    };
    // clang-format on
    for (const TCase& c : cases) {
        EXPECT_EQ(DragRect(start, c.Edges, c.Dx, c.Dy, IconSniperLimits), c.Expected) << c.Name;
    }
}

TEST(SettleTicks, CountsWrapsAndDecides) {
    EXPECT_EQ(NextSettleTicks(0), 1);
    EXPECT_EQ(NextSettleTicks(249), 250);
    // The count wraps to 1 and not to 0, because 0 ticks means not settled below.
    EXPECT_EQ(NextSettleTicks(250), 1);
    EXPECT_FALSE(SettledAfterKeys(true, 0));
    EXPECT_FALSE(SettledAfterKeys(false, 3));
    EXPECT_TRUE(SettledAfterKeys(true, 1));
}

} // namespace
} // namespace qv
