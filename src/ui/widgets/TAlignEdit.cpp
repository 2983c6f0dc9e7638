/*
 * Centres the text and, when only digits are wanted, filters twice: typed keys before they reach
 * the field, and other edits, such as a paste, after the change.
 */
#include "ui/widgets/TAlignEdit.h"

#include <QKeyEvent>

namespace qv {

TAlignEdit::TAlignEdit(QWidget* parent)
    : QLineEdit(parent) {
    setAlignment(Qt::AlignCenter);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!fDigitsOnly) {
            return;
        }
        QString digits;
        for (const QChar c : text) {
            if (c >= '0' && c <= '9') {
                digits += c;
            }
        }
        // setText() does not emit textEdited, so this handler does not call itself.
        if (digits != text) {
            setText(digits.left(maxLength()));
        }
    });
}

void TAlignEdit::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // Backspace has no printable text and Ctrl+V has a modifier, so both pass.
    const bool typedCharacter = !text.isEmpty() && text.at(0).isPrint() &&
                                (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
    if (fDigitsOnly && typedCharacter && !(text.at(0) >= '0' && text.at(0) <= '9')) {
        event->accept(); // discarded, as the field takes digits only
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace qv
