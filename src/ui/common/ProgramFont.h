// The program's fonts: every window of the program uses them, whatever the desktop's font is, so
// the texts of the designed fixed-size windows fit their controls. Sizes are in pixels, as the
// design gives them.
#pragma once

#include <QFont>
#include <QStringList>

namespace qv {

/// The first of `families` that is installed, at `pixels` pixels; the first is the designed face,
/// the others stand in where it is missing.
QFont PixelFont(const QStringList& families, int pixels, bool bold = false);

/// The designed sans-serif `family` at `pixels` pixels, or the closest sans serif.
QFont SansFont(const QString& family, int pixels, bool bold = false);

/// "Tahoma" at `pixels` pixels (11 as designed), or the closest sans serif where it is missing.
QFont ProgramFont(int pixels = 11, bool bold = false);

} // namespace qv
