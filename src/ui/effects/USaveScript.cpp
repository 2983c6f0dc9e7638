/*
 * Lets the user write an effect script line by line, by typing or by double-clicking effect names,
 * and saves it to a chosen file. The text box holds the only copy of the script: the list appends
 * to it, Clear empties it, and Lines turns it into the list that saving encodes. An event filter
 * on the text box takes over Enter before the editor or the dialog can act on it. The dialog is
 * accepted only after a successful write, so a cancelled or failed save leaves the text open for
 * another try.
 */
#include "ui/effects/USaveScript.h"

#include "core/base/FileIO.h"
#include "core/effects/EffectScript.h"
#include "core/effects/StringListText.h"
#include "platform/TextCodePage.h"
#include "ui/common/Place.h"
#include "ui/common/ProgramFont.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace qv {

namespace {

QPushButton* Button(QWidget* parent, const char* text, int left, int top) {
    auto* button = Place<QPushButton>(parent, left, top, 90, 25);
    button->setText(QString::fromLatin1(text));
    // Enter belongs to the text box, never to a button.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TScriptBox::TScriptBox(IUiServices& services, QWidget* parent)
    : QDialog(parent)
    , fServices(services) {
    setWindowTitle(QStringLiteral("New Script"));
    setFont(ProgramFont());
    setFixedSize(400, 262);

    Memo1 = Place<QPlainTextEdit>(this, 8, 8, 220, 212);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QPalette cream = Memo1->palette();
    cream.setColor(QPalette::Base, QColor(255, 251, 240));
    cream.setColor(QPalette::Text, Qt::black);
    Memo1->setPalette(cream);
    // Key presses in the text box now reach eventFilter first.
    Memo1->installEventFilter(this);

    auto* hint1 = Place<QLabel>(this, 238, 8, 154, 32);
    hint1->setText(QStringLiteral("Enter image effects in order of application."));
    hint1->setWordWrap(true);
    auto* hint2 = Place<QLabel>(this, 238, 42, 154, 32);
    hint2->setText(QStringLiteral("Separate effects and values with a comma."));
    hint2->setWordWrap(true);
    auto* heading = Place<QLabel>(this, 238, 80, 154, 16);
    heading->setText(QStringLiteral("Image Effects"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    ListBox1 = Place<QListWidget>(this, 238, 98, 154, 122);
    for (const std::string& name : ScriptEffectNames()) {
        ListBox1->addItem(QString::fromStdString(name));
    }
    ListBox1->setToolTip(QStringLiteral("Double-click to add effect."));

    ButtonSave = Button(this, "Save Script", 8, 229);
    ButtonClear = Button(this, "Clear", 138, 229);
    ButtonCancel = Button(this, "Cancel", 302, 229);

    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TScriptBox::ListBox1DblClick);
    connect(ButtonSave, &QPushButton::clicked, this, &TScriptBox::ButtonSaveClick);
    connect(ButtonClear, &QPushButton::clicked, this, &TScriptBox::ButtonClearClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    if (parent != nullptr) {
        // Lines up the two centres: a parent at (100, 100) sized 1000 by 700 has its centre at
        // (599, 449), and this dialog's is (199, 130), so it moves to (400, 319).
        move(parent->geometry().center() - rect().center());
    }
}

bool TScriptBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Memo1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter breaks no line; Ctrl+Enter does.
            if (key->modifiers().testFlag(Qt::ControlModifier)) {
                // textCursor() returns a copy, so it has to be set back for the editor to take up
                // its position. Inserting replaces selected text, as typing would.
                QTextCursor cursor = Memo1->textCursor();
                cursor.insertText(QStringLiteral("\n"));
                Memo1->setTextCursor(cursor);
            }
            // Reporting the key as handled keeps it from the editor, which would break the line,
            // for Shift+Enter as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QStringList TScriptBox::Lines() const {
    const QString text = Memo1->toPlainText();
    // Splitting an empty string yields one empty line, not none, so this case is answered first.
    if (text.isEmpty()) {
        return {};
    }
    QStringList lines = text.split(QLatin1Char('\n'));
    // "a\nb\n" splits into "a", "b" and "", and the last is dropped. Only one goes: "a\n\n" still
    // keeps its empty second line.
    if (text.endsWith(QLatin1Char('\n'))) {
        lines.removeLast();
    }
    return lines;
}

void TScriptBox::ListBox1DblClick() {
    const QListWidgetItem* item = ListBox1->currentItem();
    // The current item can be unselected, for example after a Ctrl+click, and then nothing is
    // added.
    if (item == nullptr || !item->isSelected()) {
        return;
    }
    QString text = Memo1->toPlainText();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) {
        text += QLatin1Char('\n');
    }
    // The name goes at the end of the script, wherever the caret was: "one" plus the item "two"
    // gives "one\ntwo". Replacing the whole text resets the caret and the undo history, so the
    // caret is moved to the end, ready for a comma and a value.
    Memo1->setPlainText(text + item->text());
    Memo1->moveCursor(QTextCursor::End);
}

void TScriptBox::ButtonClearClick() {
    Memo1->clear();
}

void TScriptBox::ButtonSaveClick() {
    const QStringList lines = Lines();
    // With no lines there is nothing to save, and the file dialog is not opened. A box holding
    // just a line break counts as one empty line and does get past this test.
    if (lines.isEmpty()) {
        return;
    }
    TFileDialogSpec request;
    request.Filter = QString::fromLatin1(kScriptFilter);
    request.DefaultExtension = QStringLiteral("qvn");
    request.FileName = "MyScript";
    request.PromptOverwrite = true;
    const auto choice = fServices.SaveFile(this, request);
    if (!choice) {
        return;
    }
    std::vector<std::string> text;
    for (const QString& line : lines) {
        // toStdString gives UTF-8; the code page comes in only when the lines are encoded below.
        text.push_back(line.toStdString());
    }
    // Encoding runs inside the try as well, so an exception from either step is shown to the user
    // and the dialog stays open with its text.
    try {
        // Written whole through a temporary file: a failed save leaves an existing file as it was.
        WriteFileAtomically(choice->Path, EncodeTextLines(text, platform::SystemTextCodePage()));
    } catch (const std::exception& error) {
        fServices.ShowMessage(this, TMessageKind::Error, QString::fromUtf8(error.what()));
        return;
    }
    accept();
}

} // namespace qv
