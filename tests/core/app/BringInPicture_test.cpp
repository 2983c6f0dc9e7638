// A picture coming in by Load/Paste or by Decode, from each state the main window can be in.
#include "core/app/BringInPicture.h"
#include "support/TestSupport.h"

namespace qv {
namespace {

// The three starting points for the cases below. LayoutIn reaches each of them through the
// layout's own operations, never by setting fields.
enum class TWindowBefore {
    CollapsedStart, ///< the start window after start-up
    FullContracted, ///< full window, start panel visible ("»" pressed)
    FullExpanded,   ///< full window with the canvas expanded
};

// The steps build on each other: collapse, then open the full window, then toggle the canvas once.
// A state that needs fewer steps stops earlier.
TMainWindowLayout LayoutIn(TWindowBefore before) {
    TMainWindowLayout layout;
    layout.Collapse();
    if (before != TWindowBefore::CollapsedStart) {
        layout.HideOpenFullButton();
        layout.ShowFullWindow();
    }
    // The click is a toggle and a new layout starts contracted, so exactly one click expands the
    // canvas; a second would contract it again.
    if (before == TWindowBefore::FullExpanded) {
        layout.ButtonExpConClick();
    }
    // Done for every state, so an effects box that is visible afterwards must have been shown by
    // BringInPicture.
    layout.SetEffectsBoxVisible(false); // hidden through the context menu
    return layout;
}

TEST(BringInPicture, InstallsThePictureAndShowsTheEffectsBox) {
    const TBitmap placeholder = test::RandomBitmap(20, 16, pf24bit, 1);
    const TBitmap picture = test::RandomBitmap(7, 5, pf32bit, 2);
    for (const auto arrival : {TPictureArrival::LoadOrPaste, TPictureArrival::Decode}) {
        TImageDocument document(placeholder);
        // Replacing the image makes the original button visible. Without this step the check below
        // that the button is hidden would pass even if BringInPicture left the button alone.
        document.ReplaceCurrentImage(test::RandomBitmap(3, 3, pf24bit, 3));
        TMainWindowLayout layout = LayoutIn(TWindowBefore::FullExpanded);
        BringInPicture(document, layout, picture, arrival);
        EXPECT_TRUE(test::SameBitmap(picture, document.Current()));
        // The picture must also become the original, or going back would return to the
        // placeholder.
        EXPECT_TRUE(test::SameBitmap(picture, document.Original()));
        EXPECT_FALSE(document.OriginalButtonVisible());
        EXPECT_EQ(document.Hint(), "Here is your image.");
        EXPECT_TRUE(layout.EffectsBoxVisible());
    }
}

TEST(BringInPicture, ExpandsTheCanvasAndOnlyLoadOrPasteOpensTheFullWindow) {
    // The last three columns hold what differs between the cases; the canvas measures are the same
    // for all and are checked in the loop.
    const struct {
        const char* Name;
        TWindowBefore Before;
        TPictureArrival Arrival;
        const char* Caption;
        int ClientWidth;
        bool OpenFullVisible;
    } cases[] = {
        // clang-format off
        {"load in the start window",   TWindowBefore::CollapsedStart, TPictureArrival::LoadOrPaste,
         " Quorvane   version 5.0.3", 744, false},
        {"load, contracted canvas",    TWindowBefore::FullContracted, TPictureArrival::LoadOrPaste,
         " Quorvane   version 5.0.3", 744, false},
        {"load, expanded canvas",      TWindowBefore::FullExpanded,   TPictureArrival::LoadOrPaste,
         " Quorvane   version 5.0.3", 744, false},
        {"decode in the start window", TWindowBefore::CollapsedStart, TPictureArrival::Decode,
         "QVN",                       151, true},
        {"decode, contracted canvas",  TWindowBefore::FullContracted, TPictureArrival::Decode,
         " Quorvane   version 5.0.3", 744, false},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TImageDocument document(test::RandomBitmap(4, 4, pf24bit, 4));
        TMainWindowLayout layout = LayoutIn(c.Before);
        BringInPicture(document, layout, test::RandomBitmap(5, 5, pf24bit, 5), c.Arrival);
        // This holds for a decode in the start window too: the canvas counts as expanded there
        // although the window stays 151 wide and its image panel is hidden.
        EXPECT_TRUE(layout.CanvasExpanded());
        EXPECT_EQ(layout.ImagePanelWidth(), 581);
        EXPECT_EQ(layout.EffectsBoxLeft(), 454);
        EXPECT_EQ(layout.Caption(), c.Caption);
        EXPECT_EQ(layout.ClientWidth(), c.ClientWidth);
        // The panel's visibility follows from the width: 744 is the full window, where it shows,
        // and 151 the start window, where it does not.
        EXPECT_EQ(layout.ImagePanelVisible(), c.ClientWidth == 744);
        EXPECT_EQ(layout.OpenFullVisible(), c.OpenFullVisible);
    }
}

} // namespace
} // namespace qv
