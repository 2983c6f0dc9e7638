// The Wayland grabber against the compositor's own screenshot and the picture on screen.
#include "FakePortalBus.h"
#include "KnownPicture.h"
#include "platform/UScreenshotFunc.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace qv::test {
namespace {

using platform::CreateScreenGrabber;

// These tests take rectangles of the desktop through the screen grabber and compare them with
// pictures obtained another way. A grab of the full output must match both the known picture and a
// shot taken by grim, while smaller rectangles are checked against crops of the known picture.
// Rectangles that leave the screen still succeed, with zero bytes where there is no screen. The
// last test takes the session bus away and expects a failed grab that leaves a message in
// Problem().
TEST(PortalGrabber, PhotographIsThePictureOnScreenAsGrimSeesIt) {
    TTempFolder folder;
    const TBitmap shown = ShownPicture();
    const auto grabber = CreateScreenGrabber();
    ASSERT_NE(grabber, nullptr);
    const TDesktopRect desktop = grabber->DesktopRect();
    EXPECT_EQ(desktop.Width, kOutputWidth);
    EXPECT_EQ(desktop.Height, kOutputHeight);

    TBitmap photo;
    ASSERT_TRUE(grabber->Grab({0, 0, kOutputWidth, kOutputHeight}, photo)) << grabber->Problem();
    EXPECT_TRUE(SameBitmap(shown, photo));
    EXPECT_TRUE(SameBitmap(GrimShot(folder.Path()), photo));
}

TEST(PortalGrabber, RectanglesAreCutFromTheScreenAndBlackOutsideIt) {
    const TBitmap shown = ShownPicture();
    const auto grabber = CreateScreenGrabber();
    ASSERT_NE(grabber, nullptr);
    TBitmap photo;
    ASSERT_TRUE(grabber->Grab({301, 77, 64, 33}, photo)) << grabber->Problem();
    EXPECT_TRUE(SameBitmap(Crop(shown, 301, 77, 64, 33), photo));

    // Over the bottom-right corner: the part beyond the screen is black.
    ASSERT_TRUE(grabber->Grab({kOutputWidth - 10, kOutputHeight - 4, 20, 8}, photo));
    // The rectangle is 20 by 8 but starts 10 columns and 4 rows before the corner, so only its
    // top-left 10 by 4 pixels show the screen.
    TBitmap expected(20, 8, pf24bit);
    const TBitmap inside = Crop(shown, kOutputWidth - 10, kOutputHeight - 4, 10, 4);
    for (int y = 0; y < expected.Height(); ++y) {
        std::memset(expected.ScanLine(y), 0, expected.RowBytes());
        if (y < 4) {
            // Ten pixels of three bytes each make 30; the rest of the row keeps the zeros set
            // above.
            std::memcpy(expected.ScanLine(y), inside.ScanLine(y), 30);
        }
    }
    EXPECT_TRUE(SameBitmap(expected, photo));

    // Entirely off the screen: black, and still a success.
    ASSERT_TRUE(grabber->Grab({-50, -50, 8, 8}, photo));
    for (int y = 0; y < 8; ++y) {
        // Eight pixels at three bytes each.
        for (int i = 0; i < 24; ++i) {
            ASSERT_EQ(photo.ScanLine(y)[i], 0);
        }
    }
}

TEST(PortalGrabber, MissingPortalIsAClearMessage) {
    // Declared before the grabber, so the grabber is both created and destroyed while no session
    // bus can be reached.
    const TSessionBusOf noBus(kNoSessionBus);
    const auto grabber = CreateScreenGrabber();
    TBitmap photo;
    EXPECT_FALSE(grabber->Grab({0, 0, 16, 16}, photo));
    EXPECT_NE(grabber->Problem().find("Install xdg-desktop-portal"), std::string::npos)
        << grabber->Problem();
}

} // namespace
} // namespace qv::test
