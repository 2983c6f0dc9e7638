// The luminance of the Relief effect, with the results of x87 extended arithmetic everywhere.
//
// lum = trunc(((R * 0.2989) + (G * 0.5866)) + (B * 0.1145)), every constant the extended value
// (64-bit significand) nearest its decimal and every operation rounded to a 64-bit significand,
// ties to even. Double precision gives other results for some colours, so it is not used.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

/// The three constants as 64-bit significands: 0.2989 = kLumRed * 2^-65,
/// 0.5866 = kLumGreen * 2^-64, 0.1145 = kLumBlue * 2^-67 (each the nearest such value).
inline constexpr std::uint64_t kLumRed = 0x99096BB98C7E2824u;
inline constexpr std::uint64_t kLumGreen = 0x962B6AE7D566CF42u;
inline constexpr std::uint64_t kLumBlue = 0xEA7EF9DB22D0E560u;

/// The fast paths' exact integer form: the decimal constants times kScale, summed in 32 bits.
inline constexpr std::int32_t kScaledRed = 2989;
inline constexpr std::int32_t kScaledGreen = 5866;
inline constexpr std::int32_t kScaledBlue = 1145;
inline constexpr std::int32_t kScale = 10000;
/// floor(scaled / kScale) as the truncation of scaled * kScaleInverse + kFloorLift in single
/// precision: scaled is exact in a float and the product's error stays below 2.3e-5, so the lift
/// raises exact integers clear of the one below without reaching the next for values at least
/// 1e-4 away from one (checked on every colour by a test).
inline constexpr float kScaleInverse = 1e-4f;
inline constexpr float kFloorLift = 5e-5f;

/// True when the compiler's long double is the x87 80-bit type, so LumNative is available.
bool HasNativeExtended() noexcept;

/// The luminance computed in the compiler's long double. Exact only when HasNativeExtended().
int LumNative(int red, int green, int blue) noexcept;

/// The luminance by an exact integer emulation of the extended arithmetic (any compiler).
int LumEmulated(int red, int green, int blue) noexcept;

/// The luminance the effect uses: the native type where the compiler has it, else the emulation.
int LumExtended(int red, int green, int blue) noexcept;

/// The same results at integer speed. The exact decimal sum 2989 R + 5866 G + 1145 B over 10000
/// lies at least 1e-4 from an integer unless it is one, and the extended errors are far below
/// that, so truncation agrees with integer division except for exact integers, where the
/// extended sum may fall just below; a table of those colours (at most one blue per red and
/// green) says where it does.
class TFastLum {
public:
    /// The shared table, built on first use from LumExtended.
    static const TFastLum& Instance();

    [[nodiscard]] int operator()(unsigned red, unsigned green, unsigned blue) const noexcept {
        constexpr auto scale = static_cast<unsigned>(kScale);
        const unsigned scaled = static_cast<unsigned>(kScaledRed) * red +
                                static_cast<unsigned>(kScaledGreen) * green +
                                static_cast<unsigned>(kScaledBlue) * blue;
        const unsigned lum = scaled / scale;
        if (scaled != lum * scale) {
            return static_cast<int>(lum);
        }
        return static_cast<int>(lum - fBelow[(red << 8) | green]);
    }

    /// The luminances of `count` pixels (blue, green, red bytes) into `lums`, in a loop the
    /// compiler can vectorise.
    void Row(const std::uint8_t* pixels, std::size_t count, std::int32_t* lums) const noexcept;

    /// The table as 32-bit flags, indexed by (red << 8) | green, for vector gathers.
    [[nodiscard]] const std::int32_t* WideTable() const noexcept { return fBelowWide; }

private:
    TFastLum();
    // The same flags as 32-bit values, which vector gathers can read.
    std::int32_t fBelowWide[256 * 256];
    // 1 where the colour (red, green, blue) with an integral exact sum truncates one lower.
    unsigned char fBelow[256 * 256];
};

} // namespace qv
