/*
 * Checks the conversion between logical coordinates and device pixels on desktops whose monitors
 * differ in scale, and the magnifier's bounds that follow from it. Most tests share one desktop of
 * three monitors, with negative coordinates and scales of 1, 1.25 and 2. A point is first assigned
 * to a monitor, then scaled relative to that monitor's origin. The last tests pass such monitor
 * bounds on to the rule that keeps the magnified block inside them.
 */
#include "core/capture/DesktopLayout.h"
#include "core/capture/MagnifierGeometry.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// A desktop as Windows reports it: the primary at the origin, a 125 % monitor left of and above
// it (negative coordinates), a 200 % monitor below right.
TDesktopLayout MixedDesktop() {
    // Each entry gives left, top, width and height in device pixels, then the scale and the
    // primary mark. The second monitor therefore covers x from -1280 to -1 and y from -400 to 599.
    return TDesktopLayout({
        {{0, 0, 1920, 1080}, 1.0, true},
        {{-1280, -400, 1280, 1000}, 1.25, false},
        {{1920, 600, 1000, 800}, 2.0, false},
    });
}

TEST(TMonitor, LogicalRectKeepsTheOriginAndDividesTheExtent) {
    const TDesktopLayout desktop = MixedDesktop();
    EXPECT_EQ(desktop.Monitors()[0].Logical(), (TDesktopRect{0, 0, 1920, 1080}));
    // Only the extent is divided: 1280 / 1.25 = 1024 and 1000 / 1.25 = 800.
    EXPECT_EQ(desktop.Monitors()[1].Logical(), (TDesktopRect{-1280, -400, 1024, 800}));
    EXPECT_EQ(desktop.Monitors()[2].Logical(), (TDesktopRect{1920, 600, 500, 400}));
}

TEST(TDesktopLayout, PointerFindsTheMonitorUnderItAndTheNearestOffEveryMonitor) {
    const TDesktopLayout desktop = MixedDesktop();
    struct TCase {
        const char* Name = nullptr;
        TDesktopPoint Device;
        int Expected = 0;
    };
    // The last two points lie on no monitor. (-600, 700) is about 100 pixels below the left
    // monitor but 600 from the primary; (9000, 100) is closer to the third monitor's right edge
    // than to the primary's, although it lies above its top.
    const TCase cases[] = {
        {"primary origin", {0, 0}, 0},
        {"last pixel of the left monitor", {-1, 599}, 1},
        {"negative corner", {-1280, -400}, 1},
        {"first pixel of the 200 % monitor", {1920, 600}, 2},
        {"last pixel of the 200 % monitor", {2919, 1399}, 2},
        {"below the left monitor", {-600, 700}, 1},
        {"far right, nearest to the 200 % monitor", {9000, 100}, 2},
    };
    for (const TCase& c : cases) {
        // Compares addresses, so MonitorAtDevice has to return a reference to the layout's own
        // element, not to a copy.
        EXPECT_EQ(&desktop.MonitorAtDevice(c.Device), &desktop.Monitors()[std::size_t(c.Expected)])
            << c.Name;
    }
}

TEST(TDesktopLayout, LogicalPointsMapRelativeToTheirMonitorsOrigin) {
    const TDesktopLayout desktop = MixedDesktop();
    EXPECT_EQ(desktop.ToDevice({100, 50}), (TDesktopPoint{100, 50}));
    // 125 %: (x - origin) * 1.25 + origin; one ratio for the whole desktop would give (-240, 0).
    EXPECT_EQ(desktop.ToDevice({-192, 0}), (TDesktopPoint{-1280 + 1360, -400 + 500}));
    // 200 %: the monitor's logical rectangle is (1920, 600) 500 x 400.
    EXPECT_EQ(desktop.ToDevice({1920 + 250, 600 + 10}), (TDesktopPoint{1920 + 500, 600 + 20}));
}

