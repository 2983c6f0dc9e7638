/*
 * Runs the main window against fake services and checks what a user would notice: its layout and
 * title, the messages, and the files it writes. Each test opens a window on a temporary folder,
 * acts through buttons or key presses, and then reads the fakes' records or the files on disk.
 * Dialog answers must be queued before the action that asks for them. Files that the window should
 * find at its start must be written before it is opened.
 */
#include "FakeServices.h"
#include "core/app/TSettings.h"
#include "core/base/FileIO.h"
#include "core/image/PictureFile.h"
#include "support/TestSupport.h"
#include "ui/app/TForm1.h"
#include "ui/common/BitmapImage.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Holds the folder and the services but no window, because some tests must prepare the folder
// first or pass other options.
class TForm1Test : public ::testing::Test {
protected:
    // The returned window keeps using Services, so it must not outlive the fixture; a local
    // variable in the test ensures that.
    std::unique_ptr<TForm1> Open() {
        return std::make_unique<TForm1>(TForm1Options{Folder.File("quorvane")}, Services);
    }
    test::TTempFolder Folder;
    test::TFakeServices Services;
};

TEST_F(TForm1Test, StartsCollapsedWithTheGeneralPageAndTheAmountsInTheEffectList) {
    const auto form = Open();
    EXPECT_EQ(form->windowTitle(), "QVN");
    EXPECT_EQ(form->width(), 151);
    // isVisibleTo asks whether the panel would show if the form did, so the answer does not depend
    // on the window being on the screen.
    EXPECT_FALSE(form->Panel2->isVisibleTo(form.get()));
    EXPECT_FALSE(form->PanelControl->isVisibleTo(form.get()));
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetGeneral);
    EXPECT_EQ(form->ImgEffectComboBox->itemText(0), "Sepia  20");
    EXPECT_EQ(form->ImgEffectComboBox->itemText(1), "Purple Haze  20");
    EXPECT_EQ(form->ImgEffectComboBox->itemText(2), "Flaxen");
    EXPECT_EQ(form->ImgEffectComboBox->itemText(10), "Threshold  120");
    // No effect is chosen at the start; -1 is Qt's index for no selection.
    EXPECT_EQ(form->ImgEffectComboBox->currentIndex(), -1);
    EXPECT_TRUE(Services.Messages.empty());
    EXPECT_TRUE(form->FolderWritable());
}

// The window must find its folder writable although a file named chk.tmp is already there, and
// must leave that file's content as it was.
TEST_F(TForm1Test, AStaleProbeFileNoLongerBlocksTheSettings) {
    WriteFileAtomically(Folder.File("chk.tmp"), std::vector<std::uint8_t>{'x'});
    auto form = Open();
    EXPECT_TRUE(Services.Messages.empty());
    form->Settings().sepia_depth = 33;
    form->close();
    EXPECT_EQ(LoadSettings(Folder.File("quorvane.ini")).sepia_depth, 33);
    EXPECT_EQ(ReadFileBytes(Folder.File("chk.tmp")), std::vector<std::uint8_t>{'x'});
}

// An installed copy: the program folder takes no file (here it does not exist, which binds the
// superuser too), so settings and working files go to the user's folders.
TEST_F(TForm1Test, AnUnwritableProgramFolderUsesTheUsersFoldersWithoutAWarning) {
    const std::filesystem::path root(Folder.Path());
    // The program folder comes first, then the folder for settings, then a list of folders for
    // working files. The checks below find the settings under config and the picture under cache.
    const TForm1Options options{root / "usr" / "quorvane",
                                {root / "config" / "quorvane", {root / "cache" / "quorvane"}}};
    {
        // The inner block destroys the first window before the second one starts, so the value can
        // only reach the second through the file.
        TForm1 form(options, Services);
        EXPECT_TRUE(Services.Messages.empty());
        EXPECT_TRUE(form.FolderWritable());
        form.Settings().sepia_depth = 61;
        form.ButtonPrint->click();
        EXPECT_TRUE(std::filesystem::exists(root / "cache" / "quorvane" / "temp_image.bmp"));
        form.close();
    }
    EXPECT_EQ(LoadSettings(root / "config" / "quorvane" / "quorvane.ini").sepia_depth, 61);
    TForm1 again(options, Services);
    EXPECT_EQ(again.Settings().sepia_depth, 61) << "kept across a restart";
}

