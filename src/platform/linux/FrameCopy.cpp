#include "platform/linux/FrameCopy.h"

#include <algorithm>
#include <cstring>

namespace qv::platform {

bool CopyFrame(const std::uint8_t* memory, std::uint32_t maxSize, const TChunkFields& chunk,
               std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t>& frame) {
    if (memory == nullptr || maxSize == 0 || chunk.Size == 0 ||
        (chunk.Flags & kChunkCorrupted) != 0 || width == 0 || height == 0) {
        return false; // a buffer that only moves the pointer, or nothing usable
    }
    // 64-bit arithmetic throughout; a row longer than the buffer, or more rows than it can hold,
    // ends here before any product could overflow.
    const std::int64_t rowBytes = std::int64_t{width} * 4;
    if (rowBytes > maxSize || height > maxSize / rowBytes) {
        return false;
    }
    const std::int64_t stride = chunk.Stride != 0 ? chunk.Stride : rowBytes;
    if (stride < rowBytes && -stride < rowBytes) {
        return false;
    }
    const std::int64_t top = chunk.Offset % maxSize;
    const std::int64_t bottom = top + stride * (std::int64_t{height} - 1);
    if (std::min(top, bottom) < 0 || std::max(top, bottom) + rowBytes > maxSize) {
        return false;
    }
    frame.resize(static_cast<std::size_t>(rowBytes) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::memcpy(frame.data() + static_cast<std::size_t>(rowBytes) * y,
                    memory + (top + stride * std::int64_t{y}), static_cast<std::size_t>(rowBytes));
    }
    return true;
}

} // namespace qv::platform
