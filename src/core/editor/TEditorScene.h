// The editor's objects in drawing order (the last on top) with an undo history of every change.
#pragma once

#include "core/editor/EditorObject.h"

#include <cstddef>
#include <vector>

namespace qv {

class TEditorScene {
public:
    using TObjects = std::vector<TEditorObject>;

    [[nodiscard]] const TObjects& Objects() const noexcept { return fObjects; }
    [[nodiscard]] std::size_t Count() const noexcept { return fObjects.size(); }
    [[nodiscard]] const TEditorObject& operator[](std::size_t index) const {
        return fObjects.at(index);
    }

    /// Adds an object on top and returns its index. A step marker without a number gets the next
    /// one; a crop replaces any earlier crop (there is one crop at a time).
    std::size_t Add(TEditorObject object);
    /// Removes an object; the step markers numbered after a removed one move down by one.
    void Remove(std::size_t index);
    /// Replaces an object with a changed copy (moved, resized, restyled).
    void Replace(std::size_t index, TEditorObject object);
    /// One step up or down in the drawing order; returns the object's new index.
    std::size_t BringForward(std::size_t index);
    std::size_t SendBackward(std::size_t index);
    /// Replaces everything at once (a file's objects); clears the history.
    void Load(TObjects objects);

    /// The topmost object hit at `at`, or -1.
    [[nodiscard]] int HitTop(TEditorPoint at, int tolerance) const noexcept;
    /// The number the next step marker gets: one more than the highest.
    [[nodiscard]] int NextStepNumber() const noexcept;
    /// The crop object's index, or -1.
    [[nodiscard]] int CropIndex() const noexcept;

    [[nodiscard]] bool CanUndo() const noexcept { return !fUndo.empty(); }
    [[nodiscard]] bool CanRedo() const noexcept { return !fRedo.empty(); }
    void Undo();
    void Redo();
    /// True when anything changed since Load or construction (an undo back to the start counts
    /// as no change).
    [[nodiscard]] bool Modified() const noexcept { return fObjects != fLoaded; }

private:
    void Remember();

    TObjects fObjects;
    TObjects fLoaded;
    std::vector<TObjects> fUndo;
    std::vector<TObjects> fRedo;
};

} // namespace qv
