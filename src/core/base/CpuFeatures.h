// The processor features the hand-written fast paths need, detected once for the process.
#pragma once

namespace qv {

/// Whether the processor has AVX2 and the portable paths are not forced.
[[nodiscard]] bool UseAvx2() noexcept;
/// Whether the processor has the AVX-512 subsets the widest paths use (F, BW, VL, VBMI and VNNI)
/// and neither the portable nor the AVX2 paths are forced.
[[nodiscard]] bool UseAvx512() noexcept;
/// The widest vector paths in use, for reports: "AVX-512", "AVX2" or "portable".
[[nodiscard]] const char* VectorPathsInUse() noexcept;
/// Whether the processor has BMI2 (non-destructive shifts and rotations) and the portable paths
/// are not forced.
[[nodiscard]] bool UseBmi2() noexcept;
/// Whether the processor has the SHA extensions (with SSSE3 and SSE4.1) and the portable paths
/// are not forced.
[[nodiscard]] bool UseShaNi() noexcept;

/// Makes every hand-written fast path step aside for its portable twin (true) or lets the
/// processor decide again (false), so tests can run the portable paths on any machine. Loops
/// that the compiler cloned for AVX2 keep the version chosen when the program was loaded.
void ForcePortablePaths(bool portable) noexcept;
[[nodiscard]] bool PortablePathsForced() noexcept;

/// Makes the AVX-512 paths step aside for the AVX2 ones (true) or lets the processor decide again
/// (false), so tests can run the AVX2 paths on a processor that has AVX-512.
void ForceAvx2Paths(bool avx2) noexcept;
[[nodiscard]] bool Avx2PathsForced() noexcept;

} // namespace qv
