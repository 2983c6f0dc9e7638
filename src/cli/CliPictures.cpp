#include "CliPictures.h"

#include "CliCommand.h"

namespace qv::cli {

TBitmap LoadInput(const std::string& path)
{
    return LoadPictureFile(path);
}

void SaveOutput(const TBitmap& picture, const std::string& path)
{
    const auto format = FormatFromExtension(path);
    if (!format) {
        throw EUsage("the output's extension must be jpg, jpeg, png or bmp: " + path);
    }
    SavePictureFile(picture, path, *format);
}

} // namespace qv::cli
