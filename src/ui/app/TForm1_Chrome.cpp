// Around the document: keyboard shortcuts, the pop-up menu, launches, About and Information.
#include "platform/ShortcutKeys.h"
#include "platform/WindowChrome.h"
#include "ui/app/TAboutBox.h"
#include "ui/app/TBandMenu.h"
#include "ui/app/TForm1.h"
#include "ui/app/TFormInfo.h"
#include "ui/common/BindHandler.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

namespace qv {

namespace {

/// The key a Ctrl shortcut stands for: letters by the physical key, whatever the layout.
int ShortcutKey(const QKeyEvent& key) {
    const char letter = platform::ShortcutLetter(key.nativeScanCode(), key.nativeVirtualKey());
    return letter != 0 ? Qt::Key_A + (letter - 'A') : key.key();
}

const char* const HomePage = "https://quorvane.example/";
const char* const DonatePage = "https://quorvane.example/donate";
const char* const BandText = "Quorvane  \u00A9 the Quorvane team";

std::filesystem::path Executable(const char* name) {
    return std::string(name) + QV_EXE_SUFFIX;
}

} // namespace

void TForm1::BuildPopupMenu() {
    auto* menu = new TBandMenu(QString::fromUtf8(BandText), this);
    PopupMenuImgScript = menu;
    auto add = [&](const char* name, const char* caption, const char* drawn,
                   void (TForm1::*handler)()) {
        QAction* action = menu->AddItem(QString::fromLatin1(name), QString::fromLatin1(caption),
                                        QString::fromLatin1(drawn));
        BindHandler(action, &QAction::triggered, this, handler, fServices);
    };
    add("NewScript1", "New Script...", "New Script...", &TForm1::NewScript1Click);
    add("RunScript1", "Run Script...", "Run Script...", &TForm1::RunScript1Click);
    add("OilPainting1", "Oil Painting Lab...", "Oil Painting Lab...", &TForm1::ButtonOilPClick);
    add("Annotate1", "Annotate and Redact...", "Annotate and Redact...", &TForm1::Annotate1Click);
    menu->addSeparator()->setObjectName(QStringLiteral("N1"));
    add("ToggleImageEffects1", "Toggle Image Effects", "Toggle Image Effects",
        &TForm1::ToggleImageEffects1Click);
    add("ShowMagnifier1", "Show Magnifier", "Show Magnifier", &TForm1::BitBtnMagClick);
    add("PinToScreen1", "Pin to Screen", "Pin to Screen\tCtrl+P", &TForm1::PinToScreenClick);
    add("CaptureHistory1", "Capture History...", "Capture History...\tCtrl+H",
        &TForm1::CaptureHistoryClick);
    add("CopyText1", "Copy Text", "Copy Text\tCtrl+T", &TForm1::CopyTextClick);
    menu->addSeparator()->setObjectName(QStringLiteral("N2"));
    add("HomePage1", "Home Page...", "Home Page...", &TForm1::HomePage1Click);
    add("Donate1", "Donate...", "Donate...", &TForm1::Donate1Click);
    add("Help1", "Help...", "Help...", &TForm1::ButtonHelpClick);
    add("About1", "About...", "About...", &TForm1::ButtonAboutClick);
    menu->addSeparator()->setObjectName(QStringLiteral("N3"));
    add("Exit1", "Exit", "Exit Application", &TForm1::Exit1Click);
    Panel2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Panel2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenuImgScript->popup(Panel2->mapToGlobal(at)); });
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
    // The system menu belongs to the window manager here; "Iconify" is offered on the window's
    // own background instead (and as Ctrl+I).
    QMenu menu(this);
    QAction* iconify = menu.addAction(QStringLiteral("Iconify"));
    iconify->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    if (menu.exec(event->globalPos()) == iconify) {
        RunGuarded(fServices, this, [this] { IconifyToTray(); });
    }
}

bool TForm1::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    // "Iconify" from the system menu, where the system menu is ours (Windows).
    if (platform::IsIconifyCommand(eventType.toStdString(), message)) {
        RunGuarded(fServices, this, [this] { IconifyToTray(); });
        *result = 0;
        return true;
    }
    return QWidget::nativeEvent(eventType, message, result);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched == FirstKeyReceiver()) {
        // Key preview: keys of this window's controls reach the window first; the control's own
        // handling of the same key runs afterwards. Only the first receiver counts: a key the
        // control passes on to its parents, or forwards to an inner part, is the same press.
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & Qt::ControlModifier) != 0 && !key->isAutoRepeat()) {
            FormKeyDown(ShortcutKey(*key));
        }
    }
    return QWidget::eventFilter(watched, event);
}

QObject* TForm1::FirstKeyReceiver() {
    // Qt gives a key press to the window's focus widget, or to the window when nothing in it has
    // the focus; the window's parents see it afterwards only when that widget passes it on.
    QWidget* focus = focusWidget();
    return focus != nullptr ? static_cast<QObject*>(focus) : this;
}

void TForm1::FormKeyDown(int key) {
    RunGuarded(fServices, this, [this, key] {
        switch (key) {
        case Qt::Key_O:
            LoadFromFile();
            break;
        case Qt::Key_V:
            PasteFromClipboard();
            break;
        case Qt::Key_C:
            ButtonClipBClick();
            break;
        case Qt::Key_I:
            IconifyToTray();
            break;
        case Qt::Key_S:
            // Ctrl+S saves, as users expect of any program that holds a picture.
            ButtonSaveClick();
            break;
        case Qt::Key_E:
            Annotate1Click();
            break;
        case Qt::Key_P:
            PinToScreenClick();
            break;
        case Qt::Key_H:
            CaptureHistoryClick();
            break;
        case Qt::Key_T:
            CopyTextClick();
            break;
        default:
            break;
        }
    });
}

void TForm1::ToggleImageEffects1Click() {
    fLayout.SetEffectsBoxVisible(!fLayout.EffectsBoxVisible());
    RefreshFromState();
}

void TForm1::ButtonInfoClick() {
    TFormInfo info(this);
    fServices.RunModal(info);
}

void TForm1::ButtonAboutClick() {
    TAboutBox about(this);
    fServices.RunModal(about);
}

void TForm1::SpeedButtonEGClick() {
    // The examples program is optional; when it is absent nothing happens.
    fServices.StartProgram(ProgramFile(Executable("examples")), {});
}

void TForm1::ButtonHelpClick() {
    // Where the compiled help file is absent, the help shipped as HTML opens instead.
    const auto chm = fProgramFolder / "quorvane.chm";
    const auto html = fProgramFolder / "help" / "index.html";
    std::error_code ec;
    const bool useHtml = !std::filesystem::exists(chm, ec) && std::filesystem::exists(html, ec);
    fServices.ShellOpen(useHtml ? html : chm);
}

void TForm1::BitBtnMagClick() {
    fServices.StartProgram(ProgramFile(Executable("peerglass")), {});
}

void TForm1::HomePage1Click() {
    fServices.OpenAddress(QString::fromLatin1(HomePage));
}

void TForm1::Donate1Click() {
    fServices.OpenAddress(QString::fromLatin1(DonatePage));
}

void TForm1::Exit1Click() {
    close();
}

void TForm1::LabelHostingClick() {
    fServices.OpenAddress(QString::fromStdString(fSettings.URL_location));
}

} // namespace qv
