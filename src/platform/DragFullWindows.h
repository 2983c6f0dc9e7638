// The desktop setting that shows window contents while a window is dragged. The sniper windows
// switch it on while they are open and give the user's own value back when they close.
#pragma once

#include <optional>

namespace qv::platform {

/// The current value of the setting, or nothing where the system has no such setting.
[[nodiscard]] std::optional<bool> DragFullWindows();

/// Sets the value for this session without writing it to the user's profile. Returns whether the
/// system took it (false where there is no such setting).
bool SetDragFullWindows(bool on);

/// Switches the setting on for its lifetime and restores the value the user had when it ends
/// (nothing is changed where the system has no such setting).
class TDragFullWindowsOn {
public:
    TDragFullWindowsOn()
        : fUserValue(DragFullWindows()) {
        if (fUserValue && !*fUserValue) {
            SetDragFullWindows(true);
        }
    }
    ~TDragFullWindowsOn() {
        if (fUserValue && !*fUserValue) {
            SetDragFullWindows(false);
        }
    }
    TDragFullWindowsOn(const TDragFullWindowsOn&) = delete;
    TDragFullWindowsOn& operator=(const TDragFullWindowsOn&) = delete;

private:
    std::optional<bool> fUserValue;
};

} // namespace qv::platform
