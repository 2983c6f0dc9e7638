// The program's font: every window of the program uses it, whatever the desktop's font is, so
// the texts of the fixed-size windows fit their controls.
#pragma once

#include <QFont>
#include <QStringList>

namespace qv {

/// The first of `families` that is installed, at `pixels` pixels; the first is the face the
/// windows were laid out for, the others stand in where it is missing.
QFont PixelFont(const QStringList& families, int pixels, bool bold = false);

/// The sans-serif `family` at `pixels` pixels, or the closest sans serif.
QFont SansFont(const QString& family, int pixels, bool bold = false);

/// "Tahoma" at `pixels` pixels (11 is 8 points at 96 dots per inch, the size the windows were
/// laid out for), or the closest sans serif where it is missing.
QFont ProgramFont(int pixels = 11, bool bold = false);

} // namespace qv
