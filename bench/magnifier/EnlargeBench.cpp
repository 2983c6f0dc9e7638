// The magnifier's enlargement of one refresh: the designed 324 x 257 view from the 2x block
// (162 x 128) and the 16x block (20 x 16), from 32-bit server pixels, on the portable path and
// on the processor's (AVX2 where present). Per-tick figures to set beside the whole program's
// processor time in magnifier_cpu_bench.
#include "core/capture/NearestEnlarger.h"
#include "core/simd/Isa.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

namespace {

void BM_Enlarge(benchmark::State& state) {
    const int zoom = static_cast<int>(state.range(0));
    const bool portable = state.range(1) != 0;
    constexpr int Width = 324;
    constexpr int Height = 257;
    const int sourceWidth = zoom == 2 ? 162 : 20;
    const int sourceHeight = zoom == 2 ? 128 : 16;
    std::vector<std::uint32_t> source(static_cast<std::size_t>(sourceWidth * sourceHeight));
    std::uint32_t seed = 12345;
    for (std::uint32_t& pixel : source) {
        seed = seed * 1664525u + 1013904223u;
        pixel = seed;
    }
    std::vector<std::uint32_t> view(static_cast<std::size_t>(Width * Height));
    qv::TNearestEnlarger enlarger;
    const qv::TIsa wasLimit = qv::IsaLimit();
    qv::LimitIsa(portable ? qv::TIsa::Portable : qv::TIsa::Avx512);
    for (auto _ : state) {
        enlarger.Enlarge(source.data(), static_cast<std::size_t>(sourceWidth) * 4, sourceWidth,
                         sourceHeight, view.data(), Width * 4, Width, Height);
        benchmark::DoNotOptimize(view.data());
        benchmark::ClobberMemory();
    }
    qv::LimitIsa(wasLimit);
    state.SetLabel(portable ? "portable" : (qv::UseAvx2() ? "AVX2" : "portable (no AVX2)"));
}
BENCHMARK(BM_Enlarge)->ArgNames({"zoom", "portable"})->ArgsProduct({{2, 16}, {1, 0}});

} // namespace

BENCHMARK_MAIN();
