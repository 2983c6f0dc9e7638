// The user's own folders for the program's files, as the desktop names them.
#pragma once

#include "core/app/FileLocations.h"

namespace qv::platform {

/// Linux: $XDG_CONFIG_HOME/quorvane (default ~/.config/quorvane) for the settings,
/// $XDG_CACHE_HOME/quorvane (default ~/.cache/quorvane) and then $XDG_RUNTIME_DIR/quorvane for
/// working files. Windows: %APPDATA%\Quorvane for the settings, %LOCALAPPDATA%\Quorvane and then
/// the temporary folder's Quorvane for working files, and a copy whose folder holds the
/// installer's marker (kInstalledMarker) is an installed one. Folders that cannot be named are
/// left out.
TUserFolders ProgramUserFolders();

} // namespace qv::platform
