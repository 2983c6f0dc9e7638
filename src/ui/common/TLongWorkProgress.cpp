#include "ui/common/TLongWorkProgress.h"

#include <QApplication>
#include <QCursor>
#include <QProgressDialog>

#include <algorithm>

namespace qv {

namespace {

constexpr int kSteps = 1000;
/// How often a dialog whose bar does not move still lets a click on Cancel through.
constexpr int kEventIntervalMilliseconds = 50;

} // namespace

TLongWorkProgress::TLongWorkProgress(QWidget* parent, const QString& label, int delayMilliseconds)
    : fParent(parent)
    , fLabel(label)
    , fDelay(delayMilliseconds) {
    fSinceStart.start();
}

TLongWorkProgress::~TLongWorkProgress() = default;

void TLongWorkProgress::ShowDialog() {
    // Window-modal: once shown, the dialog blocks the main window while the work processes
    // events, so no other command can start in between. Before it shows, no events are
    // processed at all.
    fDialog =
        std::make_unique<QProgressDialog>(fLabel, QStringLiteral("Cancel"), 0, kSteps, fParent);
    fDialog->setWindowTitle(QStringLiteral("Quorvane"));
    fDialog->setWindowModality(Qt::WindowModal);
    fDialog->setMinimumDuration(0);
    fDialog->setAutoReset(false);
    fDialog->setAutoClose(false);
    // Shown by us, not by the dialog's own rule, which waits for the bar to move and for an
    // estimate of the time left: many emboss passes move it only after minutes.
    fDialog->show();
    if (QApplication::overrideCursor() != nullptr) {
        // The caller's wait cursor becomes the busy one: Cancel can be clicked.
        QApplication::changeOverrideCursor(QCursor(Qt::BusyCursor));
    }
    QCoreApplication::processEvents();
    fSinceEvents.start();
}

bool TLongWorkProgress::Report(double fraction) {
    if (!fDialog) {
        if (fSinceStart.elapsed() < fDelay) {
            return true;
        }
        ShowDialog();
    }
    const int value = std::clamp(static_cast<int>(fraction * kSteps), 0, kSteps - 1);
    if (value > fDialog->value()) {
        fDialog->setValue(value); // a modal dialog processes events here
        fSinceEvents.restart();
    } else if (fSinceEvents.elapsed() >= kEventIntervalMilliseconds) {
        QCoreApplication::processEvents();
        fSinceEvents.restart();
    }
    return !fDialog->wasCanceled();
}

} // namespace qv
