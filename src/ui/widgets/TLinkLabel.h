// A label that works as a link: plain text, a hand cursor, and a click signal for a left click
// that is released over the label (not another button, not a release after dragging away).
#pragma once

#include <QLabel>

namespace qv {

class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLinkLabel(QWidget* parent = nullptr);

signals:
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool fPressed = false;
};

} // namespace qv
