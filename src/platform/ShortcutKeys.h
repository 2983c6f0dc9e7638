// Ctrl shortcuts by the physical key: the letter a key press means for a shortcut, whatever
// keyboard layout is active, the way the virtual-key codes of letters work on Windows.
#pragma once

#include <cstdint>

namespace qv::platform {

/// The Latin capital letter ('A'..'Z') that the key press with the window system's key code
/// `nativeScanCode` and key value `nativeVirtualKey` (the GUI toolkit's native fields: on X11
/// the key code and the key symbol of the active layout, on Windows the scan code and the
/// virtual-key code) stands for in a shortcut. A Latin layout gives the letter on the key; a
/// layout without Latin letters (Cyrillic, Greek) gives the letter of the key's place on the
/// US layout. Returns 0 for keys that are not letter keys.
char ShortcutLetter(std::uint32_t nativeScanCode, std::uint32_t nativeVirtualKey);

} // namespace qv::platform
