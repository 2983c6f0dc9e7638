/*
 * Draws a horizontal slider and turns mouse positions into values. PositionToX and XToPosition
 * convert between values and pixels over the same track, the width less a margin at both ends, so
 * painting and clicking agree. The mouse handlers keep their state in the base class: its value
 * and its slider-down flag.
 */
#include "ui/widgets/TThinTrackBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace qv {

TThinTrackBar::TThinTrackBar(QWidget* parent)
    : QAbstractSlider(parent) {
    setOrientation(Qt::Horizontal);
    setFocusPolicy(Qt::StrongFocus);
    setSingleStep(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

int TThinTrackBar::PositionToX(int position) const {
    const int span = maximum() - minimum();
    const int track = std::max(width() - 2 * Margin, 1);
    // An empty range would divide by zero below, so its one position sits at the left end.
    if (span <= 0) {
        return Margin;
    }
    return Margin + (position - minimum()) * track / span;
}

// On a bar 112 wide the track is 100; with a range of 0 to 10, x = 41 gives (35 * 10 * 2 + 100) /
// 200 = 4, while x = 40 gives 3. The clamp sends clicks in the margins to the end positions, and a
// track of at least 1 keeps the divisor above zero.
int TThinTrackBar::XToPosition(int x) const {
    const int span = maximum() - minimum();
    const int track = std::max(width() - 2 * Margin, 1);
    const int offset = std::clamp(x - Margin, 0, track);
    // Nearest tick: round the fraction of the track to whole positions.
    return minimum() + (offset * span * 2 + track) / (track * 2);
}

QSize TThinTrackBar::sizeHint() const {
    return {160, 22};
}

QSize TThinTrackBar::minimumSizeHint() const {
    return {4 * Margin, 18};
}

void TThinTrackBar::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QPalette& colours = palette();
    const int groove = height() / 2 - 2;
    painter.setPen(colours.color(QPalette::Mid));
    painter.drawLine(Margin, groove, width() - Margin, groove);
    painter.setPen(colours.color(QPalette::Light));
    painter.drawLine(Margin, groove + 1, width() - Margin, groove + 1);

    painter.setPen(colours.color(QPalette::WindowText));
    for (int position = minimum(); position <= maximum(); ++position) {
        const int x = PositionToX(position);
        painter.drawLine(x, height() - 3, x, height() - 1);
    }

    // The thumb: a small triangle pointing down at the groove.
    const int x = PositionToX(value());
    const QPolygon thumb(
        {QPoint(x - 5, groove - 6), QPoint(x + 5, groove - 6), QPoint(x, groove + 4)});
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colours.color(QPalette::Shadow));
    painter.setBrush(hasFocus() ? colours.color(QPalette::Highlight)
                                : colours.color(QPalette::Button));
    painter.drawPolygon(thumb);
}

void TThinTrackBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractSlider::mousePressEvent(event);
        return;
    }
    setSliderDown(true);
    setValue(XToPosition(event->position().toPoint().x()));
    event->accept();
}

void TThinTrackBar::mouseMoveEvent(QMouseEvent* event) {
    // A left press sets this flag; without it a passing pointer leaves the value alone.
    if (isSliderDown()) {
        setValue(XToPosition(event->position().toPoint().x()));
    }
    event->accept();
}

void TThinTrackBar::mouseReleaseEvent(QMouseEvent* event) {
    setSliderDown(false);
    event->accept();
}

} // namespace qv
