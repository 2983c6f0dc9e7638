#include "core/effects/ReliefLuminance.h"
#include "core/simd/EffectRows.h"

#include <cstring>
#include <immintrin.h>

namespace qv::simd::avx2 {
namespace {

/// Eight pixels a loop step; a step loads 32 bytes, so it stops while that stays inside the row.
constexpr std::size_t StepPixels(std::size_t pixels) noexcept {
    return pixels >= 11 ? (pixels - 11) / 8 * 8 + 8 : 0;
}

/// Pixels i .. i + 7 as eight lanes of blue | green << 8 | red << 16.
inline __m256i LoadPixels(const std::uint8_t* p) {
    const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    // Lanes 0-3 keep bytes 0-15, lanes 4-7 take bytes 12-27: four pixels in each half.
    const __m256i halves =
        _mm256_permutevar8x32_epi32(raw, _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6));
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                            1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    return _mm256_shuffle_epi8(halves, spread);
}

/// Writes the low three bytes of the eight lanes as 24 packed bytes.
inline void StorePixels(std::uint8_t* p, __m256i lanes) {
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0,
                                          1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(lanes, pack),
                                                       _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(packed, 1));
}

/// floor(s / 3) for lanes s <= 1023 (upper halves zero): the portable Third.
inline __m256i Third(__m256i sums) {
    return _mm256_mulhi_epu16(sums, _mm256_set1_epi32(21846));
}

/// B + G + R of each lane.
inline __m256i ChannelSum(__m256i pixels) {
    return _mm256_madd_epi16(_mm256_maddubs_epi16(pixels, _mm256_set1_epi32(0x00010101)),
                             _mm256_set1_epi16(1));
}

/// The lane's low byte in its three colour bytes.
inline __m256i Grey(__m256i values) {
    return _mm256_shuffle_epi8(values, _mm256_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12,
                                                        12, 12, -1, 0, 0, 0, -1, 4, 4, 4, -1, 8, 8,
                                                        8, -1, 12, 12, 12, -1));
}

inline __m256i Flaxen(__m256i pixels) {
    const __m256i mask = _mm256_set1_epi32(0xFF);
    const __m256i blue = _mm256_and_si256(pixels, mask);
    // 2 G + B in the low word of each lane, 0 in the high one (red is weighted 0).
    const __m256i greenSum = _mm256_maddubs_epi16(pixels, _mm256_set1_epi32(0x00000201));
    const __m256i green = Third(greenSum);
    const __m256i red = Third(ChannelSum(pixels));
    const __m256i newBlue = Third(_mm256_add_epi32(_mm256_add_epi32(blue, blue), green));
    return _mm256_or_si256(_mm256_or_si256(newBlue, _mm256_slli_epi32(green, 8)),
                           _mm256_slli_epi32(red, 16));
}

inline __m256i Lanes(TColorBytes c) {
    return _mm256_set1_epi32(
        static_cast<int>(c.Blue | (std::uint32_t{c.Green} << 8) | (std::uint32_t{c.Red} << 16)));
}

inline __m256i AverageTint(__m256i pixels, __m256i addend) {
    return _mm256_adds_epu8(Grey(Third(ChannelSum(pixels))), addend);
}

} // namespace

std::size_t AverageTintLanes(std::uint8_t* row, std::size_t pixels, std::uint32_t addend) {
    const std::size_t done = StepPixels(pixels);
    const __m256i add = _mm256_set1_epi32(static_cast<int>(addend));
    for (std::size_t i = 0; i < done; i += 8) {
        StorePixels(row + 3 * i, AverageTint(LoadPixels(row + 3 * i), add));
    }
    return done;
}

std::size_t FlaxenLanes(std::uint8_t* row, std::size_t pixels) {
    const std::size_t done = StepPixels(pixels);
    for (std::size_t i = 0; i < done; i += 8) {
        StorePixels(row + 3 * i, Flaxen(LoadPixels(row + 3 * i)));
    }
    return done;
}

