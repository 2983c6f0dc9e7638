// OpenCV doing the work of `quorvane-cli filter "Low Pass"` and `effect posterize` on a picture
// already in memory: prints the best of several runs, processor time with one thread and wall
// time with OpenCV's default threads, in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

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
    const cv::Mat picture = cv::imread(argv[1], cv::IMREAD_COLOR);
    if (picture.empty()) {
        return 1;
    }
    cv::Mat kernel = (cv::Mat_<float>(3, 3) << 1, 2, 1, 2, 4, 2, 1, 2, 1) / 16.0f;
    cv::Mat lut(1, 256, CV_8U);
    for (int v = 0; v < 256; ++v) {
        lut.at<unsigned char>(v) = cv::saturate_cast<unsigned char>(25 * cvRound(v / 25.0));
    }
    cv::Mat output;
    const std::function<void()> lowPass = [&] {
        cv::filter2D(picture, output, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    };
    const std::function<void()> posterize = [&] { cv::LUT(picture, lut, output); };
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    const double lowSingle = Best(lowPass, CpuMs);
    const double posterizeSingle = Best(posterize, CpuMs);
    cv::setNumThreads(threads);
    const double lowDefault = Best(lowPass, WallMs);
    const double posterizeDefault = Best(posterize, WallMs);
    std::printf("lowpass %.3f %.3f\nposterize %.3f %.3f\n", lowSingle, lowDefault, posterizeSingle,
                posterizeDefault);
    return 0;
}
