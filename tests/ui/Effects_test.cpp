/*
 * Runs the image effects through the main window: a row of the effect list is chosen, the button
 * is clicked, and the document's current bitmap is compared with the same effect computed directly
 * on a copy of the picture. The scripted services replace messages, colour choices, modal loops
 * and, where a test asks for it, progress, so a test sets its answers before the click that uses
 * them. The settings held by the window feed both the effects and the row labels. Further tests
 * work the settings dialog and check its clamping, its OK and Cancel, and its position.
 */
#include "CancelProgress.h"
#include "FakeServices.h"
#include "core/effects/EffectList.h"
#include "core/effects/UImageEffects.h"
#include "support/TestSupport.h"
#include "ui/app/TForm1.h"
#include "ui/effects/UConfigImgEff.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

namespace qv {
namespace {

// Records the colour each colour dialog starts from.
class TColorServices : public test::TFakeServices {
public:
    // The colour is recorded before the answer is taken, so a dialog answered as cancelled is
    // counted too.
    std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) override {
        Initial.push_back(initial);
        return test::TFakeServices::ChooseColor(parent, initial);
    }
    std::vector<QColor> Initial;
};

// Writes into the spin box's inner line edit, because setValue would clamp the number at once and
// could not take text that is no number.
void Type(QSpinBox* box, const QString& text) {
    box->findChild<QLineEdit*>()->setText(text);
}

class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = std::make_unique<TForm1>(TForm1Options{Folder.File("quorvane")}, Services);
        Form->InstallNewImage(Picture);
    }

    // click() runs the handler before it returns, so the effect is finished, failed or cancelled
    // when a test goes on to look at the image.
    void Apply(int index) {
        Form->ImgEffectComboBox->setCurrentIndex(index);
        Form->ButtonEffect->click();
    }
    const TBitmap& Current() { return Form->Document().Current(); }
    // isHidden looks at the button's own state; isVisible would also be false whenever the window
    // around it has not been shown.
    bool OriginalShown() { return !Form->ButtonOriginal->isHidden(); }

    test::TTempFolder Folder;
    TColorServices Services;
    TBitmap Picture = test::RandomBitmap(23, 9, pf24bit, 41);
    // Declared last so that the window is destroyed before the services and the folder it was
    // built with.
    std::unique_ptr<TForm1> Form;
};

TEST_F(EffectsTest, NothingSelectedAsksForAnEffectAndChangesNothing) {
    Form->ButtonEffect->click();
    ASSERT_EQ(Services.Messages.size(), 1u);
    EXPECT_EQ(Services.Messages[0].Kind, TMessageKind::Information);
    EXPECT_EQ(Services.Messages[0].Text, "Select an image effect.");
    EXPECT_TRUE(test::SameBitmap(Picture, Current()));
    EXPECT_FALSE(OriginalShown());
}

TEST_F(EffectsTest, EveryRowAppliesItsEntryWithTheSettingsAndShowsOriginalImage) {
    // Differs from the default of 25, so a row that ignored the window's settings would give
    // another picture.
    Form->Settings().posterize_amt = 33;
    Form->Settings().emboss_amt = 2;
    for (int index = 0; index < kEffectCount; ++index) {
        SCOPED_TRACE(std::string(EffectEntries()[static_cast<std::size_t>(index)].Label));
        // Goes back to the picture before each row, as effects otherwise build on each other and
        // the expected bitmap starts from Picture. click() works on the first pass too, although
        // the button is still hidden, since it only needs an enabled button.
        Form->ButtonOriginal->click();
        ASSERT_FALSE(OriginalShown());
        TBitmap expected = Picture;
        ApplyEffect(index, Form->Settings(), expected);
        Apply(index);
        EXPECT_TRUE(test::SameBitmap(expected, Current()));
        EXPECT_TRUE(OriginalShown());
    }
    EXPECT_TRUE(Services.Messages.empty());
}

TEST_F(EffectsTest, EffectsAccumulateOnTheCurrentImage) {
    // Row 5 replaces each channel v by 255 - v, so 200 becomes 55 and then 200 again. That leaves
    // the picture itself as the start for the sepia steps below.
    Apply(5);
    Apply(5);
    EXPECT_TRUE(test::SameBitmap(Picture, Current())) << "Negative twice is the picture again";

    TBitmap twice = Picture;
    // The inner call hands back the bitmap it changed, so both passes land in `twice`. The depth
    // 20 is the default that row 0 uses.
    Sepia(Sepia(twice, 20), 20);
    Apply(0);
    Apply(0);
    EXPECT_TRUE(test::SameBitmap(twice, Current()));
    Form->ButtonOriginal->click();
    EXPECT_TRUE(test::SameBitmap(Picture, Current()));
}

