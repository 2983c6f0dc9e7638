/*
 * Keeps the objects as a vector from bottom to top and two stacks of whole earlier vectors for
 * undo and redo. Each edit that goes ahead first calls Remember and only then alters fObjects, so
 * the stacked copy is the state before it. Calls that would change nothing return before Remember
 * and leave no empty undo step. Load alone bypasses the history and sets the baseline that
 * Modified compares with.
 */
#include "core/editor/TEditorScene.h"

#include <algorithm>
#include <utility>

namespace qv {

void TEditorScene::Remember() {
    // Objects are small (a stroke is a few hundred points), so each step keeps a whole copy:
    // undo can never drift from what was drawn.
    fUndo.push_back(fObjects);
    // A new edit starts another branch, so states undone earlier can no longer be reached.
    fRedo.clear();
}

std::size_t TEditorScene::Add(TEditorObject object) {
    KeepInRange(object);
    Remember();
    if (object.Kind == TEditorKind::Step && object.Number <= 0) {
        object.Number = NextStepNumber();
    }
    if (object.Kind == TEditorKind::Crop) {
        // Erasing before the push keeps the returned index right: with a crop at 0 among three
        // objects, the new crop lands at 2, not 3.
        std::erase_if(fObjects, [](const TEditorObject& o) { return o.Kind == TEditorKind::Crop; });
    }
    fObjects.push_back(std::move(object));
    return fObjects.size() - 1;
}

void TEditorScene::Remove(std::size_t index) {
    if (index >= fObjects.size()) {
        return;
    }
    Remember();
    // A copy, because erase shifts the later objects into this slot and the number is still needed
    // below.
    const TEditorObject removed = fObjects[index];
    fObjects.erase(fObjects.begin() + static_cast<std::ptrdiff_t>(index));
    if (removed.Kind == TEditorKind::Step) {
        for (TEditorObject& o : fObjects) {
            // Closes the gap: markers 1, 2, 3 without 2 become 1, 2.
            if (o.Kind == TEditorKind::Step && o.Number > removed.Number) {
                --o.Number;
            }
        }
    }
}

void TEditorScene::Replace(std::size_t index, TEditorObject object) {
    KeepInRange(object);
    if (index >= fObjects.size()) {
        return;
    }
    // Taking over the old flag first keeps a difference in Burnt alone from counting as a change.
    object.Burnt = fObjects[index].Burnt;
    if (fObjects[index] == object) {
        return;
    }
    // A changed redaction covers its new place; the old one stays covered in the picture.
    object.Burnt = false;
    Remember();
    fObjects[index] = std::move(object);
}

std::size_t TEditorScene::BringForward(std::size_t index) {
    if (index + 1 >= fObjects.size()) {
        return index;
    }
    Remember();
    std::swap(fObjects[index], fObjects[index + 1]);
    return index + 1;
}

std::size_t TEditorScene::SendBackward(std::size_t index) {
    // Index 0 must be caught here, since index - 1 would wrap round.
    if (index == 0 || index >= fObjects.size()) {
        return index;
    }
    Remember();
    std::swap(fObjects[index], fObjects[index - 1]);
    return index - 1;
}

void TEditorScene::Load(TObjects objects) {
    for (TEditorObject& o : objects) {
        KeepInRange(o);
    }
    fObjects = std::move(objects);
    fLoaded = fObjects;
    fUndo.clear();
    fRedo.clear();
}

int TEditorScene::HitTop(TEditorPoint at, int tolerance) const noexcept {
    // Counts down without an unsigned index passing below zero: three objects are tried as 2, 1,
    // 0.
    for (std::size_t i = fObjects.size(); i-- > 0;) {
        if (HitTest(fObjects[i], at, tolerance)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int TEditorScene::NextStepNumber() const noexcept {
    int highest = 0;
    for (const TEditorObject& o : fObjects) {
        if (o.Kind == TEditorKind::Step) {
            highest = std::max(highest, o.Number);
        }
    }
    return highest + 1;
}

int TEditorScene::CropIndex() const noexcept {
    for (std::size_t i = 0; i < fObjects.size(); ++i) {
        if (fObjects[i].Kind == TEditorKind::Crop) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TEditorScene::Undo() {
    if (fUndo.empty()) {
        return;
    }
    // The moved-from fObjects is refilled by the next line, so nothing may read it in between.
    fRedo.push_back(std::move(fObjects));
    fObjects = std::move(fUndo.back());
    fUndo.pop_back();
}

void TEditorScene::Redo() {
    if (fRedo.empty()) {
        return;
    }
    fUndo.push_back(std::move(fObjects));
    fObjects = std::move(fRedo.back());
    fRedo.pop_back();
}

} // namespace qv