TEST_F(TForm1Test, WarnsOnceAndSavesNothingWhenNoFolderTakesTheSettings) {
    const std::filesystem::path root(Folder.Path());
    // No user folders are given, so the missing program folder is the only candidate and the
    // warning must appear while the window is being built.
    auto form = std::make_unique<TForm1>(TForm1Options{root / "usr" / "quorvane"}, Services);
    ASSERT_EQ(Services.Messages.size(), 1u);
    EXPECT_EQ(Services.Messages[0].Kind, TMessageKind::Warning);
    EXPECT_EQ(
        Services.Messages[0].Text,
        "Quorvane has determined that the installation directory is not writable.\r\nYou do not "
        "have permission to write to the directory or the directory is read-only.\r\n"
        "Configuration settings will not be saved.");
    form->close();
    // Closing must not write settings after the warning, and the missing program folder must not
    // have been created on the way.
    EXPECT_TRUE(std::filesystem::is_empty(root));
}

TEST_F(TForm1Test, CloseWritesTheSettingsFile) {
    auto form = Open();
    // Changed in memory only; the file is read back after close() to show that closing is what
    // saves it.
    form->Settings().sepia_depth = 45;
    form->close();
    EXPECT_EQ(LoadSettings(Folder.File("quorvane.ini")).sepia_depth, 45);
}

TEST_F(TForm1Test, LoadInTheStartWindowExpandsTheCanvas) {
    const TBitmap picture = test::RandomBitmap(40, 30, pf24bit, 5);
    // PNG is lossless, so the loaded picture can be compared pixel by pixel with the one saved
    // here.
    SavePictureFile(picture, Folder.File("in.png"), TPictureFormat::Png);
    auto form = Open();
    Services.OpenAnswers.push_back(Folder.File("in.png"));
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(Services.OpenSpecs.at(0).Title, " Load Image ");
    EXPECT_TRUE(test::SameBitmap(picture, form->Document().Current()));
    EXPECT_EQ(form->windowTitle(), " Quorvane   version 5.0.3");
    // The window grows from 151 to 744 pixels: loading a picture goes straight to the expanded
    // canvas, without the step through ButtonOpenFull.
    EXPECT_EQ(form->width(), 744);
    EXPECT_FALSE(form->Layout().StartPanelVisible());
    EXPECT_EQ(form->Panel2->width(), 581);
    EXPECT_FALSE(form->ButtonOpenFull->isVisibleTo(form.get()));
}

TEST_F(TForm1Test, ErrorsOfCommandsReachTheErrorBoxAndTheImageStays) {
    // Three bytes that no picture reader can accept, so the command fails after the file has been
    // chosen.
    WriteFileAtomically(Folder.File("bad.png"), std::vector<std::uint8_t>{1, 2, 3});
    auto form = Open();
    const TBitmap before = form->Document().Current();
    Services.OpenAnswers.push_back(Folder.File("bad.png"));
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(Services.Messages.size(), 1u);
    EXPECT_EQ(Services.Messages[0].Kind, TMessageKind::Error);
    EXPECT_TRUE(Services.Messages[0].Text.contains("bad.png"));
    EXPECT_TRUE(test::SameBitmap(before, form->Document().Current()));
}

TEST_F(TForm1Test, PasteTakesOnlyPictures) {
    auto form = Open();
    QTest::keyClick(form.get(), Qt::Key_V, Qt::ControlModifier);
    // The title tells the state of the window: "QVN" belongs to the collapsed one, the long title
    // to the expanded one.
    EXPECT_EQ(form->windowTitle(), "QVN") << "nothing on the clipboard: nothing happens";
    Services.Clipboard = BitmapToQImage(test::RandomBitmap(9, 4, pf24bit, 3));
    QTest::keyClick(form.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form->Document().Current().Width(), 9);
    EXPECT_EQ(form->windowTitle(), " Quorvane   version 5.0.3");
}

TEST_F(TForm1Test, SaveUsesTheChosenFilterNotTheExtensionAndConvertsTo24Bits) {
    auto form = Open();
    form->InstallNewImage(test::RandomBitmap(6, 5, pf32bit, 8));
    const std::string target = Folder.File("picture.jpg");
    // The name says JPEG but the second filter, PNG, is chosen, and the filter has to win.
    Services.SaveAnswers.push_back(TSaveChoice{target, 2});
    form->ButtonSave->click();
    EXPECT_EQ(Services.SaveSpecs.at(0).FileName, "screenshot");
    EXPECT_EQ(Services.SaveSpecs.at(0).DefaultExtension, "jpg");
    const auto bytes = ReadFileBytes(target);
    ASSERT_GE(bytes.size(), 8u);
    // A PNG file begins with the byte 0x89 followed by the letters PNG, so index 1 holds the P.
    EXPECT_EQ(bytes[1], 'P'); // PNG data in a .jpg file
    // Saving converts the window's own image too, not just the data written: it was installed with
    // 32 bits.
    EXPECT_EQ(form->Document().Current().PixelFormat(), pf24bit);
}

