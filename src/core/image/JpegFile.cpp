/*
 * Decodes JPEG data into 24-bit pictures and compresses pictures through libjpeg, or, in a build
 * without the library, throws from both entry points. The library work that may fail sits in
 * ReadHeader, ReadScanlines and Compress, which each arm the jump buffer in TJpegError and return
 * false when ErrorExit jumps back. ReadJpeg and WriteJpeg own the vectors and the library object
 * outside those functions, and destroy the object before they turn a false result into an
 * exception. Decoding pauses between header and scanlines to check the size before pixel memory is
 * taken.
 */
#include "core/image/JpegFile.h"

#include "core/base/Exception.h"

#if QV_WITH_JPEG
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qv {

namespace {

constexpr std::uint64_t MaxPixels = 1u << 28;

// libjpeg reports errors through error_exit, which must not return: it jumps back to the
// function that armed the jump buffer. Those functions keep only trivially destructible locals.
struct TJpegError {
    // Has to stay the first member: ErrorExit gets a pointer to this manager and casts it to the
    // whole struct.
    jpeg_error_mgr Manager{};
    std::jmp_buf Jump{};
    char Message[JMSG_LENGTH_MAX] = {};
};

void ErrorExit(j_common_ptr info) {
    auto* error = reinterpret_cast<TJpegError*>(info->err);
    info->err->format_message(info, error->Message);
    // The jump is valid only while the function that called setjmp is still running, which is why
    // each of the three library steps arms the buffer anew.
    std::longjmp(error->Jump, 1);
}

// Replaces the library's default, which prints messages to stderr.
void OutputMessage(j_common_ptr) {}

struct TJpegHeader {
    JDIMENSION Width = 0;
    JDIMENSION Height = 0;
    bool Cmyk = false;
};

bool ReadHeader(jpeg_decompress_struct& info, TJpegError& error,
                std::span<const std::uint8_t> bytes, TJpegHeader& header) {
    if (setjmp(error.Jump)) {
        return false;
    }
    jpeg_create_decompress(&info);
    // The library reads from these bytes without copying them all first, so they must stay alive
    // until ReadScanlines is done.
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    header.Cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // Set after jpeg_read_header, which fills in a default, and before jpeg_start_decompress,
    // which uses it. The library does not turn CMYK into RGB itself, so such files come out as
    // CMYK for ReadScanlines to convert.
    info.out_color_space = header.Cmyk ? JCS_CMYK : JCS_EXT_BGR;
    header.Width = info.image_width;
    header.Height = info.image_height;
    return true;
}

bool ReadScanlines(jpeg_decompress_struct& info, TJpegError& error, std::uint8_t** rows,
                   std::uint8_t* cmykRow) {
    if (setjmp(error.Jump)) {
        return false;
    }
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        std::uint8_t* target = cmykRow ? cmykRow : rows[info.output_scanline];
        // Saved before the read, which advances output_scanline.
        const JDIMENSION line = info.output_scanline;
        jpeg_read_scanlines(&info, &target, 1);
        if (cmykRow) {
            // Adobe writers store CMYK inverted; this is the usual conversion to RGB.
            std::uint8_t* out = rows[line];
            for (JDIMENSION x = 0; x < info.output_width; ++x) {
                const unsigned c = cmykRow[4 * x];
                const unsigned m = cmykRow[4 * x + 1];
                const unsigned yy = cmykRow[4 * x + 2];
                const unsigned k = cmykRow[4 * x + 3];
                // Yellow, magenta and cyan yield blue, green and red, the byte order of the
                // bitmap. In inverted values 255 means no ink: magenta 200 with black 128 gives
                // green 200 * 128 / 255 = 100.
                out[3 * x] = static_cast<std::uint8_t>(yy * k / 255);
                out[3 * x + 1] = static_cast<std::uint8_t>(m * k / 255);
                out[3 * x + 2] = static_cast<std::uint8_t>(c * k / 255);
            }
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

bool Compress(jpeg_compress_struct& info, TJpegError& error, const TBitmap& bitmap,
              unsigned char** buffer, unsigned long* size) {
    if (setjmp(error.Jump)) {
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = static_cast<JDIMENSION>(bitmap.Width());
    info.image_height = static_cast<JDIMENSION>(bitmap.Height());
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    // Needs the input colour space set above and resets the quality, so jpeg_set_quality has to
    // follow it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // The library's signature takes non-const rows, but compression only reads them.
        auto* row =
            const_cast<std::uint8_t*>(bitmap.ScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

[[noreturn]] void Fail(std::string_view name, const std::string& problem) {
    throw EInvalidGraphic("Invalid JPEG file \"" + std::string(name) + "\": " + problem);
}

} // namespace

TBitmap ReadJpeg(std::span<const std::uint8_t> bytes, std::string_view name) {
    if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
        Fail(name, "not a JPEG file");
    }
    jpeg_decompress_struct info{};
    TJpegError error;
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = ErrorExit;
    error.Manager.output_message = OutputMessage;
    TJpegHeader header;
    if (!ReadHeader(info, error, bytes, header)) {
        jpeg_destroy_decompress(&info);
        Fail(name, error.Message);
    }
    // Even an empty progressive scan costs a few bits per run of blocks: a file of a few bytes
    // cannot hold a huge picture, which is refused before it is allocated.
    const std::uint64_t pixels = static_cast<std::uint64_t>(header.Width) * header.Height;
    // A file of 100 bytes may claim up to 7602176 pixels, so 3000 x 3000 is refused.
    if (pixels > 65536u * static_cast<std::uint64_t>(bytes.size()) + (1u << 20)) {
        jpeg_destroy_decompress(&info);
        Fail(name, "the file is too short for a picture of " + std::to_string(header.Width) +
                       " x " + std::to_string(header.Height) + " pixels");
    }
    if (header.Width == 0 || header.Height == 0 || pixels > MaxPixels) {
        jpeg_destroy_decompress(&info);
        Fail(name, "the picture of " + std::to_string(header.Width) + " x " +
                       std::to_string(header.Height) + " pixels is too large");
    }
    TBitmap bitmap(static_cast<int>(header.Width), static_cast<int>(header.Height), pf24bit);
    std::vector<std::uint8_t*> rows(header.Height);
    for (JDIMENSION y = 0; y < header.Height; ++y) {
        rows[y] = bitmap.ScanLine(static_cast<int>(y));
    }
    std::vector<std::uint8_t> cmyk(header.Cmyk ? 4u * header.Width : 0u);
    const bool read = ReadScanlines(info, error, rows.data(), header.Cmyk ? cmyk.data() : nullptr);
    // Runs after success and failure alike, and before the exception, since the library object has
    // no destructor to release its memory.
    jpeg_destroy_decompress(&info);
    if (!read) {
        Fail(name, error.Message);
    }
    return bitmap;
}

std::vector<std::uint8_t> WriteJpeg(const TBitmap& bitmap) {
    if (bitmap.PixelFormat() != pf24bit) {
        TBitmap converted = bitmap;
        converted.SetPixelFormat(pf24bit);
        return WriteJpeg(converted);
    }
    if (bitmap.Empty()) {
        throw EInvalidGraphic("Cannot write an empty picture as JPEG");
    }
    jpeg_compress_struct info{};
    TJpegError error;
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = ErrorExit;
    error.Manager.output_message = OutputMessage;
    // Null and 0 make jpeg_mem_dest allocate the buffer itself with malloc, hence std::free below
    // rather than delete.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool written = Compress(info, error, bitmap, &buffer, &size);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> output;
    if (written) {
        output.assign(buffer, buffer + size);
    }
    std::free(buffer);
    if (!written) {
        throw EInvalidGraphic(std::string("Cannot write JPEG: ") + error.Message);
    }
    return output;
}

} // namespace qv

#else // QV_WITH_JPEG

#include <string>

namespace qv {

// This build has no JPEG library: the format is known by its extension but cannot be read or
// written.
TBitmap ReadJpeg(std::span<const std::uint8_t>, std::string_view name) {
    // The same exception type as in a build with the library, so callers can handle both alike.
    throw EInvalidGraphic("JPEG files are not available in this build (" + std::string(name) + ")");
}

std::vector<std::uint8_t> WriteJpeg(const TBitmap&) {
    throw EInvalidGraphic("JPEG files are not available in this build");
}

} // namespace qv

#endif // QV_WITH_JPEG
