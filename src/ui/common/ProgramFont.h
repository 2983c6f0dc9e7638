// The program's font: every window of the program uses it, whatever the desktop's font is, so
// the texts of the designed fixed-size windows fit their controls.
#pragma once

#include <QFont>

namespace qv {

/// "Tahoma" at `pixels` pixels (11 as designed), or the closest sans serif where it is missing.
QFont ProgramFont(int pixels = 11, bool bold = false);

} // namespace qv
