#include "ui/app/TBandMenu.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

namespace qv {

TBandMenu::TBandMenu(const QString& bandText, QWidget* parent)
    : QMenu(parent)
    , fBandText(bandText) {
    // The first item is measured 215 pixels wide; the highlight starts right of the 24-pixel band
    // and the text at 35 pixels.
    setStyleSheet(QStringLiteral(
        "QMenu { background: palette(window); min-width: 215px; }"
        "QMenu::item { margin-left: 24px; padding: 3px 16px 3px 11px; }"
        "QMenu::item:selected { background: palette(highlight); color: palette(highlighted-text); }"
        "QMenu::separator { height: 1px; background: palette(mid); margin: 3px 4px 3px 28px; }"));
}

QAction* TBandMenu::AddItem(const QString& name, const QString& caption, const QString& drawnText) {
    QAction* action = addAction(drawnText);
    action->setObjectName(name);
    action->setToolTip(caption);
    return action;
}

void TBandMenu::paintEvent(QPaintEvent* event) {
    QMenu::paintEvent(event);
    QPainter painter(this);
    DrawMenuBand(painter);
}

void TBandMenu::DrawMenuBand(QPainter& painter) {
    painter.fillRect(QRect(0, 0, 24, std::max(250, height())), QColor(0, 0, 128));
    QFont font = this->font();
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setBold(true);
    font.setPixelSize(std::max(8, QFontInfo(this->font()).pixelSize() - 2));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.translate(2 + QFontMetrics(font).ascent(), 200);
    painter.rotate(-90); // 90 degrees anticlockwise: the text runs from bottom to top
    painter.drawText(0, 0, fBandText);
}

} // namespace qv
