/*
 * Runs effect scripts through the main window's menu and through the script editor, with fake
 * services standing in for the file dialogs. A test queues the dialog's answer first and triggers
 * the action afterwards; the fakes then hold the dialog requests and messages to check. A run is
 * judged by three things: the picture against the core effects applied directly, the lines logged
 * in the window's memo, and whether the original-image button is shown. The editor is also tested
 * alone, and a last test saves a script there and runs it. One test holds the help page to the
 * behaviour checked here.
 */
#include "FakeServices.h"
#include "core/base/FileIO.h"
#include "core/effects/EffectScript.h"
#include "core/effects/UImageEffects.h"
#include "support/TestSupport.h"
#include "ui/app/TForm1.h"
#include "ui/effects/USaveScript.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// The main window with a fresh picture for each test. Form comes after Folder and Services, which
// it is built from, so it is destroyed before them.
class ScriptsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = std::make_unique<TForm1>(TForm1Options{Folder.File("quorvane")}, Services);
        Form->InstallNewImage(Picture);
    }

    // Looks the entry up by object name, so the visible wording of the menu does not matter. FAIL
    // needs a void function and leaves just this one: the calling test goes on and may report
    // follow-up failures.
    void Trigger(const char* action) {
        for (QAction* item : Form->PopupMenuImgScript->actions()) {
            if (item->objectName() == QLatin1String(action)) {
                item->trigger();
                return;
            }
        }
        FAIL() << "no menu entry " << action;
    }
    // Runs a script file holding `bytes` through "Run Script...".
    void Run(const std::string& bytes) {
        const std::string path = Folder.File("run.qvn");
        // The bytes reach the file unchanged, so a test decides on line ends and encoding itself.
        // A second run in the same test overwrites the file.
        WriteFileAtomically(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        Services.OpenAnswers.push_back(path);
        Trigger("RunScript1");
    }
    // Splitting an empty text gives a list with one empty string, not an empty list, so tests for
    // an empty memo look at its text directly.
    QStringList Notes() const { return Form->Memo1->toPlainText().split(QLatin1Char('\n')); }
    const TBitmap& Current() { return Form->Document().Current(); }
    bool OriginalShown() { return !Form->ButtonOriginal->isHidden(); }

    test::TTempFolder Folder;
    test::TFakeServices Services;
    TBitmap Picture = test::RandomBitmap(17, 11, pf24bit, 7);
    std::unique_ptr<TForm1> Form;
};

// Logged ahead of the script's own lines by a run whose file could be read.
const QString kSeparator = QStringLiteral("- - - - - - - - - - - - - - - -");

// Lines are logged as written, the comment and the stop line included, while "negative" after the
// stop line is neither logged nor applied. "posterize, 40" and "Sepia,25" show that a space after
// the comma and a capital letter are accepted.
TEST_F(ScriptsTest, RunLogsEveryLineReadAppliesInOrderAndStopsAtTheStopLine) {
    Run("# warm look\r\nposterize, 40\r\nSepia,25\r\ngold\r\n!\r\nnegative\r\n");
    EXPECT_TRUE(Services.Messages.empty());
    ASSERT_EQ(Services.OpenSpecs.size(), 1u);
    EXPECT_EQ(Services.OpenSpecs[0].Filter, "Quorvane (*.qvn)|*.qvn|Text File (*.txt)|*.txt");
    EXPECT_EQ(Services.OpenSpecs[0].Folder, Form->ProgramFolder());
    EXPECT_EQ(Notes(),
              QStringList({kSeparator, "# warm look", "posterize, 40", "Sepia,25", "gold", "!"}));
    TBitmap expected = Picture;
    // The innermost call runs first and the effects change expected in place, so the order is
    // posterize, sepia, gold, as in the script.
    Gold(Sepia(Posterize(expected, 40), 25));
    EXPECT_TRUE(test::SameBitmap(expected, Current()));
    EXPECT_TRUE(OriginalShown());
    Form->ButtonOriginal->click();
    EXPECT_TRUE(test::SameBitmap(Picture, Current()));
}

