// Screen grabbing on Windows: the screen's device context copied with BitBlt into a DIB section
// that is kept between grabs of the same size.
#include "platform/UScreenshotFunc.h"
#include "platform/windows/WinGrab.h"

#include <windows.h>

namespace qv::platform {

namespace {

class TGdiScreenGrabber final : public TScreenGrabber {
public:
    bool Grab(const TDesktopRect& rect, TBitmap& into) override {
        const win::TWindowDC screen(nullptr, GetDC(nullptr));
        if (screen.Get() == nullptr) {
            return false;
        }
        return fTarget.Copy(screen.Get(), rect.Left, rect.Top, rect.Width, rect.Height, into);
    }

    TDesktopRect DesktopRect() override {
        return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    }

private:
    win::TDibTarget fTarget;
};

} // namespace

std::unique_ptr<TScreenGrabber> CreateScreenGrabber(TGrabUse /*use*/) {
    return std::make_unique<TGdiScreenGrabber>();
}

std::unique_ptr<TScreenGrabber> CreateLiveViewGrabber(TLiveViewPermission /*permission*/) {
    return CreateScreenGrabber(TGrabUse::LiveView);
}

} // namespace qv::platform
