#include "ui/widgets/TLinkLabel.h"

#include <QMouseEvent>

namespace qv {

TLinkLabel::TLinkLabel(QWidget* parent)
    : QLabel(parent) {
    // The text comes from the settings file: shown as it is, never read as markup.
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::mousePressEvent(QMouseEvent* event) {
    fPressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = fPressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        fPressed = false;
    }
    QLabel::mouseReleaseEvent(event);
    if (click) {
        emit Clicked();
    }
}

} // namespace qv
