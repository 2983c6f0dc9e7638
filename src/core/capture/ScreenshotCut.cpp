/*
 * Cuts a rectangle out of a 24-bit bitmap row by row into a reusable target, clipping it to the
 * source.
 */
#include "core/capture/ScreenshotCut.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qv {

void CutOut(const TBitmap& shot, const TDesktopRect& rect, TBitmap& into) {
    const int width = std::max(rect.Width, 0);
    const int height = std::max(rect.Height, 0);
    if (into.Width() != width || into.Height() != height || into.PixelFormat() != pf24bit) {
        into = TBitmap(width, height, pf24bit);
    }
    // 64-bit edges: a rectangle far off the desktop must not overflow.
    const std::int64_t left = std::max<std::int64_t>(rect.Left, 0);
    const std::int64_t top = std::max<std::int64_t>(rect.Top, 0);
    const std::int64_t right =
        std::min<std::int64_t>(std::int64_t{rect.Left} + width, shot.Width());
    const std::int64_t bottom =
        std::min<std::int64_t>(std::int64_t{rect.Top} + height, shot.Height());
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = into.ScanLine(y);
        // Clearing first leaves black beside the copied span and in skipped rows.
        std::memset(row, 0, into.RowBytes());
        const std::int64_t sourceY = std::int64_t{rect.Top} + y;
        // An empty overlap must stop here: a negative right - left would become a huge size_t
        // count below.
        if (sourceY < top || sourceY >= bottom || left >= right) {
            continue;
        }
        const std::uint8_t* source = shot.ScanLine(static_cast<int>(sourceY));
        // With rect.Left -2 and width 5, left is 0 and right 3, so three pixels land from target
        // pixel 2 on.
        std::memcpy(row + (left - rect.Left) * 3, source + left * 3,
                    static_cast<std::size_t>(right - left) * 3);
    }
}

} // namespace qv
