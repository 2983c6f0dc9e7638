// The magnifier's arithmetic: which block of the screen each refresh enlarges. Pure and
// window-free, so every rule is tested here.
#pragma once

#include "core/capture/DesktopLayout.h"

#include <string>

namespace qv {

/// Lowest and highest slider positions; the zoom factor is twice the position.
inline constexpr int MagnifierMinPosition = 1;
inline constexpr int MagnifierMaxPosition = 8;

/// A rectangle with exclusive right and bottom edges.
struct TMagnifierRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    [[nodiscard]] int Width() const noexcept { return Right - Left; }
    [[nodiscard]] int Height() const noexcept { return Bottom - Top; }
    friend bool operator==(const TMagnifierRect&, const TMagnifierRect&) = default;
};

/// Half the source block's width and height.
struct TMagnifierHalfSize {
    int Dx = 0;
    int Dy = 0;
    friend bool operator==(const TMagnifierHalfSize&, const TMagnifierHalfSize&) = default;
};

/// The label under the slider for `position`: 2 * position, a blank and "x" ("2 x" .. "16 x").
std::string MagnifierZoomLabel(int position);

/// dx = round(width / (4 * position)), dy = round(height / (4 * position)), computed in floating
/// point with exact halves going to the even neighbour. Throws EInvalidOperation for a position
/// below 1 or a negative size.
TMagnifierHalfSize MagnifierHalfSize(int imageWidth, int imageHeight, int position);

/// The 2*dx by 2*dy block centred on the pointer, then pushed onto the primary screen
/// (0, 0)-(screenWidth, screenHeight) in the fixed order left, top, right, bottom; its size never
/// changes, so a block larger than the screen keeps sticking out at the left or top.
TMagnifierRect MagnifierSourceRect(int pointerX, int pointerY, TMagnifierHalfSize half,
                                   int screenWidth, int screenHeight);

/// The same block pushed into `bounds` instead, in the same order.
TMagnifierRect MagnifierSourceRect(int pointerX, int pointerY, TMagnifierHalfSize half,
                                   const TMagnifierRect& bounds);

/// Where the source block is kept, in device pixels, for a pointer at device position
/// `pointer`: on a desktop of one monitor (0, 0)-(its width, height); with several,
/// the monitor under the pointer, so every monitor can be magnified and the view never mixes two.
TMagnifierRect MagnifierBounds(const TDesktopLayout& desktop, TDesktopPoint pointer);

/// Whether (x, y) lies in the window's outer rectangle (right and bottom edges exclusive).
bool MagnifierPointerOverWindow(int x, int y, const TMagnifierRect& window);

} // namespace qv
