#include "ui/common/ProgramFont.h"

namespace qv {

QFont PixelFont(const QStringList& families, int pixels, bool bold) {
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QFont SansFont(const QString& family, int pixels, bool bold) {
    return PixelFont({family, QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Sans Serif")},
                     pixels, bold);
}

QFont ProgramFont(int pixels, bool bold) {
    return SansFont(QStringLiteral("Tahoma"), pixels, bold);
}

} // namespace qv
