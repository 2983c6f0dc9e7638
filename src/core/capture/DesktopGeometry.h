// The desktop's one rectangle and one point: in device pixels where the display server is asked
// or a grab is made, in logical pixels where windows are placed, as the function using them says.
// Core, platform and UI share them, so no layer converts between shapes of the same thing.
#pragma once

namespace qv {

/// A rectangle: top-left corner and size.
struct TDesktopRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    [[nodiscard]] int Right() const noexcept { return Left + Width; }
    [[nodiscard]] int Bottom() const noexcept { return Top + Height; }
    friend bool operator==(const TDesktopRect&, const TDesktopRect&) = default;
};

/// A point.
struct TDesktopPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TDesktopPoint&, const TDesktopPoint&) = default;
};

} // namespace qv
