/*
 * Keeps a frame over the screen whose rectangle the arrow keys change, and hands on the photograph
 * inside it. The event filter turns each arrow press into FormKeyDown and FormKeyUp: the first
 * hides imgRect, makes the window see-through and applies the new rectangle, the second starts the
 * wait for rest. Timer2 counts ticks in SettleTicks while Timer1 polls that count; once the keys
 * have settled, Timer1Timer makes the window solid, draws the background anew and stops both
 * timers. RefreshReadouts ends the cycle by showing imgRect again, whose hidden state marks a move
 * in progress.
 */
#include "ui/capture/pasTranslucent.h"

#include "core/capture/SniperGeometry.h"
#include "ui/common/BindHandler.h"
#include "ui/common/ProgramFont.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace qv {

namespace {

/// The camera glyph: a body with a lens and a flash.
QIcon CameraGlyph() {
    QPixmap pixmap(18, 18);
    // A new pixmap holds undefined pixels, so it is cleared before anything is painted on it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 1));
    painter.setBrush(QColor(90, 90, 90));
    // Half-pixel edges keep the one-pixel pen sharp: a line centred on x 1.5 covers exactly the
    // column from 1 to 2.
    painter.drawRoundedRect(QRectF(1.5, 5.5, 15, 10), 2, 2);
    painter.drawRect(QRectF(5.5, 3.5, 6, 2));
    painter.setBrush(QColor(170, 200, 235));
    painter.drawEllipse(QPointF(9, 10.5), 3.2, 3.2);
    painter.setBrush(QColor(255, 230, 120));
    painter.drawRect(QRectF(13, 7, 2, 1.5));
    return QIcon(pixmap);
}

// The empty result doubles as the test for "not an arrow key" in eventFilter, FormKeyDown and
// FormKeyUp.
std::optional<TArrowKey> ArrowOf(int key) {
    switch (key) {
    case Qt::Key_Left:
        return TArrowKey::Left;
    case Qt::Key_Up:
        return TArrowKey::Up;
    case Qt::Key_Right:
        return TArrowKey::Right;
    case Qt::Key_Down:
        return TArrowKey::Down;
    default:
        return std::nullopt;
    }
}

} // namespace

TfrmTranslucent::TfrmTranslucent(const TSniperSettings& settings, IUiServices& services,
                                 TGrabFunction grab, TCaptureFunction capture, QWidget* parent)
    : TTranslucentWindow(settings.Glass, SniperLimits, services, std::move(grab), parent)
    , fCapture(std::move(capture)) {
    setObjectName(QStringLiteral("frmTranslucent"));
    SetHomeScreen(settings.Home);
    // The sizes typed are the photograph's pixels, checked against the screen's device pixels.
    const int width = SniperClientExtent(SniperFieldValue(settings.Width.toStdString(), 200),
                                         settings.Screen.width());
    const int height = SniperClientExtent(SniperFieldValue(settings.Height.toStdString(), 210),
                                          settings.Screen.height());
    SetPictureSize(width, height);

    BitBtn1 = new QPushButton(Client());
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(6, 6, 26, 26);
    BitBtn1->setIcon(CameraGlyph());
    BitBtn1->setIconSize(QSize(18, 18));
    BitBtn1->setAutoDefault(true);
    ButtonExit = new QPushButton(QStringLiteral("E&xit"), Client());
    ButtonExit->setObjectName(QStringLiteral("ButtonExit"));
    ButtonExit->resize(30, 17);
    ButtonExit->setAutoDefault(true);
    QFont small = ButtonExit->font();
    small.setPixelSize(10);
    ButtonExit->setFont(small);
    setTabOrder(BitBtn1, ButtonExit);
    // The read-outs get no position here; RefreshReadouts places them, and the Exit button too,
    // from the client size.
    LabelH = MakeReadout(QStringLiteral(" H : "), Qt::AlignLeft | Qt::AlignVCenter);
    LabelW = MakeReadout(QStringLiteral(" W : "), Qt::AlignLeft | Qt::AlignVCenter);
    Label1 = MakeReadout(QStringLiteral("0000"), Qt::AlignRight | Qt::AlignVCenter);
    Label2 = MakeReadout(QStringLiteral("0000"), Qt::AlignRight | Qt::AlignVCenter);

    // Both timers stay idle until an arrow key: FormKeyDown starts Timer1 and FormKeyUp starts
    // Timer2.
    Timer1 = new QTimer(this);
    Timer2 = new QTimer(this);
    Timer1->setInterval(1000);
    Timer2->setInterval(1000);
    // The slot redraws the window, so it goes through RunGuarded to keep an exception from leaving
    // it; Timer2's slot only advances a count.
    connect(Timer1, &QTimer::timeout, this,
            [this] { RunGuarded(Services(), this, [this] { Timer1Timer(); }); });
    connect(Timer2, &QTimer::timeout, this, &TfrmTranslucent::Timer2Timer);
    BindHandler(BitBtn1, &QPushButton::clicked, this, &TfrmTranslucent::BitBtn1Click, services);
    BindHandler(ButtonExit, &QPushButton::clicked, this, &TfrmTranslucent::ButtonExitClick,
                services);

    // Arrow keys reach the window wherever the focus is, before a button can use them.
    installEventFilter(this);
    BitBtn1->installEventFilter(this);
    ButtonExit->installEventFilter(this);
    // Needs the four labels and ButtonExit to exist, since it writes to them without a null check.
    RefreshReadouts();
    BitBtn1->setFocus();
}

