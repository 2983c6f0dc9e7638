// SPI_GETDRAGFULLWINDOWS / SPI_SETDRAGFULLWINDOWS. Set without SPIF_UPDATEINIFILE: the change
// lasts for the session only and never reaches the user's profile.
#include "platform/DragFullWindows.h"

#include <windows.h>

namespace qv::platform {

std::optional<bool> DragFullWindows() {
    BOOL on = FALSE;
    if (!SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &on, 0)) {
        return std::nullopt;
    }
    return on != FALSE;
}

bool SetDragFullWindows(bool on) {
    return SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, on ? TRUE : FALSE, nullptr, 0) != FALSE;
}

} // namespace qv::platform
