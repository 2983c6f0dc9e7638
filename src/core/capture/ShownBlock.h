// What the magnifier's view shows now, remembered so that a refresh whose screen block and view
// are exactly as last time skips the enlargement and the put: on a still screen a tick then
// costs one grab and one comparison.
#pragma once

#include "core/capture/MagnifierGeometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

class TShownBlock {
public:
    /// True when the block `source` of the screen, `pixels` (its `width` x `height` 32-bit pixels,
    /// rows `stride` bytes apart) and the view's size equal what was remembered; otherwise
    /// remembers them and returns false.
    bool SameAsShown(const TMagnifierRect& source, const std::uint32_t* pixels, std::size_t stride,
                     int viewWidth, int viewHeight);
    /// The view no longer shows what was remembered (redrawn, resized, covered by a message).
    void Forget() noexcept;

private:
    TMagnifierRect fSource;
    int fViewWidth = 0;
    int fViewHeight = 0;
    bool fKnown = false;
    std::vector<std::uint32_t> fPixels;
};

} // namespace qv
