/*
 * Draws objects onto small pictures with Flatten and probes single pixels of the result. Plain
 * gives a uniform background where the ink is easy to tell apart, and random pictures serve where
 * the result must or must not depend on what lies beneath. The tests cover shapes, the
 * highlighter, step markers, redactions, the crop and the call to the text painter.
 */
#include "core/editor/Flatten.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TBitmap Plain(int width, int height, std::uint8_t grey) {
    TBitmap b(width, height, pf24bit);
    for (int y = 0; y < height; ++y) {
        // One value for all three channels lets a whole row be filled without regard to their
        // order.
        std::fill_n(b.ScanLine(y), 3 * width, grey);
    }
    return b;
}

TColor PixelAt(const TBitmap& b, int x, int y) {
    // Works for 24-bit pictures, whose bytes are stored blue, green, red; p[2] is therefore the
    // red one.
    const std::uint8_t* p = b.ScanLine(y) + 3 * x;
    return RGBColor(p[2], p[1], p[0]);
}

TEditorObject Make(TEditorKind kind, std::vector<TEditorPoint> points, TColor color) {
    TEditorObject o;
    o.Kind = kind;
    o.Points = std::move(points);
    o.Color = color;
    return o;
}

const TColor Red = RGBColor(255, 0, 0);
const TColor Blue = RGBColor(0, 0, 255);
const TColor White = RGBColor(255, 255, 255);

TEST(Flatten, ShapesInkTheirPixelsAndLeaveTheRest) {
    const TBitmap base = Plain(120, 80, 255);
    TEditorObject arrow = Make(TEditorKind::Arrow, {{10, 40}, {100, 40}}, Red);
    TEditorObject box = Make(TEditorKind::Rectangle, {{10, 5}, {30, 20}}, Blue);
    box.Filled = true;
    TEditorObject frame = Make(TEditorKind::Rectangle, {{60, 5}, {90, 25}}, Blue);
    const TBitmap out = Flatten(base, {arrow, box, frame});
    // clang-format off
    struct TProbe { const char* Name; int X; int Y; TColor Expected; };
    // (85, 46) and (30, 46) are equally far below the arrow's axis: the first lies in the head and
    // is red, the second is beside the shaft and stays white. The box's corner (30, 20) is
    // inclusive, so (31, 21) is already outside.
    const TProbe probes[] = {
        {"arrow shaft",           30, 40, Red},
        {"arrow shaft edge",      30, 41, Red},
        {"arrow head beside the shaft", 85, 46, Red},
        {"arrow head near the tip", 97, 40, Red},
        {"beside the shaft",      30, 46, White},
        {"past the tip",          104, 40, White},
        {"filled box inside",     20, 12, Blue},
        {"filled box corner",     30, 20, Blue},
        {"outside the box",       31, 21, White},
        {"frame edge",            60, 15, Blue},
        {"frame inside",          75, 15, White},
    };
    // clang-format on
    for (const TProbe& p : probes) {
        EXPECT_EQ(PixelAt(out, p.X, p.Y), p.Expected) << p.Name;
    }
}

TEST(Flatten, TheHighlighterTintsLightPixelsAndLeavesDarkTextAsDark) {
    TBitmap base = Plain(40, 20, 255);
    // Even columns of row 10 turn black and odd ones stay white, so pixels 1 and 2 show both cases
    // under the same stroke.
    for (int x = 0; x < 40; x += 2) {
        base.ScanLine(10)[3 * x] = base.ScanLine(10)[3 * x + 1] = base.ScanLine(10)[3 * x + 2] = 0;
    }
    TEditorObject marker =
        Make(TEditorKind::Highlighter, {{0, 10}, {39, 10}}, RGBColor(255, 240, 0));
    marker.Width = 12;
    const TBitmap out = Flatten(base, {marker});
    EXPECT_EQ(PixelAt(out, 1, 10), RGBColor(255, 240, 0))
        << "white paper turns the marker's colour";
    EXPECT_EQ(PixelAt(out, 2, 10), RGBColor(0, 0, 0)) << "black text stays black";
    marker.Opacity = 50;
    // Halfway between white and the marker's colour: green (255 + 240) / 2 = 247.5 becomes 248,
    // and blue 127.5 becomes 128.
    EXPECT_EQ(PixelAt(Flatten(base, {marker}), 1, 10), RGBColor(255, 248, 128));
}

TEST(Flatten, StepMarkersDrawADiscWithTheirNumber) {
    TEditorObject step = Make(TEditorKind::Step, {{30, 30}}, Red);
    step.Number = 7;
    const TBitmap out = Flatten(Plain(60, 60, 128), {step});
    // Background and disc are grey and red, so a white pixel in this 25 x 25 window around the
    // centre must belong to the number.
    int white = 0;
    for (int y = 18; y < 43; ++y) {
        for (int x = 18; x < 43; ++x) {
            white += PixelAt(out, x, y) == White ? 1 : 0;
        }
    }
    EXPECT_GT(white, 10) << "the number is inked in white";
    // Two pixels inside the disc's left rim, clear of the number.
    EXPECT_EQ(PixelAt(out, 30 - StepRadius(step) + 2, 30), Red);
    EXPECT_EQ(PixelAt(out, 2, 2), RGBColor(128, 128, 128));
}

