/*
 * Sends modal dialogs to the runner installed by a TModalRunnerScope, otherwise to exec(). Scopes
 * share one static runner, so nested ones must end in reverse order.
 */
#include "ui/effects/ModalRunner.h"

#include <utility>

namespace qv {

namespace {

TModalRunner& InstalledRunner() {
    static TModalRunner runner;
    return runner;
}

} // namespace

int RunModal(QDialog& dialog) {
    if (const TModalRunner& runner = InstalledRunner()) {
        return runner(dialog);
    }
    return dialog.exec();
}

TModalRunnerScope::TModalRunnerScope(TModalRunner runner)
    : fPrevious(std::exchange(InstalledRunner(), std::move(runner))) {}

TModalRunnerScope::~TModalRunnerScope() {
    InstalledRunner() = std::move(fPrevious);
}

} // namespace qv
