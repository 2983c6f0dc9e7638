// The hosting link of the main window and the lab's donation link under real mouse input
// (XTest): only a left click released over the label opens the link; other buttons and a release
// after dragging off the label do nothing; the link's text is shown as plain text.
#include "core/base/FileIO.h"
#include "support/CaptureE2eSupport.h"
#include "support/RecordingServices.h"
#include "support/TestSupport.h"
#include "support/XInput.h"
#include "ui/app/TForm1.h"
#include "ui/filters/UOilPainting.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace qv {
namespace {

using e2e::TRecordingServices;

class LinkLabelsE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("QV_E2E_NO_DISPLAY") != nullptr) {
            GTEST_SKIP() << "no X server";
        }
    }

    /// Runs the gestures on `label` and checks that only the left click opened `target`.
    /// `menuOnRightClick`: the window answers a right click with its own menu.
    void CheckClicks(QLabel* label, const QString& target, bool menuOnRightClick) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(label->window()));
        const QPoint centre = label->mapToGlobal(label->rect().center());
        const QPoint away = label->mapToGlobal(QPoint(label->width() + 30, label->height() + 30));
        const struct {
            const char* Gesture = nullptr;
            std::function<void()> Run;
        } others[] = {
            {"right click",
             [&] {
                 e2e::ClickButton(3, centre.x(), centre.y());
                 if (menuOnRightClick) {
                     e2e::PressChord({e2e::KeycodeOf(0xff1b)}); // Escape closes that menu
                 }
             }},
            {"middle click", [&] { e2e::ClickButton(2, centre.x(), centre.y()); }},
            {"left press dragged off the label",
             [&] {
                 e2e::MouseButton(1, true, centre.x(), centre.y());
                 e2e::MouseButton(1, false, away.x(), away.y());
             }},
        };
        for (const auto& other : others) {
            other.Run();
            // A left click afterwards: the only thing that may open the link, once.
            e2e::ClickButton(1, centre.x(), centre.y());
            ASSERT_TRUE(e2e::WaitFor([&] { return !Services.Addresses.empty(); }))
                << "after a " << other.Gesture;
            EXPECT_EQ(Services.Addresses, std::vector<QString>{target})
                << "a " << other.Gesture << " opened the link";
            Services.Addresses.clear();
        }
    }

    test::TTempFolder Folder;
    TRecordingServices Services;
};

TEST_F(LinkLabelsE2eTest, OnlyALeftClickOnTheHostingLinkOpensItAndItsTextIsPlain) {
    const std::string ini = "[Hosting]\r\nURL_name=<b>My host</b>\r\n"
                            "URL_location=https://host.example/upload\r\n";
    WriteFileAtomically(Folder.File("quorvane.ini"),
                        std::span(reinterpret_cast<const std::uint8_t*>(ini.data()), ini.size()));
    TForm1 form(TForm1Options{Folder.File("quorvane")}, Services);
    form.ShowFullWindow();
    form.show();
    EXPECT_EQ(form.LabelHosting->text(), "<b>My host</b>");
    EXPECT_EQ(form.LabelHosting->textFormat(), Qt::PlainText);
    CheckClicks(form.LabelHosting, QStringLiteral("https://host.example/upload"), true);
    EXPECT_TRUE(Services.Messages.empty());
}

TEST_F(LinkLabelsE2eTest, OnlyALeftClickOnTheLabsDonationLinkOpensIt) {
    TFormOilPainting lab(Services, nullptr);
    lab.show();
    EXPECT_EQ(lab.Label1->textFormat(), Qt::PlainText);
    CheckClicks(lab.Label1, QStringLiteral("https://quorvane.example/donate"), false);
}

} // namespace
} // namespace qv
