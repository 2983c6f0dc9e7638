// Fuzzes what Decode does with an untrusted bitmap: BMP parsing, reading the hidden-data layout
// (header value, stored size, running off the image) and decrypting the payload. Inputs whose
// first byte is odd skip the BMP parser: the next two bytes give the size of a 24-bit bitmap of
// at most 64 x 64 whose pixel bytes are the rest of the input, so the layout reader sees far
// more header values and sizes than BMP files would reach it with.
#include "core/base/Exception.h"
#include "core/image/BmpFile.h"
#include "core/steg/StegPayload.h"
#include "core/steg/UStegProcess.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

qv::TBitmap StructuredBitmap(const std::uint8_t* data, std::size_t size) {
    const int width = 1 + data[1] % 64;
    const int height = 1 + data[2] % 64;
    qv::TBitmap bitmap(width, height);
    std::size_t next = 3;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (std::size_t i = 0; i < bitmap.RowBytes() && next < size; ++i) {
            row[i] = data[next++];
        }
    }
    return bitmap;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const qv::TBitmap bitmap = size >= 3 && (data[0] & 1) != 0
                                       ? StructuredBitmap(data, size)
                                       : qv::ReadBmp(std::span(data, size), "fuzz");
        const auto payload = qv::ExtractBytes(bitmap);
        const auto file = qv::DecryptPayload(payload, u"fuzzing key");
        if (file.size() + qv::SaltSize != payload.size()) {
            __builtin_trap();
        }
    } catch (const qv::Exception&) {
        // Every refusal is an error with a message: the expected outcome for bad input.
    }
    return 0;
}
