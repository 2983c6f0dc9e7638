// The main window's annotation command: opens the editor on the current image and takes its
// result as every processing command does, through ReplaceCurrentImage.
#include "ui/app/TForm1.h"
#include "ui/editor/TFormEditor.h"

namespace qv {

void TForm1::Annotate1Click() {
    TFormEditor editor(
        fServices,
        [this](TBitmap flattened, TEditableContent session) {
            ReplaceCurrentImage(flattened);
            fEditSession = TEditSession{std::move(session), std::move(flattened)};
        },
        this);
    if (fEditSession && fEditSession->Flattened == fDocument.Current()) {
        editor.Open(fEditSession->Content.Base, fEditSession->Content.Objects);
    } else {
        editor.Open(fDocument.Current());
    }
    fServices.RunModal(editor);
}

void TForm1::TrayAnnotate1Click() {
    const TBitmap picture = CaptureHooks.CaptureWindow(0);
    const std::string note = CaptureHooks.CaptureNote ? CaptureHooks.CaptureNote() : std::string();
    if (!note.empty()) {
        fServices.ShowMessage(this,
                              picture.Empty() ? TMessageKind::Warning : TMessageKind::Information,
                              QString::fromStdString(note));
    }
    if (picture.Empty()) {
        return;
    }
    TrayIcon1Click();
    InstallNewImage(picture);
    ShowFullWindow();
    Annotate1Click();
}

} // namespace qv
