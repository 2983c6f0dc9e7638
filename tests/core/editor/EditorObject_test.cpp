/*
 * Exercises the geometry of single editor objects without drawing anything: hit testing, resize
 * handles, moving and clamping. Handles gives the positions, HandleAt turns a point into a handle
 * index, and DragHandle takes that index to reshape the object. The drags in a test build on one
 * another, so their order matters for the expected boxes.
 */
#include "core/editor/EditorObject.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEditorObject Make(TEditorKind kind, std::vector<TEditorPoint> points, int width = 4,
                   bool filled = false) {
    TEditorObject o;
    o.Kind = kind;
    o.Points = std::move(points);
    o.Width = width;
    o.Filled = filled;
    return o;
}

TEST(EditorObject, HitTestFindsStrokesOutlinesAndInsides) {
    struct TCase {
        const char* Name = nullptr;
        TEditorObject Object;
        TEditorPoint At;
        bool Hit = false;
    };
    const TEditorObject outline = Make(TEditorKind::Rectangle, {{10, 10}, {50, 40}});
    const TEditorObject filled = Make(TEditorKind::Rectangle, {{10, 10}, {50, 40}}, 4, true);
    const TEditorObject ellipse = Make(TEditorKind::Ellipse, {{0, 0}, {99, 49}});
    const TEditorObject pen = Make(TEditorKind::Pen, {{0, 0}, {20, 0}, {20, 20}});
    // clang-format off
    const TCase cases[] = {
        {"line on its shaft",             Make(TEditorKind::Line, {{0, 0}, {100, 0}}), {50, 1}, true},
        {"line beside its shaft",         Make(TEditorKind::Line, {{0, 0}, {100, 0}}), {50, 8}, false},
        {"line past its end",             Make(TEditorKind::Line, {{0, 0}, {100, 0}}), {110, 0}, false},
        {"outline on its edge",           outline, {10, 25}, true},
        {"outline in its middle",         outline, {30, 25}, false},
        {"filled box in its middle",      filled, {30, 25}, true},
        {"filled box outside",            filled, {60, 25}, false},
        {"ellipse on its curve",          ellipse, {50, 0}, true},
        {"ellipse outline at the centre", ellipse, {50, 25}, false},
        {"pen on its second segment",     pen, {21, 10}, true},
        {"pen inside its corner",         pen, {10, 10}, false},
        {"step marker near its centre",   Make(TEditorKind::Step, {{30, 30}}), {38, 30}, true},
        {"crop on its edge",              Make(TEditorKind::Crop, {{10, 10}, {50, 40}}), {50, 20}, true},
        {"crop in its middle",            Make(TEditorKind::Crop, {{10, 10}, {50, 40}}), {30, 25}, false},
        {"redaction anywhere inside",     Make(TEditorKind::Redaction, {{10, 10}, {50, 40}}), {30, 25}, true},
    };
    // clang-format on
    for (const TCase& c : cases) {
        EXPECT_EQ(HitTest(c.Object, c.At, 2), c.Hit) << c.Name;
    }
}

TEST(EditorObject, HandlesGoAroundTheBoxAndResizeIt) {
    TEditorObject box = Make(TEditorKind::Rectangle, {{10, 20}, {30, 60}});
    const auto handles = Handles(box);
    // Eight handles run clockwise from the top-left corner: 0 is that corner, 1 the top side, 4
    // the bottom-right corner and 7 the left side.
    ASSERT_EQ(handles.size(), 8U);
    EXPECT_EQ(handles[0], (TEditorPoint{10, 20}));
    EXPECT_EQ(handles[4], (TEditorPoint{30, 60}));
    EXPECT_EQ(handles[7], (TEditorPoint{10, 40}));
    EXPECT_EQ(HandleAt(box, {31, 59}, 2), 4);
    // The centre of the box has no handle, and -1 says so.
    EXPECT_EQ(HandleAt(box, {20, 40}, 2), -1);

    DragHandle(box, 4, {50, 70}); // bottom-right corner
    // Corners are inclusive pixels while the rectangle's right and bottom lie one past them:
    // corner (50, 70) gives 51 and 71.
    EXPECT_EQ(RectFromCorners(box.Points[0], box.Points[1]), (TEditorRect{10, 20, 51, 71}));
    DragHandle(box, 1, {0, 80}); // the top side dragged below the bottom flips the box
    // The top moved to 80 while the bottom stayed at 70. RectFromCorners puts the corners in
    // order, so the rows are 70 to 80 and the end is 81.
    EXPECT_EQ(RectFromCorners(box.Points[0], box.Points[1]), (TEditorRect{10, 70, 51, 81}));
    DragHandle(box, 7, {5, 0}); // left side: only x moves
    EXPECT_EQ(RectFromCorners(box.Points[0], box.Points[1]), (TEditorRect{5, 70, 51, 81}));
}

TEST(EditorObject, LineHandlesAreItsEndsAndStrokesScaleWithTheirBox) {
    TEditorObject arrow = Make(TEditorKind::Arrow, {{0, 0}, {40, 10}});
    ASSERT_EQ(Handles(arrow).size(), 2U);
    DragHandle(arrow, 1, {80, 30});
    EXPECT_EQ(arrow.Points.back(), (TEditorPoint{80, 30}));
    EXPECT_EQ(arrow.Points.front(), (TEditorPoint{0, 0}));

    TEditorObject pen = Make(TEditorKind::Pen, {{0, 0}, {10, 5}, {20, 10}});
    // The box grows from 20 x 10 to 40 x 20 with its top-left corner fixed, so the middle point
    // (10, 5) goes to (20, 10).
    DragHandle(pen, 4, {40, 20}); // twice as large
    EXPECT_EQ(pen.Points, (std::vector<TEditorPoint>{{0, 0}, {20, 10}, {40, 20}}));
    MoveBy(pen, 5, -5);
    EXPECT_EQ(pen.Points.front(), (TEditorPoint{5, -5}));

    EXPECT_TRUE(Handles(Make(TEditorKind::Step, {{5, 5}})).empty());
}

TEST(EditorObject, KeepInRangeClampsEveryField) {
    TEditorObject o = Make(TEditorKind::Text, {{-5000000, 7}}, 9999);
    o.Opacity = 0;
    o.FontSize = 100000;
    // The lower 24 bits of -1 are all set, and 0xFFFFFF is what has to remain.
    o.Color = -1;
    KeepInRange(o);
    EXPECT_EQ(o.Width, MaxEditorWidth);
    // The lowest opacity is 1, not 0.
    EXPECT_EQ(o.Opacity, 1);
    EXPECT_EQ(o.FontSize, MaxEditorFontSize);
    EXPECT_EQ(o.Color, 0xFFFFFF);
    EXPECT_EQ(o.Points[0].X, -MaxEditorCoordinate);
}

} // namespace
} // namespace qv
