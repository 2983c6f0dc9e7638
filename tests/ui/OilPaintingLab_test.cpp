// The Oil Painting Lab: each button against the core operation it stands for, the memories, the
// way back to the opening image, and the hand-back to the main window.
#include "CancelProgress.h"
#include "FakeServices.h"
#include "core/effects/UImageEffects.h"
#include "core/filters/TImageWork.h"
#include "support/TestSupport.h"
#include "ui/app/TForm1.h"
#include "ui/filters/UOilPainting.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace qv {
namespace {

/// What the core gives for the filter `name` on `picture`.
TBitmap Filtered(const char* name, TBitmap picture) {
    // The picture comes in by value, so the filter is handed this function's own copy, and the
    // caller can go on using its bitmap as the input of a further expected result.
    TImageWork work;
    work.SetFilterName(name);
    EXPECT_TRUE(work.ApplyFilter(&picture));
    return work.Output();
}

// The lab on its own, without a main window. Lab is declared last because it is built with
// Services and a callback that fills HandedBack: members are constructed in declaration order and
// destroyed in reverse, so both outlive it.
class OilPaintingLabTest : public ::testing::Test {
protected:
    OilPaintingLabTest()
        : Lab(Services, [this](TBitmap result) { HandedBack.push_back(std::move(result)); }) {
        Lab.SetOpeningImage(Opening);
    }

