// The main window's steganography commands: Encode hides an encrypted file in the current image,
// Decode loads a bitmap and recovers the file hidden in it. The work is the core's Encode and
// Decode; this file asks for the files, shows the outcome and opens the results.
#include "core/app/BringInPicture.h"
#include "core/base/SecureWipe.h"
#include "core/image/PictureFile.h"
#include "core/steg/StegCommands.h"
#include "core/steg/StegPayload.h"
#include "ui/app/TForm1.h"
#include "ui/common/TWaitCursor.h"
#include "ui/steg/TPrivateKeyDialog.h"
#include "ui/widgets/TColorOnFocusEdit.h"

#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <string>

namespace qv {

namespace {

const char* const TextFileFilter = "Text File (*.txt)|*.txt";
const char* const BitmapFilter = "Windows Bitmap (*.bmp)|*.bmp";

/// A key field's text as UTF-16, wiped when the command ends. The text never goes to a log
/// or a file.
class TKeyText {
public:
    explicit TKeyText(const QString& text)
        : fText(text.toStdU16String()) {}
    [[nodiscard]] std::u16string_view View() const noexcept { return fText; }

private:
    std::u16string fText;
    TWipeOnExit<std::u16string> fWipe{fText};
};

/// Empties a key field when the command ends, however it ends, so that the key does not stay in
/// the window: its undo history goes with it, and the text it held is overwritten.
class TEmptyOnExit {
public:
    explicit TEmptyOnExit(QLineEdit& field) noexcept
        : fField(field) {}
    ~TEmptyOnExit() {
        QString text = fField.text();
        // setText drops the field's reference and its history, so this copy is normally the
        // text's last holder and data() writes into the buffer the field used.
        fField.setText(QString());
        SecureWipe(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    }
    TEmptyOnExit(const TEmptyOnExit&) = delete;
    TEmptyOnExit& operator=(const TEmptyOnExit&) = delete;

private:
    QLineEdit& fField;
};

TMessageKind KindOf(TStegBox box) {
    return box == TStegBox::Information ? TMessageKind::Information : TMessageKind::Error;
}

} // namespace

void TForm1::ButtonEncodeClick() {
    const TEmptyOnExit emptied(*EditEncode);
    const TKeyText publicKey(EditEncode->text());
    if (const TStegResult check = CheckPublicKey(publicKey.View()); !check.Succeeded()) {
        fServices.ShowMessage(this, KindOf(check.Box), QString::fromStdString(check.Message));
        return;
    }
    TFileDialogSpec request;
    request.Filter = QString::fromLatin1(TextFileFilter);
    const auto chosen = fServices.OpenFile(this, request);
    if (!chosen) {
        return;
    }
    if (const TStegResult check = CheckEncodeFile(*chosen); !check.Succeeded()) {
        fServices.ShowMessage(this, KindOf(check.Box), QString::fromStdString(check.Message));
        return;
    }
    // A number typed but not yet confirmed counts, brought into 1..8 as the spin box does.
    SpinEditBits->interpretText();
    const int bits = std::clamp(SpinEditBits->value(), 1, 8);

    TStegResult result;
    {
        const TWaitCursor busy;
        const auto progress = fServices.StartProgress(this, QStringLiteral("Encoding..."));
        result = Encode(*chosen, fDocument.Current(), publicKey.View(), bits, progress->Hook());
    }
    if (result.Outcome == TStegOutcome::Cancelled) {
        return; // nothing written, the image as it was
    }
    if (result.CurrentImageTo24Bit) {
        fDocument.ConvertCurrentTo24Bit();
        RefreshFromState();
    }
    if (!result.Succeeded()) {
        fServices.ShowMessage(this, KindOf(result.Box), QString::fromStdString(result.Message));
        return;
    }
    fServices.OpenFolderAndSelect(result.File);
}

void TForm1::ButtonDecodeClick() {
    const TEmptyOnExit emptied(*EditDecode);
    const TKeyText privateKey(EditDecode->text());
    if (const TStegResult check = CheckPrivateKey(privateKey.View()); !check.Succeeded()) {
        fServices.ShowMessage(this, KindOf(check.Box), QString::fromStdString(check.Message));
        return;
    }
    TFileDialogSpec request;
    request.Title = QStringLiteral(" Load Image ");
    request.Filter = QString::fromLatin1(BitmapFilter);
    const auto chosen = fServices.OpenFile(this, request);
    if (!chosen) {
        return;
    }
    const std::filesystem::path& bitmapFile = *chosen;
    if (const TStegResult check = CheckDecodeFile(bitmapFile); !check.Succeeded()) {
        fServices.ShowMessage(this, KindOf(check.Box), QString::fromStdString(check.Message));
        return;
    }
    TBitmap picture;
    try {
        const TWaitCursor busy;
        picture = LoadPictureFile(bitmapFile);
    } catch (const std::exception&) {
        // A file that cannot be read as a picture leaves the current image as it was.
        fServices.ShowMessage(this, TMessageKind::Error, QString::fromLatin1(MsgProcessingError));
        return;
    }
    qv::BringInPicture(fDocument, fLayout, picture, TPictureArrival::Decode);
    RefreshFromState();

    TStegResult result;
    {
        const TWaitCursor busy;
        const auto progress = fServices.StartProgress(this, QStringLiteral("Decoding..."));
        result = Decode(picture, bitmapFile, privateKey.View(), progress->Hook());
    }
    if (result.Outcome == TStegOutcome::Cancelled) {
        return; // the bitmap stays loaded; nothing written
    }
    if (!result.Succeeded()) {
        fServices.ShowMessage(this, KindOf(result.Box), QString::fromStdString(result.Message));
        return;
    }
    fServices.ShellOpen(result.File.parent_path());
    fServices.ShellOpen(result.File);
}

void TForm1::ButtonShowPrivateClick() {
    const TKeyText publicKey(EditEncode->text());
    if (const TStegResult check = CheckPublicKey(publicKey.View()); !check.Succeeded()) {
        fServices.ShowMessage(this, KindOf(check.Box), QString::fromStdString(check.Message));
        return;
    }
    std::u16string privateKey = PrivateKeyOf(publicKey.View());
    TPrivateKeyDialog dialog(QString::fromStdU16String(privateKey), this);
    SecureWipeObject(privateKey);
    fServices.RunModal(dialog);
}

} // namespace qv
