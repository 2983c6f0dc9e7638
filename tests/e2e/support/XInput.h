// Keyboard and mouse input through XTest, as a user's hands give it: key codes (physical keys,
// whatever the layout), button presses and releases at screen positions, and the keyboard
// layout set through the X keyboard extension.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::e2e {

/// The key code of the first key that gives `keysym` in the current layout, or 0.
std::uint8_t KeycodeOf(std::uint32_t keysym);

/// Presses the keys in order and releases them in reverse order (a chord such as Control+O);
/// returns once the server has processed them.
void PressChord(const std::vector<std::uint8_t>& keycodes);

/// Presses (`down`) or releases mouse button `button` (1 left, 2 middle, 3 right) with the
/// pointer at screen position (x, y); returns once the server has processed it.
void MouseButton(int button, bool down, int x, int y);

/// Presses and releases `button` at (x, y).
void ClickButton(int button, int x, int y);

/// Sets the keyboard layout with setxkbmap (for example "us", "ru", "gr"); true on success.
bool SetKeyboardLayout(const std::string& layout);

} // namespace qv::e2e
