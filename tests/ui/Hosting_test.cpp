// GCC 12 at -O2 reports a std::optional<QString> in the fake's answer queues as maybe
// uninitialized when this file inlines them; the queues are sound, the report is a false positive.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "FakeServices.h"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include "core/app/HostingServices.h"
#include "support/TestSupport.h"
#include "ui/app/TForm1.h"
#include "ui/effects/UConfigH.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

// Selects and clicks a node of the tree: group `group`, its service `service` (-1: the group).
void Pick(TFormConfigH& dialog, int group, int service) {
    QTreeWidgetItem* item = dialog.TreeView1->topLevelItem(group);
    if (service >= 0) {
        item = item->child(service);
    }
    dialog.TreeView1->setCurrentItem(item);
    // Changing the current item from code is not a click, so the click handler is called directly.
    dialog.TreeView1Click();
}

class HostingTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = std::make_unique<TForm1>(TForm1Options{Folder.File("quorvane")}, Services);
        // Set after the window is built, so these are the texts the dialog has to open with and
        // Cancel has to preserve.
        Form->Settings().URL_name = "My host";
        Form->Settings().URL_location = "https://example.org/upload";
    }
    test::TTempFolder Folder;
    test::TFakeServices Services;
    std::unique_ptr<TForm1> Form;
};

TEST_F(HostingTest, TheTreeShowsTheTableInThreeGroups) {
    TFormConfigH dialog;
    QTreeWidget& tree = *dialog.TreeView1;
    ASSERT_EQ(tree.topLevelItemCount(), 3);
    // The table is flat, each group row being followed by its services. One running position
    // covers it: group 0 is at 0 with services 1 to 12, group 1 at 13 with 14 and 15, group 2 at
    // 16 with 17 to 21, which makes 22 rows.
    std::size_t position = 0;
    for (int g = 0; g < tree.topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = tree.topLevelItem(g);
        EXPECT_TRUE(HostingNodes()[position].IsGroup);
        // Steps past the group row, so the inner loop starts at the group's first service.
        EXPECT_EQ(group->text(0).toStdString(), HostingNodes()[position++].Caption);
        for (int s = 0; s < group->childCount(); ++s) {
            EXPECT_EQ(group->child(s)->text(0).toStdString(), HostingNodes()[position++].Caption);
        }
    }
    EXPECT_EQ(position, HostingNodes().size());
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 12);
    EXPECT_EQ(tree.topLevelItem(1)->childCount(), 2);
    EXPECT_EQ(tree.topLevelItem(2)->childCount(), 5);
}

TEST_F(HostingTest, PickingAServiceFillsBothFieldsAndAGroupNothing) {
    TFormConfigH dialog;
    dialog.SetLink("a", "b");
    Pick(dialog, 1, 0); // first FTP service, position 14
    // The caption of the row goes into the address field and its link text into the name field.
    EXPECT_EQ(dialog.EditURL->text().toStdString(), HostingNodes()[14].Caption);
    EXPECT_EQ(dialog.EditName->text().toStdString(), HostingNodes()[14].LinkText);
    Pick(dialog, 2, -1);
    // Picking a group row must leave the earlier service in the fields.
    EXPECT_EQ(dialog.EditURL->text().toStdString(), HostingNodes()[14].Caption);
    dialog.TreeView1->clearSelection();
    Pick(dialog, 2, 4);
    // Group 2 is at position 16, so its service 4 is at 16 + 1 + 4 = 21.
    EXPECT_EQ(dialog.EditName->text().toStdString(), HostingNodes()[21].LinkText);
}

