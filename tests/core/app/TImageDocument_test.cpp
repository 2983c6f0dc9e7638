/*
 * Checks the two models behind the main window without opening one. The document holds a current
 * and an original image, and its hint and button visibility follow from the calls made on it; the
 * layout derives sizes, captions and panel visibility from whether the window is collapsed and the
 * canvas expanded. The two share no state here.
 */
#include "core/app/TImageDocument.h"
#include "core/app/TMainWindowLayout.h"
#include "support/TestSupport.h"

namespace qv {
namespace {

// Each test gets a fresh fixture. The members are initialised in the order they are declared, so
// Placeholder must stay above Document, which is built from it.
class TImageDocumentTest : public ::testing::Test {
protected:
    TBitmap Placeholder = test::RandomBitmap(200, 168, pf24bit, 1);
    TBitmap Capture = test::RandomBitmap(7, 5, pf32bit, 2);
    TImageDocument Document{Placeholder};
};

TEST_F(TImageDocumentTest, OriginalImageRestoresThePlaceholderAtFirst) {
    EXPECT_EQ(Document.Hint(), "Your image goes here.");
    Document.ReplaceCurrentImage(test::RandomBitmap(3, 3, pf24bit, 3));
    EXPECT_TRUE(Document.OriginalButtonVisible());
    Document.ButtonOriginalClick();
    EXPECT_FALSE(Document.OriginalButtonVisible());
    EXPECT_TRUE(test::SameBitmap(Placeholder, Document.Current()));
}

TEST_F(TImageDocumentTest, OriginalImageGoesBackToTheLastImageThatCameInWhateverWasApplied) {
    Document.InstallNewImage(Capture);
    EXPECT_EQ(Document.Hint(), "Here is your image.");
    // Three changes in a row, then one click: the button is no step-by-step undo but returns
    // straight to the image installed last.
    for (std::uint32_t seed = 10; seed < 13; ++seed) {
        Document.ReplaceCurrentImage(test::RandomBitmap(2, 2, pf24bit, seed));
    }
    Document.ButtonOriginalClick();
    EXPECT_TRUE(test::SameBitmap(Capture, Document.Current()));
    // A new image hides the button again.
    Document.ReplaceCurrentImage(Placeholder);
    // The replacement just above made the button visible, so the check that follows shows that the
    // install hides it.
    Document.InstallNewImage(Placeholder);
    EXPECT_FALSE(Document.OriginalButtonVisible());
}

TEST_F(TImageDocumentTest, SavingConverts32BitTo24BitAndTheConversionStays) {
    Document.InstallNewImage(Capture);
    Document.ConvertCurrentTo24Bit();
    EXPECT_EQ(Document.Current().PixelFormat(), pf24bit);
    // Only the current image is converted. The original keeps its 32 bits, so going back still
    // returns the picture as it came in.
    EXPECT_EQ(Document.Original().PixelFormat(), pf32bit);
}

TEST_F(TImageDocumentTest, ScriptStepsLeaveTheButtonAloneUntilTheRunEnds) {
    // Unlike ReplaceCurrentImage, this changes the image without showing the button; the caller
    // shows it with a call of its own.
    Document.SetCurrentImage(Capture);
    EXPECT_FALSE(Document.OriginalButtonVisible());
    Document.ShowOriginalButton();
    EXPECT_TRUE(Document.OriginalButtonVisible());
}

TEST(TMainWindowLayout, CollapsesAtStartAndExpandsOnce) {
    TMainWindowLayout layout;
    layout.Collapse();
    EXPECT_EQ(layout.Caption(), "QVN");
    EXPECT_EQ(layout.ClientWidth(), 151);
    EXPECT_FALSE(layout.ImagePanelVisible());
    EXPECT_FALSE(layout.ControlPanelVisible());
    layout.ShowFullWindow();
    EXPECT_EQ(layout.Caption(), " Quorvane   version 5.0.3");
    EXPECT_EQ(layout.ClientWidth(), 744);
    EXPECT_TRUE(layout.ImagePanelVisible() && layout.ControlPanelVisible());
}

TEST(TMainWindowLayout, TogglesTheCanvas) {
    TMainWindowLayout layout;
    // A new layout starts contracted, so the first click expands.
    layout.ButtonExpConClick();
    EXPECT_FALSE(layout.StartPanelVisible());
    EXPECT_EQ(layout.ImagePanelWidth(), 581);
    EXPECT_EQ(layout.EffectsBoxLeft(), 454);
    EXPECT_STREQ(layout.ToggleText(), "Contract Canvas");
    // Unlike the click, this call is no toggle and can be repeated without effect.
    layout.ExpandCanvasIfContracted(); // already expanded: stays
    EXPECT_FALSE(layout.StartPanelVisible());
    layout.ButtonExpConClick();
    EXPECT_TRUE(layout.StartPanelVisible());
    // Both measures move by the same 151: 581 - 430 for the panel's width and 454 - 303 for the
    // box's left edge. They have to change together.
    EXPECT_EQ(layout.ImagePanelWidth(), 430);
    EXPECT_EQ(layout.EffectsBoxLeft(), 303);
    EXPECT_STREQ(layout.ToggleText(), "Expand Canvas");
}

} // namespace
} // namespace qv
