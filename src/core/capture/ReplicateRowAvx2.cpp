#include "core/capture/ReplicateRowAvx2.h"

#ifdef QV_AVX2_PATHS

#include <immintrin.h>

namespace qv::avx2 {

__attribute__((target("avx2"))) int ReplicateRow(const std::uint32_t* source, const int* runStarts,
                                                 int sourceWidth, std::uint32_t* target,
                                                 int width) {
    const auto opaque = static_cast<int>(0xFF000000u);
    int column = 0;
    // A run's last store ends before its end + 8.
    for (; column < sourceWidth && runStarts[column + 1] + 8 <= width; ++column) {
        const int end = runStarts[column + 1];
        const __m256i pixel = _mm256_set1_epi32(static_cast<int>(source[column]) | opaque);
        for (int x = runStarts[column]; x < end; x += 8) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + x), pixel);
        }
    }
    return column;
}

} // namespace qv::avx2

#endif
