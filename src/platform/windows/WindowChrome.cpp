#include "platform/WindowChrome.h"

#include "platform/windows/WinText.h"

#include <windows.h>

namespace qv::platform {

void AppendIconifyToSystemMenu(TWindowHandle window) {
    const HMENU menu = GetSystemMenu(win::WindowOf(window), FALSE);
    if (menu == nullptr) {
        return;
    }
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, IconifyCommandId, L"Iconify");
}

bool IsIconifyCommand(std::string_view eventType, const void* message) {
    if (eventType != "windows_generic_MSG" && eventType != "windows_dispatcher_MSG") {
        return false;
    }
    const auto* msg = static_cast<const MSG*>(message);
    // Commands of the program's own items arrive with their identifier unchanged; only the
    // system's SC_ commands use the low four bits.
    return msg != nullptr && msg->message == WM_SYSCOMMAND && msg->wParam == IconifyCommandId;
}

void HideFromTaskbar(TWindowHandle window) {
    const HWND handle = win::WindowOf(window);
    const HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr);
    const HWND tray =
        taskbar != nullptr ? FindWindowExW(taskbar, nullptr, L"TrayNotifyWnd", nullptr) : nullptr;
    if (IsWindow(handle) && tray != nullptr) {
        ShowWindow(handle, SW_HIDE);
    }
}

} // namespace qv::platform
