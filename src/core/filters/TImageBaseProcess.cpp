/*
 * Counts nested update brackets and holds change notices back until the outermost one closes;
 * Assign ends in an EConvertError when the source is no image process.
 */
#include "core/filters/TImageBaseProcess.h"

namespace qv {

void TPersistent::Assign(const TPersistent& source) {
    AssignError(source);
}

void TPersistent::AssignError(const TPersistent& source) const {
    throw EConvertError("Cannot assign a " + std::string(source.ClassName()) + " to a " +
                        std::string(ClassName()));
}

TImageBaseProcess::TImageBaseProcess(TPersistent* AOwner)
    : fOwner(AOwner) {}

void TImageBaseProcess::Changed() {
    if (fUpdateCount != 0) {
        fChanged = true;
        return;
    }
    if (fOnChange) {
        fOnChange(this);
    }
}

void TImageBaseProcess::BeginUpdate() {
    ++fUpdateCount;
}

void TImageBaseProcess::EndUpdate() {
    --fUpdateCount;
    if (fUpdateCount == 0 && fChanged) {
        // Cleared before the call, so a handler that opens and closes its own bracket does not
        // fire the same change again.
        fChanged = false;
        Changed();
    }
}

void TImageBaseProcess::Assign(const TPersistent& source) {
    if (dynamic_cast<const TImageBaseProcess*>(&source) == nullptr) {
        TPersistent::Assign(source);
    }
}

} // namespace qv
