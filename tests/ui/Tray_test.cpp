/*
 * Drives the main window into and out of tray mode with the desktop's part played by fakes. Open()
 * plugs these into the form's CaptureHooks before a test calls IconifyToTray(): whether a tray
 * exists, the hotkeys, and the grabs, served by mode number from Grabs. The fakes write what they
 * see into the fixture's Log, Modes and Services, which the tests compare after each step. Grabs
 * and Log.Held must be filled before the step that reads them.
 */
#include "FakeServices.h"
#include "core/image/PictureFile.h"
#include "support/TestSupport.h"
#include "ui/app/TForm1.h"
#include "ui/capture/THotkeyEventFilter.h"
#include "ui/editor/TFormEditor.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

namespace qv {
namespace {

/// What the fake hotkeys saw, kept beyond the object's life.
struct THotkeyLog {
    std::vector<std::pair<std::string, platform::THotkeyModifier>> Registered;
    std::vector<std::uint16_t> Unregistered;
    // Set by the fake's destructor, which is how a test sees that the form let go of its hotkeys.
    bool Destroyed = false;
    /// Names of the keys another program holds.
    std::set<std::string> Held;
};

/// Hotkeys whose native events are plain integers: a pointer to the id of the pressed key.
class TFakeHotkeys : public platform::TGlobalHotkeys {
public:
    // Only a reference is kept, so the log must outlive the fake. The fixture owns the log, and
    // the forms are locals of the tests, which end earlier.
    explicit TFakeHotkeys(THotkeyLog& log)
        : fLog(log) {}
    ~TFakeHotkeys() override { fLog.Destroyed = true; }
    // The id counts all registrations in the shared log, the new one included: the first is 101,
    // and a second round of three gets 104 to 106 even from a new object. A held key still gets an
    // id and is only noted as refused.
    std::uint16_t Register(std::string_view name, platform::THotkeyModifier modifier) override {
        fLog.Registered.emplace_back(std::string(name), modifier);
        const auto id = static_cast<std::uint16_t>(100 + fLog.Registered.size());
        if (fLog.Held.count(std::string(name)) != 0) {
            fRefused.insert(id);
        }
        return id;
    }
    bool Refused(std::uint16_t id) const override { return fRefused.count(id) != 0; }
    void Unregister(std::uint16_t id) override { fLog.Unregistered.push_back(id); }
    // The type is compared first, because the message may be read as an id only for "fake" events.
    // 0 means no key.
    std::uint16_t Match(std::string_view type, const void* message) const override {
        return type == "fake" ? *static_cast<const std::uint16_t*>(message) : 0;
    }

private:
    THotkeyLog& fLog;
    std::set<std::uint16_t> fRefused;
};

/// Also notes, for each message, its parent and whether tray mode (with its restore watch)
/// already existed when the box came up.
class TTrayServices : public test::TFakeServices {
public:
    void ShowMessage(QWidget* parent, TMessageKind kind, const QString& text) override {
        Parents.push_back(parent);
        // Noted before the call is passed on, so it holds the state at the moment the box appears.
        // Without a form it counts as false.
        InTrayModeAtMessage.push_back(Form != nullptr && Form->InTrayMode());
        TFakeServices::ShowMessage(parent, kind, text);
    }
    TForm1* Form = nullptr;
    std::vector<QWidget*> Parents;
    std::vector<bool> InTrayModeAtMessage;
};

TBitmap Picture(int width, int height, std::uint32_t seed) {
    return test::RandomBitmap(width, height, pf24bit, seed);
}

class TrayTest : public ::testing::Test {
protected:
    std::unique_ptr<TForm1> Open(bool trayAvailable) {
        auto form = std::make_unique<TForm1>(TForm1Options{Folder.File("quorvane")}, Services);
        form->CaptureHooks.TrayAvailable = [trayAvailable] { return trayAvailable; };
        form->CaptureHooks.MakeHotkeys = [this] { return std::make_unique<TFakeHotkeys>(Log); };
        form->CaptureHooks.CaptureWindow = [this](int mode) {
            Modes.push_back(mode);
            // A mode without an entry yields an empty bitmap, which stands for nothing to grab.
            // The mode has been noted by then all the same.
            return Grabs.count(mode) != 0 ? Grabs.at(mode) : TBitmap();
        };
        form->show();
        Services.Form = form.get();
        return form;
    }
    std::filesystem::path TempImage() const { return Folder.File("temp_image.bmp"); }

