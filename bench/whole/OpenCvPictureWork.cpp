// OpenCV doing the work of the measured `quorvane-cli filter` runs and `effect posterize` on a
// picture already in memory: prints the best of several runs, processor time with one thread and
// wall time with OpenCV's default threads, in milliseconds, one line per work.
#include "core/base/Exception.h"
#include "core/image/BmpFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <utility>
#include <vector>

namespace {

double CpuMs() {
    return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

double WallMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double Best(const std::function<void()>& work, double (*clock)()) {
    work(); // the first run maps the output
    double best = 1e300;
    for (int i = 0; i < 7; ++i) {
        const double start = clock();
        work();
        best = std::min(best, clock() - start);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: opencv_picture_work IN.bmp\n", stderr);
        return 2;
    }
    // Read with our own reader (OpenCV's codecs are not needed); the bitmap's rows are bottom-up,
    // which changes nothing for this work.
    qv::TBitmap bitmap;
    try {
        bitmap = qv::LoadBmpFile(argv[1]);
    } catch (const qv::Exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    if (bitmap.PixelFormat() != qv::pf24bit || bitmap.Empty()) {
        std::fputs("opencv_picture_work: a 24-bit BMP is needed\n", stderr);
        return 1;
    }
    const cv::Mat picture(bitmap.Height(), bitmap.Width(), CV_8UC3, bitmap.Bits(),
                          bitmap.RowStride());
    cv::Mat kernel = (cv::Mat_<float>(3, 3) << 1, 2, 1, 2, 4, 2, 1, 2, 1) / 16.0f;
    cv::Mat lut(1, 256, CV_8U);
    for (int v = 0; v < 256; ++v) {
        lut.at<unsigned char>(v) = cv::saturate_cast<unsigned char>(25 * cvRound(v / 25.0));
    }
    const cv::Mat box = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    const cv::Point centre(-1, -1);
    cv::Mat output;
    const std::vector<std::pair<const char*, std::function<void()>>> works = {
        {"lowpass",
         [&] { cv::filter2D(picture, output, -1, kernel, centre, 0, cv::BORDER_REPLICATE); }},
        {"gaussian5",
         [&] {
             cv::GaussianBlur(picture, output, cv::Size(5, 5), 1.0, 1.0, cv::BORDER_REPLICATE);
         }},
        {"median3", [&] { cv::medianBlur(picture, output, 3); }},
        {"minimum3", [&] { cv::erode(picture, output, box, centre, 1, cv::BORDER_REPLICATE); }},
        {"maximum3", [&] { cv::dilate(picture, output, box, centre, 1, cv::BORDER_REPLICATE); }},
        {"posterize", [&] { cv::LUT(picture, lut, output); }},
    };
    const int threads = cv::getNumThreads();
    for (const auto& [name, work] : works) {
        cv::setNumThreads(1);
        const double single = Best(work, CpuMs);
        cv::setNumThreads(threads);
        const double all = Best(work, WallMs);
        std::printf("%s %.3f %.3f\n", name, single, all);
    }
    return 0;
}
