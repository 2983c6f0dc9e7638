/*
 * Maps a file extension to a picture format and hands the work to the BMP, PNG and JPEG codecs.
 * Loading goes from path to format to bytes to bitmap, and saving from bitmap to encoded bytes to
 * an atomic write, except that BMP loads and 24-bit BMP saves use the BMP code's own file
 * functions. The format of a save comes from the caller; the extension of the target path is not
 * consulted.
 */
#include "core/image/PictureFile.h"

#include "core/base/Exception.h"
#include "core/base/FileIO.h"
#include "core/image/BmpFile.h"
#include "core/image/JpegFile.h"
#include "core/image/PngFile.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace qv {

std::optional<TPictureFormat> FormatFromExtension(const std::filesystem::path& path) {
    std::string extension = PathText(path.extension());
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char holding a non-ASCII byte can be.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".bmp") {
        return TPictureFormat::Bmp;
    }
    if (extension == ".png") {
        return TPictureFormat::Png;
    }
    if (extension == ".jpg" || extension == ".jpeg" || extension == ".jpe") {
        return TPictureFormat::Jpeg;
    }
    return std::nullopt;
}

TBitmap DecodePicture(std::span<const std::uint8_t> bytes, TPictureFormat format,
                      std::string_view name) {
    switch (format) {
    case TPictureFormat::Bmp:
        return ReadBmp(bytes, name);
    case TPictureFormat::Png:
        return ReadPng(bytes, name);
    case TPictureFormat::Jpeg:
        return ReadJpeg(bytes, name);
    }
    // Reached only when format holds a value outside the enumerators, for example one cast from an
    // integer.
    throw EInvalidGraphic("Unknown picture format");
}

TBitmap LoadPictureFile(const std::filesystem::path& path) {
    const auto format = FormatFromExtension(path);
    if (!format) {
        throw EInvalidGraphic("Unknown picture file extension (" + PathText(path.extension()) +
                              ")");
    }
    if (*format == TPictureFormat::Bmp) {
        return LoadBmpFile(path);
    }
    const auto bytes = ReadFileBytes(path);
    return DecodePicture(bytes, *format, PathText(path));
}

std::vector<std::uint8_t> EncodePicture(const TBitmap& bitmap, TPictureFormat format) {
    switch (format) {
    case TPictureFormat::Bmp:
        // The conversion runs on a copy, since the caller's bitmap is const and must keep its own
        // format.
        return WriteBmp(bitmap.PixelFormat() == pf24bit ? bitmap : [&] {
            TBitmap converted = bitmap;
            converted.SetPixelFormat(pf24bit);
            return converted;
        }());
    case TPictureFormat::Png:
        return WritePng(bitmap);
    case TPictureFormat::Jpeg:
        return WriteJpeg(bitmap);
    }
    throw EInvalidGraphic("Unknown picture format");
}

void SavePictureFile(const TBitmap& bitmap, const std::filesystem::path& path,
                     TPictureFormat format) {
    // Going through EncodePicture would copy the whole bitmap, because its conditional expression
    // yields a temporary even for 24-bit input.
    if (format == TPictureFormat::Bmp && bitmap.PixelFormat() == pf24bit) {
        SaveBmpFile(bitmap, path);
        return;
    }
    const auto bytes = EncodePicture(bitmap, format);
    WriteFileAtomically(path, bytes);
}

} // namespace qv
