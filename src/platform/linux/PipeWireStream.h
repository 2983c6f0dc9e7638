// Receiving a screen cast's frames from PipeWire on a thread of PipeWire's own: the newest frame
// is kept (with the pointer position from the cursor metadata, where the cast carries it) for the
// GUI thread to cut blocks out of.
#pragma once

#include "core/image/TBitmap.h"
#include "platform/UScreenshotFunc.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qv::platform {

class TPipeWireStream {
public:
    /// Connects through `fd` (taken over) to the portal's PipeWire remote and consumes `node`,
    /// asking for at most `maxFramesPerSecond` frames. Problem() says when that fails.
    TPipeWireStream(int fd, std::uint32_t node, int maxFramesPerSecond);
    ~TPipeWireStream();
    TPipeWireStream(const TPipeWireStream&) = delete;
    TPipeWireStream& operator=(const TPipeWireStream&) = delete;

    /// Copies `rect` (frame coordinates) of the newest frame into `into`, a 24-bit bitmap of the
    /// rectangle's size, black outside the frame; `pointer` gets the pointer's position in the
    /// frame when the metadata gave one. False while no frame has arrived.
    bool CopyNewest(const TDesktopRect& rect, TBitmap& into, std::optional<TDesktopPoint>& pointer);

    /// The frame's size once known (0 x 0 before).
    [[nodiscard]] TDesktopRect FrameSize() const;

    /// Why the stream stopped ("" while it runs).
    [[nodiscard]] std::string Problem() const;

private:
    struct TState;
    std::unique_ptr<TState> fState;
};

} // namespace qv::platform
