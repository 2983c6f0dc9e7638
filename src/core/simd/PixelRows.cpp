#include "core/simd/PixelRows.h"

#include <cstddef>
#include <cstring>

namespace qv::simd {

void PlanReplication(int sourceWidth, int width, std::vector<std::int32_t>& columns,
                     std::vector<int>& runStarts) {
    runStarts.resize(static_cast<std::size_t>(sourceWidth) + 1);
    for (int c = 0; c <= sourceWidth; ++c) {
        const std::int64_t scaled = std::int64_t{c} * width;
        runStarts[static_cast<std::size_t>(c)] =
            static_cast<int>((scaled + sourceWidth - 1) / sourceWidth);
    }
    columns.resize(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        columns[static_cast<std::size_t>(x)] =
            static_cast<std::int32_t>(std::int64_t{x} * sourceWidth / width);
    }
}

namespace portable {

void ExpandRow24(const std::uint8_t* in, std::uint32_t* out, int width) {
    // Four bytes read per pixel, the fourth belonging to the next one and replaced; the last
    // pixel is read by bytes, as nothing may follow it in memory.
    int x = 0;
    for (; x + 1 < width; ++x) {
        std::uint32_t pixel;
        std::memcpy(&pixel, in + 3 * static_cast<std::size_t>(x), 4);
        out[x] = pixel | 0xFF000000u;
    }
    if (x < width) {
        const std::uint8_t* p = in + 3 * static_cast<std::size_t>(x);
        out[x] = 0xFF000000u | std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                 std::uint32_t{p[2]} << 16;
    }
}

void ReplicateRow(const std::uint32_t* source, int sourceWidth, const std::int32_t* /*columns*/,
                  const int* runStarts, std::uint32_t* target, int /*width*/) {
    // Runs of one source pixel: no index load per target pixel.
    for (int column = 0; column < sourceWidth; ++column) {
        const std::uint32_t pixel = source[column] | 0xFF000000u;
        for (int x = runStarts[column]; x < runStarts[column + 1]; ++x) {
            target[x] = pixel;
        }
    }
}

} // namespace portable

} // namespace qv::simd