QLabel* TfrmTranslucent::MakeReadout(const QString& text, Qt::Alignment alignment) {
    auto* label = new QLabel(text, Client());
    label->resize(35, 12);
    label->setAlignment(alignment);
    // White through the style, not an opaque fill, so the overlay's screenshot shows beneath it
    // while the frame is drawn see-through.
    label->setStyleSheet(QStringLiteral("QLabel { background-color: white; color: black; }"));
    label->setFont(PixelFont({QStringLiteral("Andale Mono"), QStringLiteral("DejaVu Sans Mono"),
                              QStringLiteral("Monospace")},
                             11));
    return label;
}

// The labels' geometry is relative to the client area, so it is shifted by the client's position:
// a label at x 3 in a client at x 5 adds a rectangle starting at x 8. Without these rectangles the
// read-outs would be missing from the shape.
QRegion TfrmTranslucent::MovingShape() const {
    QRegion shape = TTranslucentWindow::MovingShape();
    for (const QLabel* readout : {LabelH, LabelW, Label1, Label2}) {
        shape += readout->geometry().translated(Client()->pos());
    }
    return shape;
}

void TfrmTranslucent::RefreshReadouts() {
    // The read-outs give the photograph's size; the layout follows the logical client area.
    const QSize picture = DeviceClientRect().size();
    Label1->setText(QString::fromStdString(ReadoutText(picture.height())));
    Label2->setText(QString::fromStdString(ReadoutText(picture.width())));
    const QSize client = ClientSize();
    const TReadoutLayout layout =
        ReadoutLayout(client.width(), client.height(), LabelH->width(), LabelW->width());
    LabelH->move(3, layout.HRowTop);
    LabelW->move(3, layout.WRowTop);
    Label1->move(layout.Label1Left, layout.HRowTop);
    Label2->move(layout.Label2Left, layout.WRowTop);
    ButtonExit->move(layout.ExitLeft, 6);
    // Undoes the hide in FormKeyDown, so that the next arrow key counts as the first of a new
    // move.
    imgRect->show();
}

// Sees the keys of the window and of both buttons. Returning true consumes the key; whatever is
// not handled here goes on to the base class.
bool TfrmTranslucent::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (ArrowOf(key->key())) {
            RunGuarded(Services(), this, [this, key] {
                // Down and up both run on the press, so no release is waited for, and every
                // auto-repeat of a held key restarts the settling wait.
                FormKeyDown(key->key(), key->modifiers());
                FormKeyUp(key->key());
            });
            return true;
        }
        // Without an owner's flag, or on an auto-repeat, E is left to the base class. The flag is
        // set before the click handler, which closes the window.
        if (key->key() == Qt::Key_E && EditRequested != nullptr && !key->isAutoRepeat()) {
            *EditRequested = true;
            RunGuarded(Services(), this, [this] { BitBtn1Click(); });
            return true;
        }
        // The keypad modifier is masked out, so it does not matter; with Ctrl, Shift or Alt held
        // the key is not taken as a pin. A plain P is consumed even when there is nothing to pin.
        if (key->key() == Qt::Key_P && (key->modifiers() & ~Qt::KeypadModifier) == 0) {
            if (Pin && HasPicture()) {
                Pin(Picture(), Client()->mapToGlobal(QPoint(0, 0)));
            }
            return true;
        }
    }
    return TTranslucentWindow::eventFilter(watched, event);
}

// Any count towards rest is dropped first, so Timer1Timer cannot take the window as settled on
// ticks from before this key.
void TfrmTranslucent::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
    Timer2->stop();
    SettleTicks = 0;
    // Runs for the first key of a move only: later keys find imgRect hidden and leave Timer1 on
    // its running interval instead of restarting it.
    if (!imgRect->isHidden()) {
        imgRect->hide();
        BecomeSeeThrough();
        Timer1->start();
    }
    if (const auto arrow = ArrowOf(key)) {
        // The key that starts a move also changes the rectangle, so no press is lost. Ctrl and
        // Shift are passed on as flags, and the result is bound to SniperLimits.
        ApplyOuterRect(ArrowKeyRect(OuterRect(), *arrow, shift.testFlag(Qt::ControlModifier),
                                    shift.testFlag(Qt::ShiftModifier), SniperLimits));
    }
}

void TfrmTranslucent::FormKeyUp(int key) {
    if (ArrowOf(key)) {
        // Starting again begins a full interval, so the first tick comes 1000 ms after the last
        // arrow key, not earlier.
        Timer2->start();
        SettleTicks = 0;
    }
}

void TfrmTranslucent::Timer2Timer() {
    SettleTicks = NextSettleTicks(SettleTicks);
}

void TfrmTranslucent::Timer1Timer() {
    // Until the keys have settled both timers keep running, and the question is asked again at
    // Timer1's next tick, a second later.
    if (!SettledAfterKeys(Timer2->isActive(), SettleTicks)) {
        return;
    }
    BecomeSolid();
    DrawBackground();
    RefreshReadouts();
    Timer1->stop();
    Timer2->stop();
}

void TfrmTranslucent::BitBtn1Click() {
    // The photograph shown, taken when the window last came to rest; nothing before the first.
    Capture(fCapture);
    // Ok is given whether or not Capture handed anything over, so the result alone does not tell
    // the owner that a photograph exists.
    CloseModal(TModalResult::Ok);
}

void TfrmTranslucent::ButtonExitClick() {
    CloseModal(TModalResult::Cancel);
}

} // namespace qv
