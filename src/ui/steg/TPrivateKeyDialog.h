// Shows the private key that decodes what a public key encodes, read-only, with a Copy button.
// Encode derives this key from the public key but never tells it; without it nothing encoded
// could be decoded again.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace qv {

class TPrivateKeyDialog : public QDialog {
    Q_OBJECT
public:
    /// `privateKey` is shown read-only; nothing of it is written anywhere.
    explicit TPrivateKeyDialog(const QString& privateKey, QWidget* parent = nullptr);
    /// Clears the shown key before the dialog goes.
    ~TPrivateKeyDialog() override;

    /// Puts the shown key on the clipboard, until the dialog closes.
    void ButtonCopyClick();
    /// Closes the dialog; a key that Copy put on the clipboard is taken off again if the
    /// clipboard still holds it (what was copied since stays).
    void done(int result) override;

    QLineEdit* EditPrivate = nullptr;
    QPushButton* ButtonCopy = nullptr;
    QPushButton* ButtonClose = nullptr;

private:
    void TakeKeyOffClipboard();
    bool fCopied = false;
};

} // namespace qv
