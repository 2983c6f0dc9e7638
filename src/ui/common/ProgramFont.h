// The program's font: every window of the program uses it, whatever the desktop's font is, so
// the texts of the fixed-size windows fit their controls.
#pragma once

#include <QFont>

namespace qv {

/// "Tahoma" at `pixels` pixels (11 is 8 points at 96 dots per inch, the size the windows were
/// laid out for), or the closest sans serif where it is missing.
QFont ProgramFont(int pixels = 11, bool bold = false);

} // namespace qv
