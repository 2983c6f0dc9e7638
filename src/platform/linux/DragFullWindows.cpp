// X11 window managers decide on their own whether a dragged window shows its contents; there is
// no desktop-wide setting to read or change.
#include "platform/DragFullWindows.h"

namespace qv::platform {

std::optional<bool> DragFullWindows() {
    return std::nullopt;
}

bool SetDragFullWindows(bool) {
    return false;
}

} // namespace qv::platform