TEST_F(ScriptsTest, AnErrorEndsTheRunKeepingEarlierEffectsWithoutOriginalImage) {
    const struct {
        const char* Name;
        const char* Script;
        const char* Message; // empty: the routine's own error
    } cases[] = {
        {"not a number", "negative\nflaxen, x\nsepia,20\n", "'x' is not a valid integer value"},
        {"posterize 0", "negative\nposterize,0\nsepia,20\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Picture, memo and messages start afresh, so the counts below belong to this case and its
        // negative is not applied on top of the previous one.
        Form->InstallNewImage(Picture);
        Form->Memo1->clear();
        Services.Messages.clear();
        Run(c.Script);
        ASSERT_EQ(Services.Messages.size(), 1u);
        EXPECT_EQ(Services.Messages[0].Kind, TMessageKind::Error);
        if (*c.Message != '\0') {
            EXPECT_EQ(Services.Messages[0].Text, c.Message);
        }
        // The separator, "negative" and the failing line make three: a line is logged before its
        // effect is tried.
        EXPECT_EQ(Notes().size(), 3) << Form->Memo1->toPlainText().toStdString();
        TBitmap expected = Picture;
        Negative(expected);
        EXPECT_TRUE(test::SameBitmap(expected, Current()));
        EXPECT_FALSE(OriginalShown());
    }
}

// A run that ends without an error shows the button even if no pixel changed.
TEST_F(ScriptsTest, EmptyFileLogsTheSeparatorAndShowsOriginalImage) {
    Run("");
    EXPECT_EQ(Form->Memo1->toPlainText(), kSeparator);
    EXPECT_TRUE(OriginalShown());
    EXPECT_TRUE(test::SameBitmap(Picture, Current()));
}

// A dismissed dialog is silent and an unreadable file gives one error. Neither leaves a separator
// in the memo, so the log must not begin before the file has been read.
TEST_F(ScriptsTest, CancelledOrUnreadableFileLogsNothing) {
    Services.OpenAnswers.push_back(std::nullopt);
    Trigger("RunScript1");
    EXPECT_TRUE(Services.Messages.empty());
    Services.OpenAnswers.push_back(Folder.File("missing.qvn"));
    Trigger("RunScript1");
    ASSERT_EQ(Services.Messages.size(), 1u);
    EXPECT_EQ(Services.Messages[0].Kind, TMessageKind::Error);
    EXPECT_TRUE(Form->Memo1->toPlainText().isEmpty());
    EXPECT_FALSE(OriginalShown());
}

TEST_F(ScriptsTest, CancellingTheProgressPutsTheWholeRunBackAndMarksItsLines) {
    Form->Memo1->setPlainText(QStringLiteral("my note"));
    // The answer turns false from 0.6 on. The expected log places that within the second of the
    // three lines: "sepia,30" is logged, "flaxen" is not.
    const auto answer = Services.AnswerProgress([](double fraction) { return fraction < 0.6; });
    Run("negative\nsepia,30\nflaxen\n");
    EXPECT_TRUE(Services.Messages.empty());
    // The negative had already been applied by then, so cancelling must undo finished lines as
    // well as the interrupted one.
    EXPECT_TRUE(test::SameBitmap(Picture, Current()));
    EXPECT_FALSE(OriginalShown());
    EXPECT_EQ(Notes(), QStringList({"my note", kSeparator, "negative", "sepia,30",
                                    "- - - - run cancelled, the image is as before - - - -"}));
}

// In the second script 0xE9 would have to be followed by continuation bytes in UTF-8 but meets a
// carriage return, so the file is read as Windows-1252. Both spellings end up as the same letter
// in the memo.
TEST_F(ScriptsTest, AScriptWithoutByteOrderMarkIsReadAsUtf8WhenItIsValidUtf8) {
    Run("# caf\xC3\xA9 \xCE\xB1\r\nnegative\r\n");
    Run("# caf\xE9\r\n"); // not UTF-8: Windows-1252
    EXPECT_EQ(Notes(), QStringList({kSeparator, QString::fromUtf8("# caf\xC3\xA9 \xCE\xB1"),
                                    "negative", kSeparator, QString::fromUtf8("# caf\xC3\xA9")}));
}

TEST(HelpPage, SaysWhatAFailedOrCancelledScriptLeaves) {
    const auto bytes = ReadFileBytes(QV_HELP_PAGE);
    const QString page = QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()),
                                           static_cast<qsizetype>(bytes.size()));
    const qsizetype start = page.indexOf(QStringLiteral("id=\"scripts\""));
    ASSERT_GE(start, 0);
    // The section runs from its id to the next h2 heading. simplified() turns line breaks and runs
    // of spaces into single spaces, so a sentence wrapped in the page source still matches.
    const QString section =
        page.mid(start, page.indexOf(QStringLiteral("<h2"), start) - start).simplified();
    // "Original Image" does not undo a run that failed; the help must not promise it.
    EXPECT_FALSE(section.contains(QStringLiteral("undoes a script like any effect")));
    EXPECT_TRUE(section.contains(QStringLiteral("The lines before it stay applied and the run "
                                                "does not show <em>Original Image</em>")));
    // The same words the memo gets on a cancelled run; changing that message means changing the
    // page too.
    EXPECT_TRUE(section.contains(QStringLiteral("run cancelled, the image is as before")));
}

