/*
 * Builds the dialog around one read-only field and keeps a copied key from staying on the
 * clipboard after the dialog has gone. Copy sets a flag, and both ways out, done() and the
 * destructor, run the same clean-up, which acts on that flag and does nothing when Copy was not
 * pressed.
 */
#include "ui/steg/TPrivateKeyDialog.h"

#include "ui/common/ProgramFont.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

TPrivateKeyDialog::TPrivateKeyDialog(const QString& privateKey, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Private Key"));
    setFont(ProgramFont());
    auto* explanation = new QLabel(
        QStringLiteral("Enter this private key to decode what the public key encodes:"), this);
    EditPrivate = new QLineEdit(privateKey, this);
    EditPrivate->setReadOnly(true);
    EditPrivate->setMinimumWidth(320);
    EditPrivate->setCursorPosition(0);
    ButtonCopy = new QPushButton(QStringLiteral("&Copy"), this);
    ButtonClose = new QPushButton(QStringLiteral("Close"), this);
    ButtonClose->setDefault(true);
    connect(ButtonCopy, &QPushButton::clicked, this, &TPrivateKeyDialog::ButtonCopyClick);
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonCopy);
    buttons->addWidget(ButtonClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addWidget(EditPrivate);
    layout->addLayout(buttons);
}

TPrivateKeyDialog::~TPrivateKeyDialog() {
    // A dialog destroyed without closing (its owner went first) leaves no key behind either.
    TakeKeyOffClipboard();
    // Cleared only after the clipboard check, which compares the clipboard with this field's text.
    EditPrivate->clear();
}

void TPrivateKeyDialog::ButtonCopyClick() {
    QGuiApplication::clipboard()->setText(EditPrivate->text());
    fCopied = true;
}

// The Close button's accept() and Escape's reject() both end up here, so the clean-up runs however
// the user closes the dialog.
void TPrivateKeyDialog::done(int result) {
    TakeKeyOffClipboard();
    QDialog::done(result);
}

void TPrivateKeyDialog::TakeKeyOffClipboard() {
    if (!fCopied) {
        return;
    }
    // Reset first, so that the destructor, which runs this again after done(), leaves the
    // clipboard alone.
    fCopied = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->text() == EditPrivate->text()) {
        clipboard->clear();
    }
}

} // namespace qv
