// The About box's credits roll: lines scroll upwards one pixel per step and start again.
#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace qv {

class TScrollingCredits : public QWidget {
    Q_OBJECT
public:
    explicit TScrollingCredits(QWidget* parent = nullptr);
    /// Lines may begin with "&b", "&u" and "&c r,g,b;".
    void SetCredits(const QStringList& lines);
    void SetInterval(int milliseconds) { fTimer.setInterval(milliseconds); }
    void SetAnimate(bool animate);
    /// One scroll step (the timer calls it; tests may too).
    void Step();
    [[nodiscard]] int Offset() const noexcept { return fOffset; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] int ContentHeight() const;
    QStringList fLines;
    QTimer fTimer;
    int fOffset = 0;
};

} // namespace qv
