// Delayed captures on a real X server: the countdown counts every second (shortened through the
// settings file's test key), leaves no trace in the photograph, and Esc pressed on the keyboard
// cancels it, for the tray's captures and for the sniper's first photograph.
#include "core/image/PictureFile.h"
#include "support/CaptureE2eSupport.h"
#include "support/KnownPictureWindow.h"
#include "support/RecordingServices.h"
#include "support/TestSupport.h"
#include "support/XInput.h"
#include "ui/app/TForm1.h"
#include "ui/capture/TCountdownWindow.h"
#include "ui/capture/pasTranslucent.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

namespace qv {
namespace {

using e2e::TRecordingServices;

constexpr std::uint32_t KeysymEscape = 0xff1b;

TCountdownWindow* ShownCountdown() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* countdown = qobject_cast<TCountdownWindow*>(widget);
            countdown != nullptr && countdown->isVisible()) {
            return countdown;
        }
    }
    return nullptr;
}

class DelayedCaptureE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("QV_E2E_NO_DISPLAY") != nullptr) {
            GTEST_SKIP() << "no X server";
        }
        ASSERT_TRUE(e2e::SetKeyboardLayout("us"));
        // The test key: a countdown second lasts 100 ms.
        std::ofstream(Folder.File("quorvane.ini")) << "[Extras]\r\ncountdown_second_ms=100\r\n";
        Picture = std::make_unique<e2e::TKnownPictureWindow>();
        ASSERT_TRUE(Picture->ShowAndWait());
        Form = std::make_unique<TForm1>(TForm1Options{Folder.File("quorvane"), {}}, Services);
        ASSERT_EQ(Form->ExtraSettings().CountdownSecondMs, 100);
        Form->show();
    }

    /// Runs `work` from the event loop and records the countdown's seconds as they are shown
    /// until it ends.
    std::vector<int> RunAndWatch(const std::function<void()>& work) {
        // The countdown runs a loop of its own inside the work: a timer looks at it from there.
        std::vector<int> seen;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&seen] {
            // Zero is the moment the countdown leaves the screen; it is never drawn.
            if (const TCountdownWindow* countdown = ShownCountdown();
                countdown != nullptr && countdown->Remaining() > 0 &&
                (seen.empty() || seen.back() != countdown->Remaining())) {
                seen.push_back(countdown->Remaining());
            }
        });
        watch.start(5);
        bool done = false;
        QTimer::singleShot(0, Form.get(), [&] {
            work();
            done = true;
        });
        EXPECT_TRUE(e2e::WaitFor([&] { return done; }));
        return seen;
    }

    /// Presses Esc on the keyboard once a countdown is shown with the keyboard's focus.
    void PressEscOnTheCountdown() {
        QObject::connect(&EscPoll, &QTimer::timeout, [this] {
            if (const TCountdownWindow* countdown = ShownCountdown();
                countdown != nullptr && countdown->isActiveWindow() && !EscPressed) {
                EscPressed = true;
                e2e::PressChord({e2e::KeycodeOf(KeysymEscape)});
            }
        });
        EscPoll.start(10);
    }

    std::filesystem::path TempImage() const { return Folder.File("temp_image.bmp"); }

    test::TTempFolder Folder;
    TRecordingServices Services;
    std::unique_ptr<e2e::TKnownPictureWindow> Picture;
    std::unique_ptr<TForm1> Form;
    QTimer EscPoll;
    bool EscPressed = false;
};

TEST_F(DelayedCaptureE2eTest, TheTrayMenusDesktopCaptureCountsDownAndPhotographsNoCountdown) {
    Form->SpinEditDelay->setValue(3);
    QMenu* menu = Form->BuildTrayMenu();
    auto* desktop = menu->findChild<QAction*>(QStringLiteral("TrayCaptureDesktop"));
    ASSERT_NE(desktop, nullptr);
    Form->hide(); // as in the tray: only the known picture and the countdown are on screen
    const std::vector<int> seen = RunAndWatch([&] { desktop->trigger(); });
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 1}));
    ASSERT_EQ(Services.Painted.size(), 1U);
    const TBitmap photograph = LoadPictureFile(TempImage());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(photograph, e2e::KnownPicture(screen)) << "the countdown was photographed";
    EXPECT_TRUE(Services.Messages.empty());
    delete menu;
}

TEST_F(DelayedCaptureE2eTest, EscDuringTheCountdownCancelsTheCapture) {
    PressEscOnTheCountdown();
    // 60 seconds of 100 ms: Esc comes long before the end.
    const std::vector<int> seen = RunAndWatch([&] { Form->DelayedCapture(0, 60); });
    EXPECT_TRUE(EscPressed);
    ASSERT_FALSE(seen.empty());
    EXPECT_GT(seen.back(), 1);
    EXPECT_TRUE(Services.Painted.empty());
    EXPECT_FALSE(std::filesystem::exists(TempImage()));
}

TEST_F(DelayedCaptureE2eTest, TheSniperOpensAfterItsDelayOrNotAtAllWhenCancelled) {
    Form->CheckBoxMin->setChecked(false);
    int opened = 0;
    bool countdownGone = false;
    Form->CaptureHooks.SniperOpened = [&](QWidget& window) {
        ++opened;
        countdownGone = ShownCountdown() == nullptr;
        QTimer::singleShot(0, &window, [&window] {
            dynamic_cast<TfrmTranslucent&>(window).CloseModal(TModalResult::Cancel);
        });
    };
    Form->SpinEditDelay->setValue(2);
    EXPECT_EQ(RunAndWatch([&] { Form->ButtonGoClick(); }), (std::vector<int>{2, 1}));
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(countdownGone);

    Form->SpinEditDelay->setValue(60);
    PressEscOnTheCountdown();
    RunAndWatch([&] { Form->ButtonGoClick(); });
    EXPECT_TRUE(EscPressed);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(Form->isVisible());
}

} // namespace
} // namespace qv
