// Windows ends a desktop session by asking every top-level window (WM_QUERYENDSESSION,
// WM_ENDSESSION), which the GUI toolkit turns into a normal close, and a windowed program has no
// console whose Ctrl+C could reach it: there is no signal to route into a handle.
#include "platform/TerminationSignals.h"

namespace qv::platform {

int InstallTerminationHandler() {
    return -1;
}

bool TakeTerminationRequests() {
    return false;
}

} // namespace qv::platform
