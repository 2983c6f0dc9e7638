/*
 * Counts seconds down in a small frameless window while a nested event loop keeps the program
 * responsive. Run() shows the window and starts the timer; Tick() ends the loop at zero, while a
 * key, click or close ends it through Cancel(). Both paths return to Run(), which hides the window
 * and reports whether the capture may go on.
 */
#include "ui/capture/TCountdownWindow.h"

#include "ui/capture/OffScreen.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

namespace qv {

namespace {

constexpr QSize CountdownSize(72, 56);
/// Distance from the screen's bottom-right corner, clear of most panels' clocks.
constexpr int CornerMargin = 48;

} // namespace

TCountdownWindow::TCountdownWindow(int seconds, int secondMs, IUiServices& services)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , fServices(services)
    , fRemaining(seconds) {
    setObjectName(QStringLiteral("CountdownWindow"));
    setWindowTitle(QStringLiteral("Capture in"));
    // Closing this window must not count as closing the application's last one.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(CountdownSize);
    setToolTip(QStringLiteral("Esc or a click cancels the capture."));
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        // For an available area of 1920 by 1040 at the origin, right() is 1919 and bottom() 1039,
        // which puts the window at (1799, 935).
        move(area.right() - CornerMargin - width(), area.bottom() - CornerMargin - height());
    }
    fTimer.setInterval(secondMs);
    connect(&fTimer, &QTimer::timeout, this, &TCountdownWindow::Tick);
}

// One object serves one countdown: neither fRemaining nor fCancelled is reset here.
bool TCountdownWindow::Run() {
    if (fRemaining <= 0) {
        return true;
    }
    show();
    raise();
    activateWindow();
    fTimer.start();
    QEventLoop loop;
    // Points to a local loop, so it is set only while that loop can be quit and cleared right
    // after.
    fLoop = &loop;
    loop.exec();
    fLoop = nullptr;
    fTimer.stop();
    hide();
    if (fCancelled) {
        return false;
    }
    // Must follow hide(), since it waits for the window to vanish; a cancelled countdown skips it
    // because no photograph follows.
    WaitUntilOffScreen(*this, fServices);
    return true;
}

// From 3, the window shows 3, 2 and 1 for one interval each, and the third tick ends the loop.
void TCountdownWindow::Tick() {
    --fRemaining;
    if (fRemaining > 0) {
        update();
    } else if (fLoop != nullptr) {
        // At zero the window leaves the screen: a "0" is never drawn, even on a busy machine.
        fLoop->quit();
    }
}

void TCountdownWindow::Cancel() {
    fCancelled = true;
    if (fLoop != nullptr) {
        fLoop->quit();
    }
}

void TCountdownWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 128));
    painter.setPen(Qt::white);
    QFont big = font();
    big.setPixelSize(34);
    big.setBold(true);
    painter.setFont(big);
    painter.drawText(rect(), Qt::AlignCenter, QString::number(fRemaining));
}

void TCountdownWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TCountdownWindow::mousePressEvent(QMouseEvent* /*event*/) {
    Cancel();
}

void TCountdownWindow::closeEvent(QCloseEvent* event) {
    // Closed by the window manager: nothing is captured.
    Cancel();
    QWidget::closeEvent(event);
}

bool CountDown(int seconds, int secondMs, IUiServices& services) {
    if (seconds <= 0) {
        return true;
    }
    TCountdownWindow countdown(seconds, secondMs, services);
    return countdown.Run();
}

} // namespace qv
