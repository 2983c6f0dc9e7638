/*
 * Fills target pixels by looking up source columns, eight at a time, with one load and one lane
 * permutation per group.
 */
#include "core/capture/ReplicateRowAvx2.h"

#ifdef QV_AVX2_PATHS

#include <algorithm>
#include <immintrin.h>

namespace qv::avx2 {

QV_AVX2 int ReplicateRow(const std::uint32_t* source, int sourceWidth, const std::int32_t* columns,
                         std::uint32_t* target, int width) {
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        // The eight source pixels from the group's first column, kept inside the row.
        const int base = std::min(columns[x], sourceWidth - 8);
        // Columns become lane numbers relative to the base. With sourceWidth 10 and a first column
        // of 7, the base is 2, so column 9 reads lane 7.
        const __m256i lanes =
            _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + x)),
                             _mm256_set1_epi32(base));
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + base));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + x),
                            _mm256_or_si256(_mm256_permutevar8x32_epi32(pixels, lanes), opaque));
    }
    return x;
}

} // namespace qv::avx2

#endif
