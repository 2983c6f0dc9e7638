// The pin's right-button menu with fake services, offscreen: Copy puts the pinned picture (not
// the main window's current one) on the clipboard, Save writes it in the chosen filter's format,
// and "Annotate..." waits for an editor's hook.
#include "FakeServices.h"
#include "core/image/PictureFile.h"
#include "support/TestSupport.h"
#include "ui/capture/TPinWindow.h"
#include "ui/common/BitmapImage.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(TPinWindow, MenuCopiesSavesAndHandsThePictureToAnAnnotationEditor) {
    test::TTempFolder folder;
    test::TFakeServices services;
    const TBitmap picture = test::RandomBitmap(7, 5, pf24bit, 3);
    auto* pin = new TPinWindow(picture, services, QPoint(10, 10));

    pin->CopyClick();
    ASSERT_TRUE(services.Clipboard.has_value());
    EXPECT_EQ(QImageToBitmap(*services.Clipboard), picture);

    services.SaveAnswers.push_back(TSaveChoice{folder.File("pinned.png"), 2});
    pin->SaveClick();
    EXPECT_EQ(LoadPictureFile(folder.File("pinned.png")), picture);

    QMenu* menu = pin->ContextMenu();
    QAction* annotate = menu->findChild<QAction*>(QStringLiteral("Annotate"));
    ASSERT_NE(annotate, nullptr);
    emit menu->aboutToShow();
    EXPECT_FALSE(annotate->isEnabled());
    TBitmap handed;
    pin->Annotate = [&handed](const TBitmap& given) { handed = given; };
    emit menu->aboutToShow();
    EXPECT_TRUE(annotate->isEnabled());
    annotate->trigger();
    EXPECT_EQ(handed, picture);
    EXPECT_TRUE(services.Messages.empty());
    delete pin;
}

TEST(TPinWindow, AClipboardThatCannotBeOpenedIsSaid) {
    test::TFakeServices services;
    services.ClipboardWorks = false;
    TPinWindow pin(test::RandomBitmap(2, 2, pf24bit, 1), services, QPoint());
    pin.CopyClick();
    ASSERT_EQ(services.Messages.size(), 1U);
    EXPECT_EQ(services.Messages[0].Text, QStringLiteral("Cannot open clipboard"));
}

} // namespace
} // namespace qv
