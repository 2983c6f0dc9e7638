/*
 * Decides which hand-written code paths may run by combining processor features with two switches.
 * Features caches what Detect finds, and each Use function rereads the switches, so forcing a path
 * takes effect at the next query without a new detection.
 */
#include "core/base/CpuFeatures.h"

#include "core/base/Vectorise.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define QV_X86_CPUID 1
#endif

namespace qv {

namespace {

struct TFeatures {
    bool Avx2 = false;
    bool Avx512 = false;
    bool Bmi2 = false;
    bool ShaNi = false;
};

// A feature not confirmed stays false. On other processors or compilers the whole test is compiled
// out, which leaves the portable paths.
TFeatures Detect() noexcept {
    TFeatures found;
#if defined(QV_X86_CPUID) && (defined(__GNUC__) || defined(__clang__))
    found.Avx2 = __builtin_cpu_supports("avx2") != 0;
    found.Bmi2 = __builtin_cpu_supports("bmi2") != 0;
#ifdef QV_AVX2_PATHS
    // The compiler's test also asks the system whether it saves the AVX-512 registers. Only
    // builds with the hand-written vector paths have AVX-512 ones.
    found.Avx512 =
        __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
        __builtin_cpu_supports("avx512vl") != 0 && __builtin_cpu_supports("avx512vbmi") != 0 &&
        __builtin_cpu_supports("avx512vnni") != 0;
#endif
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) {
        return found;
    }
    // Both bits are saved now because the leaf 7 query below overwrites c.
    const bool ssse3 = (c & (1u << 9)) != 0;
    const bool sse41 = (c & (1u << 19)) != 0;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) {
        return found;
    }
    found.ShaNi = ssse3 && sse41 && (b & (1u << 29)) != 0;
#endif
    return found;
}

const TFeatures& Features() noexcept {
    // The language runs this initialisation once, even when several threads make the first call
    // together.
    static const TFeatures features = Detect();
    return features;
}

// The switches guard no other data, so relaxed order is enough; atomics keep concurrent reads and
// writes defined.
std::atomic<bool> portableForced{false};
std::atomic<bool> avx2Forced{false};

} // namespace

bool UseAvx2() noexcept {
    return Features().Avx2 && !portableForced.load(std::memory_order_relaxed);
}

bool UseAvx512() noexcept {
    // Going through UseAvx2 makes the portable switch turn AVX-512 off as well.
    return Features().Avx512 && UseAvx2() && !avx2Forced.load(std::memory_order_relaxed);
}

const char* VectorPathsInUse() noexcept {
    return UseAvx512() ? "AVX-512" : UseAvx2() ? "AVX2" : "portable";
}

bool UseBmi2() noexcept {
    return Features().Bmi2 && !portableForced.load(std::memory_order_relaxed);
}

bool UseShaNi() noexcept {
    return Features().ShaNi && !portableForced.load(std::memory_order_relaxed);
}

void ForcePortablePaths(bool portable) noexcept {
    portableForced.store(portable, std::memory_order_relaxed);
}

bool PortablePathsForced() noexcept {
    return portableForced.load(std::memory_order_relaxed);
}

void ForceAvx2Paths(bool avx2) noexcept {
    avx2Forced.store(avx2, std::memory_order_relaxed);
}

bool Avx2PathsForced() noexcept {
    return avx2Forced.load(std::memory_order_relaxed);
}

} // namespace qv
