// Copying a screen cast's frame out of the buffer memory that the desktop shares with us, apart
// from PipeWire, so that every layout a producer may describe can be tried on its own.
#pragma once

#include <cstdint>
#include <vector>

namespace qv::platform {

/// Where a buffer's valid data lies (PipeWire's spa_chunk), copied out of the shared memory once,
/// so that the producer cannot change it between the checks and the copy.
struct TChunkFields {
    std::uint32_t Offset = 0;
    std::uint32_t Size = 0;
    std::int32_t Stride = 0;
    std::int32_t Flags = 0;
};

/// The chunk's flag for data that is corrupted in some way (SPA_CHUNK_FLAG_CORRUPTED).
inline constexpr std::int32_t kChunkCorrupted = 1;

/// Copies a frame of `width` x `height` 32-bit pixels out of `memory`, the mapped buffer of
/// `maxSize` bytes, as `chunk` lays it out: the top row at Offset (modulo `maxSize`, as PipeWire
/// defines it), each next row Stride bytes on; a negative Stride holds the picture bottom-up and
/// 0 means rows of exactly `width` * 4 bytes. `frame` gets the rows top to bottom without
/// padding. Returns false and leaves `frame` alone when the chunk holds no data or is marked
/// corrupted, rows would overlap, or any row lies outside the buffer. Throws std::bad_alloc only.
bool CopyFrame(const std::uint8_t* memory, std::uint32_t maxSize, const TChunkFields& chunk,
               std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t>& frame);

} // namespace qv::platform