    test::TTempFolder Folder;
    TTrayServices Services;
    THotkeyLog Log;
    std::map<int, TBitmap> Grabs;
    std::vector<int> Modes;
};

TEST_F(TrayTest, IconifyHidesShowsTheIconAndRegistersTheThreeKeysInOrder) {
    auto form = Open(true);
    form->IconifyToTray();
    EXPECT_FALSE(form->isVisible());
    ASSERT_NE(form->TrayIcon1, nullptr);
    EXPECT_TRUE(form->TrayIcon1->isVisible());
    EXPECT_EQ(form->TrayIcon1->toolTip(), "Quorvane");
    using M = platform::THotkeyModifier;
    const std::vector<std::pair<std::string, M>> expected{
        {"Hotkey1", M::None}, {"Hotkey2", M::Alt}, {"Hotkey3", M::Control}};
    EXPECT_EQ(Log.Registered, expected);
    EXPECT_EQ(form->id1, 101);
    EXPECT_EQ(form->id3, 103);
    EXPECT_TRUE(Services.Messages.empty());

    // Emitted by hand, as a click on the icon would do.
    emit form->TrayIcon1->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->TrayIcon1->isVisible());
    EXPECT_EQ(Log.Unregistered, (std::vector<std::uint16_t>{101, 102, 103}));
    EXPECT_TRUE(Log.Destroyed);
    EXPECT_EQ(form->id1, 0);
    EXPECT_FALSE(form->InTrayMode());
}

TEST_F(TrayTest, EachHotkeyWritesItsGrabAndOpensThePaintProgram) {
    auto form = Open(true);
    Grabs = {{0, Picture(7, 5, 1)}, {1, Picture(4, 3, 2)}, {2, Picture(2, 2, 3)}};
    form->IconifyToTray();
    // The keys are pressed out of order and the pictures differ in size, so a grab chosen by call
    // order instead of by id would show. id1, id2 and id3 stand for modes 0, 1 and 2.
    for (const auto& [id, mode] :
         {std::pair{form->id2, 1}, std::pair{form->id3, 2}, std::pair{form->id1, 0}}) {
        form->WMHotKey(id);
        ASSERT_TRUE(std::filesystem::exists(TempImage()));
        EXPECT_TRUE(test::SameBitmap(Grabs.at(mode), LoadPictureFile(TempImage())))
            << "mode " << mode;
    }
    EXPECT_EQ(Modes, (std::vector<int>{1, 2, 0}));
    ASSERT_EQ(Services.Painted.size(), 3u);
    EXPECT_EQ(Services.Painted[0], TempImage());
    // An identifier that is not ours grabs nothing.
    form->WMHotKey(999);
    EXPECT_EQ(Modes.size(), 3u);
}

TEST_F(TrayTest, TheTrayMenuCapturesTheDesktopStraightIntoTheEditor) {
    auto form = Open(true);
    Grabs = {{0, Picture(9, 6, 4)}};
    form->IconifyToTray();
    ASSERT_NE(form->TrayIcon1->contextMenu(), nullptr);
    QAction* annotate = form->TrayIcon1->contextMenu()->findChild<QAction*>("TrayAnnotate1");
    ASSERT_NE(annotate, nullptr);
    bool applied = false;
    // Must be in place before trigger(), since the editor has come and gone when that returns. The
    // flag proves that the checks inside ran at all.
    const auto answer = Services.Drive<TFormEditor>([&](TFormEditor& editor) {
        EXPECT_TRUE(test::SameBitmap(Grabs.at(0), editor.Canvas->Base()));
        EXPECT_FALSE(form->InTrayMode()) << "the window is back for the editor's result";
        editor.ButtonApply->click();
        applied = true;
    });
    annotate->trigger();
    EXPECT_TRUE(applied);
    EXPECT_EQ(Modes, std::vector<int>{0});
    EXPECT_TRUE(test::SameBitmap(Grabs.at(0), form->Document().Original()));
    EXPECT_TRUE(form->Document().OriginalButtonVisible());
    EXPECT_FALSE(std::filesystem::exists(TempImage())) << "no paint program is involved";
}

TEST_F(TrayTest, NothingToGrabLeavesTheFileAndStartsNothing) {
    auto form = Open(true);
    // Only mode 0 has a picture. The first key writes the file; the second finds nothing, so the
    // file and the count of paint starts must stay as they were.
    Grabs = {{0, Picture(3, 3, 9)}};
    form->IconifyToTray();
    form->WMHotKey(form->id1);
    const TBitmap written = LoadPictureFile(TempImage());
    form->WMHotKey(form->id2); // no active window
    EXPECT_TRUE(test::SameBitmap(written, LoadPictureFile(TempImage())));
    EXPECT_EQ(Services.Painted.size(), 1u);
}

TEST_F(TrayTest, NativeKeyEventsReachTheHandlerThroughTheFilter) {
    auto form = Open(true);
    Grabs = {{0, Picture(3, 3, 4)}};
    form->IconifyToTray();
    qintptr result = 0;
    std::uint16_t pressed = form->id1;
    std::uint16_t other = 0;
    // The filter takes our key and leaves everything else to the toolkit.
    const auto filter = [&](const char* type, std::uint16_t& id) {
        return QAbstractEventDispatcher::instance()->filterNativeEvent(type, &id, &result);
    };
    // Id 0 matches no key, and a foreign event type is refused even with a valid id.
    EXPECT_FALSE(filter("fake", other));
    EXPECT_FALSE(filter("other", pressed));
    EXPECT_TRUE(filter("fake", pressed));
    EXPECT_TRUE(Modes.empty()); // runs from the event loop, not inside the filter
    QCoreApplication::processEvents();
    EXPECT_EQ(Modes, std::vector<int>{0});
    EXPECT_EQ(Services.Painted.size(), 1u);

    form->TrayIcon1Click();
    // Leaving tray mode must take the filter out of action, so the same event now goes by.
    EXPECT_FALSE(filter("fake", pressed));
}

TEST_F(TrayTest, WithoutANotificationAreaTheWindowIsMinimisedAndTheUserToldOnce) {
    auto form = Open(false);
    form->IconifyToTray();
    EXPECT_TRUE(form->isMinimized());
    EXPECT_TRUE(form->InTrayMode());
    // The keys are registered even without an icon, because they still take screenshots while the
    // window is minimised.
    EXPECT_EQ(Log.Registered.size(), 3u);
    ASSERT_EQ(Services.Messages.size(), 1u);
    EXPECT_EQ(Services.Messages[0].Kind, TMessageKind::Information);
    // Not on the minimised (possibly invisible) window, and only once the way back exists.
    EXPECT_EQ(Services.Parents[0], nullptr);
    EXPECT_TRUE(Services.InTrayModeAtMessage[0]);
    EXPECT_EQ(Services.Messages[0].Text,
              "The desktop has no notification area, so Quorvane was minimised instead. Print "
              "Screen, Alt+Print Screen and Ctrl+Print Screen take screenshots until you restore "
              "the window.");

    // Restoring the window from the task bar ends tray mode.
    form->showNormal();
    // The end of tray mode is checked only after pending events, such as the window's state
    // change, have been handled.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->InTrayMode());
    EXPECT_EQ(Log.Unregistered.size(), 3u);

    form->IconifyToTray();
    EXPECT_TRUE(form->InTrayMode());
    EXPECT_EQ(Services.Messages.size(), 1u);
}

TEST_F(TrayTest, ALaterStartLeavesTrayModeAsAClickOnTheIconDoes) {
    auto form = Open(true);
    form->IconifyToTray();
    form->ComeForward();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->TrayIcon1->isVisible());
    EXPECT_FALSE(form->InTrayMode());
    EXPECT_EQ(Log.Unregistered, (std::vector<std::uint16_t>{101, 102, 103}));
    // And Iconify works again.
    form->IconifyToTray();
    EXPECT_TRUE(form->InTrayMode());
    EXPECT_FALSE(form->isVisible());
    // Three keys from each round: the log spans both.
    EXPECT_EQ(Log.Registered.size(), 6u);
}

