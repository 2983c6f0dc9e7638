#include "platform/ToolkitDisplay.h"

namespace qv::platform {

TToolkitDisplay ToolkitDisplay(std::string_view name) noexcept {
    // Windows' windows are painted by the toolkit: no presenter of their own.
    return name == "windows" ? TToolkitDisplay{true, false, false} : TToolkitDisplay{};
}

} // namespace qv::platform
