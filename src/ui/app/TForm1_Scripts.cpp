// The main window's script commands: the script editor and the script runner.
#include "core/effects/EffectScript.h"
#include "ui/app/TForm1.h"
#include "ui/common/TImageView.h"
#include "ui/effects/USaveScript.h"

#include <QPlainTextEdit>

#include <filesystem>
#include <string>
#include <vector>

namespace qv {

void TForm1::NewScript1Click() {
    TScriptBox box(fServices, this);
    fServices.RunModal(box);
}

void TForm1::RunScript1Click() {
    TFileDialogSpec request;
    request.Filter = QString::fromLatin1(kScriptFilter);
    request.Folder = fProgramFolder;
    const auto chosen = fServices.OpenFile(this, request);
    if (!chosen) {
        return;
    }
    const std::vector<std::string> lines = ReadScriptFile(*chosen);

    TBitmap work = fDocument.Current();
    const auto progress = fServices.StartProgress(this, QStringLiteral("Running the script..."));
    TScriptCallbacks callbacks;
    callbacks.Log = [this](const std::string& line) {
        Memo1->appendPlainText(QString::fromStdString(line));
    };
    callbacks.Observer.Progress = progress->Hook();
    // Each step is shown at once; "Original Image" waits for the end of the run.
    callbacks.Observer.StepDone = [this](const TBitmap& step) {
        fDocument.SetCurrentImage(step);
        RefreshFromState();
        Image1->repaint();
    };
    try {
        RunScript(lines, work, callbacks);
    } catch (const EAborted&) {
        // Cancelled: the runner has put the picture back as it was before the run.
        fDocument.SetCurrentImage(std::move(work));
        RefreshFromState();
        return;
    } catch (...) {
        // The effects of the lines before the failing one stay; the error box follows.
        fDocument.SetCurrentImage(std::move(work));
        RefreshFromState();
        throw;
    }
    fDocument.ShowOriginalButton();
    RefreshFromState();
}

} // namespace qv
