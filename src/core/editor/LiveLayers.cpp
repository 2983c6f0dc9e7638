/*
 * Redraws only the part of a picture that one changing object affects. The constructor splits the
 * other objects around it, flattening those drawn before it once into fBeneath and keeping the
 * later ones in fAbove. Each Change then cuts the affected area out of fBeneath, paints the new
 * state and the later objects over it, and copies the result into the caller's picture. That
 * picture must be 24-bit and the size of the base, and the layers hold only while the other
 * objects stay as they were.
 */
#include "core/editor/LiveLayers.h"

#include <algorithm>

namespace qv {

namespace {

// Bounds() holds what an object paints; the margin covers rounding at its edges.
constexpr int Margin = 2;

// Empty operands are skipped, since a default rectangle at (0,0) would otherwise stretch the
// result to the picture's corner.
TEditorRect Union(const TEditorRect& a, const TEditorRect& b) noexcept {
    if (a.Empty()) {
        return b;
    }
    if (b.Empty()) {
        return a;
    }
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

// Rectangles that do not meet give Right <= Left or Bottom <= Top, which Empty() reports.
TEditorRect Intersection(const TEditorRect& a, const TEditorRect& b) noexcept {
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
}

// An empty box stays empty; adding the margin would turn it into a 4 x 4 area.
TEditorRect Reach(const TEditorObject& o) noexcept {
    const TEditorRect b = Bounds(o);
    return b.Empty()
               ? b
               : TEditorRect{b.Left - Margin, b.Top - Margin, b.Right + Margin, b.Bottom + Margin};
}

bool IsBlur(const TEditorObject& o) noexcept {
    return o.Kind == TEditorKind::Redaction && !o.Burnt && o.Redaction == TRedactionStyle::Blur;
}

} // namespace

TLiveLayers::TLiveLayers(const TBitmap& base, const std::vector<TEditorObject>& objects,
                         std::size_t index, TTextPainter text)
    : fIndex(index)
    , fText(std::move(text)) {
    std::vector<TEditorObject> others;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (i != index) {
            others.push_back(objects[i]);
        }
    }
    // Everything is drawn in two passes, the redactions first and the rest after, so what lies
    // beneath depends on which pass the changing object belongs to.
    const bool redaction = index < objects.size() && objects[index].Kind == TEditorKind::Redaction;
    std::vector<TEditorObject> beneath;
    for (std::size_t i = 0; i < others.size(); ++i) {
        const TEditorObject& o = others[i];
        const bool isRedaction = o.Kind == TEditorKind::Redaction;
        // Positions count in the list without the changing object, so i < index still means drawn
        // earlier. With A, B, C, D and index 1, C moves to position 1 and lands above. An index
        // past the end leaves nothing out and puts every object beneath.
        const bool below = redaction ? isRedaction && i < index : isRedaction || i < index;
        (below ? beneath : fAbove).push_back(o);
    }
    if (redaction) {
        // The later redactions burn before every other object.
        std::stable_partition(fAbove.begin(), fAbove.end(), [](const TEditorObject& o) {
            return o.Kind == TEditorKind::Redaction;
        });
    }
    // Uncropped, so that fBeneath shares its coordinates with the picture given to Change.
    fBeneath = Flatten(base, beneath, fText, false);
}

TEditorRect TLiveLayers::Change(TBitmap& picture, const TEditorObject* before,
                                const TEditorObject* after) const {
    TEditorRect area = Union(before != nullptr ? Reach(*before) : TEditorRect{},
                             after != nullptr ? Reach(*after) : TEditorRect{});
    area = Intersection(area, {0, 0, picture.Width(), picture.Height()});
    if (area.Empty()) {
        return {};
    }
    std::vector<const TEditorObject*> drawn;
    if (after != nullptr) {
        drawn.push_back(after);
    }
    for (const TEditorObject& o : fAbove) {
        drawn.push_back(&o);
    }
    // A blur reads the whole of its box: one drawn in the part must lie in it whole.
    for (bool grown = true; grown;) {
        // Growing for one blur may make the area touch another, so the scan repeats: 0 to 50 meets
        // a blur at 40 to 100, and the new 0 to 100 then meets one at 90 to 140. It ends because
        // the area only grows and the picture bounds it.
        grown = false;
        for (const TEditorObject* o : drawn) {
            const TEditorRect box =
                Intersection(Bounds(*o), {0, 0, picture.Width(), picture.Height()});
            if (IsBlur(*o) && !Intersection(box, area).Empty() && Union(area, box) != area) {
                area = Union(area, box);
                grown = true;
            }
        }
    }
    // Starting from fBeneath is what erases the object's former look.
    TBitmap part = CutOut(fBeneath, area);
    Paint(part, {area.Left, area.Top}, drawn, area);
    for (int y = 0; y < area.Height(); ++y) {
        std::copy_n(part.ScanLine(y), 3 * static_cast<std::size_t>(area.Width()),
                    picture.ScanLine(area.Top + y) + 3 * static_cast<std::size_t>(area.Left));
    }
    return area;
}

void TLiveLayers::Paint(TBitmap& part, TEditorPoint at,
                        const std::vector<const TEditorObject*>& objects,
                        const TEditorRect& area) const {
    for (const TEditorObject* o : objects) {
        if (o->Kind == TEditorKind::Crop || Intersection(Reach(*o), area).Empty()) {
            continue;
        }
        // Drawn into the part as into the picture, moved by the part's corner.
        TEditorObject moved = *o;
        // Only the copy is shifted. A mosaic keeps its pattern, as its blocks are counted from the
        // redaction's own corner.
        MoveBy(moved, -at.X, -at.Y);
        if (moved.Kind == TEditorKind::Redaction) {
            if (!moved.Burnt) {
                PaintRedaction(part, moved);
            }
        } else if (moved.Kind == TEditorKind::Text) {
            if (fText && !moved.Points.empty()) {
                fText(part, moved);
            }
        } else {
            PaintObject(part, moved);
        }
    }
}

} // namespace qv
