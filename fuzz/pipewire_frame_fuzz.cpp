// Fuzzes the copy of a screen cast's frame out of the buffer the desktop shares: the input's
// first 20 bytes describe the frame and its chunk (width and height, 16 bits each; offset, size,
// stride and flags, 32 bits each, little-endian), the rest is the buffer, held in memory of
// exactly its size so that a read past it is caught. A copied frame must hold the rows the
// description names.
#include "platform/linux/FrameCopy.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::uint32_t Little(const std::uint8_t* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kHeader = 20;
    if (size < kHeader) {
        return 0;
    }
    const std::uint32_t width = Little(data, 2);
    const std::uint32_t height = Little(data + 2, 2);
    qv::platform::TChunkFields chunk;
    chunk.Offset = Little(data + 4, 4);
    chunk.Size = Little(data + 8, 4);
    chunk.Stride = static_cast<std::int32_t>(Little(data + 12, 4));
    chunk.Flags = static_cast<std::int32_t>(Little(data + 16, 4));
    const std::vector<std::uint8_t> memory(data + kHeader, data + size);
    const auto maxSize = static_cast<std::uint32_t>(memory.size());

    std::vector<std::uint8_t> frame;
    if (!qv::platform::CopyFrame(memory.empty() ? nullptr : memory.data(), maxSize, chunk, width,
                                 height, frame)) {
        return 0;
    }
    const std::size_t rowBytes = std::size_t{width} * 4;
    if (frame.size() != rowBytes * height) {
        std::abort();
    }
    const std::int64_t stride =
        chunk.Stride != 0 ? chunk.Stride : static_cast<std::int64_t>(rowBytes);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::int64_t start = chunk.Offset % maxSize + stride * y;
        if (std::memcmp(frame.data() + rowBytes * y, memory.data() + start, rowBytes) != 0) {
            std::abort();
        }
    }
    return 0;
}
