/*
 * Gives tests repeatable bitmaps, a comparison that locates the first difference, a self-removing
 * folder and a way to repeat a check on several vector paths. The path limit is state shared by
 * the whole process, so it is saved, changed around the checks and then put back.
 */
#include "support/TestSupport.h"

#include "core/simd/Isa.h"
#include "support/VectorPathNotes.h"

#include <filesystem>
#include <random>
#include <sstream>

namespace qv::test {

void OnEachVectorPath(const std::function<void(const char* paths)>& check) {
    // The caller may already run under a forced limit, which the last line restores.
    const TIsa wasLimit = IsaLimit();
    LimitIsa(TIsa::Avx512);
    // Asked under the widest limit; when it is false the first check already covered the best
    // path, and a second would only repeat it.
    const bool wider = UseAvx512();
    NotePathRun(TPathFamily::Pixels);
    check("widest paths");
    if (wider) {
        LimitIsa(TIsa::Avx2);
        NotePathRun(TPathFamily::Pixels);
        check("AVX2 paths");
    }
    LimitIsa(wasLimit);
}

TBitmap RandomBitmap(int width, int height, TPixelFormat format, std::uint32_t seed) {
    TBitmap bitmap(width, height, format);
    // One generator runs through all the rows, so the same size, format and seed give the same
    // bitmap.
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (std::size_t i = 0; i < bitmap.RowBytes(); ++i) {
            row[i] = static_cast<std::uint8_t>(random());
        }
    }
    return bitmap;
}

::testing::AssertionResult SameBitmap(const TBitmap& expected, const TBitmap& actual) {
    if (expected.Width() != actual.Width() || expected.Height() != actual.Height() ||
        expected.PixelFormat() != actual.PixelFormat()) {
        return ::testing::AssertionFailure()
               << "size or format differs: expected " << expected.Width() << "x"
               << expected.Height() << " format " << static_cast<int>(expected.PixelFormat())
               << ", got " << actual.Width() << "x" << actual.Height() << " format "
               << static_cast<int>(actual.PixelFormat());
    }
    // Formats below 8 bits would give 0 here and a division by zero below. With 3 bytes per pixel,
    // byte 7 of a row is pixel 2, channel 1.
    const int bytesPerPixel = std::max(1, BitsPerPixel(expected.PixelFormat()) / 8);
    for (int y = 0; y < expected.Height(); ++y) {
        const std::uint8_t* a = expected.ScanLine(y);
        const std::uint8_t* b = actual.ScanLine(y);
        for (std::size_t i = 0; i < expected.RowBytes(); ++i) {
            if (a[i] != b[i]) {
                const auto x = i / static_cast<std::size_t>(bytesPerPixel);
                const auto channel = i % static_cast<std::size_t>(bytesPerPixel);
                return ::testing::AssertionFailure()
                       << "first wrong pixel at (" << x << ", " << y << ") channel " << channel
                       << ": expected " << int{a[i]} << ", got " << int{b[i]};
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TTempFolder::TTempFolder() {
    std::random_device device;
    for (;;) {
        auto candidate = std::filesystem::temp_directory_path() /
                         ("qv-test-" + std::to_string(device()) + std::to_string(device()));
        // False means the name is already taken, so another is drawn; a real failure throws and
        // ends the loop.
        if (std::filesystem::create_directory(candidate)) {
            fPath = candidate.string();
            return;
        }
    }
}

TTempFolder::~TTempFolder() {
    std::error_code ignored;
    // A test may have taken rights away from the folder, which would block the removal. The
    // error_code forms keep the destructor from throwing.
    std::filesystem::permissions(fPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(fPath, ignored);
}

} // namespace qv::test
