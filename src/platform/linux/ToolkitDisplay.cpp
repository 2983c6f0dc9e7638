#include "platform/ToolkitDisplay.h"

namespace qv::platform {

TToolkitDisplay ToolkitDisplay(std::string_view name) noexcept {
    if (name == "xcb") {
        // The view presenter writes into X11 windows by shared memory.
        return {true, false, true};
    }
    if (name.starts_with("wayland")) {
        return {false, true, false};
    }
    return {};
}

} // namespace qv::platform
