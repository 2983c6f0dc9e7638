// Every window and dialog of the program, opened with a large desktop font in force: each
// label, button, check box and radio button shows its whole text inside its control at the font
// it uses. Fixed-size windows clip their texts when they follow the desktop's font.
#include "FakeServices.h"
#include "core/app/TSettings.h"
#include "support/TestSupport.h"
#include "ui/app/TAboutBox.h"
#include "ui/app/TForm1.h"
#include "ui/app/TFormInfo.h"
#include "ui/capture/icoTranslucent.h"
#include "ui/capture/pasTranslucent.h"
#include "ui/effects/UConfigH.h"
#include "ui/effects/UConfigImgEff.h"
#include "ui/effects/USaveScript.h"
#include "ui/filters/UOilPainting.h"
#include "ui/steg/TPrivateKeyDialog.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv {
namespace {

/// The room a control gives its text, and the text's size at the control's font.
struct TTextRoom {
    QSize Needed;
    QSize Available;
};

// The order matters: "&&" is parked as \x01 first, so that removing single '&' characters cannot
// take it. "Save && &Quit" becomes "Save \x01 &Quit", then "Save \x01 Quit" and at last "Save &
// Quit".
QString Shown(QString text) {
    // A mnemonic's '&' is not drawn; "&&" draws one.
    return text.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

/// The ink of `text` in `font`: its advance across, its glyphs' height down.
QSize InkOf(const QFont& font, const QString& text) {
    // The height is that of the drawn glyphs, not the font's line height, so a control lower than
    // a full line still passes while no glyph is cut.
    const QFontMetrics metrics(font);
    return {metrics.horizontalAdvance(text), metrics.tightBoundingRect(text).height()};
}

std::optional<TTextRoom> RoomOfLabel(const QLabel& label) {
    if (label.text().isEmpty()) {
        return std::nullopt;
    }
    // contentsRect() leaves out the frame but not the label's own margin, so that is taken off
    // here.
    const int margin = label.margin();
    const QRect room = label.contentsRect().adjusted(margin, margin, -margin, -margin);
    // Wrapped text takes the width it is given, so the needed width equals the room's and only the
    // height can fail. heightForWidth() counts margin and frame, hence the comparison with the
    // whole label.
    if (label.wordWrap()) {
        return TTextRoom{{room.width(), label.heightForWidth(label.width())}, label.size()};
    }
    // The widest line sets the width and the heights add up, without line spacing: lines of 40x9
    // and 60x11 need 60x20.
    QSize needed(0, 0);
    for (const QString& line : label.text().split(QLatin1Char('\n'))) {
        const QSize ink = InkOf(label.font(), line);
        needed = {std::max(needed.width(), ink.width()), needed.height() + ink.height()};
    }
    return TTextRoom{needed, room.size()};
}

std::optional<TTextRoom> RoomOfButton(const QAbstractButton& button) {
    const QString text = Shown(button.text());
    if (text.isEmpty()) {
        return std::nullopt;
    }
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    QSize needed = InkOf(button.font(), text);
    // The 4 pixels stand for the gap between icon and text, so a 16-pixel icon adds 20. The icon's
    // height is not compared.
    if (!button.icon().isNull()) {
        needed.rwidth() += button.iconSize().width() + 4;
    }
    // The style says what is left for the contents, so the indicator of a check box or radio
    // button is not counted as room for text.
    QRect room;
    if (qobject_cast<const QCheckBox*>(&button) != nullptr) {
        room = button.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &button);
    } else if (qobject_cast<const QRadioButton*>(&button) != nullptr) {
        room = button.style()->subElementRect(QStyle::SE_RadioButtonContents, &option, &button);
    } else if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
        // A style may reserve a border for the default mark around such buttons, which leaves less
        // room for the text.
        if (push->autoDefault() || push->isDefault()) {
            option.features |= QStyleOptionButton::AutoDefaultButton;
        }
        room = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    } else {
        // Other buttons, such as tool buttons, have no contents rectangle to ask for here; the
        // style's frame width comes off each side instead.
        const int frame =
            button.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
        room = button.rect().adjusted(frame, frame, -frame, -frame);
    }
    return TTextRoom{needed, room.size()};
}

// Sixteen pixels come off the width in total, so a group 120 wide leaves 104. The height stays
// that of the whole group.
std::optional<TTextRoom> RoomOfGroupTitle(const QGroupBox& group) {
    const QString title = Shown(group.title());
    if (title.isEmpty()) {
        return std::nullopt;
    }
    // The title sits inside the frame, indented from both edges.
    return TTextRoom{InkOf(group.font(), title), group.size() - QSize(16, 0)};
}

/// The parts Qt builds inside its compound controls carry no text of ours.
bool InsideCompoundControl(const QWidget& widget) {
    // All ancestors are searched, as an inner part can sit several levels deep. The walk starts at
    // the parent, so the compound control itself does not count as inside.
    for (const QWidget* parent = widget.parentWidget(); parent != nullptr;
         parent = parent->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox*>(parent) != nullptr ||
            qobject_cast<const QComboBox*>(parent) != nullptr ||
            qobject_cast<const QTabBar*>(parent) != nullptr) {
            return true;
        }
    }
    return false;
}

