// The Wayland grabber: every grab is a fresh portal screenshot of all monitors, cut to the
// rectangle. The last screenshot's size is the desktop's.
#include "platform/linux/PortalScreenGrabber.h"

#include "core/capture/ScreenshotCut.h"
#include "platform/linux/PortalScreenshot.h"

namespace qv::platform {

namespace {

class TPortalScreenGrabber final : public TScreenGrabber {
public:
    bool Grab(const TDesktopRect& rect, TBitmap& into) override {
        std::optional<TBitmap> shot = TakePortalScreenshot(fPortal, fProblem);
        if (!shot) {
            return false;
        }
        fDesktop = {0, 0, shot->Width(), shot->Height()};
        CutOut(*shot, {rect.Left, rect.Top, rect.Width, rect.Height}, into);
        return true;
    }

    TDesktopRect DesktopRect() override {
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
    TDesktopRect fDesktop;
    std::string fProblem;
};

} // namespace

std::unique_ptr<TScreenGrabber> CreatePortalScreenGrabber() {
    return std::make_unique<TPortalScreenGrabber>();
}

} // namespace qv::platform
