// The filter engine against OpenCV on a 3840 x 2160 picture, both single-threaded, in one run.
// Prints each pair's ratio of CPU times (ours / OpenCV; lower is better) after the table; CPU
// time rather than wall time because the machines running it are shared.
#include "core/filters/FixedKernelFilters.h"
#include "core/filters/NeighbourhoodFilters.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int Width = 3840;
constexpr int Height = 2160;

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

cv::Mat PictureMat() {
    return cv::Mat(Height, Width, CV_8UC4, Picture().Bits()).clone();
}

template <class Filter>
void Ours(benchmark::State& state, int box) {
    Filter filter;
    if constexpr (std::is_base_of_v<qv::TWithoutKernelBaseFilter, Filter>) {
        filter.SetSamplingBox(static_cast<std::uint16_t>(box));
    }
    qv::TBitmap output;
    // One untimed run first, as for the peer: the first run pays for mapping fresh output memory,
    // which on some machines costs more than the filter, and which google-benchmark would
    // otherwise take for the whole measurement when that run alone outlasts the minimum time.
    (void)filter.Apply(output, &Picture());
    for (auto _ : state) {
        benchmark::DoNotOptimize(filter.Apply(output, &Picture()));
    }
}

cv::Mat FloatKernel(const std::vector<float>& values, int size, float scale) {
    cv::Mat kernel(size, size, CV_32F);
    for (int i = 0; i < size * size; ++i) {
        kernel.at<float>(i / size, i % size) = values[static_cast<std::size_t>(i)] / scale;
    }
    return kernel;
}

void CvFilter2D(benchmark::State& state, const cv::Mat& kernel) {
    const cv::Mat source = PictureMat();
    cv::Mat output;
    cv::filter2D(source, output, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    for (auto _ : state) {
        cv::filter2D(source, output, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(output.data);
    }
}

void CvSobelMagnitude(benchmark::State& state) {
    const cv::Mat source = PictureMat();
    const cv::Mat ky = FloatKernel({1, 2, 1, 0, 0, 0, -1, -2, -1}, 3, 1);
    const cv::Mat kx = FloatKernel({-1, 0, 1, -2, 0, 2, -1, 0, 1}, 3, 1);
    cv::Mat gx, gy, fx, fy, magnitude, output;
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

void CvMedian(benchmark::State& state, int box) {
    const cv::Mat source = PictureMat();
    cv::Mat output;
    cv::medianBlur(source, output, box);
    for (auto _ : state) {
        cv::medianBlur(source, output, box);
        benchmark::DoNotOptimize(output.data);
    }
}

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

/// Keeps every run's time while printing the usual table.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            fTimes[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        const std::pair<const char*, const char*> pairs[] = {
            {"Ours/Blur3x3", "OpenCV/filter2D3x3"},
            {"Ours/SmoothPyramidal5x5", "OpenCV/filter2D5x5"},
            {"Ours/SobelEdge", "OpenCV/SobelMagnitude"},
            {"Ours/Median3", "OpenCV/medianBlur3"},
            {"Ours/Median5", "OpenCV/medianBlur5"},
            {"Ours/Minimum3", "OpenCV/erode3x3"},
            {"Ours/Maximum3", "OpenCV/dilate3x3"},
        };
        std::printf("\n%-26s %-24s %10s\n", "ours", "peer", "ours/peer");
        for (const auto& [ours, peer] : pairs) {
            const auto a = fTimes.find(ours);
            const auto b = fTimes.find(peer);
            if (a != fTimes.end() && b != fTimes.end()) {
                std::printf("%-26s %-24s %10.2f\n", ours, peer, a->second / b->second);
            }
        }
    }

private:
    std::map<std::string, double> fTimes;
};

} // namespace

int main(int argc, char** argv) {
    cv::setNumThreads(1);
    (void)Picture(); // made once, outside every measurement
    benchmark::RegisterBenchmark("Ours/Blur3x3", Ours<qv::TBlurFilter>, 0);
    benchmark::RegisterBenchmark("OpenCV/filter2D3x3", [](benchmark::State& s) {
        CvFilter2D(s, FloatKernel({1, 2, 1, 2, 2, 2, 1, 2, 1}, 3, 14));
    });
    benchmark::RegisterBenchmark("Ours/SmoothPyramidal5x5", Ours<qv::TSmoothPyramidalFilter>, 0);
    benchmark::RegisterBenchmark("OpenCV/filter2D5x5", [](benchmark::State& s) {
        CvFilter2D(s, FloatKernel({1, 2, 3, 2, 1, 2, 4, 6, 4, 2, 3, 6, 9,
                                   6, 3, 2, 4, 6, 4, 2, 1, 2, 3, 2, 1},
                                  5, 81));
    });
    benchmark::RegisterBenchmark("Ours/SobelEdge", Ours<qv::TSobelEdgeFilter>, 0);
    benchmark::RegisterBenchmark("OpenCV/SobelMagnitude", CvSobelMagnitude);
    benchmark::RegisterBenchmark("Ours/Median3", Ours<qv::TMedianFilter>, 3);
    benchmark::RegisterBenchmark("OpenCV/medianBlur3", CvMedian, 3);
    benchmark::RegisterBenchmark("Ours/Median5", Ours<qv::TMedianFilter>, 5);
    benchmark::RegisterBenchmark("OpenCV/medianBlur5", CvMedian, 5);
    benchmark::RegisterBenchmark("Ours/Minimum3", Ours<qv::TMinimumFilter>, 3);
    benchmark::RegisterBenchmark("OpenCV/erode3x3", CvMorphology, true);
    benchmark::RegisterBenchmark("Ours/Maximum3", Ours<qv::TMaximumFilter>, 3);
    benchmark::RegisterBenchmark("OpenCV/dilate3x3", CvMorphology, false);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