/// Every text of `window` that does not fit its control, as "class 'text': needs WxH, has WxH".
std::vector<std::string> ClippedTexts(const QWidget& window) {
    std::vector<std::string> clipped;
    // Without a room there is no text to check. An exact fit passes; one pixel too many in either
    // direction is reported, with the font that was measured.
    const auto check = [&](const QWidget& control, const QString& text,
                           const std::optional<TTextRoom>& room) {
        if (room && (room->Needed.width() > room->Available.width() ||
                     room->Needed.height() > room->Available.height())) {
            clipped.push_back(std::string(control.metaObject()->className()) + " '" +
                              text.toStdString() + "': needs " +
                              std::to_string(room->Needed.width()) + "x" +
                              std::to_string(room->Needed.height()) + ", has " +
                              std::to_string(room->Available.width()) + "x" +
                              std::to_string(room->Available.height()) + " at " +
                              control.font().toString().toStdString());
        }
    };
    // The search covers children at every depth, hidden ones included.
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (InsideCompoundControl(*widget)) {
            continue;
        }
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            check(*label, label->text(), RoomOfLabel(*label));
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            check(*button, button->text(), RoomOfButton(*button));
        } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
            check(*group, group->title(), RoomOfGroupTitle(*group));
        }
    }
    return clipped;
}

class TextsFitTest : public ::testing::Test {
protected:
    // Runs before the test builds its windows, so that they are created with the larger font in
    // force. A pixel size keeps the text independent of the screen's resolution.
    void SetUp() override {
        fDesktopFont = QApplication::font();
        // A desktop with a larger font than the program's, as many have.
        QFont desktop(QStringLiteral("DejaVu Sans"));
        desktop.setPixelSize(14);
        QApplication::setFont(desktop);
    }
    // The application object outlives this test, so the font must go back for the tests that
    // follow.
    void TearDown() override { QApplication::setFont(fDesktopFont); }

    /// Shows `window` and records each clipped text under `name`.
    void Check(QWidget& window, const std::string& name) {
        // The window must be shown before measuring, because layouts settle the final sizes of the
        // controls then.
        window.show();
        for (const std::string& text : ClippedTexts(window)) {
            Clipped.push_back(name + ": ");
            Clipped.back() += text;
        }
        window.hide();
    }

    test::TTempFolder Folder;
    test::TFakeServices Services;
    // Gathered over all Check() calls and reported at the end, so one run names the clipped texts
    // of every window.
    std::vector<std::string> Clipped;

private:
    QFont fDesktopFont;
};

// The main window's states build on each other: the glass box stays clicked when the full window
// and then the expanded canvas are checked.
TEST_F(TextsFitTest, EveryTextFitsItsControlInEveryWindow) {
    TForm1 form(TForm1Options{Folder.File("quorvane")}, Services);
    Check(form, "main window, collapsed");
    form.CheckBoxGlass->click();
    Check(form, "main window, collapsed, stained glass");
    form.ShowFullWindow();
    form.ButtonOriginal->show();
    Check(form, "main window, full");
    form.ButtonExpConClick();
    Check(form, "main window, canvas expanded");

    // The dialogs are stack objects with the form as parent. Declared after it, they are destroyed
    // first; otherwise the form would delete them as its children.
    TAboutBox about(&form);
    Check(about, "About");
    TFormInfo info(&form);
    Check(info, "Information");
    TFormImgEffConf settings(DefaultSettings(), Services, &form);
    Check(settings, "effect settings");
    TScriptBox script(Services, &form);
    Check(script, "script editor");
    TFormConfigH hosting(&form);
    hosting.SetLink(QStringLiteral("Image host"), QStringLiteral("https://host.example/"));
    Check(hosting, "hosting, compact");
    hosting.ButtonMoreClick();
    Check(hosting, "hosting, expanded");
    TFormOilPainting lab(Services, nullptr, &form);
    lab.ButtonOrgImg->show();
    Check(lab, "Oil Painting Lab");
    TPrivateKeyDialog key(QStringLiteral("0123456789abcdef"), &form);
    Check(key, "private key");

    // The grab reports failure and leaves its bitmap alone, so both snipers are checked without a
    // screen picture.
    const auto grab = [](const TDesktopRect&, TBitmap&) { return false; };
    TSniperSettings sniperSettings;
    sniperSettings.Screen = QSize(1920, 1080);
    TfrmTranslucent sniper(sniperSettings, Services, grab, nullptr, &form);
    Check(sniper, "sniper");
    TicoFrmTranslucent iconSniper(TGlassSettings{}, Services, grab, nullptr, &form);
    Check(iconSniper, "icon sniper");

    for (const std::string& text : Clipped) {
        ADD_FAILURE() << text;
    }
}

} // namespace
} // namespace qv
