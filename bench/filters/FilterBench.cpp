// The filter engine against OpenCV on a 3840 x 2160 picture in one run, each single-threaded
// (argument 1, processor time, because the machines running it are shared) and on all threads
// (argument 0, wall time). Prints each pair's ratios (ours / OpenCV; lower is better).
#include "core/base/RowBands.h"
#include "core/filters/FixedKernelFilters.h"
#include "core/filters/NeighbourhoodFilters.h"
#include "core/simd/Isa.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

namespace {

// Both sides take their dimensions from here; PictureMat lays them over the bitmap's memory, so
// the two must not diverge.
constexpr int Width = 3840;
constexpr int Height = 2160;

// Filled once from a fixed seed, so every run of the program filters the same pixels. Callers work
// on copies and use this one as the master to restore from.
qv::TBitmap& Picture() {
    static qv::TBitmap picture = [] {
        qv::TBitmap bitmap(Width, Height, qv::pf32bit);
        std::mt19937 random(1);
        for (std::size_t i = 0; i < bitmap.SizeInBytes(); ++i) {
            bitmap.Bits()[i] = static_cast<std::uint8_t>(random());
        }
        return bitmap;
    }();
    return picture;
}

// The Mat first borrows the bitmap's memory, and clone() gives OpenCV its own copy. No row step is
// passed, so rows must lie back to back at 3840 * 4 = 15360 bytes each.
cv::Mat PictureMat() {
    return cv::Mat(Height, Width, CV_8UC4, Picture().Bits()).clone();
}

// Benchmarks one filter class. Argument 1 limits the engine to one thread and 0 leaves it on all.
// `box` counts only for filters derived from TWithoutKernelBaseFilter; the others are registered
// with 0.
template <class Filter>
void Ours(benchmark::State& state, int box) {
    qv::SetBandThreads(static_cast<int>(state.range(0)));
    Filter filter;
    // Decided at compile time, so filters outside this hierarchy need not have SetSamplingBox at
    // all.
    if constexpr (std::is_base_of_v<qv::TWithoutKernelBaseFilter, Filter>) {
        filter.SetSamplingBox(static_cast<std::uint16_t>(box));
    }
    qv::TBitmap output;
    // The neighbourhood filters write luminance into the source's fourth byte: every run starts
    // from the untouched picture, restored outside the measurement.
    qv::TBitmap source = Picture();
    // One untimed run first, as for the peer: the first run pays for mapping fresh output memory,
    // which on some machines costs more than the filter, and which google-benchmark would
    // otherwise take for the whole measurement when that run alone outlasts the minimum time.
    (void)filter.Apply(output, &source);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(source.Bits(), Picture().Bits(), source.SizeInBytes());
        state.ResumeTiming();
        benchmark::DoNotOptimize(filter.Apply(output, &source));
    }
    // The thread setting outlives this function, so it goes back to the value that stands for all
    // threads.
    qv::SetBandThreads(0);
}

// Builds a square kernel from values listed row by row, each divided by `scale`. In a 5 x 5
// kernel, entry 7 lands in row 1, column 2. `values` must hold at least size * size entries.
cv::Mat FloatKernel(const std::vector<float>& values, int size, float scale) {
    cv::Mat kernel(size, size, CV_32F);
    for (int i = 0; i < size * size; ++i) {
        kernel.at<float>(i / size, i % size) = values[static_cast<std::size_t>(i)] / scale;
    }
    return kernel;
}

