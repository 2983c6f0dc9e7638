// Which hand-written fast paths the comparison tests ran, for the test run's report: a test that
// compares a fast path with its reference notes the path it compared, and the run lists, per
// test, the paths that ran and those this processor cannot run (scripts/report-vector-paths).
#pragma once

namespace qv::test {

/// The families of fast paths, each with its own set of paths.
enum class TPathFamily {
    Pixels,   ///< effects and rank filters: portable, AVX2, AVX-512
    Kernels,  ///< the convolution filters' passes: portable, AVX2
    Enlarger, ///< the magnifier's enlargement: portable, AVX2
    Twofish,  ///< the cipher's CBC loops: portable, BMI2
    Sha256,   ///< the digest's compression: portable, SHA
    Simd,     ///< the kernels of core/simd: portable, AVX2, AVX-512
};

/// The path of `family` the core takes now, as forced or as the processor allows.
[[nodiscard]] const char* PathInUse(TPathFamily family);

/// Notes that the running test compared `family` on `path`. Appends a line to the file that
/// QV_VECTOR_PATH_LOG names (nothing when it is unset), and one for each path of the family that
/// this processor cannot run.
void NotePathRun(TPathFamily family, const char* path);

/// Notes only the paths of `family` this processor cannot run, for a test that skips them.
void NotePathsLacking(TPathFamily family);

/// The same for the path in use now.
inline void NotePathRun(TPathFamily family) {
    NotePathRun(family, PathInUse(family));
}

} // namespace qv::test
