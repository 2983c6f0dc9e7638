// Rasterising the editor's objects onto the picture, in the core so that the command line and
// the tests flatten exactly as the editor does. Text needs a font rasteriser, which the core
// does not have: the caller passes one (the UI draws text with Qt); without it text objects are
// left out.
#pragma once

#include "core/editor/EditorObject.h"
#include "core/image/TBitmap.h"

#include <functional>
#include <vector>

namespace qv {

/// Draws one text object (box or outline and glyphs) onto a 24-bit picture.
using TTextPainter = std::function<void(TBitmap& picture, const TEditorObject& text)>;

/// A 24-bit copy of `base` with every redaction burnt in, in drawing order. Solid and mosaic
/// redactions replace the covered pixels with colours that do not depend on them; they ignore
/// the object's opacity.
TBitmap BurnRedactions(const TBitmap& base, const std::vector<TEditorObject>& objects);

/// The finished picture: the redactions burnt in first (beneath everything, so nothing drawn
/// over them can carry the pixels they hide), then every other object in drawing order, then,
/// when `crop` is set, the picture cut to the crop object's box (clipped to the picture).
TBitmap Flatten(const TBitmap& base, const std::vector<TEditorObject>& objects,
                const TTextPainter& text = {}, bool crop = true);

/// Draws one object other than text, crop and redaction onto a 24-bit picture.
void PaintObject(TBitmap& picture, const TEditorObject& object);

/// Draws one redaction onto a 24-bit picture.
void PaintRedaction(TBitmap& picture, const TEditorObject& redaction);

/// The crop object's box clipped to a picture of `width` x `height`; the whole picture when
/// there is no crop or it lies outside.
TEditorRect CropBox(const std::vector<TEditorObject>& objects, int width, int height) noexcept;

/// A copy of the part `box` of a 24-bit picture (the box must lie inside it).
TBitmap CutOut(const TBitmap& picture, const TEditorRect& box);

/// The colour of mosaic block (column, row) of a redaction seeded `seed`: from a generator, never
/// from the picture.
TColor MosaicColor(std::uint32_t seed, int column, int row, TColor tint) noexcept;

/// The side of a mosaic block of a redaction of width `width`.
int MosaicBlock(int width) noexcept;

} // namespace qv
