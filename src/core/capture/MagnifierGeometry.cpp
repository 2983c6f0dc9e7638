/*
 * Works out which block of the screen fills the magnifier's view. The zoom position and the view's
 * size give half the block's extent, the desktop and the pointer give the bounds, and the block
 * around the pointer is then shifted into them. Shifting moves opposite edges together, so the
 * zoom factor holds at the screen's edges.
 */
#include "core/capture/MagnifierGeometry.h"

#include "core/base/Exception.h"
#include "core/base/Numeric.h"

namespace qv {

std::string MagnifierZoomLabel(int position) {
    return std::to_string(2 * position) + " x";
}

TMagnifierHalfSize MagnifierHalfSize(int imageWidth, int imageHeight, int position) {
    if (position < 1 || imageWidth < 0 || imageHeight < 0) {
        throw EInvalidOperation("Invalid magnifier zoom position or image size");
    }
    // The zoom is 2 * position and this is half a block, hence the factor 4. A view 400 wide at
    // position 2 gives 50: a block of 100 pixels enlarged 4 times.
    const double quarter = 4.0 * position;
    return {static_cast<int>(RoundHalfEven(imageWidth / quarter)),
            static_cast<int>(RoundHalfEven(imageHeight / quarter))};
}

TMagnifierRect MagnifierSourceRect(int pointerX, int pointerY, TMagnifierHalfSize half,
                                   int screenWidth, int screenHeight) {
    return MagnifierSourceRect(pointerX, pointerY, half, {0, 0, screenWidth, screenHeight});
}

TMagnifierRect MagnifierSourceRect(int pointerX, int pointerY, TMagnifierHalfSize half,
                                   const TMagnifierRect& bounds) {
    TMagnifierRect s{pointerX - half.Dx, pointerY - half.Dy, pointerX + half.Dx,
                     pointerY + half.Dy};
    const auto offset = [&s](int dx, int dy) {
        s.Left += dx;
        s.Right += dx;
        s.Top += dy;
        s.Bottom += dy;
    };
    // The order matters when the block is larger than the screen: the last push wins.
    if (s.Left < bounds.Left) {
        offset(bounds.Left - s.Left, 0);
    }
    if (s.Top < bounds.Top) {
        offset(0, bounds.Top - s.Top);
    }
    // A block from -10 to 150 in bounds 0..100 is first pushed to 0..160, then here to -60..100,
    // so it ends flush right and sticks out at the left.
    if (s.Right > bounds.Right) {
        offset(bounds.Right - s.Right, 0);
    }
    if (s.Bottom > bounds.Bottom) {
        offset(0, bounds.Bottom - s.Bottom);
    }
    return s;
}

TMagnifierRect MagnifierBounds(const TDesktopLayout& desktop, TDesktopPoint pointer) {
    // A lone monitor is taken to start at (0, 0) whatever its Left and Top say; with several, the
    // monitor's own offsets are kept.
    if (desktop.Monitors().size() == 1) {
        const TDesktopRect& screen = desktop.Primary().Device;
        return {0, 0, screen.Width, screen.Height};
    }
    const TDesktopRect& monitor = desktop.MonitorAtDevice(pointer).Device;
    return {monitor.Left, monitor.Top, monitor.Right(), monitor.Bottom()};
}

bool MagnifierPointerOverWindow(int x, int y, const TMagnifierRect& window) {
    return x >= window.Left && x < window.Right && y >= window.Top && y < window.Bottom;
}

} // namespace qv
