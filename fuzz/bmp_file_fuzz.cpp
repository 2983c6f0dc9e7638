// Reads arbitrary bytes as a BMP file through the streaming loader (which reads pixel rows
// straight from the file into the picture) and through the in-memory reader: both must give the
// same picture, or the same error.
#include "core/base/Exception.h"
#include "core/base/FileIO.h"
#include "core/image/BmpFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

struct TOutcome {
    std::optional<qv::TBitmap> Picture;
    std::string Error;
};

template <typename Read>
TOutcome Run(Read read) {
    TOutcome outcome;
    try {
        outcome.Picture = read();
    } catch (const qv::Exception& error) {
        outcome.Error = error.what();
    }
    return outcome;
}

bool SamePicture(const qv::TBitmap& a, const qv::TBitmap& b) {
    const auto sameEntry = [](const qv::TPaletteEntry& x, const qv::TPaletteEntry& y) {
        return x.Blue == y.Blue && x.Green == y.Green && x.Red == y.Red && x.Reserved == y.Reserved;
    };
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat() ||
        a.ColorMasks() != b.ColorMasks() ||
        !std::equal(a.Palette().begin(), a.Palette().end(), b.Palette().begin(), b.Palette().end(),
                    sameEntry)) {
        return false;
    }
    // Whole rows, padding included: the loader must clear what the file carried there.
    for (int y = 0; y < a.Height(); ++y) {
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), a.RowStride()) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("bmp_file_fuzz-" + std::to_string(::getpid()) + ".bmp");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) {
            return 0;
        }
    }
    const TOutcome fromFile = Run([] { return qv::LoadBmpFile(path); });
    const TOutcome inMemory = Run([&] { return qv::ReadBmp({data, size}, qv::PathText(path)); });
    if (fromFile.Picture.has_value() != inMemory.Picture.has_value() ||
        fromFile.Error != inMemory.Error ||
        (fromFile.Picture && !SamePicture(*fromFile.Picture, *inMemory.Picture))) {
        std::abort();
    }
    return 0;
}
