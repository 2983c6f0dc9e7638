/*
 * Computes the relief's luminance, 0.2989 red + 0.5866 green + 0.1145 blue cut to an integer, with
 * the result that 64-bit-significand long double arithmetic gives. LumNative uses such a type
 * where the compiler has one, and LumEmulated rebuilds it from integers elsewhere; LumExtended
 * picks between them. Both are slow, so TFastLum calls LumExtended only while building a table of
 * the colours where rounding pulls an exact integer one lower. Its Row then works in single
 * precision and subtracts the table's correction.
 */
#include "core/effects/ReliefLuminance.h"

#include "core/base/Vectorise.h"
#include "core/simd/EffectRows.h"
#include "core/simd/Isa.h"

#include <cfloat>

namespace qv {

namespace {

// A 128-bit unsigned value, enough for every intermediate of the emulation (below 2^76).
struct TU128 {
    std::uint64_t Hi = 0;
    std::uint64_t Lo = 0;
};

// Multiplies the 32-bit halves of `a` separately, so that each partial product plus its carry
// still fits in 64 bits.
TU128 MulSmall(std::uint64_t a, std::uint32_t b) noexcept {
    const std::uint64_t lo = (a & 0xFFFFFFFFu) * b;
    const std::uint64_t hi = (a >> 32) * b + (lo >> 32);
    return {hi >> 32, (hi << 32) | (lo & 0xFFFFFFFFu)};
}

TU128 Add(TU128 a, TU128 b) noexcept {
    const std::uint64_t lo = a.Lo + b.Lo;
    // An unsigned sum that wrapped is smaller than either addend, which reveals the carry into Hi.
    return {a.Hi + b.Hi + (lo < a.Lo ? 1u : 0u), lo};
}

TU128 ShiftLeft(TU128 a, int n) noexcept {
    // Handled apart because the general case would shift Lo by 64 - 0 = 64 bits, which is
    // undefined in C++.
    if (n == 0) {
        return a;
    }
    if (n >= 64) {
        return {a.Lo << (n - 64), 0};
    }
    return {(a.Hi << n) | (a.Lo >> (64 - n)), a.Lo << n};
}

TU128 ShiftRight(TU128 a, int n) noexcept {
    if (n == 0) {
        return a;
    }
    if (n >= 64) {
        return {0, a.Hi >> (n - 64)};
    }
    return {a.Hi >> n, (a.Lo >> n) | (a.Hi << (64 - n))};
}

int BitLength(TU128 a) noexcept {
    int length = 0;
    for (std::uint64_t word = a.Hi != 0 ? a.Hi : a.Lo; word != 0; word >>= 1) {
        ++length;
    }
    // Zero has length 0; Hi = 1 gives 65, whatever Lo holds.
    return a.Hi != 0 ? length + 64 : length;
}

bool Less(TU128 a, TU128 b) noexcept {
    return a.Hi != b.Hi ? a.Hi < b.Hi : a.Lo < b.Lo;
}

// Rounds to a 64-bit significand, ties to even, as the x87 unit does after every operation.
TU128 RoundToExtended(TU128 value) noexcept {
    const int excess = BitLength(value) - 64;
    // A value of at most 64 bits fits the significand and is exact; this also keeps the shifts
    // below from getting a negative count.
    if (excess <= 0) {
        return value;
    }
    TU128 kept = ShiftRight(value, excess);
    const TU128 dropped = {value.Hi ^ ShiftLeft(kept, excess).Hi,
                           value.Lo ^ ShiftLeft(kept, excess).Lo};
    // Half a unit of the last kept bit. With three excess bits it is 4: a dropped 5 rounds up, 3
    // rounds down, and 4 rounds up only when the kept value is odd.
    const TU128 half = ShiftLeft({0, 1}, excess - 1);
    const bool above = Less(half, dropped);
    const bool tie = !Less(dropped, half) && !above;
    if (above || (tie && (kept.Lo & 1u) != 0)) {
        // May carry a significand of all ones to 2^64. That is a single set bit, so it needs no
        // second rounding.
        kept = Add(kept, {0, 1});
    }
    return ShiftLeft(kept, excess);
}

} // namespace

bool HasNativeExtended() noexcept {
    return LDBL_MANT_DIG == 64;
}

int LumNative(int red, int green, int blue) noexcept {
    // volatile keeps each product and sum a separately rounded long double operation.
    volatile long double sum = static_cast<long double>(red) * 0.2989L;
    sum = sum + static_cast<long double>(green) * 0.5866L;
    sum = sum + static_cast<long double>(blue) * 0.1145L;
    // The cast truncates, so a sum rounded to just under an integer gives the next lower
    // luminance.
    return static_cast<int>(sum);
}

int LumEmulated(int red, int green, int blue) noexcept {
    // Fixed point with the unit 2^-67, the finest step any rounded term can have.
    const TU128 r =
        ShiftLeft(RoundToExtended(MulSmall(kLumRed, static_cast<std::uint32_t>(red))), 2);
    // The red, green and blue constants have the units 2^-65, 2^-64 and 2^-67. Shifts of 2 and 3
    // bring red and green to blue's unit, and come after the rounding, which they do not disturb.
    const TU128 g =
        ShiftLeft(RoundToExtended(MulSmall(kLumGreen, static_cast<std::uint32_t>(green))), 3);
    const TU128 b = RoundToExtended(MulSmall(kLumBlue, static_cast<std::uint32_t>(blue)));
    // Red and green first, then blue, with a rounding after each sum, as in LumNative; another
    // order could round differently.
    const TU128 sum = RoundToExtended(Add(RoundToExtended(Add(r, g)), b));
    // Drops the 67 fraction bits, which truncates like the cast in LumNative.
    return static_cast<int>(ShiftRight(sum, 67).Lo);
}

int LumExtended(int red, int green, int blue) noexcept {
    if constexpr (LDBL_MANT_DIG == 64) {
        return LumNative(red, green, blue);
    } else {
        return LumEmulated(red, green, blue);
    }
}

namespace {

// floor(scaled / kScale) through single precision (see kFloorLift).
QV_PIXEL_LOOP void LumRow(const std::uint8_t* __restrict pixels, std::size_t count,
                          std::int32_t* __restrict lums, const std::int32_t* __restrict below) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t blue = pixels[3 * i];
        const std::int32_t green = pixels[3 * i + 1];
        const std::int32_t red = pixels[3 * i + 2];
        // The three weights add up to 10000, so this is at most 2550000, below 2^24, and converts
        // to float exactly.
        const std::int32_t scaled = kScaledRed * red + kScaledGreen * green + kScaledBlue * blue;
        const auto lum =
            static_cast<std::int32_t>(static_cast<float>(scaled) * kScaleInverse + kFloorLift);
        // The table is read only for exact integers: a read for every pixel misses the cache
        // on most of them.
        lums[i] = lum - (scaled == lum * kScale ? below[(red << 8) | green] : 0);
    }
}

} // namespace

