#include "core/capture/MagnifierGeometry.h"

#include "core/base/Exception.h"
#include "core/base/Numeric.h"

#include <cstring>

namespace qv {

std::string MagnifierZoomLabel(int position) {
    return std::to_string(2 * position) + " x";
}

TMagnifierHalfSize MagnifierHalfSize(int imageWidth, int imageHeight, int position) {
    if (position < 1 || imageWidth < 0 || imageHeight < 0) {
        throw EInvalidOperation("Invalid magnifier zoom position or image size");
    }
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
    if (s.Right > bounds.Right) {
        offset(bounds.Right - s.Right, 0);
    }
    if (s.Bottom > bounds.Bottom) {
        offset(0, bounds.Bottom - s.Bottom);
    }
    return s;
}

TMagnifierRect MagnifierBounds(const TDesktopLayout& desktop, TDesktopPoint pointer) {
    if (desktop.Monitors().size() == 1) {
        const TWindowRect& screen = desktop.Primary().Device;
        return {0, 0, screen.Width, screen.Height};
    }
    const TWindowRect& monitor = desktop.MonitorAtDevice(pointer).Device;
    return {monitor.Left, monitor.Top, monitor.Right(), monitor.Bottom()};
}

bool MagnifierPointerOverWindow(int x, int y, const TMagnifierRect& window) {
    return x >= window.Left && x < window.Right && y >= window.Top && y < window.Bottom;
}

void TNearestEnlarger::PrepareColumns(int sourceWidth, int width) {
    if (sourceWidth == fSourceWidth && fColumnOffsets.size() == static_cast<std::size_t>(width)) {
        return;
    }
    fColumnOffsets.resize(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        const std::int64_t column = std::int64_t{x} * sourceWidth / width;
        fColumnOffsets[static_cast<std::size_t>(x)] = static_cast<std::size_t>(column) * 3;
    }
    fSourceWidth = sourceWidth;
}

void TNearestEnlarger::Enlarge(const TBitmap& source, std::uint32_t* target,
                               std::size_t targetStride, int width, int height) {
    if (source.Empty() || source.PixelFormat() != pf24bit) {
        throw EInvalidOperation("The magnifier enlarges non-empty 24-bit bitmaps only");
    }
    if (width <= 0 || height <= 0) {
        return;
    }
    PrepareColumns(source.Width(), width);
    auto* targetBytes = reinterpret_cast<std::uint8_t*>(target);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(std::uint32_t);
    int previousRow = -1;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(targetBytes +
                                                     static_cast<std::size_t>(y) * targetStride);
        const auto sourceRow = static_cast<int>(std::int64_t{y} * source.Height() / height);
        if (sourceRow == previousRow) {
            // Replicated rows are copies of the row above.
            std::memcpy(row, targetBytes + static_cast<std::size_t>(y - 1) * targetStride,
                        rowBytes);
            continue;
        }
        const std::uint8_t* pixels = source.ScanLine(sourceRow);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = pixels + fColumnOffsets[static_cast<std::size_t>(x)];
            row[x] = 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
        }
        previousRow = sourceRow;
    }
}

} // namespace qv
