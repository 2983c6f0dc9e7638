// The sniper and the icon sniper on a Wayland desktop, with Qt on Wayland or through XWayland
// (whichever QT_QPA_PLATFORM names): they open as full-screen overlays holding a screenshot,
// are moved and sized with the compositor's own pointer and keyboard, and their photographs are
// compared with the picture on screen beneath the frame.
#include "KnownPicture.h"
#include "WaylandInput.h"
#include "support/RecordingServices.h"
#include "support/TestSupport.h"
#include "ui/app/TForm1.h"
#include "ui/capture/icoTranslucent.h"
#include "ui/capture/pasTranslucent.h"
#include "ui/widgets/TColorPalette.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace qv {
namespace {

using test::WaitFor;

/// The stained-glass rule worked out per channel: T % of the pixel, the rest the tint, halves
/// to even.
TBitmap Tinted(const TBitmap& picture, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
               int transparency) {
    TBitmap tinted = picture;
    const int tint[3] = {blue, green, red};
    for (int y = 0; y < tinted.Height(); ++y) {
        std::uint8_t* row = tinted.ScanLine(y);
        for (int i = 0; i < tinted.Width() * 3; ++i) {
            const int sum = transparency * row[i] + (100 - transparency) * tint[i % 3];
            int value = sum / 100;
            const int rest = sum % 100;
            if (rest > 50 || (rest == 50 && value % 2 == 1)) {
                ++value;
            }
            row[i] = static_cast<std::uint8_t>(value);
        }
    }
    return tinted;
}

struct TRgb {
    int Red = 0;
    int Green = 0;
    int Blue = 0;
};

TRgb PixelOf(const TBitmap& picture, int x, int y) {
    const std::uint8_t* pixel = picture.ScanLine(y) + x * 3;
    return {pixel[2], pixel[1], pixel[0]};
}

bool Near(TRgb a, TRgb b, int tolerance) {
    return std::abs(a.Red - b.Red) <= tolerance && std::abs(a.Green - b.Green) <= tolerance &&
           std::abs(a.Blue - b.Blue) <= tolerance;
}

/// Waits until the frame's window (its overlay) has the keyboard: a window mapped again gets it
/// only once the compositor has seen it.
bool HasKeyboard(const QWidget& frame) {
    return WaitFor([&] { return frame.isActiveWindow(); });
}

class WaylandSniper : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Input = new test::TWaylandInput(); }
    static void TearDownTestSuite() {
        delete Input;
        Input = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(Input->Ready()) << "the virtual pointer and keyboard did not start";
        Shown = test::ShownPicture();
        Form = std::make_unique<TForm1>(TForm1Options{Folder.File("quorvane"), {}}, Services);
        // The main window stays off the screen, so the screen beneath the frame is the picture.
        Form->CheckBoxMin->setChecked(false);
    }

    /// Runs `drive` inside the sniper's modal loop once its overlay is on screen with the
    /// light-green body at `bodyX`, `bodyY` and the screenshot around it.
    template <typename Window>
    void WhenOnScreen(int bodyX, int bodyY, std::function<void(Window&)> drive) {
        Form->CaptureHooks.SniperOpened = [this, drive, bodyX, bodyY](QWidget& opened) {
            auto* window = dynamic_cast<Window*>(&opened);
            ASSERT_NE(window, nullptr);
            QTimer::singleShot(0, window, [this, window, drive, bodyX, bodyY] {
                const TRgb green{220, 255, 220};
                TRgb body;
                const bool shown = WaitFor([&] {
                    const TBitmap screen = test::GrimShot(Folder.Path());
                    body = PixelOf(screen, bodyX, bodyY);
                    // Around it the screenshot (away from where a pointer not yet moved sits).
                    return Near(body, green, 0) &&
                           test::SameBitmap(test::Crop(Shown, 1000, 600, 200, 100),
                                            test::Crop(screen, 1000, 600, 200, 100));
                });
                const QRect client = window->ClientRectOnScreen();
                const QWidget* overlay = window->OverlayWindow();
                EXPECT_TRUE(shown)
                    << "the overlay with the light-green frame never showed: body " << body.Red
                    << "," << body.Green << "," << body.Blue << ", client at " << client.x() << ","
                    << client.y() << ", overlay " << (overlay ? overlay->width() : -1) << "x"
                    << (overlay ? overlay->height() : -1);
                EXPECT_TRUE(HasKeyboard(*window));
                if (shown) {
                    drive(*window);
                }
                if (window->ModalResult() == TModalResult::None) {
                    window->CloseModal(TModalResult::Cancel);
                }
            });
        };
    }

    /// The picture's part under a client rectangle, tinted when `glass`.
    [[nodiscard]] TBitmap Beneath(const QRect& client, bool glass) const {
        const TBitmap part =
            test::Crop(Shown, client.x(), client.y(), client.width(), client.height());
        return glass ? Tinted(part, 200, 40, 90, 70) : part;
    }

    void SetGlass(bool glass) {
        Form->CheckBoxGlass->setChecked(glass);
        Form->SpinEdit1->setValue(70);
        Form->ColorPalette1->SetColor(QColor(200, 40, 90));
    }

    static test::TWaylandInput* Input;
    test::TTempFolder Folder;
    e2e::TRecordingServices Services;
    TBitmap Shown;
    std::unique_ptr<TForm1> Form;
};