void TFastLum::Row(const std::uint8_t* pixels, std::size_t count,
                   std::int32_t* lums) const noexcept {
    // The vector routine reports how many leading pixels it did, possibly none; LumRow continues
    // from there, three bytes a pixel into the input and one entry a pixel into `lums`.
    const std::size_t done =
        UseAvx2() ? simd::avx2::ReliefLumRow(pixels, count, lums, fBelowWide) : 0;
    LumRow(pixels + 3 * done, count - done, lums + done, fBelowWide);
}

const TFastLum& TFastLum::Instance() {
    // Built on the first call and shared from then on; C++ makes this initialisation happen once
    // even when threads race to it.
    static const TFastLum table;
    return table;
}

// Red and green alone can index the table: 1145 and 10000 share only the factor 5, so two fitting
// blues would lie 2000 apart. Row must therefore check that the sum is exact before it applies an
// entry, since other blues share the same slot.
TFastLum::TFastLum()
    : fBelowWide{}
    , fBelow{} {
    for (int red = 0; red < 256; ++red) {
        for (int green = 0; green < 256; ++green) {
            // 1145 B = -(2989 R + 5866 G) mod 10000 has at most one solution below 256.
            const int need = (kScale - (kScaledRed * red + kScaledGreen * green) % kScale) % kScale;
            // 1145 B mod 10000 is a multiple of 5, so any other `need` has no solution and the
            // loop starts at its end. Red 1 with green 0 needs 7011 and is skipped at once.
            for (int blue = need % 5 == 0 ? 0 : 256; blue < 256; ++blue) {
                const int scaled = kScaledRed * red + kScaledGreen * green + kScaledBlue * blue;
                if (scaled % kScale == 0 && LumExtended(red, green, blue) != scaled / kScale) {
                    fBelow[(red << 8) | green] = 1;
                    fBelowWide[(red << 8) | green] = 1;
                }
            }
        }
    }
}

} // namespace qv
