/*
 * Swaps the edit's background between two colours as the focus comes and goes, by way of Paint().
 */
#include "ui/widgets/TColorOnFocusEdit.h"

namespace qv {

TColorOnFocusEdit::TColorOnFocusEdit(QWidget* parent)
    : QLineEdit(parent) {
    Paint(fNormal);
}

void TColorOnFocusEdit::SetColors(const QColor& normal, const QColor& focused) {
    fNormal = normal;
    fFocused = focused;
    // The edit may already have the focus, and then no focus event would come to apply the new
    // colour.
    Paint(hasFocus() ? fFocused : fNormal);
}

void TColorOnFocusEdit::focusInEvent(QFocusEvent* event) {
    Paint(fFocused);
    QLineEdit::focusInEvent(event);
}

void TColorOnFocusEdit::focusOutEvent(QFocusEvent* event) {
    Paint(fNormal);
    QLineEdit::focusOutEvent(event);
}

void TColorOnFocusEdit::Paint(const QColor& color) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, color);
    setPalette(palette);
}

} // namespace qv
