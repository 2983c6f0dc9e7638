// The progress box of one long work on the GUI thread: it sees how far the work is and tells the
// work whether the user wants it to go on.
#pragma once

#include "core/base/Progress.h"

namespace qv {

class IProgressBox {
public:
    virtual ~IProgressBox() = default;

    /// Shows `fraction` (0..1) done; false once the user has asked to stop.
    [[nodiscard]] virtual bool Report(double fraction) = 0;

    /// The progress function to hand to the core; valid while this box lives.
    [[nodiscard]] TProgressFn Hook() {
        return [this](double fraction) { return Report(fraction); };
    }
};

} // namespace qv
