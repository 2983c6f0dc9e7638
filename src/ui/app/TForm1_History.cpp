// The capture history: every new capture kept as a PNG file in the user's cache folder.
#include "core/image/PictureFile.h"
#include "ui/app/TForm1.h"
#include "ui/app/THistoryWindow.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QThreadPool>

#include <exception>

namespace qv {

TCaptureHistory& TForm1::History() {
    if (!fHistory) {
        // The user's cache folder where the desktop names one, else the working files' folder.
        const std::filesystem::path base =
            fUserFolders.Working.empty() ? fLocations.WorkingFolder : fUserFolders.Working.front();
        fHistory = std::make_unique<TCaptureHistory>(
            base / "history", static_cast<std::size_t>(fExtras.HistoryLimit));
    }
    return *fHistory;
}

void TForm1::KeepInHistory(const TBitmap& capture) {
    if (fExtras.HistoryLimit == 0) {
        return;
    }
    if (!fHistoryWriter) {
        fHistoryWriter = std::make_unique<QThreadPool>();
        fHistoryWriter->setMaxThreadCount(1);
    }
    TCaptureHistory& history = History();
    QPointer<TForm1> self(this);
    // The copy is made here; encoding and writing happen on the writer's thread.
    fHistoryWriter->start([&history, picture = capture, self] {
        try {
            history.Add(picture);
        } catch (const std::exception& error) {
            const QString text = QStringLiteral("The capture history could not keep a capture: ") +
                                 QString::fromUtf8(error.what());
            QMetaObject::invokeMethod(qApp, [self, text] {
                if (self) {
                    self->Memo1->appendPlainText(text);
                }
            });
        }
    });
}

void TForm1::WaitForHistory() {
    if (fHistoryWriter) {
        fHistoryWriter->waitForDone();
    }
}

void TForm1::CaptureHistoryClick() {
    WaitForHistory(); // a capture just taken is listed too
    THistoryWindow window(History(), this);
    fServices.RunModal(window);
    if (window.Chosen()) {
        BringInPicture(LoadPictureFile(*window.Chosen()));
    }
}

} // namespace qv
