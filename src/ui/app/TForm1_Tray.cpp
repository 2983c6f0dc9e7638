// The main window's tray mode: iconified to the notification area, Print Screen, Alt+Print
// Screen and Ctrl+Print Screen photograph the desktop, the active window or its client area into
// temp_image.bmp and open it in the paint program; a click on the tray icon brings the window
// back and gives the keys up.
#include "core/image/PictureFile.h"
#include "platform/UScreenshotFunc.h"
#include "platform/WindowChrome.h"
#include "ui/app/TForm1.h"
#include "ui/capture/THotkeyEventFilter.h"
#include "ui/common/BindHandler.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTimer>

namespace qv {

/// What exists only while the main window is in tray mode: the hotkeys, the native event filter
/// that feeds them, and where there is no notification area, the watch that ends tray mode when
/// the minimised window is restored.
class TTrayMode : public QObject {
public:
    TTrayMode(TForm1& form, std::unique_ptr<platform::TGlobalHotkeys> hotkeys, bool minimised)
        : fForm(form)
        , fHotkeys(std::move(hotkeys))
        , fMinimised(minimised) {
        if (fHotkeys) {
            fFilter =
                std::make_unique<THotkeyEventFilter>(*fHotkeys, &form, [&form](std::uint16_t id) {
                    RunGuarded(form.Services(), &form, [&form, id] { form.WMHotKey(id); });
                });
        }
        if (fMinimised) {
            form.installEventFilter(this);
        }
    }
    ~TTrayMode() override { fForm.removeEventFilter(this); }
    TTrayMode(const TTrayMode&) = delete;
    TTrayMode& operator=(const TTrayMode&) = delete;

    [[nodiscard]] platform::TGlobalHotkeys* Hotkeys() const { return fHotkeys.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &fForm && event->type() == QEvent::WindowStateChange &&
            !fForm.isMinimized()) {
            // Restored from the task bar: the way back when there is no tray icon.
            QTimer::singleShot(0, &fForm, [form = &fForm] { form->TrayIcon1Click(); });
        }
        return false;
    }

private:
    TForm1& fForm;
    std::unique_ptr<platform::TGlobalHotkeys> fHotkeys;
    std::unique_ptr<THotkeyEventFilter> fFilter;
    bool fMinimised;
};

namespace {

/// The tray icon's picture: the application's icon, or a small drawn frame where it has none.
QIcon TrayPicture() {
    QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) {
        return icon;
    }
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(QColor(30, 90, 30), 3));
    painter.setBrush(QColor(220, 255, 220));
    painter.drawRect(4, 6, 24, 20);
    return QIcon(pixmap);
}

/// Under Wayland the desktop, not the program, owns the keys: where its portal did not bind them
/// (`problem` says why when it tried), the tip says what to bind instead.
QString TrayTip(bool keysBound, const std::string& problem) {
    if (!platform::WaylandSession() || keysBound) {
        return QStringLiteral("Quorvane");
    }
    QString tip = QStringLiteral("Quorvane\n");
    if (!problem.empty()) {
        tip += QString::fromStdString(problem) + QStringLiteral("\n");
    }
    return tip + QStringLiteral("For Print Screen, bind the desktop's shortcuts to\n"
                                "quorvane --capture desktop | window | client");
}

} // namespace

void TForm1::IconifyToTray() {
    if (fTrayMode) {
        return;
    }
    const bool trayAvailable = CaptureHooks.TrayAvailable && CaptureHooks.TrayAvailable();
    // The tray mode (and with it the watch that ends it when the minimised window is restored)
    // exists before anything is shown, so no restore can slip past it.
    auto mode = std::make_shared<TTrayMode>(
        *this, CaptureHooks.MakeHotkeys ? CaptureHooks.MakeHotkeys() : nullptr, !trayAvailable);
    fTrayMode = mode;
    if (trayAvailable) {
        // Off the task bar, then hidden (on X11 a hidden window has no task bar entry anyway).
        platform::HideFromTaskbar(static_cast<platform::TWindowHandle>(winId()));
        hide();
        if (TrayIcon1 == nullptr) {
            TrayIcon1 = new QSystemTrayIcon(TrayPicture(), this);
            connect(TrayIcon1, &QSystemTrayIcon::activated, this,
                    [this](QSystemTrayIcon::ActivationReason reason) {
                        if (reason == QSystemTrayIcon::Trigger) {
                            RunGuarded(fServices, this, [this] { TrayIcon1Click(); });
                        }
                    });
            TrayIcon1->setContextMenu(BuildTrayMenu());
        }
        TrayIcon1->show();
    } else {
        // Without a notification area a hidden window could never come back: minimise it
        // instead, so the task bar restores it (and ends tray mode).
        showMinimized();
    }
    QStringList refused;
    bool keysBound = false;
    std::string problem;
    if (platform::TGlobalHotkeys* hotkeys = mode->Hotkeys()) {
        id1 = hotkeys->Register("Hotkey1", platform::THotkeyModifier::None);
        id2 = hotkeys->Register("Hotkey2", platform::THotkeyModifier::Alt);
        id3 = hotkeys->Register("Hotkey3", platform::THotkeyModifier::Control);
        hotkeys->RegisteringDone();
        problem = hotkeys->Problem();
        keysBound = problem.empty();
        const std::pair<std::uint16_t, const char*> keys[] = {
            {id1, "Print Screen"}, {id2, "Alt+Print Screen"}, {id3, "Ctrl+Print Screen"}};
        for (const auto& [id, name] : keys) {
            if (id == 0 || hotkeys->Refused(id)) {
                refused << QString::fromLatin1(name);
            }
        }
    }
    if (TrayIcon1 != nullptr && TrayIcon1->isVisible()) {
        TrayIcon1->setToolTip(TrayTip(keysBound, problem));
    }
    if (!trayAvailable && !fTrayFallbackTold) {
        fTrayFallbackTold = true;
        // No parent: the minimised window may be invisible, and a box on it with it.
        fServices.ShowMessage(
            nullptr, TMessageKind::Information,
            QStringLiteral("The desktop has no notification area, so Quorvane was minimised "
                           "instead. Print Screen, Alt+Print Screen and Ctrl+Print Screen "
                           "take screenshots until you restore the window."));
    }
    if (!refused.isEmpty()) {
        TellRefusedKeys(refused);
    }
}

