// Waiting for a hidden window to leave the screen before a photograph, so that its own image is
// never photographed.
#pragma once

#include "ui/common/TUiServices.h"

class QWidget;

namespace qv {

/// Waits after `hidden` was hidden: until the display server no longer shows it (at most half a
/// second), one compositor frame more where a compositor draws, and at least 80 ms in all so the
/// windows beneath can repaint. Events keep flowing through `services.Wait`.
void WaitUntilOffScreen(const QWidget& hidden, IUiServices& services);

} // namespace qv