TEST_F(TrayTest, KeysAnotherProgramHoldsAreNamedInTheTrayTipOrOnceInTheNotes) {
    Log.Held = {"Hotkey1", "Hotkey3"};
    const QString text = "Another program holds Print Screen and Ctrl+Print Screen; Quorvane "
                         "cannot take screenshots with them.";
    auto form = Open(true);
    form->IconifyToTray();
    EXPECT_EQ(form->TrayIcon1->toolTip(), "Quorvane\n" + text);
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
    form->TrayIcon1Click();
    // Cleared before the next round, because refusals are decided anew at each registration.
    Log.Held.clear();
    form->IconifyToTray();
    EXPECT_EQ(form->TrayIcon1->toolTip(), "Quorvane") << "the tip follows the keys";
    form->TrayIcon1Click();

    // Without a tray icon there is no tip to carry the text, so it goes into the notes. Two rounds
    // with the same held keys must leave it there once.
    auto minimised = Open(false);
    Log.Held = {"Hotkey1", "Hotkey3"};
    for (int i = 0; i < 2; ++i) {
        minimised->IconifyToTray();
        minimised->TrayIcon1Click();
    }
    EXPECT_EQ(minimised->Memo1->toPlainText(), text) << "said once";
}

TEST_F(TrayTest, AnUnwritableFolderFailsTheWriteWithTheSystemsMessage) {
    auto form = Open(true);
    Grabs = {{0, Picture(3, 3, 5)}};
    form->IconifyToTray();
    // The directory takes the file's name, so the write cannot succeed. The exception must reach
    // the caller of WMHotKey(), and no paint program may start.
    std::filesystem::create_directory(TempImage()); // a folder where the file should go
    EXPECT_THROW(form->WMHotKey(form->id1), std::exception);
    EXPECT_TRUE(Services.Painted.empty());
}

} // namespace
} // namespace qv
