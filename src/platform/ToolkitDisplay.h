// What the platform layer can do for the windows of the toolkit's display platform, named as the
// toolkit names it ("xcb", "wayland", "windows", "offscreen", ...), so the UI asks here instead
// of naming systems itself.
#pragma once

#include <string_view>

namespace qv::platform {

struct TToolkitDisplay {
    /// The display server answers the platform layer's questions about these windows: monitors,
    /// pointer, opacity, whether a window left the screen (X11, Windows; not off-screen).
    bool ServerAnswers = false;
    /// A window cannot learn where it is (Wayland); the toolkit still says when the pointer
    /// enters and leaves it.
    bool PlacementUnknown = false;
    /// CreateViewPresenter's presenter can put pictures straight into these windows.
    bool PresentsViews = false;
};

/// The answers for the toolkit's display platform `name`; all false for one this system's
/// platform layer does not serve.
TToolkitDisplay ToolkitDisplay(std::string_view name) noexcept;

} // namespace qv::platform
