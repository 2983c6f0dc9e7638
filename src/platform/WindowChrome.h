// Native extras of the main window: the system-menu command "Iconify" and hiding the window's
// taskbar button before it goes to the notification area.
#pragma once

#include "platform/UCheckPrevious.h"

#include <string_view>

namespace qv::platform {

/// The command identifier of the system-menu item "Iconify".
constexpr unsigned IconifyCommandId = 1025;

/// Appends a separator and the command "Iconify" (IconifyCommandId) to the window's system menu.
/// Does nothing where windows have no system menu of the program's making.
void AppendIconifyToSystemMenu(TWindowHandle window);

/// Whether the native event `message` of kind `eventType` (the GUI toolkit's name for the event
/// structure) is the "Iconify" command of the system menu. The caller then runs IconifyToTray and
/// stops the event; every other system command keeps the default handling.
[[nodiscard]] bool IsIconifyCommand(std::string_view eventType, const void* message);

/// HideFromTaskbar: when `window` is a window and the shell's notification area exists (a child
/// of class "TrayNotifyWnd" inside the top-level window of class "Shell_TrayWnd"), hides it.
/// Does nothing elsewhere.
void HideFromTaskbar(TWindowHandle window);

} // namespace qv::platform
