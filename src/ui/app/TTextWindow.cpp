/*
 * Shows a text in an editable field and copies its current contents to the clipboard on request.
 * Copying and error messages both go through the services object, which is held by reference and
 * must outlive the window.
 */
#include "ui/app/TTextWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

TTextWindow::TTextWindow(const QString& text, IUiServices& services, QWidget* parent)
    : QDialog(parent)
    , MemoText(new QPlainTextEdit(text, this))
    , ButtonCopy(new QPushButton(QStringLiteral("&Copy"), this))
    , fServices(services) {
    setObjectName(QStringLiteral("TTextWindow"));
    setWindowTitle(QStringLiteral(" Recognised Text"));
    MemoText->setObjectName(QStringLiteral("MemoText"));
    // The constructor copies nothing itself, so a caller passing text must have put it on the
    // clipboard already for this note to hold. Later edits do not change the note.
    auto* note = new QLabel(text.isEmpty() ? QStringLiteral("No text was found in the picture.")
                                           : QStringLiteral("The text is on the clipboard. "
                                                            "Correct it here and copy it again."),
                            this);
    note->setWordWrap(true);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonCopy);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(MemoText);
    layout->addLayout(buttons);
    resize(460, 300);
    connect(ButtonCopy, &QPushButton::clicked, this, &TTextWindow::ButtonCopyClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void TTextWindow::ButtonCopyClick() {
    // Reads the field afresh, so corrections are included; on failure the window stays open for
    // another try.
    if (!fServices.SetClipboardText(MemoText->toPlainText())) {
        fServices.ShowMessage(this, TMessageKind::Error, QStringLiteral("Cannot open clipboard"));
    }
}

} // namespace qv
