// Putting a picture straight into a window through the display server's shared memory, past the
// toolkit's painting: the magnifier's view, redrawn 40 times a second, costs one copy by the
// server instead of a paint pass, a back-buffer copy and a flush.
#pragma once

#include "platform/UCheckPrevious.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qv::platform {

class TViewPresenter {
public:
    virtual ~TViewPresenter() = default;
    /// The picture to draw into: `width` x `height` 32-bit pixels 0xFFRRGGBB, rows `stride` bytes
    /// apart, kept while the size stays (the previous put has been read by then). nullptr when no
    /// picture of that size can be had.
    virtual std::uint32_t* Picture(int width, int height, std::size_t& stride) = 0;
    /// Puts the whole picture at (x, y) of `window` (device pixels). False when it cannot.
    virtual bool Present(TWindowHandle window, int x, int y) = 0;
};

/// The presenter of this display server; nullptr where there is none (then the toolkit paints).
std::unique_ptr<TViewPresenter> CreateViewPresenter();

} // namespace qv::platform
