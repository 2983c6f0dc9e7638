// Feeds arbitrary bytes to the PNG reader: it must either decode or throw qv::Exception.
#include "core/base/Exception.h"
#include "core/image/PictureFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const qv::TBitmap picture =
            qv::DecodePicture({data, size}, qv::TPictureFormat::Png, "fuzz");
        // Every row of a decoded picture must be readable.
        volatile std::uint8_t sink = 0;
        for (int y = 0; y < picture.Height(); ++y) {
            sink = static_cast<std::uint8_t>(sink ^ picture.ScanLine(y)[picture.RowBytes() - 1]);
        }
    } catch (const qv::Exception&) {
    }
    return 0;
}
