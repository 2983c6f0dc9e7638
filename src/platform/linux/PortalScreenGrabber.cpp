// The Wayland grabber: every grab is a fresh portal screenshot of all monitors, cut to the
// rectangle. The last screenshot's size is the desktop's.
#include "platform/linux/PortalScreenGrabber.h"

#include "platform/linux/PortalScreenshot.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qv::platform {

namespace {

class TPortalScreenGrabber final : public TScreenGrabber {
public:
    bool Grab(const TScreenRect& rect, TBitmap& into) override {
        std::optional<TBitmap> shot = TakePortalScreenshot(fPortal, fProblem);
        if (!shot) {
            return false;
        }
        fDesktop = {0, 0, shot->Width(), shot->Height()};
        CutOut(*shot, rect, into);
        return true;
    }

    TScreenRect DesktopRect() override {
        if (fDesktop.Width == 0) {
            if (std::optional<TBitmap> shot = TakePortalScreenshot(fPortal, fProblem)) {
                fDesktop = {0, 0, shot->Width(), shot->Height()};
            }
        }
        return fDesktop;
    }

    [[nodiscard]] std::string Problem() const override { return fProblem; }

private:
    TDesktopPortal fPortal;
    TScreenRect fDesktop;
    std::string fProblem;
};

} // namespace

void CutOut(const TBitmap& shot, const TScreenRect& rect, TBitmap& into) {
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
        std::memset(row, 0, into.RowBytes());
        const std::int64_t sourceY = std::int64_t{rect.Top} + y;
        if (sourceY < top || sourceY >= bottom || left >= right) {
            continue;
        }
        const std::uint8_t* source = shot.ScanLine(static_cast<int>(sourceY));
        std::memcpy(row + (left - rect.Left) * 3, source + left * 3,
                    static_cast<std::size_t>(right - left) * 3);
    }
}

std::unique_ptr<TScreenGrabber> CreatePortalScreenGrabber() {
    return std::make_unique<TPortalScreenGrabber>();
}

} // namespace qv::platform
