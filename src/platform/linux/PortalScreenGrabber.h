// The screen grabber of Wayland sessions, through the desktop portal.
#pragma once

#include "platform/UScreenshotFunc.h"

#include <memory>

namespace qv::platform {

/// A grabber whose every Grab is a fresh portal screenshot; Problem() says why one failed.
std::unique_ptr<TScreenGrabber> CreatePortalScreenGrabber();

} // namespace qv::platform
