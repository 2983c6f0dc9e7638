/*
 * Computes window sizes, frame offsets, label positions and resize results from plain numbers,
 * without touching a window or keeping state. A press is turned into edge flags by FrameEdgesAt,
 * and DragRect applies those flags to the rectangle the drag started from. Arrow keys with Shift
 * take the same DragRect path, so both ways of sizing share the clamping in ClampExtent.
 */
#include "core/capture/SniperGeometry.h"

#include "core/base/StrToInt.h"

#include <algorithm>

namespace qv {

std::int32_t SniperFieldValue(std::string_view text, std::int32_t emptyValue) {
    if (text.empty()) {
        return emptyValue;
    }
    return StrToInt(text);
}

int SniperClientExtent(std::int32_t fieldValue, int screenExtent) noexcept {
    // Only the low 16 bits count, so 65537 becomes 1. On a 1920 pixel screen 2000 gives 1820,
    // while 1920 itself is kept.
    const int extent = static_cast<std::uint16_t>(static_cast<std::uint32_t>(fieldValue) & 0xFFFFu);
    return extent > screenExtent ? screenExtent - 100 : extent;
}

TFrameOffsets FrameOffsets(int outerWidth, int outerHeight, int clientWidth,
                           int clientHeight) noexcept {
    TFrameOffsets offsets;
    // Halving a non-negative frame: integer division rounds down.
    offsets.FrameLeft = (outerWidth - clientWidth) / 2;
    // Treats the bottom border as equal to the left one: outer 816 x 639 around client 800 x 600
    // gives FrameLeft 8 and FrameTop 39 - 8 = 31.
    offsets.FrameTop = outerHeight - clientHeight - offsets.FrameLeft;
    return offsets;
}

TReadoutLayout ReadoutLayout(int clientWidth, int clientHeight, int labelHWidth,
                             int labelWWidth) noexcept {
    TReadoutLayout layout;
    layout.HRowTop = clientHeight - 30;
    layout.WRowTop = clientHeight - 15;
    layout.Label1Left = labelHWidth + 3;
    layout.Label2Left = labelWWidth + 3;
    layout.ExitLeft = clientWidth - 36;
    return layout;
}

std::string ReadoutText(int value) {
    return std::to_string(value) + " ";
}

TDesktopRect ArrowKeyRect(const TDesktopRect& outer, TArrowKey key, bool ctrl, bool shift,
                          const TSizeLimits& limits) noexcept {
    const int step = ctrl ? 5 : 1;
    const int dx = key == TArrowKey::Left ? -step : (key == TArrowKey::Right ? step : 0);
    const int dy = key == TArrowKey::Up ? -step : (key == TArrowKey::Down ? step : 0);
    if (!shift) {
        return {outer.Left + dx, outer.Top + dy, outer.Width, outer.Height};
    }
    // The left or top edge follows the key, so Shift+Right narrows the window and Shift+Left
    // widens it.
    return DragRect(outer, dx != 0 ? EdgeLeft : EdgeTop, dx, dy, limits);
}

unsigned FrameEdgesAt(int x, int y, int width, int height, int frame) noexcept {
    const bool left = x < frame;
    const bool right = x >= width - frame;
    const bool top = y < frame;
    const bool bottom = y >= height - frame;
    if (!left && !right && !top && !bottom) {
        return EdgeNone;
    }
    // Near a corner, the frame sizes both edges, as a frame's corners do.
    const int corner = frame * 3;
    const bool horizontalSide = top || bottom;
    const bool verticalSide = left || right;
    unsigned edges = EdgeNone;
    // With frame 4 the corner reach is 12, so a press at (10, 2) takes top and left. In a window
    // too small to keep its corners apart, left and top win through the else branches.
    if (left || (horizontalSide && x < corner)) {
        edges |= EdgeLeft;
    } else if (right || (horizontalSide && x >= width - corner)) {
        edges |= EdgeRight;
    }
    if (top || (verticalSide && y < corner)) {
        edges |= EdgeTop;
    } else if (bottom || (verticalSide && y >= height - corner)) {
        edges |= EdgeBottom;
    }
    return edges;
}

int ClampExtent(int extent, int minimum, int maximum) noexcept {
    // std::clamp needs low <= high; if the maximum is below the minimum, the minimum wins.
    return std::clamp(extent, minimum, std::max(minimum, maximum));
}

TDesktopRect DragRect(const TDesktopRect& start, unsigned edges, int dx, int dy,
                      const TSizeLimits& limits) noexcept {
    if (edges == EdgeNone) {
        return {start.Left + dx, start.Top + dy, start.Width, start.Height};
    }
    TDesktopRect rect = start;
    if ((edges & EdgeRight) != 0) {
        rect.Width = ClampExtent(start.Width + dx, limits.MinWidth, limits.MaxWidth);
    } else if ((edges & EdgeLeft) != 0) {
        rect.Width = ClampExtent(start.Width - dx, limits.MinWidth, limits.MaxWidth);
        // Left follows from the clamped width, not from dx, so the right edge holds at the limit.
        // With width 90, right edge 190, dx 20 and minimum 84, the width becomes 84 and Left 106.
        rect.Left = start.Right() - rect.Width;
    }
    if ((edges & EdgeBottom) != 0) {
        rect.Height = ClampExtent(start.Height + dy, limits.MinHeight, limits.MaxHeight);
    } else if ((edges & EdgeTop) != 0) {
        rect.Height = ClampExtent(start.Height - dy, limits.MinHeight, limits.MaxHeight);
        rect.Top = start.Bottom() - rect.Height;
    }
    return rect;
}

} // namespace qv
