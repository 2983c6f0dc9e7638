// Screenshots of a Wayland desktop through the portal's Screenshot interface.
#pragma once

#include "core/image/TBitmap.h"
#include "platform/UScreenshotFunc.h"
#include "platform/linux/DesktopPortal.h"

#include <optional>
#include <string>

namespace qv::platform {

/// One non-interactive screenshot of every monitor, in device pixels as a 24-bit bitmap; nothing
/// on failure, with `problem` set to a message for the user. The portal's file is removed.
std::optional<TBitmap> TakePortalScreenshot(TDesktopPortal& portal, std::string& problem);

/// Lets the user pick a window or area through the portal's interactive screenshot where the
/// desktop offers it (`problem` set and nothing returned otherwise).
std::optional<TBitmap> PickPortalScreenshot(TDesktopPortal& portal, std::string& problem);

/// Reads the results of a Screenshot request: `uri` gets the picture's address.
int ReadScreenshotResults(sd_bus_message* message, std::string& uri);

} // namespace qv::platform
