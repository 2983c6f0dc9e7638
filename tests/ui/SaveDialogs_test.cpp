// The save dialogs as the user meets them: the real file dialog, a filter chosen in its list with
// the keyboard and a name typed without an extension.
#include "core/base/FileIO.h"
#include "support/TestSupport.h"
#include "ui/app/TForm1.h"
#include "ui/effects/USaveScript.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace qv {
namespace {

/// Answers the next file dialog: goes to `folder`, moves down its filter list `filterSteps` times
/// with the arrow key, types `name` into the name box and presses Enter. A dialog it cannot drive
/// is rejected, so a failing test never hangs.
class TFileDialogDriver {
public:
    TFileDialogDriver(QString folder, int filterSteps, QString name)
        : fFolder(std::move(folder))
        , fFilterSteps(filterSteps)
        , fName(std::move(name)) {
        QObject::connect(&fTimer, &QTimer::timeout, [this] { Drive(); });
        fTimer.start(0);
    }
    bool Drove = false;

private:
    void Drive() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || Drove) {
            return;
        }
        fTimer.stop();
        auto* filters = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (filters == nullptr || edit == nullptr) {
            ADD_FAILURE() << "not the widget-based file dialog";
            dialog->reject();
            return;
        }
        Drove = true;
        QApplication::setActiveWindow(dialog);
        dialog->setDirectory(fFolder);
        filters->setFocus();
        for (int i = 0; i < fFilterSteps; ++i) {
            QTest::keyClick(filters, Qt::Key_Down);
        }
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, fName);
        QTest::keyClick(edit, Qt::Key_Return);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "Enter did not accept the dialog";
            dialog->reject();
        }
    }

    QString fFolder;
    int fFilterSteps;
    QString fName;
    QTimer fTimer;
};

std::string Head(const std::string& path, std::size_t count) {
    const auto bytes = ReadFileBytes(path);
    return std::string(bytes.begin(),
                       bytes.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes.size())));
}

TEST(SaveDialogs, SaveGivesANameWithoutExtensionTheChosenFiltersExtension) {
    test::TTempFolder folder;
    TForm1 form(TForm1Options{folder.File("quorvane")}, DesktopServices());
    form.InstallNewImage(test::RandomBitmap(9, 7, pf24bit, 3));
    const struct {
        int FilterSteps = 0;
        const char* Typed = nullptr;
        const char* Written = nullptr;
        std::string Signature;
    } cases[] = {
        {0, "shot-a", "shot-a.jpg", "\xFF\xD8\xFF"},
        {1, "shot-b", "shot-b.png", "\x89PNG"},
        {2, "shot-c", "shot-c.bmp", "BM"},
        // A typed extension is kept; the filter still decides the format.
        {1, "shot-d.jpg", "shot-d.jpg", "\x89PNG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Written);
        TFileDialogDriver driver(QString::fromStdString(folder.Path()), c.FilterSteps,
                                 QString::fromLatin1(c.Typed));
        form.ButtonSave->click();
        ASSERT_TRUE(driver.Drove);
        ASSERT_TRUE(std::filesystem::exists(folder.File(c.Written)));
        EXPECT_EQ(Head(folder.File(c.Written), c.Signature.size()), c.Signature);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.File("shot-b.jpg")));
}

TEST(SaveDialogs, SaveScriptGivesTheChosenFiltersExtension) {
    test::TTempFolder folder;
    const struct {
        int FilterSteps;
        const char* Written;
    } cases[] = {
        {0, "MyScript.qvn"},
        {1, "MyScript.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Written);
        TScriptBox box(DesktopServices());
        box.Memo1->setPlainText(QStringLiteral("gold"));
        TFileDialogDriver driver(QString::fromStdString(folder.Path()), c.FilterSteps,
                                 QStringLiteral("MyScript"));
        box.ButtonSave->click();
        ASSERT_TRUE(driver.Drove);
        EXPECT_EQ(Head(folder.File(c.Written), 6), "gold\r\n");
        std::filesystem::remove(folder.File(c.Written));
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path())) << "no other file was written";
    }
}

} // namespace
} // namespace qv