TEST_F(EffectsTest, ThresholdWithTheDefaultColoursGivesWhiteOrDarkRed) {
    Apply(10);
    const TBitmap& image = Current();
    for (int y = 0; y < image.Height(); ++y) {
        const std::uint8_t* row = image.ScanLine(y);
        for (int x = 0; x < image.Width(); ++x) {
            const std::uint8_t* p = row + 3 * x;
            const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
            // A 24-bit pixel is stored as blue, green, red, so these bytes mean red 108 with green
            // and blue 32.
            const bool dark = p[0] == 32 && p[1] == 32 && p[2] == 108;
            ASSERT_TRUE(white || dark) << "pixel " << x << "," << y;
        }
    }
}

TEST_F(EffectsTest, AFailingEffectShowsItsErrorAndKeepsTheImage) {
    // Written straight into the settings, because the dialog's box does not go below 10 and could
    // not produce this failing value.
    Form->Settings().posterize_amt = 0;
    Apply(6);
    ASSERT_EQ(Services.Messages.size(), 1u);
    EXPECT_EQ(Services.Messages[0].Kind, TMessageKind::Error);
    EXPECT_TRUE(test::SameBitmap(Picture, Current()));
    EXPECT_FALSE(OriginalShown());
}

TEST_F(EffectsTest, CancellingTheProgressPutsTheImageBackEvenHalfwayThroughGold) {
    // Nothing is reset between the rows: each cancelled effect has to leave the picture as it was
    // for the next one.
    for (const int index : {0, 9, 11}) {
        int reports = 0;
        // Cancel past the middle: Gold has shown its first step by then.
        const auto answer = Services.AnswerProgress([&](double fraction) {
            ++reports;
            return fraction < 0.5;
        });
        Apply(index);
        // Without a report the answer above was never asked for, and the checks below would say
        // nothing about cancelling.
        EXPECT_GT(reports, 0) << index;
        EXPECT_TRUE(test::SameBitmap(Picture, Current())) << index;
        EXPECT_FALSE(OriginalShown()) << index;
    }
    EXPECT_TRUE(Services.Messages.empty());
}

TEST_F(EffectsTest, AHugeEmbossShowsItsProgressAfterTheDelayAndCancelStopsIt) {
    // 2^31 passes: the bar stays at 0 for hours, yet the box must come up and Cancel must work.
    Form->Settings().emboss_amt = std::numeric_limits<std::int32_t>::max();
    // No progress answer is set here, so the real box is used, and a delay of 0 lets it come up as
    // soon as it can.
    const auto atOnce = Services.ProgressAfter(0);
    int barWhenShown = -2;
    test::TCancelWhenShown canceller(*Form,
                                     [&](QProgressDialog& box) { barWhenShown = box.value(); });
    Apply(9);
    canceller.Stop();
    EXPECT_TRUE(canceller.Shown()) << "no progress box while the work ran";
    // QProgressDialog has the value -1 until a value is set, so both -1 and 0 mean that the bar
    // had not moved.
    EXPECT_LE(barWhenShown, 0) << "the box waited for the bar to move";
    EXPECT_TRUE(test::SameBitmap(Picture, Current()));
    EXPECT_FALSE(OriginalShown());
    EXPECT_TRUE(Services.Messages.empty());
}

TEST_F(EffectsTest, CancelledSettingsDialogKeepsSettingsAndRows) {
    const TSettings before = Form->Settings();
    // Gives the light panel a colour to accept, so that Cancel has a changed colour to drop as
    // well as changed numbers.
    Services.ColorAnswers.push_back(QColor(1, 2, 3));
    const auto scope = Services.Drive<TFormImgEffConf>([](TFormImgEffConf& dialog) {
        dialog.SpinEditSepia->setValue(45);
        dialog.SpinEditThr->setValue(100);
        dialog.LabelLightClick();
        dialog.Button2->click();
    });
    Form->ButtonConfigImgE->click();
    EXPECT_EQ(Form->Settings(), before);
    EXPECT_EQ(Form->ImgEffectComboBox->itemText(0), "Sepia  20");
    EXPECT_EQ(Form->ImgEffectComboBox->itemText(10), "Threshold  120");
}

TEST_F(EffectsTest, OutOfRangeSettingIsShownClampedButKeptWhenCancelled) {
    Form->Settings().sepia_depth = 300;
    // The setting was changed directly and not through the dialog, so the row texts have to be
    // rebuilt here.
    Form->RelabelEffectList();
    int shown = 0;
    const auto scope = Services.Drive<TFormImgEffConf>([&](TFormImgEffConf& dialog) {
        shown = dialog.SpinEditSepia->value();
        dialog.reject();
    });
    Form->ButtonConfigImgE->click();
    EXPECT_EQ(shown, 60);
    EXPECT_EQ(Form->Settings().sepia_depth, 300);
    // The label shows the stored number, not the 60 the box was clamped to.
    EXPECT_EQ(Form->ImgEffectComboBox->itemText(0), "Sepia  300");
    TBitmap expected = Picture;
    Sepia(expected, 44); // the low 8 bits of 300
    Apply(0);
    EXPECT_TRUE(test::SameBitmap(expected, Current()));
}