void TForm1::TellRefusedKeys(const QStringList& keys) {
    QString names = keys.first();
    for (int i = 1; i < keys.size(); ++i) {
        names += (i + 1 == keys.size() ? QStringLiteral(" and ") : QStringLiteral(", ")) + keys[i];
    }
    const QString text = QStringLiteral("Another program holds ") + names +
                         QStringLiteral("; Quorvane cannot take screenshots with ") +
                         (keys.size() == 1 ? QStringLiteral("it.") : QStringLiteral("them."));
    if (TrayIcon1 != nullptr && TrayIcon1->isVisible()) {
        // The tip is the tray's state: it says so while the keys are missing.
        TrayIcon1->setToolTip(QStringLiteral("Quorvane\n") + text);
    } else if (!fRefusedKeysTold) {
        fRefusedKeysTold = true;
        Memo1->appendPlainText(text);
    }
}

void TForm1::WMHotKey(std::uint16_t id) {
    if (id == 0) {
        return;
    }
    if (id == id1) {
        HotkeyCapture(0);
    } else if (id == id2) {
        HotkeyCapture(1);
    } else if (id == id3) {
        HotkeyCapture(2);
    }
}

QMenu* TForm1::BuildTrayMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("TrayMenu"));
    struct TItem {
        const char* Name = nullptr;
        const char* Text = nullptr;
    };
    // clang-format off
    static const TItem items[] = {
        {"TrayCaptureDesktop", "Capture Desktop"},
        {"TrayCaptureWindow",  "Capture Active Window"},
        {"TrayCaptureClient",  "Capture Client Area"},
    };
    // clang-format on
    QList<QAction*> actions;
    for (int mode = 0; mode < 3; ++mode) {
        QAction* action = menu->addAction(QString::fromLatin1(items[mode].Text));
        action->setObjectName(QString::fromLatin1(items[mode].Name));
        actions.append(action);
        connect(action, &QAction::triggered, this, [this, mode] {
            RunGuarded(fServices, this,
                       [this, mode] { DelayedCapture(mode, SpinEditDelay->value()); });
        });
    }
    // A screenshot that goes straight into the editor.
    menu->addSeparator();
    QAction* annotate = menu->addAction(QStringLiteral("Capture Desktop and Annotate..."));
    annotate->setObjectName(QStringLiteral("TrayAnnotate1"));
    BindHandler(annotate, &QAction::triggered, this, &TForm1::TrayAnnotate1Click, fServices);
    // The items say the delay they will wait, as the start panel sets it now.
    connect(menu, &QMenu::aboutToShow, this, [this, actions] {
        const int delay = SpinEditDelay->value();
        for (int mode = 0; mode < 3; ++mode) {
            const QString text = QString::fromLatin1(items[mode].Text);
            actions[mode]->setText(delay == 0 ? text
                                              : QStringLiteral("%1 in %2 s").arg(text).arg(delay));
        }
    });
    return menu;
}

void TForm1::DelayedCapture(int mode, int seconds) {
    if (CountDownForCapture(seconds)) {
        HotkeyCapture(mode);
    }
}

void TForm1::HotkeyCapture(int mode) {
    const TBitmap picture = CaptureHooks.CaptureWindow(mode);
    const std::string note = CaptureHooks.CaptureNote ? CaptureHooks.CaptureNote() : std::string();
    if (!note.empty()) {
        // Why nothing was taken (the portal refused or is missing), or that the whole screen
        // was taken instead of a window.
        fServices.ShowMessage(this,
                              picture.Empty() ? TMessageKind::Warning : TMessageKind::Information,
                              QString::fromStdString(note));
    }
    if (picture.Empty()) {
        // Nothing to photograph (no active window): an empty file would only confuse the
        // paint program, and the previous file stays as it was.
        return;
    }
    const auto path = fLocations.WorkingFolder / "temp_image.bmp";
    SavePictureFile(picture, path, TPictureFormat::Bmp);
    fServices.OpenInPaintProgram(path);
    KeepInHistory(picture);
}

void TForm1::TrayIcon1Click() {
    if (!fTrayMode) {
        return;
    }
    showNormal();
    show();
    raise();
    activateWindow();
    if (TrayIcon1 != nullptr) {
        TrayIcon1->hide();
    }
    if (platform::TGlobalHotkeys* hotkeys = fTrayMode->Hotkeys()) {
        for (std::uint16_t* id : {&id1, &id2, &id3}) {
            hotkeys->Unregister(*id);
            *id = 0;
        }
    }
    fTrayMode.reset();
}

void TForm1::ComeForward() {
    if (fTrayMode) {
        TrayIcon1Click();
        return;
    }
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

} // namespace qv
