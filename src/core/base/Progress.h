// Progress reports and cancellation for long work (effects, filters, steganography).
#pragma once

#include "core/base/Exception.h"

#include <functional>

namespace qv {

/// Called now and then during long work with the fraction done (0..1). Returning false asks the
/// work to stop: the routine then throws EAborted. An empty function means "run to the end".
using TProgressFn = std::function<bool(double fraction)>;

/// Work stopped because its progress callback asked for it ("Operation aborted"). A routine that
/// works in place leaves its bitmap partly processed; the callers that offer cancellation
/// (ApplyEffect, RunScript) restore the image as it was before the command.
class EAborted : public Exception {
public:
    EAborted()
        : Exception("Operation aborted") {}
};

/// Reports `fraction` to `progress` (when there is one) and throws EAborted when it asks to stop.
inline void ReportProgress(const TProgressFn& progress, double fraction) {
    if (progress && !progress(fraction)) {
        throw EAborted();
    }
}

/// A progress function that maps 0..1 onto [from, to] of `outer`; empty when `outer` is.
inline TProgressFn ProgressPart(const TProgressFn& outer, double from, double to) {
    if (!outer) {
        return {};
    }
    return [&outer, from, to](double fraction) { return outer(from + (to - from) * fraction); };
}

} // namespace qv
