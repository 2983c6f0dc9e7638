/*
 * Produces the bitmaps that the Wayland tests compare: the computed pattern, the picture the
 * session shows, a grim screenshot, and pieces cut from them. They all come out with 24 bits a
 * pixel, so a comparison does not depend on the file's own format.
 */
#include "KnownPicture.h"

#include "core/image/PictureFile.h"
#include "support/RunProcess.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace qv::test {

TBitmap KnownPicture() {
    TBitmap picture(kOutputWidth, kOutputHeight, pf24bit);
    for (int y = 0; y < kOutputHeight; ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < kOutputWidth; ++x, row += 3) {
            row[0] = static_cast<std::uint8_t>(x);
            row[1] = static_cast<std::uint8_t>(y);
            // The third byte keeps what the first two cut off. At x = 901, y = 600 the bytes are
            // 133, 88 and (3 << 4) | 2 = 50.
            row[2] = static_cast<std::uint8_t>(((x >> 8) << 4) | (y >> 8));
        }
    }
    return picture;
}

TBitmap ShownPicture() {
    const char* path = std::getenv("QV_WAYLAND_PICTURE");
    if (path == nullptr) {
        throw std::runtime_error("QV_WAYLAND_PICTURE is not set: run inside run-sway-session");
    }
    TBitmap picture = LoadPictureFile(path);
    picture.SetPixelFormat(pf24bit);
    return picture;
}

TBitmap GrimShot(const std::string& folder) {
    const std::string path = folder + "/grim.png";
    const TProcessResult result = RunProcess("/usr/bin/grim", {path});
    if (result.ExitCode != 0) {
        throw std::runtime_error("grim failed: " + result.Err);
    }
    TBitmap shot = LoadPictureFile(path);
    shot.SetPixelFormat(pf24bit);
    return shot;
}

TBitmap Crop(const TBitmap& picture, int left, int top, int width, int height) {
    TBitmap part(width, height, pf24bit);
    for (int y = 0; y < height; ++y) {
        // Rows are copied one at a time at 3 bytes a pixel, so `picture` must be 24-bit.
        std::memcpy(part.ScanLine(y), picture.ScanLine(top + y) + left * 3,
                    static_cast<std::size_t>(width) * 3);
    }
    return part;
}

} // namespace qv::test
