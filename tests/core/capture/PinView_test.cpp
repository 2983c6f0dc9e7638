/*
 * Pins down three calculations with worked numbers: the next zoom for a count of wheel notches,
 * the next opacity, and a picture's extent in device pixels and in logical window units. The tests
 * share nothing, and their tables fix the rounding and the end stops.
 */
#include "core/capture/PinView.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(PinView, WheelNotchesWalkTheZoomStepsAndStopAtTheEnds) {
    struct TCase {
        const char* Name = nullptr;
        double Zoom = 0;
        int Notches = 0;
        double Expected = 0;
    };
    // A zoom between two steps goes to its neighbour in the wheel's direction, so 1.2 becomes 1.5
    // or 1, while notches beyond 0.25 or 8 are dropped.
    const TCase cases[] = {
        {"up from one screen pixel per pixel", 1, 1, 1.5},
        {"down from one", 1, -1, 2.0 / 3},
        {"three notches at once", 1, 3, 3},
        {"held at the largest", 8, 1, 8},
        {"held at the smallest", 0.25, -2, 0.25},
        {"far beyond the ends", 1, 100, 8},
        {"a third, not exactly representable", 1.0 / 3, 1, 0.5},
        {"between steps, up", 1.2, 1, 1.5},
        {"between steps, down", 1.2, -1, 1},
        {"no notch keeps a zoom between steps", 1.2, 0, 1.2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_DOUBLE_EQ(NextPinZoom(c.Zoom, c.Notches), c.Expected);
    }
}

TEST(PinView, OpacityMovesInTenthsBetweenTwentyAndAHundred) {
    EXPECT_EQ(NextPinOpacity(100, -1), 90);
    EXPECT_EQ(NextPinOpacity(100, 1), 100);
    // Three tenths off 30 would leave 0, so the floor of 20 decides.
    EXPECT_EQ(NextPinOpacity(30, -3), 20);
    EXPECT_EQ(NextPinOpacity(20, 2), 40);
}

TEST(PinView, WindowHoldsEveryDevicePixelOfThePictureOnScaledScreens) {
    struct TCase {
        const char* Name = nullptr;
        int Extent = 0;
        double Zoom = 0;
        double Ratio = 0;
        int Device = 0;
        int Logical = 0;
    };
    // The logical extent is the device extent divided by the ratio, rounded up: 251 / 1.25 = 200.8
    // gives 201. Rounding down would leave the last device pixel without room.
    const TCase cases[] = {
        {"unscaled", 201, 1, 1, 201, 201},
        {"double scale halves the window", 200, 1, 2, 200, 100},
        {"odd extent at double scale rounds up", 201, 1, 2, 201, 101},
        {"125 % exactly", 250, 1, 1.25, 250, 200},
        {"125 % not exactly", 251, 1, 1.25, 251, 201},
        {"zoomed out to a third", 100, 1.0 / 3, 1, 33, 33},
        {"a 1 x 1 picture at the smallest zoom", 1, 0.25, 1, 1, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(PinDeviceExtent(c.Extent, c.Zoom), c.Device);
        EXPECT_EQ(PinLogicalExtent(c.Extent, c.Zoom, c.Ratio), c.Logical);
    }
}

} // namespace
} // namespace qv