TEST(TDesktopLayout, WindowPartsMapToTheDevicePixelsBeneathThem) {
    const TDesktopLayout desktop = MixedDesktop();
    struct TCase {
        const char* Name = nullptr;
        TDesktopRect Window;
        TDesktopRect Part;
        TDesktopRect Expected;
    };
    // Window and Part are logical, and Part is relative to the window. The edges are rounded, not
    // the width: at 125 % the part runs from 5 to 165, which gives 6.25 -> 6 and 206.25 -> 206, so
    // 200 wide. In the last case the window's centre (1930, 130) is on no monitor, and the nearest
    // one, the primary, supplies the scale.
    const TCase cases[] = {
        {"unscaled primary", {300, 200, 210, 220}, {5, 5, 200, 210}, {305, 205, 200, 210}},
        {"125 % with negative coordinates",
         {-1000, -300, 170, 178},
         {5, 5, 160, 168},
         // origin (-1280 + 350, -400 + 125); the part's edges 6.25 -> 6 and 206.25 -> 206
         {-930 + 6, -275 + 6, 200, 210}},
        {"200 % away from the origin",
         {2000, 700, 110, 115},
         {5, 5, 100, 105},
         {1920 + 160 + 10, 600 + 200 + 10, 200, 210}},
        {"centre decides the monitor", {1900, 100, 60, 60}, {0, 0, 60, 60}, {1900, 100, 60, 60}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(desktop.DeviceRectOf(c.Window, c.Part), c.Expected) << c.Name;
    }
}

TEST(TDesktopLayout, NeighbouringPartsStayAdjacentAtFractionalScales) {
    const TDesktopLayout desktop({{{0, 0, 1000, 1000}, 1.25, true}});
    const TDesktopRect window{3, 3, 100, 100};
    // Both parts derive their common edge from 7 * 1.25 = 8.75, so it rounds the same way for
    // each. Rounding widths separately could leave a gap or an overlap.
    const TDesktopRect left = desktop.DeviceRectOf(window, {0, 0, 7, 7});
    const TDesktopRect right = desktop.DeviceRectOf(window, {7, 0, 7, 7});
    EXPECT_EQ(left.Right(), right.Left);
    EXPECT_EQ(left.Width + right.Width, desktop.DeviceRectOf(window, {0, 0, 14, 7}).Width);
}

TEST(TDesktopLayout, EmptyOrInvalidMonitorsFallBackToOneUnscaledScreen) {
    const TDesktopLayout empty({}, {0, 0, 640, 480});
    ASSERT_EQ(empty.Monitors().size(), 1u);
    EXPECT_EQ(empty.Primary().Device, (TDesktopRect{0, 0, 640, 480}));
    // One monitor has no width and the other a scale of 0; neither is kept, so the fallback
    // rectangle stands in at scale 1.
    const TDesktopLayout invalid({{{0, 0, 0, 10}, 1.0, true}, {{5, 5, 10, 10}, 0.0, false}},
                                 {0, 0, 8, 8});
    EXPECT_EQ(invalid.Primary().Scale, 1.0);
    EXPECT_EQ(invalid.Primary().Device, (TDesktopRect{0, 0, 8, 8}));
    // With no monitor marked as primary the first in the list is used, even though the second sits
    // at the origin.
    const TDesktopLayout unmarked({{{10, 0, 5, 5}, 1.0, false}, {{0, 0, 5, 5}, 1.0, false}});
    EXPECT_EQ(unmarked.Primary().Device.Left, 10);
}

TEST(TMonitor, TypedDeviceSizesBecomeTheClosestLogicalSize) {
    const TMonitor scaled{{0, 0, 100, 100}, 1.25, true};
    // 200 / 1.25 = 160 converts back to 200 exactly. A size of 1 gives 0.8, which rounds up to 1
    // and does not vanish.
    EXPECT_EQ(scaled.ToLogicalExtent(200), 160);
    EXPECT_EQ(scaled.ToDeviceExtent(scaled.ToLogicalExtent(200)), 200);
    EXPECT_EQ(scaled.ToLogicalExtent(1), 1);
    const TMonitor doubled{{0, 0, 100, 100}, 2.0, true};
    EXPECT_EQ(doubled.ToLogicalExtent(32), 16);
    EXPECT_EQ(doubled.ToLogicalExtent(0), 0);
}

TEST(MagnifierBounds, OneScreenKeepsTheDesignedRuleSeveralUseTheMonitorUnderThePointer) {
    // One monitor not at the origin still clamps to (0, 0)-(its size).
    const TDesktopLayout single({{{100, 50, 800, 600}, 1.0, true}});
    EXPECT_EQ(MagnifierBounds(single, {500, 300}), (TMagnifierRect{0, 0, 800, 600}));
    const TDesktopLayout desktop = MixedDesktop();
    // TMagnifierRect holds right and bottom edges where TDesktopRect holds width and height: -1280
    // + 1280 = 0 and -400 + 1000 = 600.
    EXPECT_EQ(MagnifierBounds(desktop, {-5, -5}), (TMagnifierRect{-1280, -400, 0, 600}));
    EXPECT_EQ(MagnifierBounds(desktop, {2500, 900}), (TMagnifierRect{1920, 600, 2920, 1400}));
    EXPECT_EQ(MagnifierBounds(desktop, {10, 10}), (TMagnifierRect{0, 0, 1920, 1080}));
}

TEST(MagnifierSourceRect, BlockNearTheEdgesOfANegativeMonitorStaysOnIt) {
    const TMagnifierRect bounds{-1280, -400, 0, 600};
    const TMagnifierHalfSize half{81, 64};
    // The block is twice the half size, 162 x 128. Centred on this corner it would start at -1361,
    // so it is pushed right to -1280 and ends at -1118.
    EXPECT_EQ(MagnifierSourceRect(-1280, -400, half, bounds),
              (TMagnifierRect{-1280, -400, -1118, -272}));
    EXPECT_EQ(MagnifierSourceRect(-1, 599, half, bounds), (TMagnifierRect{-162, 472, 0, 600}));
    EXPECT_EQ(MagnifierSourceRect(-600, 100, half, bounds), (TMagnifierRect{-681, 36, -519, 164}));
}

} // namespace
} // namespace qv
