// The desktop's side of a screen cast, played by the test: a ScreenCast portal on a bus of its
// own and a PipeWire stream (on the session's PipeWire) that shows the known picture with the
// pointer's position in its cursor metadata. Debian 12's wlroots portal cannot cast a
// GPU-less output at all, and offers no cursor metadata where it can.
#pragma once

#include "core/image/TBitmap.h"

#include <memory>
#include <string>

namespace qv::test {

class TFakeScreenCast {
public:
    /// Streams `picture` (shown at the desktop's origin) through PipeWire and serves the portal.
    explicit TFakeScreenCast(const TBitmap& picture);
    ~TFakeScreenCast();
    TFakeScreenCast(const TFakeScreenCast&) = delete;
    TFakeScreenCast& operator=(const TFakeScreenCast&) = delete;

    /// The portal's bus, for DBUS_SESSION_BUS_ADDRESS.
    [[nodiscard]] std::string Address() const;
    /// Moves the pointer that the cursor metadata reports.
    void MovePointer(int x, int y);
    /// Marks the cursor metadata invalid (the pointer has left the monitor), or valid again.
    void HidePointer(bool hidden);
    /// Sends the frames bottom-up: the last row first in memory, a negative stride.
    void SendBottomUp(bool bottomUp);
    /// The restore token the last SelectSources brought ("" when none).
    [[nodiscard]] std::string RestoreTokenAsked() const;
    /// How many sessions were started.
    [[nodiscard]] int Starts() const;

private:
    struct TState;
    std::unique_ptr<TState> fState;
};

} // namespace qv::test
