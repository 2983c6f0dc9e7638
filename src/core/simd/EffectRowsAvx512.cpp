#include "core/effects/ReliefLuminance.h"
#include "core/simd/EffectRows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <immintrin.h>

// GCC 12's AVX-512 intrinsics start their unused lanes from a deliberately undefined value, which
// its own flow analysis then reports once they are inlined here. Clang has no such warning.
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace qv::simd::avx512 {
namespace {

constexpr int Lanes = 16;

/// Byte indexes that spread 48 packed bytes into sixteen lanes of blue, green, red and a fourth
/// byte (cleared by the load's mask), and that pack them back.
constexpr std::array<std::uint8_t, 64> SpreadIndexes = [] {
    std::array<std::uint8_t, 64> at{};
    for (std::size_t i = 0; i < at.size(); ++i) {
        at[i] = static_cast<std::uint8_t>(3 * (i / 4) + std::min<std::size_t>(i % 4, 2));
    }
    return at;
}();
constexpr std::array<std::uint8_t, 64> PackIndexes = [] {
    std::array<std::uint8_t, 64> at{};
    for (std::size_t i = 0; i < 48; ++i) {
        at[i] = static_cast<std::uint8_t>(4 * (i / 3) + i % 3);
    }
    return at;
}();
constexpr __mmask64 ColourBytes = 0x7777777777777777u;

/// Two signed 16-bit words side by side in a 32-bit lane, `low` first.
constexpr std::int32_t WordPair(std::int32_t low, std::int32_t high) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(low) & 0xFFFFu) |
                                     (static_cast<std::uint32_t>(high) << 16));
}

/// The bytes of a block that holds the first min(16, left) of `left` pixels.
constexpr __mmask64 BlockBytes(std::size_t left) {
    return left >= Lanes ? 0xFFFFFFFFFFFFu : (__mmask64{1} << (3 * left)) - 1;
}

/// The 64 bytes from pixel i of a row of `pixels`, or under a mask those of the row's last
/// pixels, which nothing may be read after.
inline __m512i LoadBlock(const std::uint8_t* row, std::size_t pixels, std::size_t i) {
    const std::uint8_t* at = row + 3 * i;
    return 3 * (pixels - i) >= 64 ? _mm512_loadu_si512(at)
                                  : _mm512_maskz_loadu_epi8(BlockBytes(pixels - i), at);
}

/// Sixteen pixels of 64 loaded bytes as lanes of blue | green << 8 | red << 16.
inline __m512i Spread(__m512i raw) {
    return _mm512_maskz_permutexvar_epi8(ColourBytes, _mm512_loadu_si512(SpreadIndexes.data()),
                                         raw);
}

} // namespace

std::size_t NearestColourRow(std::uint8_t* row, std::size_t pixels, const std::uint32_t* colours) {
    constexpr int Count = 10;
    // As in the AVX2 loop: the nearest colour has the least |c|^2 - 2 p.c. Each key is that value
    // lifted above 0 (by 2^19 > 2 x 195075), times 16, with the index in the low four bits, so the
    // smallest key names the nearest colour and, of equally near ones, the lower index. A fused
    // multiply-add of word pairs adds -32 c . p to the lifted |c|^2 in two steps.
    __m512i blueRed[Count];
    __m512i green[Count];
    __m512i lifted[Count];
    for (int k = 0; k < Count; ++k) {
        const std::uint32_t c = colours[k];
        const auto b = static_cast<std::int32_t>(c & 255u);
        const auto g = static_cast<std::int32_t>((c >> 8) & 255u);
        const auto r = static_cast<std::int32_t>((c >> 16) & 255u);
        blueRed[k] = _mm512_set1_epi32(WordPair(-32 * b, -32 * r));
        green[k] = _mm512_set1_epi32(WordPair(-32 * g, 0));
        lifted[k] = _mm512_set1_epi32(((b * b + g * g + r * r + (1 << 19)) << 4) | k);
    }
    std::uint32_t table[Lanes] = {};
    std::memcpy(table, colours, Count * sizeof(std::uint32_t));
    const __m512i palette = _mm512_loadu_si512(table);
    const __m512i pack = _mm512_loadu_si512(PackIndexes.data());
    const __m512i outerBytes = _mm512_set1_epi32(0x00FF00FF);
    const __m512i lowByte = _mm512_set1_epi32(0xFF);
    const __m512i indexBits = _mm512_set1_epi32(15);
    const __m512i lastLane = _mm512_set1_epi32(Lanes - 1);
    // Screen pictures are mostly flat: sixteen pixels that all repeat the last pixel before them
    // take its colour without a search.
    __m512i lastPixel = _mm512_set1_epi32(-1); // no pixel: the fourth byte is always 0
    __m512i lastColour = lastPixel;
    // Each block is loaded before the block before it is stored: a load that overlapped a store
    // still in flight would wait for it to reach the cache.
    __m512i raw = LoadBlock(row, pixels, 0);
    for (std::size_t i = 0; i < pixels; i += Lanes) {
        const __m512i next = i + Lanes < pixels ? LoadBlock(row, pixels, i + Lanes) : raw;
        const __m512i lanes = Spread(raw);
        __m512i colour = lastColour;
        if (_mm512_cmpneq_epi32_mask(lanes, lastPixel) != 0) {
            const __m512i pixelBlueRed = _mm512_and_si512(lanes, outerBytes);
            const __m512i pixelGreen = _mm512_and_si512(_mm512_srli_epi32(lanes, 8), lowByte);
            __m512i best = _mm512_set1_epi32(-1);
            for (int k = 0; k < Count; ++k) {
                const __m512i key = _mm512_dpwssd_epi32(
                    _mm512_dpwssd_epi32(lifted[k], pixelBlueRed, blueRed[k]), pixelGreen, green[k]);
                best = _mm512_min_epu32(best, key);
            }
            colour = _mm512_permutexvar_epi32(_mm512_and_si512(best, indexBits), palette);
            lastPixel = _mm512_permutexvar_epi32(lastLane, lanes);
            lastColour = _mm512_permutexvar_epi32(lastLane, colour);
        }
        // Inside the row the 16 bytes after the block go back as they were read; the row's last
        // block is stored under a mask, so nothing after the row is touched.
        std::uint8_t* at = row + 3 * i;
        const __mmask64 bytes = BlockBytes(pixels - i);
        const __m512i packed = _mm512_mask_permutexvar_epi8(raw, bytes, pack, colour);
        if (3 * (pixels - i) >= 64) {
            _mm512_storeu_si512(at, packed);
        } else {
            _mm512_mask_storeu_epi8(at, bytes, packed);
        }
        raw = next;
    }
    return pixels;
}