std::size_t GoldLanes(std::uint8_t* row, std::size_t pixels) {
    const std::size_t done = StepPixels(pixels);
    const __m256i colours = _mm256_set1_epi32(0x00FFFFFF);
    // Sepia 30: green + 30, red + 60.
    const __m256i sepia = _mm256_set1_epi32(0x003C1E00);
    for (std::size_t i = 0; i < done; i += 8) {
        const __m256i lanes = LoadPixels(row + 3 * i);
        // Solarize 128: a byte below 128 becomes 255 - v, which is then the larger of the two.
        const __m256i solarized = _mm256_max_epu8(lanes, _mm256_xor_si256(lanes, colours));
        StorePixels(row + 3 * i, AverageTint(Flaxen(solarized), sepia));
    }
    return done;
}

std::size_t NearestColourRow(std::uint8_t* row, std::size_t pixels, const std::uint32_t* colours) {
    constexpr int Count = 10;
    const std::size_t done = StepPixels(pixels);
    // The squared distance to colour c is |p|^2 - 2 p.c + |c|^2, and |p|^2 is the same for every
    // colour: the nearest has the least |c|^2 - 2 p.c, a constant less two multiply-adds. Each
    // colour's key is that value lifted above 0 (by 2^19 > 2 x 195075), times 16, with the index
    // in the low four bits: the smallest key is the nearest colour, of equally near ones the lower
    // index. Weights 32 c (at most 8160) give 16 x 2 p.c and fit the 16-bit multipliers.
    __m256i blueRed[Count];
    __m256i green[Count];
    __m256i lifted[Count];
    for (int k = 0; k < Count; ++k) {
        const std::uint32_t c = colours[k];
        const std::uint32_t b = c & 255u;
        const std::uint32_t g = (c >> 8) & 255u;
        const std::uint32_t r = (c >> 16) & 255u;
        blueRed[k] = _mm256_set1_epi32(static_cast<int>((32u * b) | (32u * r) << 16));
        green[k] = _mm256_set1_epi32(static_cast<int>(32u * g));
        lifted[k] = _mm256_set1_epi32(static_cast<int>(((b * b + g * g + r * r + (1u << 19)) << 4) |
                                                       static_cast<unsigned>(k)));
    }
    std::uint32_t table[16] = {};
    std::memcpy(table, colours, Count * sizeof(std::uint32_t));
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + 8));
    const __m256i lowByte = _mm256_set1_epi32(0xFF);
    const __m256i outerBytes = _mm256_set1_epi32(0x00FF00FF);
    const __m256i seven = _mm256_set1_epi32(7);
    // Screen pictures are mostly flat: eight pixels that all repeat the last pixel before them
    // take its colour without a search.
    const __m256i lastLane = _mm256_set1_epi32(7);
    __m256i lastPixel = _mm256_set1_epi32(-1); // no pixel: the fourth byte is always 0
    __m256i lastColour = lastPixel;
    for (std::size_t i = 0; i < done; i += 8) {
        const __m256i lanes = LoadPixels(row + 3 * i);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(lanes, lastPixel)) == -1) {
            StorePixels(row + 3 * i, lastColour);
            continue;
        }
        const __m256i pixelBlueRed = _mm256_and_si256(lanes, outerBytes);
        const __m256i pixelGreen = _mm256_and_si256(_mm256_srli_epi32(lanes, 8), lowByte);
        __m256i best = _mm256_set1_epi32(-1);
        for (int k = 0; k < Count; ++k) {
            const __m256i dot = _mm256_add_epi32(_mm256_madd_epi16(pixelBlueRed, blueRed[k]),
                                                 _mm256_madd_epi16(pixelGreen, green[k]));
            best = _mm256_min_epu32(best, _mm256_sub_epi32(lifted[k], dot));
        }
        const __m256i index = _mm256_and_si256(best, _mm256_set1_epi32(15));
        const __m256i colour = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(first, index),
                                                  _mm256_permutevar8x32_epi32(second, index),
                                                  _mm256_cmpgt_epi32(index, seven));
        StorePixels(row + 3 * i, colour);
        lastPixel = _mm256_permutevar8x32_epi32(lanes, lastLane);
        lastColour = _mm256_permutevar8x32_epi32(colour, lastLane);
    }
    return done;
}

