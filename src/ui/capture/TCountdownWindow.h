// The countdown before a delayed capture: a small window above all others in the corner of the
// pointer's screen showing the seconds left. Esc (while it has the keyboard) or a click on it
// cancels. It leaves the screen before the photograph, so it is never in it.
#pragma once

#include "ui/common/TUiServices.h"

#include <QTimer>
#include <QWidget>

class QEventLoop;

namespace qv {

class TCountdownWindow : public QWidget {
    Q_OBJECT
public:
    /// A countdown from `seconds`, each lasting `secondMs` milliseconds.
    TCountdownWindow(int seconds, int secondMs, IUiServices& services);

    /// Shows the countdown and waits, events flowing, until it ends (true: the window has left
    /// the screen) or is cancelled (false).
    bool Run();
    [[nodiscard]] int Remaining() const noexcept { return fRemaining; }
    void Cancel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Tick();

    IUiServices& fServices;
    QTimer fTimer;
    QEventLoop* fLoop = nullptr;
    int fRemaining;
    bool fCancelled = false;
};

/// Counts `seconds` down (nothing to do for 0); true when the capture may go on.
bool CountDown(int seconds, int secondMs, IUiServices& services);

} // namespace qv