// Depth -1 keeps the source's 8-bit channels, the (-1, -1) anchor means the kernel's centre, and
// the border repeats the edge pixels. The untimed first call allocates `output`, which later calls
// reuse because size and type stay the same.
void CvFilter2D(benchmark::State& state, const cv::Mat& kernel) {
    const cv::Mat source = PictureMat();
    cv::Mat output;
    cv::filter2D(source, output, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    for (auto _ : state) {
        cv::filter2D(source, output, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(output.data);
    }
}

// Combines two directional gradients into sqrt(gx² + gy²). The gradients need signed 16 bits
// because they reach ±4 * 255 = ±1020. The last conversion saturates: 30 and 40 give 50, while 300
// and 400 give 500, stored as 255.
void CvSobelMagnitude(benchmark::State& state) {
    const cv::Mat source = PictureMat();
    const cv::Mat ky = FloatKernel({1, 2, 1, 0, 0, 0, -1, -2, -1}, 3, 1);
    const cv::Mat kx = FloatKernel({-1, 0, 1, -2, 0, 2, -1, 0, 1}, 3, 1);
    cv::Mat gx, gy, fx, fy, magnitude, output;
    // The body runs exactly once, untimed, to allocate all the intermediate images. Keep its steps
    // equal to those of the timed loop.
    for (bool warm = false; !warm; warm = true) {
        cv::filter2D(source, gx, CV_16S, kx, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        cv::filter2D(source, gy, CV_16S, ky, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        gx.convertTo(fx, CV_32F);
        gy.convertTo(fy, CV_32F);
        cv::magnitude(fx, fy, magnitude);
        magnitude.convertTo(output, CV_8U);
    }
    for (auto _ : state) {
        cv::filter2D(source, gx, CV_16S, kx, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        cv::filter2D(source, gy, CV_16S, ky, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        gx.convertTo(fx, CV_32F);
        gy.convertTo(fy, CV_32F);
        cv::magnitude(fx, fy, magnitude);
        magnitude.convertTo(output, CV_8U);
        benchmark::DoNotOptimize(output.data);
    }
}

// `box` is the side of the square window and must be odd and greater than 1, as medianBlur
// demands.
void CvMedian(benchmark::State& state, int box) {
    const cv::Mat source = PictureMat();
    cv::Mat output;
    cv::medianBlur(source, output, box);
    for (auto _ : state) {
        cv::medianBlur(source, output, box);
        benchmark::DoNotOptimize(output.data);
    }
}

// Erosion with a full 3 x 3 rectangle takes the minimum of the neighbourhood and dilation the
// maximum, which makes them the peers of Minimum3 and Maximum3. The warm-up erodes in both cases;
// its output has the same size and type as a dilated one.
void CvMorphology(benchmark::State& state, bool erode) {
    const cv::Mat source = PictureMat();
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    cv::Mat output;
    cv::erode(source, output, element);
    for (auto _ : state) {
        if (erode) {
            cv::erode(source, output, element);
        } else {
            cv::dilate(source, output, element);
        }
        benchmark::DoNotOptimize(output.data);
    }
}

/// The pairs compared, ours first.
const std::pair<const char*, const char*> kPairs[] = {
    {"Ours/Blur3x3", "OpenCV/filter2D3x3"},      {"Ours/SmoothPyramidal5x5", "OpenCV/filter2D5x5"},
    {"Ours/SobelEdge", "OpenCV/SobelMagnitude"}, {"Ours/Median3", "OpenCV/medianBlur3"},
    {"Ours/Median5", "OpenCV/medianBlur5"},      {"Ours/Minimum3", "OpenCV/erode3x3"},
    {"Ours/Maximum3", "OpenCV/dilate3x3"},
};

/// Keeps every run's time while printing the usual table: processor time for the single-threaded
/// runs (argument 1), wall time for the runs on every thread (argument 0).
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            std::string name = run.benchmark_name();
            const std::string wall = "/real_time";
            // Runs registered with UseRealTime carry this suffix. Cutting it turns
            // "Ours/Blur3x3/0/real_time" into "Ours/Blur3x3/0", the form PrintRatios asks for.
            const bool all = name.size() > wall.size() &&
                             name.compare(name.size() - wall.size(), wall.size(), wall) == 0;
            if (all) {
                name.resize(name.size() - wall.size());
            }
            fTimes[name] = all ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The last column divides our wall time on all threads by the peer's processor time on one.
    // With ours at 12 and 3 and the peer at 10 and 4 (one thread, all threads), a row reads 1.20,
    // 0.75, 0.30.
    void PrintRatios() const {
        std::printf("\n%-26s %-24s %12s %12s %14s\n", "ours", "peer", "1 thread cpu", "all threads",
                    "ours all/peer 1");
        for (const auto& [ours, peer] : kPairs) {
            const double a1 = Time(std::string(ours) + "/1");
            const double b1 = Time(std::string(peer) + "/1");
            const double a0 = Time(std::string(ours) + "/0");
            const double b0 = Time(std::string(peer) + "/0");
            std::printf("%-26s %-24s %12.2f %12.2f %14.2f\n", ours, peer, a1 / b1, a0 / b0,
                        a0 / b1);
        }
    }

private:
    // A missing run yields NaN, which passes through the division, so a filtered-out benchmark
    // shows as nan in its columns and the rest of the table still prints.
    [[nodiscard]] double Time(const std::string& name) const {
        const auto found = fTimes.find(name);
        return found == fTimes.end() ? std::nan("") : found->second;
    }

    std::map<std::string, double> fTimes;
};

} // namespace

/// OpenCV single-threaded (Arg 1) or at its default threading (Arg 0), set for the run.
template <class Work>
auto CvThreads(Work work) {
    // `work` is captured by value because the returned function runs long after CvThreads has
    // ended.
    return [work](benchmark::State& state) {
        const int threads = cv::getNumThreads();
        // A negative count restores OpenCV's default threading; passing the argument's 0 straight
        // on would switch threading off instead.
        cv::setNumThreads(state.range(0) == 1 ? 1 : -1);
        work(state);
        cv::setNumThreads(threads);
    };
}

// Registers the name twice because UseRealTime applies to a whole registration, and only the run
// on all threads is to be judged by wall time.
template <class Work>
void Register(const char* name, Work work) {
    benchmark::RegisterBenchmark(name, work)->Arg(1);
    benchmark::RegisterBenchmark(name, work)->Arg(0)->UseRealTime();
}

int main(int argc, char** argv) {
    (void)Picture(); // made once, outside every measurement
    const auto ours = [](auto filter, int box) {
        return [filter, box](benchmark::State& state) { filter(state, box); };
    };
    // These names must match kPairs exactly, since the table looks the times up by them.
    Register("Ours/Blur3x3", ours(Ours<qv::TBlurFilter>, 0));
    // The weights add up to 14, so dividing by 14 leaves evenly coloured areas unchanged.
    Register("OpenCV/filter2D3x3", CvThreads([](benchmark::State& s) {
                 CvFilter2D(s, FloatKernel({1, 2, 1, 2, 2, 2, 1, 2, 1}, 3, 14));
             }));
    Register("Ours/SmoothPyramidal5x5", ours(Ours<qv::TSmoothPyramidalFilter>, 0));
    // The weights are the products of 1 2 3 2 1 with itself, so they add up to 9 * 9 = 81.
    Register("OpenCV/filter2D5x5", CvThreads([](benchmark::State& s) {
                 CvFilter2D(s, FloatKernel({1, 2, 3, 2, 1, 2, 4, 6, 4, 2, 3, 6, 9,
                                            6, 3, 2, 4, 6, 4, 2, 1, 2, 3, 2, 1},
                                           5, 81));
             }));
    Register("Ours/SobelEdge", ours(Ours<qv::TSobelEdgeFilter>, 0));
    Register("OpenCV/SobelMagnitude", CvThreads(CvSobelMagnitude));
    Register("Ours/Median3", ours(Ours<qv::TMedianFilter>, 3));
    Register("OpenCV/medianBlur3", CvThreads([](benchmark::State& s) { CvMedian(s, 3); }));
    Register("Ours/Median5", ours(Ours<qv::TMedianFilter>, 5));
    Register("OpenCV/medianBlur5", CvThreads([](benchmark::State& s) { CvMedian(s, 5); }));
    Register("Ours/Minimum3", ours(Ours<qv::TMinimumFilter>, 3));
    Register("OpenCV/erode3x3", CvThreads([](benchmark::State& s) { CvMorphology(s, true); }));
    Register("Ours/Maximum3", ours(Ours<qv::TMaximumFilter>, 3));
    Register("OpenCV/dilate3x3", CvThreads([](benchmark::State& s) { CvMorphology(s, false); }));
    benchmark::Initialize(&argc, argv);
    std::printf("vector paths: %s\n", qv::IsaName(qv::ActiveIsa()));
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
