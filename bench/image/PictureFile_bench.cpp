// Saving a screenshot-like 3840 x 2160 picture as PNG and JPEG with our writers and with the
// libraries called directly with the same settings, in the same run; loading it as BMP.
// Usage: image_bench [PICTURE.png] (default: $QV_BENCH_PICTURE, else a generated picture).
#include "core/image/BmpFile.h"
#include "core/image/PictureFile.h"

#include <jpeglib.h>
#include <png.h>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>

namespace {

// Times PNG and JPEG encoding of one shared picture through the qv functions and through libpng
// and libjpeg directly, then prints the CPU time ratios. main fills gPicture and forces it to 24
// bits per pixel before the benchmarks start, and the benchmark functions all work on that one
// picture. Results pass through TRatioReporter, which keeps them by benchmark name, and main looks
// them up by the same names afterwards. LoadBmp has no peer and is judged by throughput instead.
qv::TBitmap gPicture;

qv::TBitmap GeneratedScreen() {
    // Flat areas, text-like strokes and a gradient: roughly what a desktop looks like.
    qv::TBitmap picture(3840, 2160, qv::pf24bit);
    std::mt19937 random(1);
    for (int y = 0; y < picture.Height(); ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < picture.Width(); ++x) {
            // Strokes lie in 300 x 200 blocks whose column and row numbers add up to a multiple of
            // 3. Pixel (602, 200) qualifies: 200 % 18 = 2, 602 % 7 = 0 and 2 + 1 = 3. The random
            // draw comes last, so only qualifying pixels consume one, and about a third of them
            // stay background.
            const bool text = (y % 18 < 11) && (x % 7 < 3) && ((x / 300 + y / 200) % 3 == 0) &&
                              (random() % 3 != 0);
            // The background falls from 230 at the left edge to 171 at x = 3839, since 3839 / 64
            // is 59.
            const auto shade = static_cast<std::uint8_t>(text ? 30 : 230 - (x / 64));
            row[3 * x] = shade;
            row[3 * x + 1] = static_cast<std::uint8_t>(shade - (y / 40));
            row[3 * x + 2] = shade;
        }
    }
    return picture;
}

void WriteFn(png_structp png, png_bytep data, png_size_t length) {
    // The io pointer is the vector that LibpngDirect passed to png_set_write_fn.
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void FlushFn(png_structp) {}

std::vector<std::uint8_t> LibpngDirect(const qv::TBitmap& picture) {
    std::vector<std::uint8_t> out;
    out.reserve(picture.SizeInBytes() / 2);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, WriteFn, FlushFn);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.Width()),
                 static_cast<png_uint_32>(picture.Height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 7);
    // A single fixed filter spares libpng from comparing several per row. Level and filter both
    // affect the time, so they must stay equal to those of the qv writer for the ratio to mean
    // anything.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_buffer_size(png, 65535);
    png_write_info(png, info);
    // Rows hold blue first while PNG stores red first, so libpng swaps the channels as it writes.
    png_set_bgr(png);
    for (int y = 0; y < picture.Height(); ++y) {
        png_write_row(png, const_cast<png_bytep>(picture.ScanLine(y)));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<std::uint8_t> LibjpegDirect(const qv::TBitmap& picture) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer and size zero, libjpeg allocates the output itself and enlarges it as
    // needed; the caller has to free it.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(picture.Width());
    info.image_height = static_cast<JDIMENSION>(picture.Height());
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    // The defaults depend on in_color_space, so that must be set before this call, and the quality
    // after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which serves as both loop counter and row
    // index.
    while (info.next_scanline < info.image_height) {
        auto* row =
            const_cast<std::uint8_t*>(picture.ScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Destroying the compressor does not release the output buffer, so it can still be copied
    // here.
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

void SavePngOurs(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(qv::EncodePicture(gPicture, qv::TPictureFormat::Png));
    }
}
void SavePngLibpng(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(LibpngDirect(gPicture));
    }
}
void SaveJpegOurs(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(qv::EncodePicture(gPicture, qv::TPictureFormat::Jpeg));
    }
}
void SaveJpegLibjpeg(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(LibjpegDirect(gPicture));
    }
}
void LoadBmp(benchmark::State& state) {
    // Encoded once before the loop, so the timing covers reading alone.
    const auto bytes = qv::WriteBmp(gPicture);
    for (auto _ : state) {
        benchmark::DoNotOptimize(qv::ReadBmp(bytes, "bench.bmp"));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Keeps each benchmark's time per iteration so the ratios can be printed at the end.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // Names carry their settings ("SavePngOurs/min_time:2.000"): keep the plain name.
            const std::string name = run.benchmark_name().substr(0, run.benchmark_name().find('/'));
            // The value is in the benchmark's display unit, milliseconds here. Both sides of a
            // ratio use the same unit, so it cancels out: 110 against 100 prints 1.100.
            Seconds[name] = run.GetAdjustedCPUTime();
            // Only LoadBmp calls SetBytesProcessed, which creates this counter.
            if (run.counters.count("bytes_per_second") != 0) {
                Throughput[name] = run.counters.at("bytes_per_second");
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Seconds;
    std::map<std::string, double> Throughput;
};

} // namespace

BENCHMARK(SavePngOurs)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(SavePngLibpng)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(SaveJpegOurs)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(SaveJpegLibjpeg)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(LoadBmp)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it recognises from argv, so argv[1] can be taken as
    // the picture path.
    const char* path = argc > 1 ? argv[1] : std::getenv("QV_BENCH_PICTURE");
    gPicture = path != nullptr ? qv::LoadPictureFile(path) : GeneratedScreen();
    // A loaded picture may have another format, but the direct encoders read every row as three
    // bytes per pixel.
    gPicture.SetPixelFormat(qv::pf24bit);
    std::cout << "picture: " << (path != nullptr ? path : "generated") << ", " << gPicture.Width()
              << " x " << gPicture.Height() << "\n";
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* ours, const char* peer) {
        std::printf("%-16s / %-16s = %.3f\n", ours, peer,
                    reporter.Seconds[ours] / reporter.Seconds[peer]);
    };
    std::printf("\nRatios of CPU time (ours / peer, lower is better; target <= 1.10):\n");
    ratio("SavePngOurs", "SavePngLibpng");
    ratio("SaveJpegOurs", "SaveJpegLibjpeg");
    std::printf("BMP load: %.2f GB/s (target >= 2)\n", reporter.Throughput["LoadBmp"] / 1e9);
    return 0;
}
