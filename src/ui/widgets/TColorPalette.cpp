/*
 * Draws 32 colours in 8 columns and 4 rows and lets a mouse press choose one. Painting and
 * hit-testing both take their cells from SwatchRect(), so a press picks the colour drawn there.
 * The choice goes through SetColor(), which stores it, repaints and signals.
 */
#include "ui/widgets/TColorPalette.h"

#include <QMouseEvent>
#include <QPainter>

namespace qv {

namespace {
constexpr int Columns = 8;
constexpr int Rows = 4;
} // namespace

TColorPalette::TColorPalette(QWidget* parent)
    : QWidget(parent) {
    // Light tints first (the usual stained-glass choices), then stronger colours and greys.
    const int tints[][3] = {{204, 255, 204}, {204, 204, 255}, {255, 204, 204}, {255, 255, 204},
                            {204, 255, 255}, {255, 204, 255}, {255, 230, 204}, {230, 230, 230},
                            {153, 255, 153}, {153, 153, 255}, {255, 153, 153}, {255, 255, 153},
                            {153, 255, 255}, {255, 153, 255}, {255, 204, 153}, {204, 204, 204},
                            {0, 192, 0},     {0, 0, 255},     {255, 0, 0},     {255, 255, 0},
                            {0, 255, 255},   {255, 0, 255},   {255, 128, 0},   {128, 128, 128},
                            {0, 96, 0},      {0, 0, 128},     {128, 0, 0},     {128, 128, 0},
                            {0, 128, 128},   {128, 0, 128},   {128, 64, 0},    {0, 0, 0}};
    for (const auto& t : tints) {
        fSwatches.emplace_back(t[0], t[1], t[2]);
    }
    setCursor(Qt::PointingHandCursor);
}

void TColorPalette::SetColor(const QColor& color) {
    // Setting the current colour again neither repaints nor signals, so a slot that sets the same
    // colour back starts no loop.
    if (color != fColor) {
        fColor = color;
        update();
        emit ColorChanged(color);
    }
}

// Cells run row by row: at 161 x 81 pixels each is 20 x 20, and index 10 lies in column 2, row 1,
// at (40, 20). The division rounds down, so other sizes can leave a wider strip at the right or
// bottom that belongs to no swatch.
QRect TColorPalette::SwatchRect(int index) const {
    const int w = (width() - 1) / Columns;
    const int h = (height() - 1) / Rows;
    return {(index % Columns) * w, (index / Columns) * h, w, h};
}

void TColorPalette::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int i = 0; i < static_cast<int>(fSwatches.size()); ++i) {
        const QRect r = SwatchRect(i);
        painter.fillRect(r.adjusted(1, 1, -1, -1), fSwatches[static_cast<std::size_t>(i)]);
        // A colour set from outside that matches no swatch leaves them all unframed.
        if (fSwatches[static_cast<std::size_t>(i)] == fColor) {
            painter.setPen(QPen(Qt::black, 2));
            painter.drawRect(r.adjusted(1, 1, -1, -1));
        }
    }
}

void TColorPalette::mousePressEvent(QMouseEvent* event) {
    for (int i = 0; i < static_cast<int>(fSwatches.size()); ++i) {
        if (SwatchRect(i).contains(event->pos())) {
            SetColor(fSwatches[static_cast<std::size_t>(i)]);
            return;
        }
    }
}

} // namespace qv