test::TWaylandInput* WaylandSniper::Input = nullptr;

// The sniper opens centred: client 200 x 210 at (540, 255) of the 1280 x 720 output, its outer
// frame 5 pixels wider on every side.
const QRect kSniperClient(540, 255, 200, 210);

TEST_F(WaylandSniper, DraggedFramePhotographsThePixelsBeneathUntintedAndTinted) {
    for (const bool glass : {false, true}) {
        SetGlass(glass);
        TBitmap captured;
        QRect client;
        WhenOnScreen<TfrmTranslucent>(600, 300, [&](TfrmTranslucent& sniper) {
            EXPECT_EQ(sniper.ClientRectOnScreen(), kSniperClient);
            EXPECT_EQ(sniper.Label1->text(), QStringLiteral("210 "));
            // Grab the bottom-right corner of the frame and size the window by (37, 23); held,
            // the frame is 60 % see-through over the frozen screenshot.
            const int cornerX = kSniperClient.right() + 3;
            const int cornerY = kSniperClient.bottom() + 3;
            ASSERT_TRUE(Input->Drag(cornerX, cornerY, 37, 23, true));
            const TRgb through = PixelOf(Shown, 600, 300);
            const TRgb expected{(220 * 6 + through.Red * 4) / 10,
                                (255 * 6 + through.Green * 4) / 10,
                                (220 * 6 + through.Blue * 4) / 10};
            TRgb seen;
            EXPECT_TRUE(WaitFor([&] {
                seen = PixelOf(test::GrimShot(Folder.Path()), 600, 300);
                return Near(seen, expected, 2);
            })) << "no 60 % see-through frame while moving: "
                << seen.Red << "," << seen.Green << "," << seen.Blue << " instead of "
                << expected.Red << "," << expected.Green << "," << expected.Blue;
            ASSERT_EQ(Input->Send("up"), "ok");
            ASSERT_TRUE(WaitFor([&] { return sniper.HasPicture() && !sniper.Moving(); }));
            client = QRect(kSniperClient.topLeft(), kSniperClient.size() + QSize(37, 23));
            EXPECT_EQ(sniper.ClientRectOnScreen(), client);
            EXPECT_EQ(sniper.Label1->text(), QStringLiteral("233 "));
            EXPECT_EQ(sniper.Label2->text(), QStringLiteral("237 "));
            EXPECT_TRUE(test::SameBitmap(Beneath(client, glass), sniper.Picture()));
            captured = sniper.Picture();
            // The camera button has the focus: Space presses it.
            ASSERT_TRUE(HasKeyboard(sniper));
            EXPECT_TRUE(WaitFor([&] { return sniper.BitBtn1->hasFocus(); }));
            ASSERT_EQ(Input->Send("key space"), "ok");
            EXPECT_TRUE(WaitFor([&] { return sniper.ModalResult() == TModalResult::Ok; }));
        });
        Form->ButtonGoClick();
        ASSERT_FALSE(captured.Empty()) << "glass " << glass;
        EXPECT_TRUE(test::SameBitmap(Beneath(client, glass), Form->Document().Current()))
            << "glass " << glass;
        // The main window comes back full-size afterwards: off the screen again.
        Form->hide();
    }
}