TEST(Flatten, RedactionsLeaveIdenticalBytesWhateverWasBeneath) {
    const TBitmap first = test::RandomBitmap(64, 48, pf24bit, 1);
    const TBitmap second = test::RandomBitmap(64, 48, pf24bit, 2);
    // Blur is not in this loop because its result depends on the pixels beneath, as the next test
    // shows.
    for (const TRedactionStyle style : {TRedactionStyle::Solid, TRedactionStyle::Mosaic}) {
        TEditorObject redaction =
            Make(TEditorKind::Redaction, {{5, 6}, {40, 30}}, RGBColor(0, 0, 0));
        redaction.Redaction = style;
        redaction.Seed = 1234;
        redaction.Opacity = 10; // ignored: a redaction always covers fully
        // Another object drawn over it must not bring anything back either.
        TEditorObject over = Make(TEditorKind::Ellipse, {{0, 0}, {63, 47}}, Red);
        // The ellipse is an outline, and its curve cuts the redaction's top-left corner near (10,
        // 6) and (5, 11). At partial opacity it would show any trace of the picture left under it.
        over.Opacity = 40;
        const TBitmap a = Flatten(first, {over, redaction});
        const TBitmap b = Flatten(second, {over, redaction});
        for (int y = 6; y <= 30; ++y) {
            for (int x = 5; x <= 40; ++x) {
                ASSERT_EQ(PixelAt(a, x, y), PixelAt(b, x, y))
                    << "style " << static_cast<int>(style) << " at " << x << "," << y;
            }
        }
        // Guards against an empty success: if the pictures were equal everywhere, the loop above
        // would prove nothing.
        EXPECT_NE(PixelAt(a, 50, 40), PixelAt(b, 50, 40)) << "outside it the pictures differ";
    }
}

TEST(Flatten, MosaicBlocksComeFromTheSeedAndBlurHidesNothing) {
    const TBitmap base = test::RandomBitmap(64, 64, pf24bit, 3);
    TEditorObject mosaic =
        Make(TEditorKind::Redaction, {{0, 0}, {63, 63}}, RGBColor(128, 128, 128));
    mosaic.Redaction = TRedactionStyle::Mosaic;
    mosaic.Seed = 1;
    const TBitmap one = Flatten(base, {mosaic});
    const int block = MosaicBlock(mosaic.Width);
    // The redaction starts at (0, 0), so the first block runs from there to block - 1 in both
    // directions.
    EXPECT_EQ(PixelAt(one, 0, 0), PixelAt(one, block - 1, block - 1)) << "a block is one colour";
    mosaic.Seed = 2;
    EXPECT_FALSE(test::SameBitmap(one, Flatten(base, {mosaic}))) << "another seed, other colours";

    TEditorObject blur = mosaic;
    blur.Redaction = TRedactionStyle::Blur;
    EXPECT_FALSE(test::SameBitmap(Flatten(base, {blur}),
                                  Flatten(test::RandomBitmap(64, 64, pf24bit, 4), {blur})))
        << "a blur still depends on the pixels beneath";
}

TEST(Flatten, CropCutsTheResultAndTextGoesThroughThePainter) {
    const TBitmap base = test::RandomBitmap(50, 40, pf24bit, 5);
    TEditorObject crop = Make(TEditorKind::Crop, {{10, 5}, {29, 34}}, 0);
    TEditorObject text = Make(TEditorKind::Text, {{12, 8}, {20, 14}}, Red);
    int painted = 0;
    const TTextPainter painter = [&](TBitmap& picture, const TEditorObject& o) {
        ++painted;
        EXPECT_EQ(picture.Width(), 50) << "text is drawn before the crop";
        // Marks the first byte of pixel (12, 8), to be found again after the crop.
        picture.ScanLine(o.Points[0].Y)[3 * o.Points[0].X] = 7;
    };
    const TBitmap out = Flatten(base, {crop, text}, painter);
    EXPECT_EQ(painted, 1);
    ASSERT_EQ(out.Width(), 20);
    ASSERT_EQ(out.Height(), 30);
    // The crop starts at (10, 5), so the marked pixel (12, 8) is now at (2, 3), and byte 3 * 2 = 6
    // holds the mark. The crop comes first in the list but is applied last.
    EXPECT_EQ(out.ScanLine(3)[6], 7);
    EXPECT_EQ(PixelAt(out, 0, 0), PixelAt(base, 10, 5));
    // With false as the last argument the crop is not applied and the full width stays.
    EXPECT_EQ(Flatten(base, {crop}, {}, false).Width(), 50);
    crop.Points = {{60, 60}, {70, 70}}; // wholly outside: no crop
    EXPECT_EQ(Flatten(base, {crop}).Width(), 50);
}

} // namespace
} // namespace qv