TEST_F(HostingTest, OkTakesTheFieldsAndCancelChangesNothing) {
    // Cancel has to run first: OK stores the picked service, after which the dialog would no
    // longer open with the texts expected below.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        const auto scope = Services.Drive<TFormConfigH>([ok](TFormConfigH& dialog) {
            EXPECT_EQ(dialog.EditName->text(), "My host");
            EXPECT_EQ(dialog.EditURL->text(), "https://example.org/upload");
            dialog.ButtonMore->click();
            // Service 0 of group 0 is table position 1, the row the checks after the click compare
            // with.
            Pick(dialog, 0, 0);
            (ok ? dialog.ButtonOK : dialog.ButtonCancel)->click();
        });
        Form->ButtonConfigH->click();
        EXPECT_EQ(Form->Settings().URL_name, ok ? HostingNodes()[1].LinkText : "My host");
        EXPECT_EQ(Form->Settings().URL_location,
                  ok ? HostingNodes()[1].Caption : "https://example.org/upload");
        // The label on the main window has to match the stored name after either button.
        EXPECT_EQ(Form->LabelHosting->text().toStdString(), Form->Settings().URL_name);
    }
    EXPECT_TRUE(Services.Messages.empty());
}

TEST_F(HostingTest, TheNameTakesSixteenCharactersButALongerStoredNameSurvivesOk) {
    TFormConfigH typed;
    typed.SetLink(QString(), QString());
    // Sent as key presses, so the field's length limit applies as it does for a user: of the 20
    // letters only a to p are taken.
    QTest::keyClicks(typed.EditName, QStringLiteral("abcdefghijklmnopqrst"));
    EXPECT_EQ(typed.EditName->text(), "abcdefghijklmnop");

    // 22 characters, longer than can be typed. OK without an edit must store it whole and not a
    // version cut to 16.
    Form->Settings().URL_name = "A name of twenty-two c";
    const auto scope =
        Services.Drive<TFormConfigH>([](TFormConfigH& dialog) { dialog.ButtonOK->click(); });
    Form->ButtonConfigH->click();
    EXPECT_EQ(Form->Settings().URL_name, "A name of twenty-two c");
}

TEST_F(HostingTest, MoreThenLessReturnsToTheCompactSizeAndPlace) {
    QPoint placed;
    const auto scope = Services.Drive<TFormConfigH>([&](TFormConfigH& dialog) {
        placed = dialog.pos();
        EXPECT_EQ(dialog.size(), QSize(257, 118));
        // The runner takes the place of exec(), so the dialog itself may not be showing.
        // isVisibleTo tells whether the tree would appear if it were.
        EXPECT_FALSE(dialog.TreeView1->isVisibleTo(&dialog));
        dialog.ButtonMore->click();
        EXPECT_EQ(dialog.ButtonMore->text(), "Less \u00AB");
        EXPECT_EQ(dialog.size(), QSize(465, 209));
        // The dialog grows from 118 to 209 in height, by 91, and moves up by the same 91, so its
        // bottom edge stays where it was.
        EXPECT_EQ(dialog.pos(), placed - QPoint(0, 91));
        EXPECT_TRUE(dialog.TreeView1->isVisibleTo(&dialog));
        EXPECT_EQ(dialog.ButtonOK->pos(), QPoint(8, 145));
        EXPECT_EQ(dialog.ButtonCancel->pos(), QPoint(8, 176));
        // The button keeps its place on the screen: 176 in a dialog that moved up by 91 is the old
        // 85, so a second click at the same spot folds the dialog again.
        EXPECT_EQ(dialog.ButtonMore->pos(), QPoint(174, 176));
        dialog.ButtonMore->click();
        EXPECT_EQ(dialog.ButtonMore->text(), "More \u00BB");
        EXPECT_EQ(dialog.size(), QSize(257, 118));
        EXPECT_EQ(dialog.pos(), placed);
        EXPECT_FALSE(dialog.TreeView1->isVisibleTo(&dialog));
        EXPECT_EQ(dialog.ButtonOK->pos(), QPoint(8, 85));
        EXPECT_EQ(dialog.ButtonCancel->pos(), QPoint(91, 85));
        EXPECT_EQ(dialog.ButtonMore->pos(), QPoint(174, 85));
        dialog.reject();
    });
    // The window is shown before the dialog opens, as the dialog's place is worked out from the
    // window's position on the screen.
    Form->ShowFullWindow();
    Form->ButtonConfigH->click();
    EXPECT_EQ(placed, Form->mapToGlobal(QPoint(0, 330)));
}

} // namespace
} // namespace qv
