// Relief's luminance: the native extended type, the integer emulation and the fast path agree on
// every one of the 16,777,216 colours, and give the documented values.
#include "core/effects/ReliefLuminance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qv {
namespace {

TEST(ReliefLuminance, ConstantsAreTheNearestExtendedValues) {
    // Each significand M stands for M * 2^e; the nearest 64-bit significand to the decimal lies
    // within half a unit of it.
    const struct {
        std::uint64_t Significand;
        int Exponent;
        long double Decimal;
    } constants[] = {{kLumRed, -65, 0.2989L}, {kLumGreen, -64, 0.5866L}, {kLumBlue, -67, 0.1145L}};
    for (const auto& c : constants) {
        EXPECT_GE(c.Significand, std::uint64_t{1} << 63);
        if (HasNativeExtended()) {
            EXPECT_EQ(std::ldexp(static_cast<long double>(c.Significand), c.Exponent), c.Decimal);
        }
    }
}

TEST(ReliefLuminance, DocumentedValues) {
    EXPECT_EQ(LumEmulated(255, 255, 255), 255);
    EXPECT_EQ(LumEmulated(255, 0, 0), 76);
    EXPECT_EQ(LumEmulated(0, 255, 0), 149);
    EXPECT_EQ(LumEmulated(0, 0, 255), 29);
    const std::vector<int> oneLess = {27,  54,  63,  108, 111, 117, 123, 126,
                                      216, 219, 222, 234, 237, 246, 249, 252};
    std::vector<int> greysBelow;
    for (int v = 0; v < 256; ++v) {
        const int lum = LumEmulated(v, v, v);
        ASSERT_TRUE(lum == v || lum == v - 1) << v;
        if (lum == v - 1) {
            greysBelow.push_back(v);
        }
    }
    EXPECT_EQ(greysBelow, oneLess);
}

TEST(ReliefLuminance, AllWaysAgreeOnEveryColour) {
    const TFastLum& fast = TFastLum::Instance();
    const bool native = HasNativeExtended();
    long mismatches = 0;
    std::vector<std::uint8_t> pixels(3 * 65536);
    std::vector<std::int32_t> rowLums(65536);
    for (int r = 0; r < 256; ++r) {
        // All greens and blues of this red as one row of pixels (blue, green, red).
        for (std::size_t i = 0; i < 65536; ++i) {
            pixels[3 * i] = static_cast<std::uint8_t>(i & 0xFF);
            pixels[3 * i + 1] = static_cast<std::uint8_t>(i >> 8);
            pixels[3 * i + 2] = static_cast<std::uint8_t>(r);
        }
        fast.Row(pixels.data(), 65536, rowLums.data());
        for (int g = 0; g < 256; ++g) {
            for (int b = 0; b < 256; ++b) {
                const int emulated = LumEmulated(r, g, b);
                const int single = fast(static_cast<unsigned>(r), static_cast<unsigned>(g),
                                        static_cast<unsigned>(b));
                const std::size_t column =
                    static_cast<std::size_t>(g) * 256 + static_cast<std::size_t>(b);
                const int inRow = rowLums[column];
                const int nativeLum = native ? LumNative(r, g, b) : emulated;
                if ((single != emulated || inRow != emulated || nativeLum != emulated) &&
                    mismatches++ < 5) {
                    ADD_FAILURE() << "colour (" << r << ", " << g << ", " << b << "): emulated "
                                  << emulated << ", native " << nativeLum << ", fast " << single
                                  << ", fast row " << inRow;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
} // namespace qv
