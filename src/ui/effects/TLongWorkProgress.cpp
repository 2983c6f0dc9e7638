#include "ui/effects/TLongWorkProgress.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>
#include <utility>

namespace qv {

namespace {

constexpr int kSteps = 1000;

std::function<bool(double)>& TestHook() {
    static std::function<bool(double)> hook;
    return hook;
}

} // namespace

TLongWorkProgress::TLongWorkProgress(QWidget* parent, const QString& label)
    : fParent(parent)
    , fLabel(label) {}

TLongWorkProgress::~TLongWorkProgress() = default;

void TLongWorkProgress::SetTestHook(std::function<bool(double)> hook) {
    TestHook() = std::move(hook);
}

TProgressFn TLongWorkProgress::Hook() {
    return [this](double fraction) { return Report(fraction); };
}

bool TLongWorkProgress::Report(double fraction) {
    if (const auto& hook = TestHook()) {
        return hook(fraction);
    }
    if (!fDialog) {
        // Window-modal: once shown, the dialog blocks the main window while the work processes
        // events, so no other command can start in between. Before it shows, no events are
        // processed at all (QProgressDialog only does so once visible).
        fDialog =
            std::make_unique<QProgressDialog>(fLabel, QStringLiteral("Cancel"), 0, kSteps, fParent);
        fDialog->setWindowTitle(QStringLiteral("Quorvane"));
        fDialog->setWindowModality(Qt::WindowModal);
        fDialog->setMinimumDuration(DelayMilliseconds);
        fDialog->setAutoReset(false);
        fDialog->setAutoClose(false);
        fDialog->setValue(0);
        fSinceEvents.start();
    }
    const int value = std::min(static_cast<int>(fraction * kSteps), kSteps - 1);
    if (value > fDialog->value()) {
        fDialog->setValue(value); // shows the dialog once the delay has passed
        fSinceEvents.restart();
    } else if (fDialog->isVisible() && fSinceEvents.elapsed() >= 50) {
        // The bar has not moved (many emboss passes): still let a click on Cancel through.
        QCoreApplication::processEvents();
        fSinceEvents.restart();
    }
    return !fDialog->wasCanceled();
}

} // namespace qv
