// The image panel's pop-up menu: items drawn from 24 pixels right of the left edge, text at 35,
// and a navy band with white bottom-to-top writing along the left edge.
#pragma once

#include <QMenu>

namespace qv {

class TBandMenu : public QMenu {
    Q_OBJECT
public:
    explicit TBandMenu(const QString& bandText, QWidget* parent = nullptr);
    /// Adds an item whose menu caption and drawn text may differ ("Exit" is drawn as
    /// "Exit Application").
    QAction* AddItem(const QString& name, const QString& caption, const QString& drawnText);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawMenuBand(QPainter& painter);
    QString fBandText;
};

} // namespace qv
