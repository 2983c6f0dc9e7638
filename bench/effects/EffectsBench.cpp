// Times every effect on a 3840 x 2160 24-bit picture and, in the same run, a plain copy of that
// picture, then prints each effect's time as a multiple of the copy.
//
// The picture is a screenshot given by --image=FILE or the QV_BENCH_IMAGE environment variable
// (any format the program loads); without one, pseudo-random pixels are used, the hardest case
// for PaletteMap's cell table and Relief's luminance.
#include "core/base/RowBands.h"
#include "core/effects/EffectList.h"
#include "core/effects/UImageEffects.h"
#include "core/image/PictureFile.h"
#include "core/simd/Isa.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

qv::TBitmap& Picture() {
    static qv::TBitmap picture;
    return picture;
}

void LoadPicture(const std::string& path) {
    qv::TBitmap& picture = Picture();
    if (!path.empty()) {
        picture = qv::LoadPictureFile(path);
        picture.SetPixelFormat(qv::pf24bit);
        std::cout << "picture: " << path << " (" << picture.Width() << " x " << picture.Height()
                  << ")\n";
        return;
    }
    picture = qv::TBitmap(3840, 2160);
    std::mt19937 random(2024);
    for (std::size_t i = 0; i < picture.SizeInBytes(); ++i) {
        picture.Bits()[i] = static_cast<std::uint8_t>(random());
    }
    std::cout << "picture: 3840 x 2160 pseudo-random pixels\n";
}

void BM_Copy(benchmark::State& state) {
    const qv::TBitmap& source = Picture();
    std::vector<std::uint8_t> target(source.SizeInBytes());
    for (auto _ : state) {
        std::memcpy(target.data(), source.Bits(), source.SizeInBytes());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);

// Each run starts from the same picture; restoring it is not timed.
template <class Effect>
void RunEffect(benchmark::State& state, Effect effect) {
    qv::TBitmap work = Picture();
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.Bits(), Picture().Bits(), work.SizeInBytes());
        state.ResumeTiming();
        effect(work);
        benchmark::ClobberMemory();
    }
}

#define QV_EFFECT_BENCH(name, call)                                                                \
    void BM_##name(benchmark::State& state) {                                                      \
        RunEffect(state, [](qv::TBitmap& b) { call; });                                            \
    }                                                                                              \
    BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)

QV_EFFECT_BENCH(Sepia, qv::Sepia(b, 20));
QV_EFFECT_BENCH(PurpleHaze, qv::PurpleHaze(b, 20));
QV_EFFECT_BENCH(Flaxen, qv::Flaxen(b));
QV_EFFECT_BENCH(GrayScaleAvg, qv::GrayScaleAvg(b));
QV_EFFECT_BENCH(GrayScaleAdv, qv::GrayScaleAdv(b));
QV_EFFECT_BENCH(Negative, qv::Negative(b));
QV_EFFECT_BENCH(Posterize, qv::Posterize(b, 25));
QV_EFFECT_BENCH(Solarize, qv::Solarize(b, 128));
QV_EFFECT_BENCH(Threshold, qv::Threshold(b, 120, {255, 255, 255}, {32, 32, 108}));
QV_EFFECT_BENCH(Relief, qv::Relief(b, 80));
QV_EFFECT_BENCH(EmbossOnePass, qv::Emboss(b, 0));
QV_EFFECT_BENCH(PaletteMap, qv::PaletteMap(b));
QV_EFFECT_BENCH(Gold, qv::Gold(b));

// Collects real times so the ratios to the copy can be printed after the table.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                fTimes[run.benchmark_name()] = run.GetAdjustedCPUTime();
                fOrder.push_back(run.benchmark_name());
            }
        }
    }

    void PrintRatios() const {
        const auto copy = fTimes.find("BM_Copy");
        if (copy == fTimes.end() || copy->second <= 0) {
            return;
        }
        std::cout << "\nTime as a multiple of the copy (" << copy->second << " ms):\n";
        for (const std::string& name : fOrder) {
            std::cout << "  " << name << "  " << fTimes.at(name) / copy->second << "\n";
        }
    }

private:
    std::map<std::string, double> fTimes;
    std::vector<std::string> fOrder;
};

} // namespace

int main(int argc, char** argv) {
    // Processor time of the calling thread is what is measured: the effects run on it alone, so
    // the multiples of the copy compare the same work.
    qv::SetBandThreads(1);
    std::string image;
    if (const char* fromEnvironment = std::getenv("QV_BENCH_IMAGE")) {
        image = fromEnvironment;
    }
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--image=", 0) == 0) {
            image = argument.substr(8);
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    LoadPicture(image);
    std::cout << "vector paths: " << qv::IsaName(qv::ActiveIsa()) << "\n";
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
