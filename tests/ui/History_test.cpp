// The capture history with the real main window and history window, offscreen: every capture
// kept up to the settings file's limit, newest first, a damaged file skipped with a note, a kept
// capture reopened as a new document, and deletion of one or all.
#include "FakeServices.h"
#include "core/app/CaptureHistory.h"
#include "core/image/PictureFile.h"
#include "support/TestSupport.h"
#include "ui/app/TForm1.h"
#include "ui/app/THistoryWindow.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qv {
namespace {

namespace fs = std::filesystem;

// All three channels of every pixel get the same shade, and the tests vary the width as well, so
// two captures differ in both size and content.
TBitmap Picture(std::uint8_t shade, int width) {
    TBitmap picture(width, 4);
    for (int y = 0; y < 4; ++y) {
        std::fill_n(picture.ScanLine(y), width * 3, shade);
    }
    return picture;
}

class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to be on disk before the window is built, since the limit is read from it. The
        // temporary stream closes, and so writes out, at the end of the statement.
        std::ofstream(Folder.File("quorvane.ini")) << "[Extras]\r\nhistory_limit=3\r\n";
        Form = std::make_unique<TForm1>(TForm1Options{Folder.File("quorvane")}, Services);
        Form->CaptureHooks.CaptureNote = [] { return std::string(); };
        // Reads Next at the time of the call, so Capture must set it before it triggers the
        // hotkey.
        Form->CaptureHooks.CaptureWindow = [this](int) { return Next; };
    }

    /// A Print Screen capture of `picture`.
    void Capture(const TBitmap& picture) {
        Next = picture;
        Form->HotkeyCapture(0);
    }

    /// Opens the history window and lets `drive` work it.
    void WithHistoryWindow(const std::function<void(THistoryWindow&)>& drive) {
        test::TAnswerScope<test::TModalRunner> runner(Services.ModalRunner, [&](QDialog& dialog) {
            // A pointer cast turns a wrong dialog into a failed expectation; a reference cast
            // would throw through the window's click handler.
            auto* window = dynamic_cast<THistoryWindow*>(&dialog);
            EXPECT_NE(window, nullptr);
            if (window != nullptr) {
                drive(*window);
            }
            return dialog.result();
        });
        Form->CaptureHistoryClick();
    }

    test::TTempFolder Folder;
    test::TFakeServices Services;
    std::unique_ptr<TForm1> Form;
    TBitmap Next;
};

TEST_F(HistoryTest, KeepsTheNewestCapturesUpToTheLimitAndReopensOneAsANewDocument) {
    // Gives the shades 50, 100, 150, 200 with the widths 3, 4, 5, 6. With a limit of 3 the first
    // capture drops out, so entry 0 is (200, 6), entry 2 is (100, 4), and row 1 in the window
    // below is (150, 5).
    for (int i = 1; i <= 4; ++i) {
        Capture(Picture(static_cast<std::uint8_t>(i * 50), i + 2));
    }
    // Captures may still be on their way to disk when the hotkey call returns, so the entries are
    // read only after this.
    Form->WaitForHistory();
    const std::vector<fs::path> kept = Form->History().Entries();
    ASSERT_EQ(kept.size(), 3U);
    EXPECT_EQ(kept.front().parent_path(), fs::path(Folder.Path()) / "history");
    EXPECT_EQ(LoadPictureFile(kept[0]), Picture(200, 6));
    EXPECT_EQ(LoadPictureFile(kept[2]), Picture(100, 4));

    WithHistoryWindow([](THistoryWindow& window) {
        ASSERT_EQ(window.ListCaptures->count(), 3);
        EXPECT_TRUE(window.LabelNote->text().isEmpty());
        window.ListCaptures->setCurrentRow(1);
        window.ButtonOpen->click();
    });
    EXPECT_EQ(Form->Document().Current(), Picture(150, 5));
    // The original changes too: reopening starts a new document and is not an edit of the current
    // one.
    EXPECT_EQ(Form->Document().Original(), Picture(150, 5));
    EXPECT_TRUE(Services.Messages.empty());
}

TEST_F(HistoryTest, ADamagedFileIsSkippedWithANoteAndDeletionRemovesOneOrAll) {
    Capture(Picture(10, 3));
    Capture(Picture(20, 3));
    Form->WaitForHistory();
    // The newest file of the history is damaged (written by something else, cut short).
    std::ofstream(fs::path(Folder.Path()) / "history" / HistoryFileName(77)) << "not a picture";
    WithHistoryWindow([](THistoryWindow& window) {
        // Three files are in the folder, but the damaged one gets no row and is only counted in
        // the note.
        ASSERT_EQ(window.ListCaptures->count(), 2);
        EXPECT_TRUE(window.LabelNote->text().contains(QStringLiteral("1 kept file")))
            << window.LabelNote->text().toStdString();
        window.ListCaptures->setCurrentRow(0);
        window.ButtonDelete->click();
        ASSERT_EQ(window.ListCaptures->count(), 1);
        window.ButtonDeleteAll->click();
        EXPECT_EQ(window.ListCaptures->count(), 0);
        window.reject();
    });
    EXPECT_TRUE(Form->History().Entries().empty());
    // Neither the captures, 3 pixels wide, nor a history window closed without Open replaces the
    // document.
    EXPECT_EQ(Form->Document().Current().Width(), 200); // the placeholder stays
}

TEST_F(HistoryTest, ALimitOfZeroKeepsNothing) {
    std::ofstream(Folder.File("quorvane.ini")) << "[Extras]\r\nhistory_limit=0\r\n";
    // SetUp has already built a window with the limit 3, so a new one is needed to pick up the
    // rewritten file. The hooks belong to the window and are set again.
    Form = std::make_unique<TForm1>(TForm1Options{Folder.File("quorvane")}, Services);
    Form->CaptureHooks.CaptureNote = [] { return std::string(); };
    Form->CaptureHooks.CaptureWindow = [](int) { return Picture(1, 2); };
    Form->HotkeyCapture(0);
    Form->WaitForHistory();
    // Not even the folder is created. Waiting first makes sure that a late write would be noticed.
    EXPECT_FALSE(fs::exists(fs::path(Folder.Path()) / "history"));
}

} // namespace
} // namespace qv
