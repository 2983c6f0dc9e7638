// Progress and cancellation for an effect or a script run on the GUI thread. Nothing shows for
// short work; after a short delay a progress dialog with "Cancel" appears, and the core's
// progress hook returns false once the user has cancelled.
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
    /// How long work runs before the progress dialog appears.
    static constexpr int DelayMilliseconds = 400;

    /// `label` is the dialog's text ("Applying Sepia  20...").
    TLongWorkProgress(QWidget* parent, const QString& label);
    ~TLongWorkProgress();
    TLongWorkProgress(const TLongWorkProgress&) = delete;
    TLongWorkProgress& operator=(const TLongWorkProgress&) = delete;

    /// The hook to hand to the core; valid while this object lives.
    [[nodiscard]] TProgressFn Hook();

    /// Replaces the dialog for tests: sees each fraction and answers whether to go on.
    static void SetTestHook(std::function<bool(double)> hook);

private:
    bool Report(double fraction);

    QWidget* fParent;
    QString fLabel;
    std::unique_ptr<QProgressDialog> fDialog;
    QElapsedTimer fSinceEvents;
};

} // namespace qv
