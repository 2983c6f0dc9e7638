// Text objects drawn with Qt's font rasteriser, for the core's flattening.
#pragma once

#include "core/editor/Flatten.h"

#include <QFont>

namespace qv {

/// The font of a text object: the program's family at the object's size in pixels.
QFont EditorFont(const TEditorObject& text);

/// Sets the text object's box (Points[1]) from its first corner, its text and its font; a text
/// without characters gets the size of one blank line.
void FitTextBox(TEditorObject& text);

/// Draws a text object as the editor shows it: a backing box in the contrasting colour, or a
/// contrasting outline around each glyph, then the glyphs, all at the object's opacity.
TTextPainter QtTextPainter();

} // namespace qv
