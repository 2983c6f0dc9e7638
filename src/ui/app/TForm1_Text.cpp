// "Copy Text": the text of the current image, recognised off the GUI thread, on the clipboard.
#include "core/text/TextLanguages.h"
#include "core/text/TextRecognition.h"
#include "ui/app/TForm1.h"
#include "ui/app/TTextWindow.h"

#include <QApplication>

#include <atomic>
#include <chrono>
#include <future>

namespace qv {

namespace {

/// How often the progress box is brought up to date while the engine works.
constexpr std::chrono::milliseconds ProgressPoll(20);

} // namespace

void TForm1::CopyTextClick() {
    if (!TextRecognitionAvailable()) {
        fServices.ShowMessage(this, TMessageKind::Information,
                              QStringLiteral("Text recognition is not available in this build."));
        return;
    }
    std::atomic<double> done{0};
    std::atomic<bool> stop{false};
    // The engine reads its own copy, so the document may change while it works.
    // Listing the installed data loads the engine once, so it runs off the GUI thread too.
    std::future<std::string> work =
        std::async(std::launch::async, [picture = fDocument.Current(),
                                        configured = fExtras.OcrLanguages, &done, &stop] {
            const std::string languages = ChooseTextLanguages(InstalledTextLanguages(), configured);
            return RecogniseText(picture, languages, [&done, &stop](double fraction) {
                done = fraction;
                return !stop.load();
            });
        });
    {
        const auto progress = fServices.StartProgress(this, QStringLiteral("Recognising text..."));
        bool working = true;
        while (working) {
            if (!stop && !progress->Report(done.load())) {
                stop = true;
            }
            QApplication::processEvents();
            working = work.wait_for(ProgressPoll) != std::future_status::ready;
        }
    }
    std::string text;
    try {
        text = work.get();
    } catch (const EAborted&) {
        return;
    }
    if (stop) {
        return; // cancelled, even where the engine had just finished: the clipboard stays
    }
    const QString recognised = QString::fromStdString(text);
    if (!recognised.isEmpty() && !fServices.SetClipboardText(recognised)) {
        fServices.ShowMessage(this, TMessageKind::Error, QStringLiteral("Cannot open clipboard"));
    }
    TTextWindow window(recognised, fServices, this);
    fServices.RunModal(window);
}

} // namespace qv
