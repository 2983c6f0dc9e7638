// A screen cast of one monitor through the desktop portal's ScreenCast interface: the session
// handshake that ends with a PipeWire connection and the node that carries the monitor's frames.
#pragma once

#include "platform/UScreenshotFunc.h"
#include "platform/linux/DesktopPortal.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qv::platform {

/// An open screen cast. Owns `PipeWireFd` until it is handed on.
struct TScreenCast {
    int PipeWireFd = -1;
    std::uint32_t Node = 0;
    /// Where the monitor lies on the desktop, in the compositor's coordinates.
    TDesktopRect Area;
    /// The cast carries the pointer's position as metadata (not drawn into the frames).
    bool CursorMetadata = false;
    /// The portal's token for starting the same cast again without asking ("" when none).
    std::string RestoreToken;
    /// The session object, closed by CloseScreenCast.
    std::string Session;
};

/// Opens a cast of one monitor, without the pointer drawn in. `restoreToken` (may be "") lets
/// the portal skip asking the user; the answer is kept until revoked. Every call has a deadline;
/// on failure nothing is returned and `problem` says what to install or allow.
std::optional<TScreenCast> OpenScreenCast(TDesktopPortal& portal, const std::string& restoreToken,
                                          std::string& problem);

/// Ends the portal's session (the PipeWire descriptor is the caller's to close).
void CloseScreenCast(TDesktopPortal& portal, const TScreenCast& cast);

/// Reads the results of the Start request: the first of its "streams" (node, position, size)
/// into `cast`, with `found` set, and its "restore_token".
int ReadStartResults(sd_bus_message* message, TScreenCast& cast, bool& found);

} // namespace qv::platform
