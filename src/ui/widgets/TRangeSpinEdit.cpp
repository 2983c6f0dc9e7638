/*
 * Lets anything be typed and brings it into the range afterwards: validate() never answers
 * Invalid, and fixup() and valueFromText() share ValueOfText(), so the corrected text and the
 * value agree.
 */
#include "ui/widgets/TRangeSpinEdit.h"

#include <algorithm>

namespace qv {

TRangeSpinEdit::TRangeSpinEdit(int minimum, int maximum, QWidget* parent)
    : QSpinBox(parent) {
    setRange(minimum, maximum);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

// With a range of 1 to 100, "250" gives 100, while "abc" or an empty text gives 1.
int TRangeSpinEdit::ValueOfText(const QString& text) const {
    bool ok = false;
    const qlonglong number = text.trimmed().toLongLong(&ok);
    if (!ok) {
        return minimum();
    }
    // Clamped while still 64 bits wide, so 3000000000 becomes the maximum instead of wrapping in
    // the cast.
    return static_cast<int>(std::clamp<qlonglong>(number, minimum(), maximum()));
}

QValidator::State TRangeSpinEdit::validate(QString& text, int& /*position*/) const {
    // Anything may be typed; only a number within the range is final as it stands.
    bool ok = false;
    const qlonglong number = text.trimmed().toLongLong(&ok);
    return ok && number >= minimum() && number <= maximum() ? QValidator::Acceptable
                                                            : QValidator::Intermediate;
}

void TRangeSpinEdit::fixup(QString& text) const {
    text = QString::number(ValueOfText(text));
}

int TRangeSpinEdit::valueFromText(const QString& text) const {
    return ValueOfText(text);
}

} // namespace qv
