/*
 * Loads and saves the commands' pictures, turning names into paths and taking the output format
 * from the extension; an unknown one throws before anything is written.
 */
#include "CliPictures.h"

#include "CliArguments.h"
#include "CliCommand.h"

namespace qv::cli {

TBitmap LoadInput(const std::string& path) {
    return LoadPictureFile(PathArgument(path));
}

TPictureFormat OutputFormat(const std::string& path) {
    const auto format = FormatFromExtension(PathArgument(path));
    if (!format) {
        throw EUsage("the output's extension must be jpg, jpeg, jpe, png or bmp: " + path);
    }
    return *format;
}

void SaveOutput(const TBitmap& picture, const std::string& path) {
    SavePictureFile(picture, PathArgument(path), OutputFormat(path));
}

} // namespace qv::cli
