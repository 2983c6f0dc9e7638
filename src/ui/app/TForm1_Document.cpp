// The main window's document commands: load, paste, save, copy, edit or print, preview, notes.
#include "core/app/BringInPicture.h"
#include "core/base/FileIO.h"
#include "core/editor/EditableFile.h"
#include "core/image/PictureFile.h"
#include "platform/ShellOpen.h"
#include "ui/app/TForm1.h"
#include "ui/app/TFormPreview.h"
#include "ui/common/BindHandler.h"
#include "ui/common/BitmapImage.h"
#include "ui/common/PathText.h"
#include "ui/common/SavePicture.h"
#include "ui/common/TImageView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

namespace qv {

namespace {

const char* const LoadFilter =
    "Images (*.png;*.jpg;*.jpeg;*.jpe;*.bmp)|*.png;*.jpg;*.jpeg;*.jpe;*.bmp|Portable Network "
    "Graphics "
    "(*.png)|*.png|Joint Photographic Expert Group (*.jpg;*.jpeg;*.jpe)|*.jpg;*.jpeg|Windows "
    "Bitmap "
    "(*.bmp)|*.bmp";

} // namespace

void TForm1::BringInPicture(const TBitmap& picture) {
    // Called only once the picture has been read, so a file that cannot be read leaves the
    // previous image in place.
    qv::BringInPicture(fDocument, fLayout, picture, TPictureArrival::LoadOrPaste);
    RefreshFromState();
}

// The dialog comes first and a cancel returns before anything is read, so the document, its edit
// session and the memo stay as they were.
void TForm1::LoadFromFile() {
    TFileDialogSpec request;
    request.Title = QStringLiteral(" Load Image ");
    request.Filter = QString::fromLatin1(LoadFilter);
    const auto chosen = fServices.OpenFile(this, request);
    if (!chosen) {
        return;
    }
    BringInFile(*chosen);
}

void TForm1::OpenFile(const std::filesystem::path& path) {
    RunGuarded(fServices, this, [&] { BringInFile(path); });
}

// The file is read before any state changes, so a load that throws leaves both the picture and the
// edit session alone.
void TForm1::BringInFile(const std::filesystem::path& path) {
    const TLoadedPicture loaded = LoadPictureWithEdits(path);
    BringInPicture(loaded.Picture);
    // The old session belongs to the previous picture. The new one is built only after
    // BringInPicture, because its second part must equal fDocument.Current(): Annotate1Click
    // compares the two and reopens the separate objects only on a match, otherwise it opens the
    // flat image.
    fEditSession.reset();
    if (loaded.Edits) {
        fEditSession = TEditSession{*loaded.Edits, fDocument.Current()};
    }
    if (!loaded.Note.empty()) {
        Memo1->appendPlainText(
            QStringLiteral("%1 opened as a plain picture: %2.")
                .arg(FromPath(path.filename()), QString::fromStdString(loaded.Note)));
    }
}

void TForm1::PasteFromClipboard() {
    const auto image = fServices.ClipboardImage();
    if (!image) {
        return; // only a bitmap is pasted; anything else is ignored
    }
    // fEditSession is not reset here; the comparison in Annotate1Click keeps a session whose
    // flattened picture differs from the pasted one from being reopened.
    BringInPicture(QImageToBitmap(*image));
}

void TForm1::ButtonSaveClick() {
    const auto choice = AskWhereToSave(fServices, this);
    if (!choice) {
        return;
    }
    // Converted only once a target is chosen, so a cancelled save does not touch the image. The
    // document itself is converted, not a copy, and stays so after the save.
    fDocument.ConvertCurrentTo24Bit();
    SaveAsChosen(fDocument.Current(), *choice);
}

void TForm1::ButtonClipBClick() {
    if (!fServices.SetClipboardImage(BitmapToQImage(fDocument.Current()))) {
        fServices.ShowMessage(this, TMessageKind::Error, QStringLiteral("Cannot open clipboard"));
    }
}

void TForm1::ButtonPrintClick() {
    // HotkeyCapture writes to this same path, so the file holds whichever picture was saved last.
    const auto path = fLocations.WorkingFolder / "temp_image.bmp";
    SavePictureFile(fDocument.Current(), path, TPictureFormat::Bmp);
    if (platform::EditOrPrintOpensPaintProgram()) {
        fServices.OpenInPaintProgram(path);
    } else {
        fServices.ShellOpen(path);
    }
}

void TForm1::SpeedButtonPicClick() {
    TFormPreview preview(Image1->size(), BitmapToQImage(fDocument.Current()), this);
    fServices.RunModal(preview);
}

void TForm1::ButtonClearClick() {
    Memo1->clear();
    // The remainder keeps the index within the four suits: 2 becomes 3, and 3 wraps to 0, the
    // club.
    fClearCounter = (fClearCounter + 1) % 4;
    // Club, diamond, heart, spade: the suits in the order of their codes in the Symbol font.
    static const char16_t suits[] = {0x2663, 0x2666, 0x2665, 0x2660};
    ButtonClear->setText(QString(QChar(suits[fClearCounter])));
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    const auto urls = event->mimeData()->urls();
    // The size test comes first because front() needs a non-empty list. Two files, a web link or
    // an extension without a known format leave the drag unaccepted.
    if (urls.size() == 1 && urls.front().isLocalFile() &&
        FormatFromExtension(ToPath(urls.front().toLocalFile()))) {
        event->acceptProposedAction();
    }
}

void TForm1::dropEvent(QDropEvent* event) {
    // front() is taken unchecked here, relying on dragEnterEvent having accepted only a single
    // local file.
    const QString file = event->mimeData()->urls().front().toLocalFile();
    event->acceptProposedAction();
    RunGuarded(fServices, this, [&] { BringInFile(ToPath(file)); });
}

} // namespace qv
