// Cutting a rectangle out of a screenshot of the whole desktop: the Wayland grabber and the
// sniper overlays both get whole screenshots and need parts of them.
#pragma once

#include "core/capture/SniperGeometry.h"
#include "core/image/TBitmap.h"

namespace qv {

/// Copies the part of the 24-bit `shot` under `rect` (in the shot's pixels, which may reach
/// beyond it) into `into`, made a 24-bit bitmap of the rectangle's size (reallocated only when
/// its size or format differs); what lies outside the shot is black.
void CutOut(const TBitmap& shot, const TDesktopRect& rect, TBitmap& into);

} // namespace qv