    const TBitmap Opening = test::RandomBitmap(37, 23, pf24bit, 17);
    test::TFakeServices Services;
    std::vector<TBitmap> HandedBack;
    TFormOilPainting Lab;
};

// The first click is compared with the core filter on the opening image, the second with the same
// filter on the first result. A lab that restarted from the opening image would pass the first
// comparison and fail the second.
TEST_F(OilPaintingLabTest, EachFilterButtonAppliesItsFilterAsTheCoreDoesAndTheyAccumulate) {
    struct TCase {
        // A pointer to member lets the table name a button without an object; Lab.*c.Button then
        // picks that button out of the fixture's lab.
        QPushButton* TFormOilPainting::*Button;
        const char* Filter;
    };
    const TCase cases[] = {
        {&TFormOilPainting::ButtonSmoothConeBlur, "Smooth Cone"},
        {&TFormOilPainting::ButtonPyramidalBlur, "Smooth Pyramidal"},
        {&TFormOilPainting::ButtonEmboss, "Emboss"},
        {&TFormOilPainting::ButtonColorEmboss, "Emboss Color"},
        {&TFormOilPainting::ButtonLaplacian, "Laplacian"},
        {&TFormOilPainting::ButtonSobelEdge, "Sobel Edge"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Filter);
        Lab.ButtonOrgImg->click(); // back to the opening image, button hidden
        ASSERT_TRUE(Lab.ButtonOrgImg->isHidden());
        (Lab.*c.Button)->click();
        const TBitmap once = Filtered(c.Filter, Opening);
        EXPECT_TRUE(test::SameBitmap(once, Lab.WorkingImage()));
        // isHidden tells the button's own state even while the lab is not on screen, where
        // isVisible would be false for a button that had been shown.
        EXPECT_FALSE(Lab.ButtonOrgImg->isHidden());
        (Lab.*c.Button)->click();
        EXPECT_TRUE(test::SameBitmap(Filtered(c.Filter, once), Lab.WorkingImage()));
    }
    EXPECT_TRUE(Services.Messages.empty());
}

TEST_F(OilPaintingLabTest, PosterizeUsesTheAmountOfTheSpinBox) {
    EXPECT_EQ(Lab.SpinEdit2->minimum(), 10);
    EXPECT_EQ(Lab.SpinEdit2->maximum(), 75);
    EXPECT_EQ(Lab.SpinEdit2->value(), 30);
    // 45 differs from the starting value of 30, so a lab that ignored the box and used its default
    // would give another picture than the expected one.
    Lab.SpinEdit2->setValue(45);
    Lab.ButtonPoster->click();
    TBitmap expected = Opening;
    Posterize(expected, 45);
    EXPECT_TRUE(test::SameBitmap(expected, Lab.WorkingImage()));
    EXPECT_EQ(Lab.WorkingImage().PixelFormat(), pf24bit);
    EXPECT_FALSE(Lab.ButtonOrgImg->isHidden());
}

// Text outside 10 to 75 ends at the nearer bound: 5 becomes 10 and 99 becomes 75. Text without a
// number, empty or "x", becomes the minimum, 10, and not the 30 that stood there before.
TEST_F(OilPaintingLabTest, ATypedAmountIsPulledToTheNearestAllowedValue) {
    const struct {
        const char* Name;
        const char* Typed;
        int Amount;
    } cases[] = {
        {"below", "5", 10},        {"above", "99", 75},  {"empty", "", 10},
        {"not a number", "x", 10}, {"within", "42", 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Lab.ButtonOrgImg->click();
        // Back to 30, which none of the cases expects, so an amount left over from the case before
        // cannot pass for the typed one.
        Lab.SpinEdit2->setValue(30);
        Lab.SpinEdit2->setFocus();
        Lab.SpinEdit2->selectAll();
        // Backspace removes the selected text. In the "empty" case nothing is typed after it, so
        // the box is still blank when the button is pressed.
        QTest::keyClick(Lab.SpinEdit2, Qt::Key_Backspace);
        QTest::keyClicks(Lab.SpinEdit2, QString::fromLatin1(c.Typed));
        // Real mouse events, as from a user, while the typed text stands in the box without Enter
        // having confirmed it.
        QTest::mouseClick(Lab.ButtonPoster, Qt::LeftButton);
        TBitmap expected = Opening;
        Posterize(expected, c.Amount);
        EXPECT_TRUE(test::SameBitmap(expected, Lab.WorkingImage()));
        // The corrected amount must also show in the box; using it for the picture alone is not
        // enough.
        EXPECT_EQ(Lab.SpinEdit2->value(), c.Amount);
    }
    EXPECT_TRUE(Services.Messages.empty());
}

// Follows memory 2 through one store and two restores, with a different effect before each
// restore. Both restores must give the opening image, which fails if a click on the filled memory
// stores again.
TEST_F(OilPaintingLabTest, AMemoryIsStoredOnceAndThenOnlyRestores) {
    Lab.ButtonEmboss->click();
    const TBitmap embossed = Lab.WorkingImage();
    Lab.ButtonOrgImg->click();

    Lab.Button2->click(); // stores the opening image
    EXPECT_EQ(Lab.Button2->text(), "Restore");
    EXPECT_EQ(Lab.Button1->text(), "M1+");
    // Storing brings the button back although the working image still equals the opening image, so
    // its visibility does not simply mean that the two differ.
    EXPECT_FALSE(Lab.ButtonOrgImg->isHidden());
    ASSERT_TRUE(Lab.Memory(2).has_value());

    Lab.ButtonEmboss->click();
    // Equal to the emboss made from the opening image at the start, so storing a memory did not
    // alter the working image.
    EXPECT_TRUE(test::SameBitmap(embossed, Lab.WorkingImage()));
    Lab.Button2->click(); // restores, never overwrites
    EXPECT_TRUE(test::SameBitmap(Opening, Lab.WorkingImage()));
    Lab.ButtonSobelEdge->click();
    Lab.Button2->click();
    EXPECT_TRUE(test::SameBitmap(Opening, Lab.WorkingImage()));

    // "Orginal Image" leaves the memories alone.
    Lab.ButtonOrgImg->click();
    EXPECT_TRUE(Lab.ButtonOrgImg->isHidden());
    EXPECT_TRUE(test::SameBitmap(Opening, *Lab.Memory(2)));
    EXPECT_FALSE(Lab.Memory(1).has_value());
    EXPECT_FALSE(Lab.Memory(3).has_value());
}

TEST_F(OilPaintingLabTest, TheDonationLinkOpensTheDonationPage) {
    QTest::mouseClick(Lab.Label1, Qt::LeftButton);
    // Asserted rather than expected, because Addresses[0] on the next line needs an entry.
    ASSERT_EQ(Services.Addresses.size(), 1u);
    EXPECT_TRUE(Services.Addresses[0].startsWith("https://"));
}

TEST_F(OilPaintingLabTest, CancellingALongRunKeepsTheWorkingImage) {
    const TBitmap large = test::RandomBitmap(300, 400, pf24bit, 5);
    Lab.SetOpeningImage(large);
    // With no delay the progress box comes up during both runs, as Shown() confirms below; a run
    // without the box would leave nothing to cancel.
    Services.ProgressDelay = 0;
    for (QPushButton* button : {Lab.ButtonSmoothConeBlur, Lab.ButtonPoster}) {
        // The progress box's Cancel, clicked as soon as the box is up.
        test::TCancelWhenShown canceller(Lab);
        button->click();
        canceller.Stop();
        EXPECT_TRUE(canceller.Shown());
        // Compared with the opening image in both passes: the second run starts from what the
        // first cancelled one left.
        EXPECT_TRUE(test::SameBitmap(large, Lab.WorkingImage()));
    }
    EXPECT_TRUE(Services.Messages.empty());
    // A later run is not affected by the cancelled one.
    Services.ProgressDelay = 60 * 60 * 1000;
    // Filtering from the untouched large image is what is expected here, so neither a partial
    // result nor a leftover cancel may reach this run.
    Lab.ButtonSmoothConeBlur->click();
    EXPECT_TRUE(test::SameBitmap(Filtered("Smooth Cone", large), Lab.WorkingImage()));
}

/// The main window opens the lab on its current image; the test drives the open lab.
class OilPaintingFromMainWindowTest : public ::testing::Test {
protected:
    OilPaintingFromMainWindowTest()
        : Form(std::make_unique<TForm1>(TForm1Options{Folder.File("quorvane")}, Services)) {
        Form->InstallNewImage(Opening);
    }

    // The drive is registered before the click because the lab opens and closes within that click;
    // callers check the main window as soon as this returns.
    void OpenLab(std::function<void(TFormOilPainting&)> drive) {
        const auto scope = Services.Drive(std::move(drive));
        Form->ButtonOilP->click();
    }

    // Being 32-bit makes the conversion on OK visible: a 24-bit image would meet the format checks
    // even if nothing were converted.
    const TBitmap Opening = test::RandomBitmap(21, 13, pf32bit, 8);
    test::TTempFolder Folder;
    test::TFakeServices Services;
    std::unique_ptr<TForm1> Form;
};

TEST_F(OilPaintingFromMainWindowTest, OkHandsBackTheWorkingImageAs24Bit) {
    TBitmap expected;
    OpenLab([&](TFormOilPainting& lab) {
        EXPECT_TRUE(test::SameBitmap(Opening, lab.WorkingImage()));
        EXPECT_TRUE(test::SameBitmap(Opening, lab.AlphaImage()));
        lab.ButtonLaplacian->click();
        // Copied while the lab is open and converted afterwards, because the change to 24 bits
        // belongs to the hand-back.
        expected = lab.WorkingImage();
        lab.BitBtn1->click();
        EXPECT_EQ(lab.result(), QDialog::Accepted);
    });
    expected.SetPixelFormat(pf24bit);
    EXPECT_EQ(Form->Document().Current().PixelFormat(), pf24bit);
    EXPECT_TRUE(test::SameBitmap(expected, Form->Document().Current()));
    EXPECT_TRUE(Form->Document().OriginalButtonVisible());
    EXPECT_TRUE(test::SameBitmap(Opening, Form->Document().Original()));
}

// OK converts even when no button was pressed, so it is not a plain no-op for a 32-bit image.
TEST_F(OilPaintingFromMainWindowTest, OkWithoutAnyOperationHandsBackTheOpeningImageAs24Bit) {
    OpenLab([](TFormOilPainting& lab) { lab.BitBtn1->click(); });
    TBitmap expected = Opening;
    expected.SetPixelFormat(pf24bit);
    EXPECT_EQ(Form->Document().Current().PixelFormat(), pf24bit);
    EXPECT_TRUE(test::SameBitmap(expected, Form->Document().Current()));
}

// An effect, a stored memory and a second effect are all dropped by Cancel, and the main window
// does not offer its original image, since nothing replaced the current one.
TEST_F(OilPaintingFromMainWindowTest, CancelLeavesTheMainWindowsImageAsItWas) {
    OpenLab([](TFormOilPainting& lab) {
        lab.ButtonEmboss->click();
        lab.Button1->click();
        lab.ButtonPoster->click();
        lab.BitBtn2->click();
        EXPECT_EQ(lab.result(), QDialog::Rejected);
    });
    EXPECT_TRUE(test::SameBitmap(Opening, Form->Document().Current()));
    EXPECT_FALSE(Form->Document().OriginalButtonVisible());
    EXPECT_TRUE(Services.Messages.empty());
}

} // namespace
} // namespace qv
