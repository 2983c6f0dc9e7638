// The screen grabber of Wayland sessions, through the desktop portal.
#pragma once

#include "platform/UScreenshotFunc.h"

#include <memory>

namespace qv::platform {

/// A grabber whose every Grab is a fresh portal screenshot; Problem() says why one failed.
std::unique_ptr<TScreenGrabber> CreatePortalScreenGrabber();

/// Copies the part of `shot` under `rect` (desktop device pixels) into `into`, resized to the
/// rectangle; what lies outside the shot is black.
void CutOut(const TBitmap& shot, const TScreenRect& rect, TBitmap& into);

} // namespace qv::platform
