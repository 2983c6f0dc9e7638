/*
 * Rolls marked-up text lines up a black box, again and again. Step moves the shared offset on by
 * one pixel and asks for a repaint, and paintEvent works out where the lines go from that offset.
 * The timer set up in the constructor calls Step while SetAnimate has it running.
 */
#include "ui/widgets/TScrollingCredits.h"

#include "core/app/CreditLine.h"

#include <QPainter>

namespace qv {

TScrollingCredits::TScrollingCredits(QWidget* parent)
    : QWidget(parent) {
    fTimer.setInterval(50);
    connect(&fTimer, &QTimer::timeout, this, &TScrollingCredits::Step);
    setAutoFillBackground(false);
}

void TScrollingCredits::SetCredits(const QStringList& lines) {
    fLines = lines;
    fOffset = 0;
    update();
}

void TScrollingCredits::SetAnimate(bool animate) {
    if (animate) {
        fTimer.start();
    } else {
        fTimer.stop();
    }
}

int TScrollingCredits::ContentHeight() const {
    return static_cast<int>(fLines.size()) * fontMetrics().lineSpacing();
}

// With a height of 100 and 60 pixels of text the offset runs from 0 to 160, where the last line
// has just passed the top edge.
void TScrollingCredits::Step() {
    // The text enters at the bottom edge and leaves at the top; then it starts again.
    fOffset = fOffset >= height() + ContentHeight() ? 0 : fOffset + 1;
    update();
}

void TScrollingCredits::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setPen(Qt::white);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setClipRect(rect().adjusted(1, 1, -1, -1));
    // Rows are spaced by the widget's own font, as in ContentHeight, so a bold line cannot shift
    // the restart point.
    const int spacing = fontMetrics().lineSpacing();
    int y = height() - fOffset;
    for (const QString& raw : fLines) {
        const TCreditLine line = ParseCreditLine(raw.toStdString());
        QFont font = this->font();
        font.setBold(line.Bold);
        font.setUnderline(line.Underline);
        painter.setFont(font);
        painter.setPen(line.Color ? QColor((*line.Color)[0], (*line.Color)[1], (*line.Color)[2])
                                  : QColor(Qt::white));
        painter.drawText(QRect(4, y, width() - 8, spacing), Qt::AlignHCenter | Qt::AlignVCenter,
                         QString::fromStdString(line.Text));
        y += spacing;
    }
}

} // namespace qv