namespace {

/// avx2's TReliefLanes for sixteen pixels: the single-precision floor of the scaled sum, lowered
/// by one where the sum is an exact integer that the table marks.
struct TReliefLanes {
    const std::int32_t* Below = nullptr;
    __m512i BlueRed = _mm512_set1_epi32(0x00FF00FF);
    __m512i LowByte = _mm512_set1_epi32(0xFF);
    __m512i WeightsBlueRed = _mm512_set1_epi32(kScaledBlue | (kScaledRed << 16));
    __m512i WeightGreen = _mm512_set1_epi32(kScaledGreen);
    __m512 TenThousandth = _mm512_set1_ps(kScaleInverse);
    __m512 Lift = _mm512_set1_ps(kFloorLift);
    __m512i TenThousand = _mm512_set1_epi32(kScale);
    __m512i LastLane = _mm512_set1_epi32(Lanes - 1);
    // Sixteen pixels that all repeat the last pixel before them repeat its luminance.
    __m512i LastPixel = _mm512_set1_epi32(-1); // no pixel: the fourth byte is always 0
    __m512i LastLum = _mm512_setzero_si512();

    [[nodiscard]] __m512i Of(__m512i lanes) {
        if (_mm512_cmpneq_epi32_mask(lanes, LastPixel) == 0) {
            return LastLum;
        }
        const __m512i outer = _mm512_madd_epi16(_mm512_and_si512(lanes, BlueRed), WeightsBlueRed);
        const __m512i redGreen = _mm512_srli_epi32(lanes, 8);
        const __m512i green = _mm512_madd_epi16(_mm512_and_si512(redGreen, LowByte), WeightGreen);
        const __m512i scaled = _mm512_add_epi32(outer, green);
        // The multiplication and the addition stay two roundings, as in the portable loop.
        __m512i lum = _mm512_cvttps_epi32(
            _mm512_add_ps(_mm512_mul_ps(_mm512_cvtepi32_ps(scaled), TenThousandth), Lift));
        const __mmask16 exact =
            _mm512_cmpeq_epi32_mask(scaled, _mm512_madd_epi16(lum, TenThousand));
        if (exact != 0) {
            lum = _mm512_sub_epi32(lum, _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), exact,
                                                                    redGreen, Below, 4));
        }
        LastPixel = _mm512_permutexvar_epi32(LastLane, lanes);
        LastLum = _mm512_permutexvar_epi32(LastLane, lum);
        return lum;
    }
};

/// Byte indexes that put the low byte of each of sixteen lanes into three bytes: 48 grey bytes.
constexpr std::array<std::uint8_t, 64> GreyIndexes = [] {
    std::array<std::uint8_t, 64> at{};
    for (std::size_t i = 0; i < 48; ++i) {
        at[i] = static_cast<std::uint8_t>(4 * (i / 3));
    }
    return at;
}();

} // namespace

std::size_t ReliefRow(std::uint8_t* row, std::size_t pixels, const std::int32_t* below,
                      std::int32_t offset) {
    // A step stores pixels i .. i + 15 after loading the 64 bytes from pixel i + 16, so it reads
    // every pixel as the row was, and stays inside the row while 3 (i + 16) + 64 <= 3 pixels. It
    // stores 64 bytes, the 16 after its pixels as they were read.
    TReliefLanes lanes{below};
    const __m512i offsets = _mm512_set1_epi32(offset);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i top = _mm512_set1_epi32(255);
    const __m512i greys = _mm512_loadu_si512(GreyIndexes.data());
    std::size_t i = 0;
    if (3 * pixels < 3 * Lanes + 64) {
        return i;
    }
    __m512i raw = _mm512_loadu_si512(row);
    __m512i here = lanes.Of(Spread(raw));
    for (; 3 * (i + Lanes) + 64 <= 3 * pixels; i += Lanes) {
        const __m512i nextRaw = _mm512_loadu_si512(row + 3 * (i + Lanes));
        const __m512i next = lanes.Of(Spread(nextRaw));
        // Lanes 3 .. 18 of here:next, the luminances three pixels to the right.
        const __m512i right = _mm512_alignr_epi32(next, here, 3);
        const __m512i value = _mm512_min_epi32(
            _mm512_max_epi32(_mm512_sub_epi32(_mm512_add_epi32(offsets, right), here), zero), top);
        _mm512_storeu_si512(row + 3 * i,
                            _mm512_mask_permutexvar_epi8(raw, 0xFFFFFFFFFFFFu, greys, value));
        raw = nextRaw;
        here = next;
    }
    return i;
}

} // namespace qv::simd::avx512
