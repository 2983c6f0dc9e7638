// Progress and cancellation for long work on the GUI thread (effects, scripts, Encode and Decode).
// Nothing shows for short work; once the work has run for a short delay a progress dialog with
// "Cancel" appears, however little of the work is done, and the core's progress hook returns
// false once the user has cancelled.
#pragma once

#include "core/effects/EffectProgress.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace qv {

class TLongWorkProgress {
public:
    /// How long work runs before the progress dialog appears, unless SetDelay says otherwise.
    static constexpr int DefaultDelayMilliseconds = 400;

    /// `label` is the dialog's text ("Applying Sepia  20..."). The delay counts from here.
    TLongWorkProgress(QWidget* parent, const QString& label);
    ~TLongWorkProgress();
    TLongWorkProgress(const TLongWorkProgress&) = delete;
    TLongWorkProgress& operator=(const TLongWorkProgress&) = delete;

    /// The hook to hand to the core; valid while this object lives.
    [[nodiscard]] TProgressFn Hook();

    /// Replaces the dialog for tests: sees each fraction and answers whether to go on.
    static void SetTestHook(std::function<bool(double)> hook);
    /// Sets the delay before the dialog appears (tests use 0); returns the previous one.
    static int SetDelay(int milliseconds);

private:
    bool Report(double fraction);
    void ShowDialog();

    QWidget* fParent;
    QString fLabel;
    std::unique_ptr<QProgressDialog> fDialog;
    QElapsedTimer fSinceStart;
    QElapsedTimer fSinceEvents;
};

} // namespace qv
