// Reading inputs and writing outputs of the picture commands. Paths arrive as the command line's
// UTF-8 text and become paths here, once.
#pragma once

#include "core/image/PictureFile.h"

#include <string>

namespace qv::cli {

/// Reads a picture as the program's Load does (by extension, any case).
TBitmap LoadInput(const std::string& path);

/// Throws EUsage unless OUT's extension names a format we write (checked before any work).
TPictureFormat OutputFormat(const std::string& path);

/// Writes a picture in the format of OUT's extension (jpg/jpeg/jpe, png, bmp), atomically.
/// An unknown extension is a usage error.
void SaveOutput(const TBitmap& picture, const std::string& path);

} // namespace qv::cli