/// (77 red + 150 green + 29 blue) >> 8 of eight pixel lanes: the weighted luminance of the
/// threshold and the weighted grey.
inline __m256i WeightedLuma(__m256i lanes) {
    const __m256i outer = _mm256_madd_epi16(_mm256_and_si256(lanes, _mm256_set1_epi32(0x00FF00FF)),
                                            _mm256_set1_epi32(29 | (77 << 16)));
    const __m256i green =
        _mm256_madd_epi16(_mm256_and_si256(_mm256_srli_epi32(lanes, 8), _mm256_set1_epi32(0xFF)),
                          _mm256_set1_epi32(150));
    return _mm256_srli_epi32(_mm256_add_epi32(outer, green), 8);
}

std::size_t WeightedGreyLanes(std::uint8_t* row, std::size_t pixels) {
    const std::size_t done = StepPixels(pixels);
    // The luminance byte of each lane copied into its three colour bytes.
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1,
                                            0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1);
    for (std::size_t i = 0; i < done; i += 8) {
        const __m256i luma = WeightedLuma(LoadPixels(row + 3 * i));
        StorePixels(row + 3 * i, _mm256_shuffle_epi8(luma, spread));
    }
    return done;
}

std::size_t ThresholdLanes(std::uint8_t* row, std::size_t pixels, std::int32_t level,
                           TColorBytes light, TColorBytes dark) {
    const std::size_t done = StepPixels(pixels);
    const __m256i lightLanes = Lanes(light);
    const __m256i darkLanes = Lanes(dark);
    const __m256i levels = _mm256_set1_epi32(level);
    for (std::size_t i = 0; i < done; i += 8) {
        const __m256i luma = WeightedLuma(LoadPixels(row + 3 * i));
        const __m256i isLight = _mm256_cmpgt_epi32(luma, levels);
        StorePixels(row + 3 * i, _mm256_blendv_epi8(darkLanes, lightLanes, isLight));
    }
    return done;
}

namespace {

/// Relief's luminance of eight pixels: the portable loop's single-precision floor of the scaled
/// sum, lowered by one where the sum is an exact integer that the table marks.
struct TReliefLanes {
    const std::int32_t* Below = nullptr;
    __m256i BlueRed = _mm256_set1_epi32(0x00FF00FF);
    __m256i LowByte = _mm256_set1_epi32(0xFF);
    __m256i WeightsBlueRed = _mm256_set1_epi32(kScaledBlue | (kScaledRed << 16));
    __m256i WeightGreen = _mm256_set1_epi32(kScaledGreen);
    __m256 TenThousandth = _mm256_set1_ps(kScaleInverse);
    __m256 Lift = _mm256_set1_ps(kFloorLift);
    __m256i TenThousand = _mm256_set1_epi32(kScale);
    // The last pixel of the eight before and its luminance, in every lane: screens are mostly
    // flat, and eight pixels that repeat it repeat its luminance without the table's gather.
    __m256i LastPixel = _mm256_set1_epi32(-1); // no pixel: the fourth byte is always 0
    __m256i LastLum = _mm256_setzero_si256();

    [[nodiscard]] __m256i Of(__m256i lanes) {
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(lanes, LastPixel)) == -1) {
            return LastLum;
        }
        const __m256i outer = _mm256_madd_epi16(_mm256_and_si256(lanes, BlueRed), WeightsBlueRed);
        const __m256i redGreen = _mm256_srli_epi32(lanes, 8);
        const __m256i green = _mm256_madd_epi16(_mm256_and_si256(redGreen, LowByte), WeightGreen);
        const __m256i scaled = _mm256_add_epi32(outer, green);
        // The portable loop's single-precision floor, multiplication and addition kept apart.
        __m256i lum = _mm256_cvttps_epi32(
            _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(scaled), TenThousandth), Lift));
        // lum < 256 fills only the low word of its lane, so one 16-bit multiply-add gives
        // lum * kScale exactly, in half the time of a 32-bit multiplication.
        const __m256i exact = _mm256_cmpeq_epi32(scaled, _mm256_madd_epi16(lum, TenThousand));
        // Exact integers (every grey among them) read the table at (red << 8) | green.
        if (_mm256_testz_si256(exact, exact) == 0) {
            const __m256i fix =
                _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), Below, redGreen, exact, 4);
            lum = _mm256_sub_epi32(lum, fix);
        }
        const __m256i lastLane = _mm256_set1_epi32(7);
        LastPixel = _mm256_permutevar8x32_epi32(lanes, lastLane);
        LastLum = _mm256_permutevar8x32_epi32(lum, lastLane);
        return lum;
    }
};

} // namespace

