/*
 * Combines three sources into the instruction set the kernels use: what the processor and system
 * run, what QV_ISA asks for, and a limit that can change while the program runs. The first two are
 * computed on first use and kept in function-local statics, so later changes to the environment
 * have no effect. ActiveIsa() returns the narrowest of the three. The BMI2 and SHA answers follow
 * their own processor flags and turn false when the request or the limit is portable.
 */
#include "core/simd/Isa.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#endif

namespace qv {

namespace {

/// How QV_ISA spells each set and how reports show it, indexed by TIsa.
struct TIsaNames {
    std::string_view Option;
    const char* Shown;
};

// clang-format off
constexpr std::array<TIsaNames, kIsaCount> kIsaNames{{
    {"portable", "portable"},
    {"avx2",     "AVX2"},
    {"avx512",   "AVX-512"},
}};
// clang-format on

struct TFeatures {
    TIsa Widest = TIsa::Portable;
    bool Bmi2 = false;
    bool ShaNi = false;
};

TFeatures Detect() noexcept {
    TFeatures found;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // The compiler's test also asks the system whether it saves the wide registers.
    const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    const bool avx512 =
        __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
        __builtin_cpu_supports("avx512vl") != 0 && __builtin_cpu_supports("avx512vbmi") != 0 &&
        __builtin_cpu_supports("avx512vnni") != 0;
#if defined(__ELF__)
    // AVX-512 counts only together with AVX2, because a kernel without an AVX-512 entry falls back
    // to its AVX2 one.
    found.Widest = avx512 && avx2 ? TIsa::Avx512 : avx2 ? TIsa::Avx2 : TIsa::Portable;
#else
    // GCC cannot align the stack for spilled 32- and 64-byte registers on Windows, so the wide
    // kernels stay off there; BMI2 and SHA use no wide registers.
    (void)avx512;
    (void)avx2;
#endif
    found.Bmi2 = __builtin_cpu_supports("bmi2") != 0;
    unsigned a = 0, b = 0, c = 0, d = 0;
    // A zero return means the processor lacks this leaf: ShaNi stays false and the fields already
    // set are kept.
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) {
        return found;
    }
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
    static const TFeatures features = Detect();
    return features;
}

TIsa Requested() noexcept {
    static const TIsa requested = [] {
        const TIsaRequest request = ReadIsaRequest(std::getenv("QV_ISA"), Features().Widest);
        if (!request.Warning.empty()) {
            std::fprintf(stderr, "%s\n", request.Warning.c_str());
        }
        return request.Widest;
    }();
    return requested;
}

// Starts at the widest set, which limits nothing. Relaxed order is enough, as no other data is
// published through this value.
std::atomic<TIsa> limit{TIsa::Avx512};

// The smaller enumerator is the narrower set, so TIsa must stay ordered by width.
TIsa Narrower(TIsa a, TIsa b) noexcept {
    return std::min(a, b);
}

/// The set asked for by QV_ISA and LimitIsa(), before the processor has its say.
TIsa Asked() noexcept {
    return Narrower(Requested(), limit.load(std::memory_order_relaxed));
}

} // namespace

const char* IsaName(TIsa isa) noexcept {
    return kIsaNames[static_cast<std::size_t>(isa)].Shown;
}

TIsa ProcessorIsa() noexcept {
    return Features().Widest;
}

TIsaRequest ReadIsaRequest(const char* value, TIsa processor) {
    TIsaRequest request;
    if (value == nullptr || *value == '\0') {
        return request;
    }
    // The match is exact, so AVX2 in capitals gets the warning. The position found becomes the
    // TIsa value, which ties the table's order to the enum's.
    const auto* found = std::find_if(kIsaNames.begin(), kIsaNames.end(),
                                     [&](const TIsaNames& names) { return names.Option == value; });
    if (found == kIsaNames.end()) {
        request.Warning = std::string("QV_ISA=") + value +
                          " is not one of portable, avx2, avx512; using " + IsaName(processor);
        return request;
    }
    request.Widest = static_cast<TIsa>(found - kIsaNames.begin());
    // Widest keeps the wider request: avx512 on an AVX2 processor returns Avx512 with a warning,
    // and ActiveIsa() narrows it to Avx2.
    if (request.Widest > processor) {
        request.Warning = std::string("QV_ISA=") + value + ": this processor has no " +
                          IsaName(request.Widest) + "; using " + IsaName(processor);
    }
    return request;
}

TIsa ActiveIsa() noexcept {
    return Narrower(Asked(), Features().Widest);
}

void LimitIsa(TIsa widest) noexcept {
    limit.store(widest, std::memory_order_relaxed);
}

TIsa IsaLimit() noexcept {
    return limit.load(std::memory_order_relaxed);
}

bool UseBmi2() noexcept {
    // Tests Asked() and not ActiveIsa(), so BMI2 stays in use where the widest vector set is
    // portable, as on Windows.
    return Features().Bmi2 && Asked() != TIsa::Portable;
}

bool UseShaNi() noexcept {
    return Features().ShaNi && Asked() != TIsa::Portable;
}

bool ProcessorHasBmi2() noexcept {
    return Features().Bmi2;
}

bool ProcessorHasShaNi() noexcept {
    return Features().ShaNi;
}

} // namespace qv
