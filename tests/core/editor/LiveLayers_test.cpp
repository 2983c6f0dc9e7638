/*
 * Checks that redrawing only the part of a picture that one object touches gives the same bytes as
 * flattening the whole scene. TLiveLayers is built once from the base, the objects and the index
 * of the live one. Change then takes the object's old and new state and updates the caller's
 * picture in place. A null old state means the object appears, a null new state that it goes. The
 * picture passed in must already show the old state, so the calls form a chain.
 */
#include "core/editor/LiveLayers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEditorObject Make(TEditorKind kind, std::vector<TEditorPoint> points, int opacity = 100) {
    TEditorObject o;
    o.Kind = kind;
    o.Points = std::move(points);
    o.Opacity = opacity;
    o.Color = RGBColor(30, 140, 220);
    return o;
}

TEditorObject Redaction(TRedactionStyle style, std::vector<TEditorPoint> points) {
    TEditorObject o = Make(TEditorKind::Redaction, std::move(points));
    o.Redaction = style;
    o.Seed = 77;
    return o;
}

/// Overlapping objects of every kind that draws, translucent ones among them, and redactions of
/// every style beneath and among them.
std::vector<TEditorObject> Scene() {
    using K = TEditorKind;
    TEditorObject filled = Make(K::Ellipse, {{20, 10}, {60, 40}}, 70);
    filled.Filled = true;
    TEditorObject step = Make(K::Step, {{45, 30}});
    step.Number = 3;
    return {
        Make(K::Rectangle, {{5, 5}, {50, 35}}, 60),
        Redaction(TRedactionStyle::Mosaic, {{30, 20}, {70, 45}}),
        Make(K::Highlighter, {{0, 25}, {40, 28}, {80, 24}}),
        filled,
        Redaction(TRedactionStyle::Blur, {{10, 30}, {45, 55}}),
        Make(K::Arrow, {{70, 5}, {20, 50}}),
        Make(K::Crop, {{2, 2}, {75, 55}}),
        step,
        Redaction(TRedactionStyle::Solid, {{55, 0}, {65, 12}}),
        Make(K::Pen, {{5, 50}, {30, 40}, {60, 52}}, 50),
    };
}

// Every object dragged in turn, and a new one of each kind drawn on top, through moves that
// overlap, leave the picture partly and come back: after each step the picture redrawn in parts
// holds exactly the bytes of the whole scene flattened anew.
TEST(LiveLayers, EveryChangeGivesTheBytesOfAWholeFlatten) {
    const TBitmap base = test::RandomBitmap(83, 61, pf24bit, 5);
    const std::vector<TEditorObject> scene = Scene();
    const TEditorPoint moves[] = {{3, 2}, {-9, 4}, {60, -30}, {-75, 20}, {1, 1}, {0, -50}};
    std::vector<std::vector<TEditorObject>> starts;
    for (std::size_t i = 0; i < scene.size(); ++i) {
        starts.push_back(scene);
    }
    for (const TEditorObject& added : scene) {
        starts.push_back(scene);
        starts.back().push_back(added);
    }
    for (std::size_t start = 0; start < starts.size(); ++start) {
        std::vector<TEditorObject> objects = starts[start];
        // The scene has ten objects. Starts 0 to 9 move the object of that index, and starts 10 to
        // 19 move a copy added at index 10: start 3 moves the filled ellipse in its place, start
        // 13 a copy of it on top.
        const std::size_t index = start < scene.size() ? start : objects.size() - 1;
        SCOPED_TRACE(testing::Message() << "object " << index << " of " << objects.size());
        const TLiveLayers layers(base, objects, index);
        // The scene contains a crop. Passing false leaves it unapplied, so the picture keeps the
        // size of the base and the two can be compared.
        TBitmap picture = Flatten(base, objects, {}, false);
        TEditorObject live = objects[index];
        for (const TEditorPoint& move : moves) {
            // Moves add up: each one starts where the last ended. The layers are not rebuilt in
            // between, so they must stay valid wherever the live object goes.
            TEditorObject next = live;
            MoveBy(next, move.X, move.Y);
            layers.Change(picture, &live, &next);
            live = next;
            objects[index] = live;
            ASSERT_TRUE(test::SameBitmap(Flatten(base, objects, {}, false), picture))
                << "after a move by " << move.X << "," << move.Y;
        }
        layers.Change(picture, &live, nullptr);
        // The expected scene must lose the object too, since the picture no longer shows it.
        objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(index));
        ASSERT_TRUE(test::SameBitmap(Flatten(base, objects, {}, false), picture)) << "gone";
    }
}

TEST(LiveLayers, ANewObjectAppearsAndNothingOutsideItsReachIsRedrawn) {
    const TBitmap base = test::RandomBitmap(40, 30, pf24bit, 6);
    const TEditorObject line = Make(TEditorKind::Line, {{5, 5}, {12, 9}});
    const TLiveLayers layers(base, {line}, 0);
    // The layers know the line, but the picture starts without it, which matches the null old
    // state passed next.
    TBitmap picture = base;
    const TEditorRect redrawn = layers.Change(picture, nullptr, &line);
    EXPECT_TRUE(test::SameBitmap(Flatten(base, {line}), picture));
    const TEditorRect reach = Bounds(line);
    // The redrawn part may be up to 4 pixels wider and higher than the object's bounds, but no
    // more.
    EXPECT_LE(redrawn.Width(), reach.Width() + 4);
    EXPECT_LE(redrawn.Height(), reach.Height() + 4);
    // With neither an old nor a new state there is nothing to redraw.
    EXPECT_TRUE(layers.Change(picture, nullptr, nullptr).Empty());
}

} // namespace
} // namespace qv