std::size_t ReliefLumRow(const std::uint8_t* pixels, std::size_t count, std::int32_t* lums,
                         const std::int32_t* below) {
    const std::size_t done = StepPixels(count);
    TReliefLanes lanes{below};
    for (std::size_t i = 0; i < done; i += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lums + i),
                            lanes.Of(LoadPixels(pixels + 3 * i)));
    }
    return done;
}

namespace {

/// LoadPixels with the two halves loaded apart (28 bytes read): a load into the upper half needs
/// no shuffle unit, which the relief loop is short of.
inline __m256i LoadPixelHalves(const std::uint8_t* p) {
    const __m256i halves = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                            1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    return _mm256_shuffle_epi8(halves, spread);
}

/// The lanes' low bytes as four grey pixels at the bottom of each half.
inline __m256i PackedGreys(__m256i values) {
    return _mm256_shuffle_epi8(values, _mm256_setr_epi8(0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -1,
                                                        -1, -1, -1, 0, 0, 0, 4, 4, 4, 8, 8, 8, 12,
                                                        12, 12, -1, -1, -1, -1));
}

} // namespace

std::size_t ReliefRow(std::uint8_t* row, std::size_t pixels, const std::int32_t* below,
                      std::int32_t offset) {
    // A step writes pixels i .. i + 7 after loading i + 8 .. i + 15 (32 bytes from i + 8), so it
    // reads every pixel as the row was and stays inside the row while i + 19 <= pixels.
    if (pixels < 19) {
        return 0;
    }
    const std::size_t done = (pixels - 19) / 8 * 8 + 8;
    TReliefLanes lanes{below};
    const __m256i offsets = _mm256_set1_epi32(offset);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi32(255);
    __m256i here = lanes.Of(LoadPixelHalves(row));
    for (std::size_t i = 0; i < done; i += 8) {
        const __m256i next = lanes.Of(LoadPixelHalves(row + 3 * (i + 8)));
        // Lanes 3 .. 10 of here:next, the luminances three pixels to the right.
        const __m256i middle = _mm256_permute2x128_si256(here, next, 0x21);
        const __m256i right = _mm256_alignr_epi8(middle, here, 12);
        const __m256i value = _mm256_min_epi32(
            _mm256_max_epi32(_mm256_sub_epi32(_mm256_add_epi32(offsets, right), here), zero), top);
        const __m256i greys = PackedGreys(value);
        std::uint8_t* out = row + 3 * i;
        const __m128i upper = _mm256_extracti128_si256(greys, 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(greys));
        if (i + 8 < done) {
            // 16 bytes where 12 belong: the four after them are pixel i + 8's, already read
            // and rewritten by the next step.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), upper);
        } else {
            // The last step must leave the pixels after it as they are.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 12), upper);
            const auto last = static_cast<std::uint32_t>(_mm_extract_epi32(upper, 2));
            std::memcpy(out + 20, &last, 4);
        }
        here = next;
    }
    return done;
}

std::size_t ReliefGreyRow(std::uint8_t* pixels, std::size_t count, const std::int32_t* lums,
                          std::int32_t offset) {
    const std::size_t done = StepPixels(count);
    const __m256i offsets = _mm256_set1_epi32(offset);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi32(255);
    for (std::size_t i = 0; i < done; i += 8) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lums + i));
        const __m256i right = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lums + i + 3));
        const __m256i value = _mm256_min_epi32(
            _mm256_max_epi32(_mm256_sub_epi32(_mm256_add_epi32(offsets, right), here), zero), top);
        StorePixels(pixels + 3 * i, Grey(value));
    }
    return done;
}