// The dialogs' answers reach the files as paths: letters outside ASCII keep their form both ways.
TEST_F(TForm1Test, APictureSavedAndLoadedUnderANonAsciiNameKeepsTheName) {
    // Cyrillic letters and an accented Latin one, given as UTF-8, so a conversion through a narrow
    // character set at either end would lose the name.
    const std::filesystem::path target =
        std::filesystem::path(Folder.Path()) / u8"\u041A\u043B\u044E\u0447 caf\u00E9.png";
    const TBitmap picture = test::RandomBitmap(7, 3, pf24bit, 9);
    auto form = Open();
    form->InstallNewImage(picture);
    Services.SaveAnswers.push_back(TSaveChoice{target, 2});
    form->ButtonSave->click();
    ASSERT_TRUE(std::filesystem::exists(target));

    // The same size but other random pixels, so the comparison below fails if the load does
    // nothing.
    form->InstallNewImage(test::RandomBitmap(7, 3, pf24bit, 10));
    Services.OpenAnswers.push_back(target);
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(Services.Messages.empty());
    EXPECT_TRUE(test::SameBitmap(picture, form->Document().Current()));
}

TEST_F(TForm1Test, CopyWithCtrlAndShiftAndReportsAClipboardFailure) {
    auto form = Open();
    QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(Services.Clipboard.has_value());
    // The size of the image that a newly opened window holds, as nothing has been loaded here.
    EXPECT_EQ(Services.Clipboard->size(), QSize(200, 168));
    // Emptied so that a copy made by the plain C key would be seen.
    Services.Clipboard.reset();
    QTest::keyClick(form->Memo1, Qt::Key_C);
    EXPECT_FALSE(Services.Clipboard.has_value()) << "C alone does nothing";
    Services.ClipboardWorks = false;
    form->ButtonClipB->click();
    ASSERT_EQ(Services.Messages.size(), 1u);
    EXPECT_EQ(Services.Messages[0].Text, "Cannot open clipboard");
}

TEST_F(TForm1Test, ClearNotesCyclesThroughTheFourSuits) {
    auto form = Open();
    form->Memo1->setPlainText("note");
    QString shown;
    // Five clicks on a cycle of four: the fifth must show the same suit as the first, which proves
    // that it wraps round.
    for (int i = 0; i < 5; ++i) {
        form->ButtonClear->click();
        shown += form->ButtonClear->text();
    }
    EXPECT_EQ(shown, QString::fromUtf8("\u2666\u2665\u2660\u2663\u2666"));
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
}

TEST_F(TForm1Test, EditOrPrintWritesTheBitmapBesideTheProgramAndOpensItInTheEditor) {
    auto form = Open();
    form->ButtonPrint->click();
    const TBitmap written = LoadPictureFile(Folder.File("temp_image.bmp"));
    EXPECT_TRUE(test::SameBitmap(form->Document().Current(), written));
    // Linux: the picture editor, as for the Print Screen keys (a viewer is what the association
    // for bitmaps usually gives there).
    EXPECT_TRUE(Services.Opened.empty());
    ASSERT_EQ(Services.Painted.size(), 1u);
    EXPECT_EQ(Services.Painted[0], Folder.File("temp_image.bmp"));
}

TEST_F(TForm1Test, OriginalImageAndCanvasToggle) {
    auto form = Open();
    const TBitmap placeholder = form->Document().Current();
    // Replaces the current image but keeps the original, which is why the button for going back
    // appears.
    form->ReplaceCurrentImage(test::RandomBitmap(3, 3, pf24bit, 1));
    EXPECT_FALSE(form->ButtonOriginal->isHidden());
    form->ButtonOriginal->click();
    EXPECT_TRUE(form->ButtonOriginal->isHidden());
    EXPECT_TRUE(test::SameBitmap(placeholder, form->Document().Current()));
    form->ButtonOpenFull->click();
    form->ButtonExpCon->click();
    EXPECT_EQ(form->ButtonExpCon->text(), "Contract Canvas");
    // Expanding moves the panel from 303 to 454, and the difference of 151 is the width of the
    // collapsed window; contracting moves it back.
    EXPECT_EQ(form->Panel3->x(), 454);
    form->ButtonExpCon->click();
    EXPECT_EQ(form->ButtonExpCon->text(), "Expand Canvas");
    EXPECT_EQ(form->Panel3->x(), 303);
    EXPECT_TRUE(form->Panel1->isVisibleTo(form.get()));
}

TEST_F(TForm1Test, LaunchesUseTheProgramFolderAndTheSettings) {
    auto form = Open();
    form->BitBtnMag->click();
    ASSERT_EQ(Services.Started.size(), 1u);
    EXPECT_EQ(Services.Started[0], Folder.File("peerglass"));
    form->LabelHostingClick();
    // The folder holds no settings file, so the address opened must be the default one.
    EXPECT_EQ(Services.Addresses.back().toStdString(), DefaultSettings().URL_location);
}

} // namespace
} // namespace qv