// The editor alone, without a main window. Box follows Services because it is built from it.
class ScriptBoxTest : public ::testing::Test {
protected:
    test::TTempFolder Folder;
    test::TFakeServices Services;
    TScriptBox Box{Services};
};

// Return and the keypad's Enter are separate key codes and both must leave the text alone; with
// Ctrl, Return breaks the line.
TEST_F(ScriptBoxTest, EnterBreaksNoLineButCtrlEnterDoes) {
    Box.Memo1->setFocus();
    QTest::keyClicks(Box.Memo1, QStringLiteral("sepia,20"));
    QTest::keyClick(Box.Memo1, Qt::Key_Return);
    QTest::keyClick(Box.Memo1, Qt::Key_Enter);
    EXPECT_EQ(Box.Memo1->toPlainText(), "sepia,20");
    QTest::keyClick(Box.Memo1, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(Box.Memo1, QStringLiteral("gold"));
    EXPECT_EQ(Box.Lines(), QStringList({"sepia,20", "gold"}));
    // Rejected is also a dialog's result before it closes, so this rules out that Enter set off an
    // accepting button.
    EXPECT_EQ(Box.result(), QDialog::Rejected) << "Enter pressed no button";
}

TEST_F(ScriptBoxTest, DoubleClickAppendsTheSelectedNameAsANewLastLine) {
    ASSERT_EQ(Box.ListBox1->count(), 9);
    Box.ListBox1DblClick();
    EXPECT_TRUE(Box.Memo1->toPlainText().isEmpty()) << "nothing selected";
    Box.ListBox1->setCurrentRow(1);
    Box.ListBox1DblClick();
    EXPECT_EQ(Box.Memo1->toPlainText(), "purple haze") << "no comma, no value";
    // This text ends in a line break and "a" below does not. The name must land on its own line in
    // both cases, with no blank line before it.
    Box.Memo1->setPlainText(QStringLiteral("purple haze, 30\n"));
    Box.ListBox1->setCurrentRow(8);
    Box.ListBox1DblClick();
    EXPECT_EQ(Box.Lines(), QStringList({"purple haze, 30", "gold"}));
    Box.Memo1->setPlainText(QStringLiteral("a"));
    Box.ListBox1->setCurrentRow(3);
    Box.ListBox1DblClick();
    EXPECT_EQ(Box.Lines(), QStringList({"a", "negative"}));
    Box.ButtonClear->click();
    EXPECT_TRUE(Box.Lines().isEmpty());
}

TEST_F(ScriptBoxTest, SaveWritesUtf8WithCrLfAfterEveryLineAndCloses) {
    const std::string path = Folder.File("out.qvn");
    // Linux's code page is UTF-8: Greek and Cyrillic comments survive, no '?' in their place.
    Box.Memo1->setPlainText(
        QString::fromUtf8("sepia,20\ncaf\xC3\xA9\n\n# \xCE\xB1\xD0\xB1\nnegative"));
    Services.SaveAnswers.push_back(TSaveChoice{path, 1});
    Box.ButtonSave->click();
    ASSERT_EQ(Services.SaveSpecs.size(), 1u);
    const TFileDialogSpec& request = Services.SaveSpecs[0];
    EXPECT_EQ(request.FileName, "MyScript");
    EXPECT_EQ(request.DefaultExtension, "qvn");
    EXPECT_EQ(request.Filter, "Quorvane (*.qvn)|*.qvn|Text File (*.txt)|*.txt");
    EXPECT_TRUE(request.PromptOverwrite);
    // The blank line is kept as a bare CR LF, and "negative" gets one too although the typed text
    // has no break after it.
    const std::string expected =
        "sepia,20\r\ncaf\xC3\xA9\r\n\r\n# \xCE\xB1\xD0\xB1\r\nnegative\r\n";
    EXPECT_EQ(ReadFileBytes(path), std::vector<std::uint8_t>(expected.begin(), expected.end()));
    EXPECT_EQ(Box.result(), QDialog::Accepted);
}

// Three attempts: an empty box opens no dialog, a dismissed dialog says nothing, and a path in a
// folder that does not exist gives one error. That makes two requests and one message, with the
// text still there to save again.
TEST_F(ScriptBoxTest, NothingToSaveOrACancelledOrFailedSaveKeepsTheEditorOpen) {
    Box.ButtonSave->click();
    EXPECT_TRUE(Services.SaveSpecs.empty()) << "an empty box asks for no file";

    Box.Memo1->setPlainText(QStringLiteral("gold"));
    Services.SaveAnswers.push_back(std::nullopt);
    Box.ButtonSave->click();
    Services.SaveAnswers.push_back(TSaveChoice{Folder.File("no/such/folder/a.qvn"), 1});
    Box.ButtonSave->click();
    EXPECT_EQ(Services.SaveSpecs.size(), 2u);
    ASSERT_EQ(Services.Messages.size(), 1u);
    EXPECT_EQ(Services.Messages[0].Kind, TMessageKind::Error);
    EXPECT_EQ(Box.result(), QDialog::Rejected);
    EXPECT_EQ(Box.Memo1->toPlainText(), "gold");
}

TEST_F(ScriptsTest, AScriptSavedFromTheEditorRunsAsTypedLines) {
    const std::string path = Folder.File("saved.qvn");
    const QStringList typed = {"Purple Haze, 30", "relief,60", "#sepia,20", "emboss,1"};
    Services.SaveAnswers.push_back(TSaveChoice{path, 1});
    // Set up before the menu entry is triggered, because the editor is filled and saved while that
    // trigger is running.
    const auto scope = Services.Drive<TScriptBox>([&](TScriptBox& box) {
        box.Memo1->setPlainText(typed.join(QLatin1Char('\n')));
        box.ButtonSave->click();
    });
    Trigger("NewScript1");
    Services.OpenAnswers.push_back(path);
    Trigger("RunScript1");

    std::vector<std::string> lines;
    for (const QString& line : typed) {
        lines.push_back(line.toStdString());
    }
    TBitmap expected = Picture;
    // The same lines go straight to the core, without editor or file. Equal pictures show that
    // saving with CR LF and reading back changed nothing that matters to the effects.
    RunScript(lines, expected, {});
    EXPECT_TRUE(test::SameBitmap(expected, Current()));
    EXPECT_TRUE(Services.Messages.empty());
}

} // namespace
} // namespace qv
