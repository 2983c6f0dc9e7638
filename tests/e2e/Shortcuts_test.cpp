// The main window's Ctrl shortcuts pressed on the keyboard (XTest key codes, as a user's keys
// arrive) with the focus on each kind of control: each press runs its command exactly once, the
// control still handles the key afterwards, and the physical key counts whatever the layout.
#include "support/CaptureE2eSupport.h"
#include "support/TestSupport.h"
#include "support/XInput.h"
#include "ui/app/TForm1.h"
#include "ui/widgets/TAlignEdit.h"
#include "ui/widgets/TColorOnFocusEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>

namespace qv {
namespace {

/// Counts the commands' calls; every dialog is answered with Cancel.
class TCountingServices : public TDesktopServices {
public:
    void ShowMessage(QWidget*, TMessageKind, const QString& text) override {
        Messages.push_back(text);
    }
    std::optional<std::filesystem::path> OpenFile(QWidget*, const TFileDialogSpec&) override {
        ++Opens;
        return std::nullopt;
    }
    std::optional<TSaveChoice> SaveFile(QWidget*, const TFileDialogSpec&) override {
        ++Saves;
        return std::nullopt;
    }
    std::optional<QImage> ClipboardImage() override {
        ++Pastes;
        return std::nullopt;
    }
    bool SetClipboardImage(const QImage&) override {
        ++Copies;
        return true;
    }
    int Opens = 0;
    int Saves = 0;
    int Pastes = 0;
    int Copies = 0;
    std::vector<QString> Messages;
};

// X key symbols of the keys used here.
constexpr std::uint32_t KeysymControlL = 0xffe3;

struct TShortcut {
    const char* Name;
    char Letter;
    int TCountingServices::*Calls;
};

// clang-format off
const TShortcut Shortcuts[] = {
    {"Ctrl+O", 'o', &TCountingServices::Opens},
    {"Ctrl+S", 's', &TCountingServices::Saves},
    {"Ctrl+V", 'v', &TCountingServices::Pastes},
    {"Ctrl+C", 'c', &TCountingServices::Copies},
};
// clang-format on

class ShortcutsE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("QV_E2E_NO_DISPLAY") != nullptr) {
            GTEST_SKIP() << "no X server";
        }
        ASSERT_TRUE(e2e::SetKeyboardLayout("us"));
        // The physical keys, read while the layout is the US one.
        Control = e2e::KeycodeOf(KeysymControlL);
        for (const char letter : {'o', 's', 'v', 'c', 'i'}) {
            Keys[letter] = e2e::KeycodeOf(static_cast<std::uint32_t>(letter));
            ASSERT_NE(Keys[letter], 0) << letter;
        }
        ASSERT_NE(Control, 0);
        Form = std::make_unique<TForm1>(TForm1Options{Folder.File("quorvane")}, Services);
        Form->CaptureHooks.TrayAvailable = [] { return false; };
        Form->show();
        Activate();
    }

    void TearDown() override {
        Form.reset();
        EXPECT_TRUE(e2e::SetKeyboardLayout("us"));
    }

    void Activate() {
        Form->activateWindow();
        ASSERT_TRUE(e2e::WaitFor([&] { return Form->isActiveWindow(); }));
    }

    void Focus(QWidget* control) {
        control->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(e2e::WaitFor([&] { return control->hasFocus(); }))
            << control->metaObject()->className();
    }

    /// Presses Ctrl with the physical key of `letter` and waits until `calls` grew. Every
    /// repetition of one press happens in the same dispatch, so afterwards the count is final.
    int Press(char letter, const int& calls) {
        const int before = calls;
        e2e::PressChord({Control, Keys[letter]});
        e2e::WaitFor([&] { return calls > before; }, std::chrono::seconds(5));
        QApplication::processEvents();
        return calls - before;
    }

    test::TTempFolder Folder;
    TCountingServices Services;
    std::unique_ptr<TForm1> Form;
    std::uint8_t Control = 0;
    std::map<char, std::uint8_t> Keys;
};

TEST_F(ShortcutsE2eTest, EachShortcutRunsOnceWhereverTheFocusIs) {
    Form->ShowFullWindow();
    Form->CheckBoxGlass->click(); // shows the stained-glass controls and their spin box
    // Text for the controls' own Ctrl+V (the notes box pastes it after the command ran).
    QApplication::clipboard()->setText(QStringLiteral("1"));
    struct TControl {
        const char* Kind;
        std::function<QWidget*()> Widget;
        QWidget* Page;
    };
    const TControl controls[] = {
        {"check box", [&] { return Form->CheckBoxGlass; }, nullptr},
        {"size field", [&] { return Form->AlignEditH; }, nullptr},
        {"push button", [&] { return Form->ButtonGo; }, nullptr},
        {"spin box", [&] { return Form->SpinEdit1; }, nullptr},
        {"drop-down list", [&] { return Form->ImgEffectComboBox; }, nullptr},
        {"notes box", [&] { return Form->Memo1; }, Form->TabSheetGeneral},
        {"page tabs", [&] { return Form->PageControl1->tabBar(); }, Form->TabSheetGeneral},
        {"key field", [&] { return Form->EditEncode; }, Form->TabSheetMore},
        {"bits spin box", [&] { return Form->SpinEditBits; }, Form->TabSheetMore},
        {"tool button", [&] { return Form->ButtonShowPrivate; }, Form->TabSheetMore},
    };
    for (const TControl& control : controls) {
        if (control.Page != nullptr) {
            Form->PageControl1->setCurrentWidget(control.Page);
        }
        QWidget* widget = control.Widget();
        widget->setFocusPolicy(widget->focusPolicy() == Qt::NoFocus ? Qt::StrongFocus
                                                                    : widget->focusPolicy());
        Focus(widget);
        for (const TShortcut& shortcut : Shortcuts) {
            EXPECT_EQ(Press(shortcut.Letter, Services.*shortcut.Calls), 1)
                << shortcut.Name << " with the focus on the " << control.Kind;
        }
    }
    EXPECT_TRUE(Services.Messages.empty());
}

TEST_F(ShortcutsE2eTest, TheFocusedControlStillHandlesTheKey) {
    Form->ShowFullWindow();
    Form->PageControl1->setCurrentWidget(Form->TabSheetGeneral);
    Focus(Form->Memo1);
    QApplication::clipboard()->setText(QStringLiteral("a note"));
    EXPECT_EQ(Press('v', Services.Pastes), 1);
    EXPECT_EQ(Form->Memo1->toPlainText(), "a note") << "the notes box pastes the text after";
}

TEST_F(ShortcutsE2eTest, ShortcutsFollowThePhysicalKeyInLayoutsWithoutLatinLetters) {
    for (const char* layout : {"ru", "gr"}) {
        ASSERT_TRUE(e2e::SetKeyboardLayout(layout)) << layout;
        Focus(Form->CheckBoxGlass);
        for (const TShortcut& shortcut : Shortcuts) {
            EXPECT_EQ(Press(shortcut.Letter, Services.*shortcut.Calls), 1)
                << shortcut.Name << " in the layout " << layout;
        }
        e2e::PressChord({Control, Keys['i']});
        EXPECT_TRUE(e2e::WaitFor([&] { return Form->InTrayMode(); })) << "Ctrl+I in " << layout;
        Form->TrayIcon1Click();
        Activate();
    }
}

} // namespace
} // namespace qv