namespace {

/// Posterize of 16 bytes in 16-bit lanes: q = v div step by a multiplication, remainder r, then
/// q rounded up when 2 r > step, or 2 r = step and q is odd; times step, at most 255.
struct TPosterizeLanes {
    __m256i Step;
    __m256i Reciprocal;
    __m256i One;
    __m256i Top;

    [[nodiscard]] __m256i Of(__m256i v) const {
        const __m256i q = _mm256_mulhi_epu16(v, Reciprocal);
        const __m256i r = _mm256_sub_epi16(v, _mm256_mullo_epi16(q, Step));
        const __m256i twice = _mm256_add_epi16(r, r);
        const __m256i odd = _mm256_cmpeq_epi16(_mm256_and_si256(q, One), One);
        const __m256i up = _mm256_or_si256(_mm256_cmpgt_epi16(twice, Step),
                                           _mm256_and_si256(_mm256_cmpeq_epi16(twice, Step), odd));
        const __m256i n = _mm256_sub_epi16(q, up);
        return _mm256_min_epu16(_mm256_mullo_epi16(n, Step), Top);
    }
};

/// ceil(2^16 / step): for bytes and steps below 257 the high product is the exact quotient.
std::uint32_t Reciprocal(std::uint32_t step) {
    return (65536u + step - 1) / step;
}

/// The same arithmetic on one byte, for the check against the table.
std::uint32_t PosterizeOne(std::uint32_t v, std::uint32_t step, std::uint32_t reciprocal) {
    const std::uint32_t q = (v * reciprocal) >> 16;
    const std::uint32_t r = v - q * step;
    const bool up = 2 * r > step || (2 * r == step && (q & 1u) != 0);
    const std::uint32_t product = (q + (up ? 1u : 0u)) * step;
    return product < 255u ? product : 255u;
}

} // namespace

bool PosterizeFits(std::uint32_t step, const std::uint8_t* table) {
    if (step < 2 || step > 255) {
        return false;
    }
    for (std::uint32_t v = 0; v < 256; ++v) {
        if (PosterizeOne(v, step, Reciprocal(step)) != table[v]) {
            return false;
        }
    }
    return true;
}

std::size_t PosterizeBytes(std::uint8_t* bytes, std::size_t count, std::uint32_t step) {
    const std::uint32_t reciprocal = Reciprocal(step);
    const TPosterizeLanes lanes{_mm256_set1_epi16(static_cast<short>(step)),
                                _mm256_set1_epi16(static_cast<short>(reciprocal)),
                                _mm256_set1_epi16(1), _mm256_set1_epi16(255)};
    const std::size_t done = count / 32 * 32;
    for (std::size_t i = 0; i < done; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
        const __m256i zero = _mm256_setzero_si256();
        const __m256i low = lanes.Of(_mm256_unpacklo_epi8(v, zero));
        const __m256i high = lanes.Of(_mm256_unpackhi_epi8(v, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + i), _mm256_packus_epi16(low, high));
    }
    return done;
}

// The whole-row entries: the lanes, then the portable loop for the pixels they leave.

void AverageTintRow(std::uint8_t* row, std::size_t pixels, std::uint32_t addend) {
    const std::size_t done = AverageTintLanes(row, pixels, addend);
    portable::AverageTintRow(row + 3 * done, pixels - done, addend);
}

void FlaxenRow(std::uint8_t* row, std::size_t pixels) {
    const std::size_t done = FlaxenLanes(row, pixels);
    portable::FlaxenRow(row + 3 * done, pixels - done);
}

void GoldRow(std::uint8_t* row, std::size_t pixels) {
    const std::size_t done = GoldLanes(row, pixels);
    portable::GoldRow(row + 3 * done, pixels - done);
}

void WeightedGreyRow(std::uint8_t* row, std::size_t pixels) {
    const std::size_t done = WeightedGreyLanes(row, pixels);
    portable::WeightedGreyRow(row + 3 * done, pixels - done);
}

void ThresholdRow(std::uint8_t* row, std::size_t pixels, std::int32_t level, TColorBytes light,
                  TColorBytes dark) {
    const std::size_t done = ThresholdLanes(row, pixels, level, light, dark);
    portable::ThresholdRow(row + 3 * done, pixels - done, level, light, dark);
}

} // namespace qv::simd::avx2
