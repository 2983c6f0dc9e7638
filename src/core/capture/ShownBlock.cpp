/*
 * Compares a screen block with a kept copy of the previous one and brings that copy up to date in
 * the same pass. A false answer therefore also means the new block is now the remembered one,
 * except for an empty block, which is not kept. Forget only drops the flag, so the pixel buffer
 * stays allocated.
 */
#include "core/capture/ShownBlock.h"

#include <cstring>

namespace qv {

bool TShownBlock::SameAsShown(const TMagnifierRect& source, const std::uint32_t* pixels,
                              std::size_t stride, int viewWidth, int viewHeight) {
    const int width = source.Width();
    const int height = source.Height();
    if (width <= 0 || height <= 0) {
        Forget();
        return false;
    }
    const auto columns = static_cast<std::size_t>(width);
    const std::size_t rowBytes = columns * sizeof(std::uint32_t);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels);
    const auto rowAt = [&](int y) {
        return reinterpret_cast<const std::uint32_t*>(bytes + static_cast<std::size_t>(y) * stride);
    };
    bool same = fKnown && source == fSource && viewWidth == fViewWidth && viewHeight == fViewHeight;
    // Rows compared until the first difference; from there on they are only copied.
    int y = 0;
    for (; same && y < height; ++y) {
        same = std::memcmp(fPixels.data() + static_cast<std::size_t>(y) * columns, rowAt(y),
                           rowBytes) == 0;
    }
    if (same) {
        return true;
    }
    // If only the position or view size changed, the buffer already fits and y is still 0, so all
    // rows are overwritten in place.
    if (!fKnown || source.Width() != fSource.Width() || source.Height() != fSource.Height()) {
        fPixels.resize(columns * static_cast<std::size_t>(height));
        y = 0;
    } else if (y > 0) {
        // If row 3 differs, the loop leaves y at 4; rows 0 to 2 already match and need no copy.
        --y; // the row that differed
    }
    for (; y < height; ++y) {
        std::memcpy(fPixels.data() + static_cast<std::size_t>(y) * columns, rowAt(y), rowBytes);
    }
    fSource = source;
    fViewWidth = viewWidth;
    fViewHeight = viewHeight;
    fKnown = true;
    return false;
}

void TShownBlock::Forget() noexcept {
    fKnown = false;
}

} // namespace qv
