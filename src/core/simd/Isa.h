// The instruction sets the vector kernels are written for, the one this process uses, and the one
// switch that narrows it: QV_ISA=portable|avx2|avx512 in the environment, read once per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv {

/// Instruction sets in order of width; each includes the ones before it.
enum class TIsa : std::uint8_t {
    Portable, ///< plain C++, any processor
    Avx2,     ///< AVX2
    Avx512,   ///< AVX-512 F, BW, VL, VBMI and VNNI
};

inline constexpr std::size_t kIsaCount = 3;

/// "portable", "AVX2" or "AVX-512".
[[nodiscard]] const char* IsaName(TIsa isa) noexcept;

/// The widest set this processor and system run, whatever is asked for.
[[nodiscard]] TIsa ProcessorIsa() noexcept;

/// The outcome of reading QV_ISA: the widest set asked for and, when the value is not understood
/// or asks for more than the processor has, a line saying what is used instead.
struct TIsaRequest {
    TIsa Widest = TIsa::Avx512;
    std::string Warning;
};

/// Reads a QV_ISA value (null or empty: no request) against what `processor` runs.
[[nodiscard]] TIsaRequest ReadIsaRequest(const char* value, TIsa processor);

/// The widest set the kernels use now: the processor's, narrowed by QV_ISA and by LimitIsa().
[[nodiscard]] TIsa ActiveIsa() noexcept;

/// Narrows the kernels to `widest` (TIsa::Avx512 lifts the limit), so tests and benchmarks run
/// every narrower path on a wide processor. QV_ISA still applies.
void LimitIsa(TIsa widest) noexcept;
[[nodiscard]] TIsa IsaLimit() noexcept;

/// Shorthands for the call sites that still choose between hand-written paths themselves.
[[nodiscard]] inline bool UseAvx2() noexcept {
    return ActiveIsa() >= TIsa::Avx2;
}
[[nodiscard]] inline bool UseAvx512() noexcept {
    return ActiveIsa() >= TIsa::Avx512;
}

/// Whether the processor has BMI2 (non-destructive shifts and rotations) and neither QV_ISA nor
/// LimitIsa() asks for the portable paths.
[[nodiscard]] bool UseBmi2() noexcept;
/// Whether the processor has the SHA extensions (with SSSE3 and SSE4.1) and neither QV_ISA nor
/// LimitIsa() asks for the portable paths.
[[nodiscard]] bool UseShaNi() noexcept;
/// Whether the processor has them at all, for reports of what a test could not run.
[[nodiscard]] bool ProcessorHasBmi2() noexcept;
[[nodiscard]] bool ProcessorHasShaNi() noexcept;

} // namespace qv
