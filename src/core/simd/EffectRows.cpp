#include "core/simd/EffectRows.h"

#include <algorithm>

namespace qv::simd::portable {

namespace {

// floor(s / 3) for 0 <= s <= 1023 in a form vector units have (multiply, shift): the error of
// 21846 / 65536 against 1/3 stays below 1/3 / 1023, too small to cross an integer.
inline std::uint32_t Third(std::uint32_t sum) noexcept {
    return (sum * 21846u) >> 16;
}

// The luminance of the weighted grey and Threshold; the weights add up to 256, so it is at most
// 255.
inline std::uint32_t WeightedLuma(const std::uint8_t* pixel) noexcept {
    return (77u * pixel[2] + 150u * pixel[1] + 29u * pixel[0]) >> 8;
}

} // namespace

// The arithmetic is the rules' own, written with 16- and 32-bit unsigned values so the compiler
// can vectorise it.

void AverageTintRow(std::uint8_t* __restrict row, std::size_t pixels, std::uint32_t addend) {
    const std::uint32_t blue = addend & 0xFFu;
    const std::uint32_t green = (addend >> 8) & 0xFFu;
    const std::uint32_t red = (addend >> 16) & 0xFFu;
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint8_t* p = row + 3 * i;
        const std::uint32_t average = Third(std::uint32_t{p[0]} + p[1] + p[2]);
        p[0] = static_cast<std::uint8_t>(std::min(255u, average + blue));
        p[1] = static_cast<std::uint8_t>(std::min(255u, average + green));
        p[2] = static_cast<std::uint8_t>(std::min(255u, average + red));
    }
}

void FlaxenRow(std::uint8_t* __restrict row, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint8_t* p = row + 3 * i;
        const std::uint32_t blue = p[0];
        const std::uint32_t green = p[1];
        const std::uint32_t red = p[2];
        // Each step uses the values already written; the new red takes no part.
        const std::uint32_t newGreen = Third(2 * green + blue);
        p[2] = static_cast<std::uint8_t>(Third(red + green + blue));
        p[1] = static_cast<std::uint8_t>(newGreen);
        p[0] = static_cast<std::uint8_t>(Third(2 * blue + newGreen));
    }
}

// Gold's three steps on each pixel in turn: Solarize 128, Flaxen, Sepia 30. Per pixel the
// composition equals three passes over the picture.
void GoldRow(std::uint8_t* __restrict row, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint8_t* p = row + 3 * i;
        const std::uint32_t blue = p[0] < 128 ? 255u - p[0] : p[0];
        const std::uint32_t green = p[1] < 128 ? 255u - p[1] : p[1];
        const std::uint32_t red = p[2] < 128 ? 255u - p[2] : p[2];
        const std::uint32_t flaxenGreen = Third(2 * green + blue);
        const std::uint32_t flaxenRed = Third(red + green + blue);
        const std::uint32_t flaxenBlue = Third(2 * blue + flaxenGreen);
        const std::uint32_t average = Third(flaxenBlue + flaxenGreen + flaxenRed);
        p[0] = static_cast<std::uint8_t>(average);
        p[1] = static_cast<std::uint8_t>(std::min(255u, average + 30));
        p[2] = static_cast<std::uint8_t>(std::min(255u, average + 60));
    }
}

void WeightedGreyRow(std::uint8_t* __restrict row, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint8_t* p = row + 3 * i;
        const auto grey = static_cast<std::uint8_t>(WeightedLuma(p));
        p[0] = grey;
        p[1] = grey;
        p[2] = grey;
    }
}

void ThresholdRow(std::uint8_t* __restrict row, std::size_t pixels, std::int32_t level,
                  TColorBytes light, TColorBytes dark) {
    // "Y > level" read as "Y + 1 > level + 1": unsigned on both sides, as level is at least -1.
    const auto levelPlusOne = static_cast<std::uint32_t>(level + 1);
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint8_t* p = row + 3 * i;
        const bool isLight = WeightedLuma(p) + 1 > levelPlusOne;
        p[0] = isLight ? light.Blue : dark.Blue;
        p[1] = isLight ? light.Green : dark.Green;
        p[2] = isLight ? light.Red : dark.Red;
    }
}

} // namespace qv::simd::portable