TEST_F(EffectsTest, OkTakesTheBoxesClampedAndTheChosenColoursAndRelabels) {
    Form->ImgEffectComboBox->setCurrentIndex(0);
    // Used from the front: the click on light takes the first colour, the first click on dark is
    // cancelled, and the second one takes the last colour.
    Services.ColorAnswers = {QColor(1, 2, 3), std::nullopt, QColor(200, 100, 50)};
    const auto scope = Services.Drive<TFormImgEffConf>([](TFormImgEffConf& dialog) {
        dialog.SpinEditSepia->setValue(45);
        Type(dialog.SpinEditPurple, QStringLiteral("abc")); // not a number: the minimum
        Type(dialog.SpinEditSolar, QStringLiteral("500"));  // pulled to the bound
        Type(dialog.SpinEditEmboss, QString());
        dialog.LabelLightClick();
        dialog.LabelDarkClick(); // cancelled: dark keeps its colour
        dialog.LabelDarkClick();
        dialog.Button1->click();
    });
    Form->ButtonConfigImgE->click();
    const TSettings& s = Form->Settings();
    EXPECT_EQ(s.sepia_depth, 45);
    EXPECT_EQ(s.purple_depth, 10);
    EXPECT_EQ(s.solarize_amt, 221);
    // The emptied box counts as its minimum, which is 0 here.
    EXPECT_EQ(s.emboss_amt, 0);
    EXPECT_EQ(s.posterize_amt, 25);
    EXPECT_EQ(s.light_color, RGBColor(1, 2, 3));
    EXPECT_EQ(s.dark_color, RGBColor(200, 100, 50));
    // One colour dialog for both panels: black at first, then the last colour chosen.
    ASSERT_EQ(Services.Initial.size(), 3u);
    EXPECT_EQ(Services.Initial[0], QColor(Qt::black));
    EXPECT_EQ(Services.Initial[1], QColor(1, 2, 3));
    EXPECT_EQ(Services.Initial[2], QColor(1, 2, 3));

    EXPECT_EQ(Form->ImgEffectComboBox->itemText(0), "Sepia  45");
    EXPECT_EQ(Form->ImgEffectComboBox->itemText(7), "Solarize  221");
    EXPECT_EQ(Form->ImgEffectComboBox->currentIndex(), 0) << "the selected row stays selected";
    TBitmap expected = Picture;
    Sepia(expected, 45);
    // No row is chosen again, so this also shows that relabelling the list left row 0 in effect.
    Form->ButtonEffect->click();
    EXPECT_TRUE(test::SameBitmap(expected, Current()));
}

TEST_F(EffectsTest, BoxesLoadClampedAndPullTypedNumbersToTheirRangeOnLeaving) {
    TSettings settings = Form->Settings();
    settings.posterize_amt = -7;
    settings.threshold_amt = 1000;
    TFormImgEffConf dialog(settings, Services);
    // The constructor clamps to each box's own range: -7 is raised to 10 and 1000 is lowered to
    // 204.
    EXPECT_EQ(dialog.SpinEditPoster->value(), 10);
    EXPECT_EQ(dialog.SpinEditThr->value(), 204);
    EXPECT_EQ(dialog.LabelDark->Color(), settings.dark_color);

    // The range is 55 to 180. The order matters: "text" follows "above", so its 55 shows that the
    // minimum is taken and not the previous 180. The eleven digits of "huge" do not fit a 32-bit
    // int, yet count as too large and not as text.
    const struct {
        const char* Name;
        const char* Typed;
        int Expected;
    } cases[] = {
        {"within", "150", 150}, {"below", "3", 55},           {"above", "181", 180},
        {"text", "x1", 55},     {"huge", "99999999999", 180}, {"blank", "  ", 55},
    };
    for (const auto& c : cases) {
        Type(dialog.SpinEditRelief, QString::fromLatin1(c.Typed));
        // The dialog is never shown and gets no real focus, so the event that makes the box settle
        // its text is sent by hand.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(dialog.SpinEditRelief, &out);
        EXPECT_EQ(dialog.SpinEditRelief->value(), c.Expected) << c.Name;
    }
}

TEST_F(EffectsTest, DialogSitsAtItsPlaceInTheClientAreaShiftedWhenTheStartPanelIsHidden) {
    QPoint placed;
    const auto scope = Services.Drive<TFormImgEffConf>([&](TFormImgEffConf& dialog) {
        placed = dialog.pos();
        dialog.reject();
    });
    Form->ShowFullWindow();
    Form->ButtonConfigImgE->click();
    EXPECT_EQ(placed, Form->mapToGlobal(QPoint(330, 111)));
    Form->ButtonExpCon->click(); // the expanded canvas hides the start panel
    ASSERT_TRUE(Form->Panel1->isHidden());
    Form->ButtonConfigImgE->click();
    // The dialog moves right by the width of the panel, which a hidden widget still reports.
    EXPECT_EQ(placed, Form->mapToGlobal(QPoint(330 + Form->Panel1->width(), 111)));
}

} // namespace
} // namespace qv
