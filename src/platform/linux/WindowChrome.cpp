// Window managers on X11 draw their own window menus and keep no notification-area window of a
// known class: there is nothing to extend or hide here. The toolkit's own tray icon and window
// hiding do the rest.
#include "platform/WindowChrome.h"

namespace qv::platform {

void AppendIconifyToSystemMenu(TWindowHandle) {}

bool IsIconifyCommand(std::string_view, const void*) {
    return false;
}

void HideFromTaskbar(TWindowHandle) {}

} // namespace qv::platform
