#include "core/simd/PixelRows.h"

#include <immintrin.h>

namespace qv::simd::avx2 {

void ExpandRow24(const std::uint8_t* in, std::uint32_t* out, int width) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    // Four pixels a step, 16 bytes read for 12 used: the 16 must lie inside the row.
    for (; 3 * x + 16 <= 3 * width; x += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_or_si128(_mm_shuffle_epi8(bytes, spread), opaque));
    }
    portable::ExpandRow24(in + 3 * x, out + x, width - x);
}

void ReplicateRow(const std::uint32_t* source, int sourceWidth, const std::int32_t* columns,
                  const int* runStarts, std::uint32_t* target, int width) {
    // Eight target pixels a step, taken by one lane permutation from the eight source pixels at
    // the first one's column: only an enlargement of a row of eight or more spans no more.
    if (sourceWidth < 8 || width < sourceWidth) {
        portable::ReplicateRow(source, sourceWidth, columns, runStarts, target, width);
        return;
    }
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const int first = columns[x];
        const int base = first < sourceWidth - 8 ? first : sourceWidth - 8;
        const __m256i lanes =
            _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + x)),
                             _mm256_set1_epi32(base));
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + base));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + x),
                            _mm256_or_si256(_mm256_permutevar8x32_epi32(pixels, lanes), opaque));
    }
    for (; x < width; ++x) {
        target[x] = source[columns[x]] | 0xFF000000u;
    }
}

} // namespace qv::simd::avx2
