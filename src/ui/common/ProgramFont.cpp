#include "ui/common/ProgramFont.h"

#include <QStringList>

namespace qv {

QFont ProgramFont(int pixels, bool bold) {
    QFont font;
    // The fixed control sizes were laid out for Tahoma; where it is missing the closest sans serif
    // stands in.
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Sans Serif")});
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace qv
