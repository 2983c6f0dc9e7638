#include "core/image/PngFile.h"

#include "core/base/Exception.h"

#if QV_WITH_PNG
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>

namespace qv {

namespace {

constexpr std::uint32_t MaxPixels = 1u << 28;

// libpng reports errors by longjmp. The functions that call it keep only trivially destructible
// locals, so the jump skips no destructor; the message is carried out in this record.
struct TPngContext {
    std::span<const std::uint8_t> Input;
    std::size_t Position = 0;
    std::vector<std::uint8_t>* Output = nullptr;
    char Message[256] = {};
};

void ErrorFn(png_structp png, png_const_charp message) {
    auto* context = static_cast<TPngContext*>(png_get_error_ptr(png));
    std::strncpy(context->Message, message, sizeof context->Message - 1);
    png_longjmp(png, 1);
}

void WarningFn(png_structp, png_const_charp) {}

void ReadFn(png_structp png, png_bytep data, png_size_t length) {
    auto* context = static_cast<TPngContext*>(png_get_io_ptr(png));
    if (length > context->Input.size() - context->Position) {
        png_error(png, "the file is truncated");
    }
    std::memcpy(data, context->Input.data() + context->Position, length);
    context->Position += length;
}

void WriteFn(png_structp png, png_bytep data, png_size_t length) {
    auto* context = static_cast<TPngContext*>(png_get_io_ptr(png));
    context->Output->insert(context->Output->end(), data, data + length);
}

void FlushFn(png_structp) {}

struct TPngInfo {
    png_uint_32 Width = 0;
    png_uint_32 Height = 0;
    bool Alpha = false;
};

// Reads the header and sets the transformations to 8-bit blue, green, red (and alpha).
bool ReadInfo(png_structp png, png_infop info, TPngInfo& result) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    // Ancillary chunks (text, colour profiles) never need more than a few megabytes; a claimed
    // larger chunk is refused instead of allocated.
    png_set_chunk_malloc_max(png, 8u << 20);
    png_set_chunk_cache_max(png, 1000);
    // Chunks that do not change the pixels are skipped unread, so a damaged length in one of
    // them never becomes an allocation.
    static const png_byte skipped[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0tIME\0pHYs\0hIST\0";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, skipped, 9);
    png_read_info(png, info);
    result.Width = png_get_image_width(png, info);
    result.Height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    result.Alpha =
        (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
    png_set_expand(png);
    png_set_strip_16(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0) {
        png_set_gray_to_rgb(png);
    }
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool ReadRows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

bool WriteRows(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height,
               png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_write_fn(png, png_get_io_ptr(png), WriteFn, FlushFn);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 7);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    // IDAT chunks are as large as the compression buffer: at most 65535 bytes.
    png_set_compression_buffer_size(png, 65535);
    png_write_info(png, info);
    png_set_bgr(png);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

[[noreturn]] void Fail(std::string_view name, const std::string& problem) {
    throw EInvalidGraphic("Invalid PNG file \"" + std::string(name) + "\": " + problem);
}

} // namespace

TBitmap ReadPng(std::span<const std::uint8_t> bytes, std::string_view name) {
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        Fail(name, "not a PNG file");
    }
    TPngContext context;
    context.Input = bytes;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, ErrorFn, WarningFn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        Fail(name, "out of memory");
    }
    png_set_read_fn(png, &context, ReadFn);
    TPngInfo header;
    const bool headerRead = ReadInfo(png, info, header);
    // Deflate packs at most about 1032 bytes into one, and a pixel takes at least one bit: a
    // file too short for its claimed size is refused before the picture is allocated.
    const std::uint64_t pixels = static_cast<std::uint64_t>(header.Width) * header.Height;
    if (headerRead && pixels > 8256u * static_cast<std::uint64_t>(bytes.size()) + 4096u) {
        png_destroy_read_struct(&png, &info, nullptr);
        Fail(name, "the file is too short for a picture of " + std::to_string(header.Width) +
                       " x " + std::to_string(header.Height) + " pixels");
    }
    if (!headerRead || header.Width == 0 || header.Height == 0 || pixels > MaxPixels) {
        png_destroy_read_struct(&png, &info, nullptr);
        Fail(name, headerRead ? "the picture of " + std::to_string(header.Width) + " x " +
                                    std::to_string(header.Height) + " pixels is too large"
                              : std::string(context.Message));
    }
    TBitmap bitmap(static_cast<int>(header.Width), static_cast<int>(header.Height),
                   header.Alpha ? pf32bit : pf24bit);
    std::vector<png_bytep> rows(header.Height);
    for (png_uint_32 y = 0; y < header.Height; ++y) {
        rows[y] = bitmap.ScanLine(static_cast<int>(y));
    }
    const bool rowsRead = ReadRows(png, info, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    if (!rowsRead) {
        Fail(name, context.Message);
    }
    return bitmap;
}

std::vector<std::uint8_t> WritePng(const TBitmap& bitmap) {
    if (bitmap.PixelFormat() != pf24bit) {
        TBitmap converted = bitmap;
        converted.SetPixelFormat(pf24bit);
        return WritePng(converted);
    }
    if (bitmap.Empty()) {
        throw EInvalidGraphic("Cannot write an empty picture as PNG");
    }
    std::vector<std::uint8_t> output;
    output.reserve(bitmap.SizeInBytes() / 2);
    TPngContext context;
    context.Output = &output;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, ErrorFn, WarningFn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw EInvalidGraphic("Cannot write PNG: out of memory");
    }
    png_set_write_fn(png, &context, WriteFn, FlushFn);
    std::vector<png_bytep> rows(static_cast<std::size_t>(bitmap.Height()));
    for (int y = 0; y < bitmap.Height(); ++y) {
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(bitmap.ScanLine(y));
    }
    const bool written = WriteRows(png, info, static_cast<png_uint_32>(bitmap.Width()),
                                   static_cast<png_uint_32>(bitmap.Height()), rows.data());
    png_destroy_write_struct(&png, &info);
    if (!written) {
        throw EInvalidGraphic(std::string("Cannot write PNG: ") + context.Message);
    }
    return output;
}

} // namespace qv

#else // QV_WITH_PNG

#include <string>

namespace qv {

// This build has no PNG library: the format is known by its extension but cannot be read or
// written.
TBitmap ReadPng(std::span<const std::uint8_t>, std::string_view name) {
    throw EInvalidGraphic("PNG files are not available in this build (" + std::string(name) + ")");
}

std::vector<std::uint8_t> WritePng(const TBitmap&) {
    throw EInvalidGraphic("PNG files are not available in this build");
}

} // namespace qv

#endif // QV_WITH_PNG
