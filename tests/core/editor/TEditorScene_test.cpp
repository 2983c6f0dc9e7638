/*
 * Drives TEditorScene through adding, replacing, reordering and removing objects, and through undo
 * and redo. The list order is the drawing order, with the last object on top, and indices refer to
 * that order. Step markers get their numbers from the scene, and undo restores these along with
 * the objects.
 */
#include "core/editor/TEditorScene.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The number is left at its default, as the scene assigns it in Add.
TEditorObject Step(int x) {
    TEditorObject o;
    o.Kind = TEditorKind::Step;
    o.Points = {{x, 10}};
    return o;
}

std::vector<int> Numbers(const TEditorScene& scene) {
    std::vector<int> numbers;
    for (const TEditorObject& o : scene.Objects()) {
        numbers.push_back(o.Number);
    }
    return numbers;
}

TEST(TEditorScene, StepMarkersNumberThemselvesAndCloseTheGapOnRemoval) {
    TEditorScene scene;
    for (int i = 0; i < 4; ++i) {
        scene.Add(Step(i * 40));
    }
    EXPECT_EQ(Numbers(scene), (std::vector<int>{1, 2, 3, 4}));
    scene.Remove(1);
    // Number 2 went, so 3 and 4 became 2 and 3, and the next free number is 4.
    EXPECT_EQ(Numbers(scene), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(scene.NextStepNumber(), 4);
    scene.Undo();
    EXPECT_EQ(Numbers(scene), (std::vector<int>{1, 2, 3, 4}));
    // Moving one in the drawing order keeps every number.
    scene.BringForward(0);
    // The first two changed places and kept their numbers, so the list reads 2, 1.
    EXPECT_EQ(Numbers(scene), (std::vector<int>{2, 1, 3, 4}));
}

TEST(TEditorScene, UndoAndRedoWalkEveryActionBothWays) {
    TEditorScene scene;
    TEditorObject box;
    box.Points = {{0, 0}, {9, 9}};
    // states[i] is the scene after i actions, starting with the empty one.
    std::vector<TEditorScene::TObjects> states{scene.Objects()};
    scene.Add(box);
    states.push_back(scene.Objects());
    TEditorObject moved = box;
    MoveBy(moved, 5, 5);
    scene.Replace(0, moved);
    states.push_back(scene.Objects());
    scene.Add(Step(50));
    states.push_back(scene.Objects());
    scene.SendBackward(1);
    states.push_back(scene.Objects());
    scene.Remove(0);
    states.push_back(scene.Objects());

    // The decrement in the condition makes the first pass use the state before the last one: five
    // actions, so i runs from 4 to 0.
    for (std::size_t i = states.size() - 1; i-- > 0;) {
        ASSERT_TRUE(scene.CanUndo());
        scene.Undo();
        EXPECT_EQ(scene.Objects(), states[i]) << "after undoing to state " << i;
    }
    EXPECT_FALSE(scene.CanUndo());
    EXPECT_FALSE(scene.Modified());
    for (std::size_t i = 1; i < states.size(); ++i) {
        scene.Redo();
        EXPECT_EQ(scene.Objects(), states[i]) << "after redoing to state " << i;
    }
    EXPECT_FALSE(scene.CanRedo());

    // Two undos leave something to redo; otherwise the check after Add would hold anyway.
    scene.Undo();
    scene.Undo();
    scene.Add(box); // a new action drops what could be redone
    EXPECT_FALSE(scene.CanRedo());
}

TEST(TEditorScene, UnchangedReplaceIsNoActionAndACropReplacesTheLastOne) {
    TEditorScene scene;
    TEditorObject crop;
    crop.Kind = TEditorKind::Crop;
    crop.Points = {{0, 0}, {9, 9}};
    scene.Add(crop);
    scene.Replace(0, scene[0]);
    // If the unchanged replace had been recorded, this undo would take back that step and leave
    // the crop in place.
    scene.Undo();
    EXPECT_EQ(scene.Count(), 0U) << "the unchanged replace left no step of its own";
    scene.Redo();
    crop.Points = {{2, 2}, {5, 5}};
    scene.Add(crop);
    ASSERT_EQ(scene.Count(), 1U);
    EXPECT_EQ(scene.CropIndex(), 0);
    EXPECT_EQ(scene[0].Points, crop.Points);
    // Replacing the crop is one action: a single undo brings the earlier crop back.
    scene.Undo();
    EXPECT_EQ(scene[0].Points, (std::vector<TEditorPoint>{{0, 0}, {9, 9}}));
}

TEST(TEditorScene, HitTopFindsTheUppermostObject) {
    TEditorScene scene;
    TEditorObject a;
    a.Filled = true;
    a.Points = {{0, 0}, {20, 20}};
    scene.Add(a);
    a.Points = {{10, 10}, {30, 30}};
    scene.Add(a);
    // (15, 15) lies in both boxes, and the one added later wins.
    EXPECT_EQ(scene.HitTop({15, 15}, 0), 1);
    EXPECT_EQ(scene.HitTop({5, 5}, 0), 0);
    EXPECT_EQ(scene.HitTop({50, 50}, 0), -1);
}

} // namespace
} // namespace qv