TEST_F(WaylandSniper, ArrowKeysMoveAndSizeTheFrameAndItPhotographsWhenTheySettle) {
    TBitmap captured;
    QRect client;
    WhenOnScreen<TfrmTranslucent>(600, 300, [&](TfrmTranslucent& sniper) {
        // Ctrl+Shift+Right three times moves the left edge 15 to the right; Ctrl+Down moves the
        // frame down 5, Left one to the left.
        for (const char* key : {"key right shift ctrl", "key right shift ctrl",
                                "key right shift ctrl", "key down ctrl", "key left"}) {
            ASSERT_EQ(Input->Send(key), "ok");
        }
        const QRect expected(kSniperClient.x() + 14, kSniperClient.y() + 5,
                             kSniperClient.width() - 15, kSniperClient.height());
        ASSERT_TRUE(WaitFor([&] { return sniper.ClientRectOnScreen() == expected; }))
            << "the frame is at " << sniper.ClientRectOnScreen().x() << ","
            << sniper.ClientRectOnScreen().y();
        EXPECT_TRUE(sniper.imgRect->isHidden());
        // The photograph returns one to two seconds after the last key.
        ASSERT_TRUE(WaitFor([&] { return sniper.HasPicture() && !sniper.imgRect->isHidden(); }));
        client = sniper.ClientRectOnScreen();
        captured = sniper.Picture();
        EXPECT_EQ(sniper.Label2->text(), QStringLiteral("185 "));
        ASSERT_TRUE(HasKeyboard(sniper));
        ASSERT_EQ(Input->Send("key space"), "ok");
        EXPECT_TRUE(WaitFor([&] { return sniper.ModalResult() == TModalResult::Ok; }));
    });
    Form->ButtonGoClick();
    ASSERT_FALSE(captured.Empty());
    EXPECT_TRUE(test::SameBitmap(Beneath(client, false), captured));
    EXPECT_TRUE(test::SameBitmap(captured, Form->Document().Current()));
}

TEST_F(WaylandSniper, IconSniperSizesShowsItsSizeAndCapturesTinted) {
    SetGlass(true);
    // 32 x 32 at (624, 344), frame 5 around it; the corner dragged by (10, 6) gives 42 x 38.
    const QRect client(624, 344, 42, 38);
    WhenOnScreen<TicoFrmTranslucent>(630, 350, [&](TicoFrmTranslucent& sniper) {
        // Space before the first photograph does nothing.
        ASSERT_EQ(Input->Send("key space"), "ok");
        ASSERT_TRUE(Input->Drag(624 + 32 + 3, 344 + 32 + 3, 10, 6));
        ASSERT_TRUE(WaitFor([&] { return sniper.HasPicture() && !sniper.Moving(); }));
        EXPECT_EQ(sniper.ClientRectOnScreen(), client);
        EXPECT_EQ(sniper.ModalResult(), TModalResult::None);
        // Upper-case S does nothing; "s" tells the size.
        ASSERT_TRUE(HasKeyboard(sniper));
        ASSERT_EQ(Input->Send("key S"), "ok");
        ASSERT_EQ(Input->Send("key s"), "ok");
        EXPECT_TRUE(WaitFor([&] { return !Services.Messages.empty(); }));
        EXPECT_EQ(Services.Messages, std::vector<QString>{QStringLiteral("H 38\nW 42")});
        ASSERT_EQ(Input->Send("key space"), "ok");
        EXPECT_TRUE(WaitFor([&] { return sniper.ModalResult() == TModalResult::Ok; }));
    });
    Form->SB3232Click();
    EXPECT_TRUE(test::SameBitmap(Beneath(client, true), Form->Document().Current()));

    // Esc closes without a capture.
    Form->hide();
    const TBitmap before = Form->Document().Current();
    bool closed = false;
    WhenOnScreen<TicoFrmTranslucent>(630, 350, [&](TicoFrmTranslucent& sniper) {
        ASSERT_EQ(Input->Send("key escape"), "ok");
        closed = WaitFor([&] { return sniper.ModalResult() == TModalResult::Cancel; });
    });
    Form->SB4848Click();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(test::SameBitmap(before, Form->Document().Current()));
}

} // namespace
} // namespace qv
