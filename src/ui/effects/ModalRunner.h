// Showing the effects, script and hosting dialogs modally, with a seam for tests: a test installs
// a runner that drives the dialog (fills fields, presses buttons) instead of a nested event loop.
#pragma once

#include <QDialog>

#include <functional>

namespace qv {

/// Runs a dialog and returns its result (QDialog::Accepted or QDialog::Rejected).
using TModalRunner = std::function<int(QDialog&)>;

/// Shows `dialog` modally through the installed runner, or through QDialog::exec when none is
/// installed.
int RunModal(QDialog& dialog);

/// Installs `runner` for the lifetime of this object and restores the previous one afterwards.
class TModalRunnerScope {
public:
    explicit TModalRunnerScope(TModalRunner runner);
    ~TModalRunnerScope();
    TModalRunnerScope(const TModalRunnerScope&) = delete;
    TModalRunnerScope& operator=(const TModalRunnerScope&) = delete;

private:
    TModalRunner fPrevious;
};

} // namespace qv
