// The paint program on Linux desktops: which picture editor opens a bitmap, chosen from the
// desktop's own declarations (desktop entries, mimeapps.list) and the programs on the PATH.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qv::platform {

/// The places the freedesktop.org rules look in, in order of precedence.
struct TDesktopLookup {
    std::vector<std::filesystem::path> ConfigDirs; ///< $XDG_CONFIG_HOME, then $XDG_CONFIG_DIRS
    std::vector<std::filesystem::path> DataDirs;   ///< $XDG_DATA_HOME, then $XDG_DATA_DIRS
    std::vector<std::string> Desktops;             ///< $XDG_CURRENT_DESKTOP, lower case
    std::vector<std::filesystem::path> SearchPath; ///< $PATH

    static TDesktopLookup FromEnvironment();
};

/// The argument vector that opens `bitmapFile` (an absolute path) in a picture editor: the
/// user's default application for bitmaps when that is an editor (a raster graphics program, not
/// a viewer), otherwise the first installed of the common editors, otherwise xdg-open, which
/// opens it with the default application for its type. The picture itself is never the program.
/// Empty when none of these exists.
std::vector<std::string> PaintProgramCommand(const std::filesystem::path& bitmapFile,
                                             const TDesktopLookup& lookup);

} // namespace qv::platform
