/*
 * Starts the program from a test's folder and works its main window through simulated keys and
 * clicks. The actions rest on the window found at construction, so a test checks Started() first:
 * the stored identifier is dereferenced without a check. Positions are read anew from the X server
 * and added to the designed client coordinates.
 */
#include "support/MainWindowDriver.h"

#include <QThread>

#include <gtest/gtest.h>

namespace qv::wine {

// fProgram is declared before fWindow, so the process already exists when its pid narrows the
// window search.
TMainWindow::TMainWindow(const TProgramFolder& folder, const QProcessEnvironment& environment)
    : fProgram(std::make_unique<TWineProgram>(folder.Program("quorvane.exe"), QStringList{},
                                              environment))
    , fWindow(WaitForWindow(QStringLiteral("^QVN$"), fProgram->Pid())) {}

QPoint TMainWindow::Origin() const {
    return GeometryOf(fWindow->Id).topLeft();
}

bool TMainWindow::Focus() const {
    return wine::Focus(fWindow->Id);
}

void TMainWindow::Press(const QStringList& keys) const {
    EXPECT_TRUE(Focus());
    Keys(keys);
}

bool AnswerFileDialog(const QString& title, qint64 pid, const fs::path& file,
                      const QString& typeLetter) {
    const auto dialog = WaitForWindow(QStringLiteral("^ ?%1 ?$").arg(title), pid);
    if (!dialog) {
        ADD_FAILURE() << "no dialog " << title.toStdString();
        return false;
    }
    // wine's own file dialog opens with the focus in the file name field; the type list is the
    // next control in the tab order.
    // The dialog fills its list and sets the focus after it maps.
    QThread::msleep(500);
    Focus(dialog->Id);
    if (!typeLetter.isEmpty()) {
        // Tab leaves the name field for the type list, the letter selects the entry, and shift+Tab
        // returns so that the path lands in the name field.
        Keys({"Tab", typeLetter.toLower(), "shift+Tab"});
    }
    Keys({"ctrl+a"});
    Type(QString::fromStdString(WindowsPath(file)));
    Keys({"Return"});
    // True means only that the dialog closed, not that the file was read or written.
    return WaitUntilGone(QStringLiteral("^ ?%1 ?$").arg(title), pid);
}

bool TMainWindow::Load(const fs::path& file) const {
    Press({"ctrl+o"});
    return AnswerFileDialog(QStringLiteral("Load Image"), fProgram->Pid(), file);
}

bool TMainWindow::Save(const fs::path& file, const QString& typeLetter) const {
    Press({"ctrl+s"});
    return AnswerFileDialog(QStringLiteral("Save Image"), fProgram->Pid(), file, typeLetter);
}

void TMainWindow::ApplyEffect(int row) const {
    Focus();
    Click(At(place::EffectListFull));
    QThread::msleep(400);
    // Home makes the count independent of the earlier selection: row 2 sends Home, Down, Down,
    // Return.
    QStringList keys{"Home"};
    for (int i = 0; i < row; ++i) {
        keys << "Down";
    }
    keys << "Return";
    Keys(keys);
    QThread::msleep(200);
    Click(At(place::ApplyEffectFull));
}

bool TMainWindow::Close() {
    Press({"alt+F4"});
    return fProgram->WaitForEnd();
}

TBitmap TMainWindow::ShownPicture(QSize size) const {
    return ScreenPicture(QRect(At(place::Picture), size));
}

} // namespace qv::wine
