// A screen grabber that paints a known picture (a function of the desktop position), for the
// sniper tests without a screen.
#pragma once

#include "platform/UScreenshotFunc.h"

#include <cstdint>
#include <vector>

namespace qv::test {

/// The known desktop: blue x, green y, red x + y (each modulo 256).
inline void PaintKnownDesktop(const TDesktopRect& rect, TBitmap& into) {
    into = TBitmap(rect.Width, rect.Height, pf24bit);
    for (int y = 0; y < rect.Height; ++y) {
        std::uint8_t* pixel = into.ScanLine(y);
        for (int x = 0; x < rect.Width; ++x, pixel += 3) {
            const int desktopX = rect.Left + x;
            const int desktopY = rect.Top + y;
            pixel[0] = static_cast<std::uint8_t>(desktopX & 0xFF);
            pixel[1] = static_cast<std::uint8_t>(desktopY & 0xFF);
            pixel[2] = static_cast<std::uint8_t>((desktopX + desktopY) & 0xFF);
        }
    }
}

class TKnownDesktopGrabber : public platform::TScreenGrabber {
public:
    explicit TKnownDesktopGrabber(std::vector<TDesktopRect>& grabs)
        : fGrabs(grabs) {}
    bool Grab(const TDesktopRect& rect, TBitmap& into) override {
        fGrabs.push_back(rect);
        PaintKnownDesktop(rect, into);
        return true;
    }
    TDesktopRect DesktopRect() override { return {0, 0, 1920, 1080}; }

private:
    std::vector<TDesktopRect>& fGrabs;
};

} // namespace qv::test
