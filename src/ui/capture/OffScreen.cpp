#include "ui/capture/OffScreen.h"

#include "platform/DisplayQueries.h"
#include "ui/common/CurrentDesktop.h"

#include <QWidget>

namespace qv {

namespace {

/// The pause before a photograph that lets the windows beneath repaint; it also bounds the usual
/// wait for the window to leave the screen.
constexpr int RepaintMilliseconds = 80;
/// How often and how long at most to ask whether the hidden window has left the screen.
constexpr int OffScreenPollMilliseconds = 5;
constexpr int OffScreenMaxMilliseconds = 500;
/// One frame of a compositor at 60 Hz.
constexpr int CompositorFrameMilliseconds = 17;

} // namespace

void WaitUntilOffScreen(const QWidget& hidden, IUiServices& services) {
    // Where a window manager or compositor is slower than the pause, the photograph waits until
    // the window is really unmapped and, where a compositor draws, for its next frame.
    int waited = 0;
    if (DisplayServerAnswers()) {
        const auto window = static_cast<platform::TWindowHandle>(hidden.winId());
        while (waited < OffScreenMaxMilliseconds && !platform::WindowOffScreen(window)) {
            services.Wait(OffScreenPollMilliseconds);
            waited += OffScreenPollMilliseconds;
        }
        if (platform::CompositorDraws()) {
            services.Wait(CompositorFrameMilliseconds);
            waited += CompositorFrameMilliseconds;
        }
    }
    if (waited < RepaintMilliseconds) {
        services.Wait(RepaintMilliseconds - waited);
    }
}

} // namespace qv
