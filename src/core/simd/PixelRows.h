// Rows of pixels widened to 32 bits with an opaque fourth byte: the screen image's copy of a
// 24-bit bitmap row and the magnifier's nearest-neighbour enlargement of a row.
#pragma once

#include <cstdint>
#include <vector>

namespace qv::simd {

/// out[x] = the 24-bit pixel at in + 3x, with 0xFF above it, for x below `width`. Reads no byte
/// past the row's 3 * width.
using TExpandRow24 = void(const std::uint8_t* in, std::uint32_t* out, int width);

/// target[x] = source[columns[x]] | 0xFF000000 for x below `width`, where `columns` rises from 0
/// and `runStarts[c]` is the first x with columns[x] == c (runStarts has sourceWidth + 1 entries,
/// the last one `width`). Reads no source pixel past `sourceWidth`.
using TReplicateRow = void(const std::uint32_t* source, int sourceWidth,
                           const std::int32_t* columns, const int* runStarts, std::uint32_t* target,
                           int width);

/// The `columns` and `runStarts` of TReplicateRow for a row of `sourceWidth` pixels enlarged to
/// `width`: column c covers the targets x with c * width <= x * sourceWidth < (c + 1) * width.
void PlanReplication(int sourceWidth, int width, std::vector<std::int32_t>& columns,
                     std::vector<int>& runStarts);

namespace portable {
void ExpandRow24(const std::uint8_t* in, std::uint32_t* out, int width);
void ReplicateRow(const std::uint32_t* source, int sourceWidth, const std::int32_t* columns,
                  const int* runStarts, std::uint32_t* target, int width);
} // namespace portable

namespace avx2 {
void ExpandRow24(const std::uint8_t* in, std::uint32_t* out, int width);
void ReplicateRow(const std::uint32_t* source, int sourceWidth, const std::int32_t* columns,
                  const int* runStarts, std::uint32_t* target, int width);
} // namespace avx2

} // namespace qv::simd
