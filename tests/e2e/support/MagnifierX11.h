// X11 helpers for the magnifier's end-to-end tests: XTest pointer motion, finding a program's
// top-level window by its title, and the stacking order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::e2e {

/// Moves the pointer to screen position (x, y) through XTest and waits until the server has it.
void MovePointerTo(int x, int y);

/// Moves the pointer to (x, y) and clicks the left button there through XTest.
void ClickAt(int x, int y);

/// The mapped top-level windows whose title is `title`, bottom-most first.
std::vector<std::uint32_t> TopLevelWindowsTitled(const std::string& title);

/// The window's index in the root's stacking order (0 = bottom), or -1 when it is not there.
int StackingIndex(std::uint32_t window);

} // namespace qv::e2e
