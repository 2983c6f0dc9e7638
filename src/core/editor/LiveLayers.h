// The picture of a scene while one of its objects changes (a drag): what lies beneath that
// object is flattened once, and each change redraws only the part of the picture it touches.
#pragma once

#include "core/editor/Flatten.h"

#include <cstddef>
#include <vector>

namespace qv {

class TLiveLayers {
public:
    /// Prepares the layers around object `index` of `objects`, the scene as drawn with the
    /// changing object in its place (a new one is the last). Costs one Flatten.
    TLiveLayers(const TBitmap& base, const std::vector<TEditorObject>& objects, std::size_t index,
                TTextPainter text = {});

    /// Redraws `picture`, the scene flattened without the crop as it was with the changing
    /// object in state `before` (nothing: not drawn), where `before` or `after` (nothing: gone)
    /// touch, so that it holds the very bytes Flatten gives for the scene with `after`. The
    /// objects keep the kind they had when the layers were made. Returns the part redrawn
    /// (empty when none).
    TEditorRect Change(TBitmap& picture, const TEditorObject* before,
                       const TEditorObject* after) const;

    /// The live object's place in the drawing order.
    [[nodiscard]] std::size_t Index() const noexcept { return fIndex; }

private:
    /// Draws `objects` onto `part`, which is the part of the picture at `at`.
    void Paint(TBitmap& part, TEditorPoint at, const std::vector<const TEditorObject*>& objects,
               const TEditorRect& area) const;

    TBitmap fBeneath;
    std::vector<TEditorObject> fAbove; // drawn over the changing object, in order
    std::size_t fIndex;
    TTextPainter fText;
};

} // namespace qv
