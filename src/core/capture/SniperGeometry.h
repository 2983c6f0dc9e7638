// The sniper windows' geometry rules: initial size, frame offsets, read-out placement, arrow-key
// moves and sizes, frame drags and the keyboard settle counter. Plain arithmetic; the windows
// apply the results.
#pragma once

#include "core/capture/DesktopGeometry.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

/// Outer size limits of the two sniper windows.
struct TSizeLimits {
    int MinWidth = 0;
    int MinHeight = 0;
    int MaxWidth = 1 << 24;
    int MaxHeight = 1 << 24;
};

inline constexpr TSizeLimits SniperLimits{84, 72};
inline constexpr TSizeLimits IconSniperLimits{20, 20, 80, 80};

/// The number a size field holds. An empty field stands for the default value `emptyValue`;
/// any other text is converted as the platform's integer conversion does (EConvertError when it
/// is not a number).
std::int32_t SniperFieldValue(std::string_view text, std::int32_t emptyValue);

/// The client extent from a size field's number: the number is held as an unsigned 16-bit value
/// (so -5 becomes 65531); greater than the screen's extent gives the screen's extent - 100.
int SniperClientExtent(std::int32_t fieldValue, int screenExtent) noexcept;

/// Distance from the outer top-left corner to the client area: FrameLeft is half the horizontal
/// frame (rounded down), FrameTop the rest of the vertical frame once FrameLeft is taken off.
struct TFrameOffsets {
    int FrameLeft = 0;
    int FrameTop = 0;
};
TFrameOffsets FrameOffsets(int outerWidth, int outerHeight, int clientWidth,
                           int clientHeight) noexcept;

/// Where the sniper's size read-outs and its Exit button go for a client size.
struct TReadoutLayout {
    int HRowTop = 0; ///< LabelH and Label1
    int WRowTop = 0; ///< LabelW and Label2
    int Label1Left = 0;
    int Label2Left = 0;
    int ExitLeft = 0; ///< ButtonExit
};
TReadoutLayout ReadoutLayout(int clientWidth, int clientHeight, int labelHWidth,
                             int labelWWidth) noexcept;

/// A read-out's text: the number followed by one space.
std::string ReadoutText(int value);

enum class TArrowKey {
    Left,
    Up,
    Right,
    Down,
};

/// The outer rectangle after one arrow key. The step is 5 with Ctrl, else 1. Without Shift the
/// window moves; with Shift the left or top edge moves and the right and bottom edges stay. A
/// size below the minimum is held at the minimum with the right and bottom edges still in place.
TDesktopRect ArrowKeyRect(const TDesktopRect& outer, TArrowKey key, bool ctrl, bool shift,
                          const TSizeLimits& limits) noexcept;

/// The edges a frame drag moves (bit flags).
enum TFrameEdge : unsigned {
    EdgeNone = 0,
    EdgeLeft = 1,
    EdgeTop = 2,
    EdgeRight = 4,
    EdgeBottom = 8,
};

/// Which edges a press at (x, y) inside a window of the given outer size grabs, with a frame of
/// `frame` pixels; corners within `frame * 3` of a corner take both edges. EdgeNone inside.
unsigned FrameEdgesAt(int x, int y, int width, int height, int frame) noexcept;

/// The outer rectangle after dragging `edges` of `start` by (dx, dy); the opposite edges stay in
/// place and the size stays within `limits`. EdgeNone moves the whole window.
TDesktopRect DragRect(const TDesktopRect& start, unsigned edges, int dx, int dy,
                      const TSizeLimits& limits) noexcept;

/// A size change by the user or the window manager, limited as the icon sniper and sniper
/// limit theirs.
int ClampExtent(int extent, int minimum, int maximum) noexcept;

/// Timer2's tick: the counter of ticks since the last arrow key, 1 again after 250.
constexpr int NextSettleTicks(int settleTicks) noexcept {
    return settleTicks >= 250 ? 1 : settleTicks + 1;
}

/// Timer1's question: is it time to photograph again after arrow keys?
constexpr bool SettledAfterKeys(bool timer2Enabled, int settleTicks) noexcept {
    return timer2Enabled && settleTicks > 0;
}

} // namespace qv
