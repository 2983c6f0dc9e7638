// Progress and cancellation for long work on the GUI thread (effects, scripts, Encode and Decode,
// the Oil Painting Lab). Nothing shows for short work; once the work has run for a short delay a
// progress dialog with "Cancel" appears, however little of the work is done, and Report returns
// false once the user has cancelled.
#pragma once

#include "ui/common/IProgressBox.h"

#include <QElapsedTimer>
#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

namespace qv {

class TLongWorkProgress : public IProgressBox {
public:
    /// How long work runs before the progress dialog appears.
    static constexpr int DefaultDelayMilliseconds = 400;

    /// `label` is the dialog's text ("Applying Sepia  20..."). The delay counts from here.
    TLongWorkProgress(QWidget* parent, const QString& label,
                      int delayMilliseconds = DefaultDelayMilliseconds);
    ~TLongWorkProgress() override;
    TLongWorkProgress(const TLongWorkProgress&) = delete;
    TLongWorkProgress& operator=(const TLongWorkProgress&) = delete;

    [[nodiscard]] bool Report(double fraction) override;

private:
    void ShowDialog();

    QWidget* fParent;
    QString fLabel;
    int fDelay;
    std::unique_ptr<QProgressDialog> fDialog;
    QElapsedTimer fSinceStart;
    QElapsedTimer fSinceEvents;
};

} // namespace qv
