// Where the program keeps its settings and writes its working files: beside the executable when
// that folder is writable and the copy was not installed, otherwise in the user's own folders.
#pragma once

#include <filesystem>
#include <vector>

namespace qv {

/// The user's folders for this program, as the desktop names them. Empty paths are skipped.
struct TUserFolders {
    /// Settings (e.g. ~/.config/quorvane, %APPDATA%\Quorvane).
    std::filesystem::path Settings;
    /// Working files such as temp_image.bmp, in order of preference (cache, then runtime).
    std::vector<std::filesystem::path> Working;
    /// An installed copy uses these folders even where its program folder is writable.
    bool Installed = false;
};

/// The file an installer leaves in the program folder. A copy whose folder holds it was
/// installed: its settings outlive uninstalling and installing again (for this user or for all),
/// and the uninstaller removes the program folder whole. A copy without it (a portable copy, a
/// build folder) keeps everything beside itself.
inline constexpr const char* kInstalledMarker = "installed.txt";

/// Whether the program folder holds the installer's marker (a regular file, links followed).
bool IsInstalledCopy(const std::filesystem::path& programFolder);

struct TFileLocations {
    /// The settings file that is written at close.
    std::filesystem::path SettingsFile;
    /// The settings file that is read at start: SettingsFile, or while that does not exist yet
    /// the one beside the executable, so settings kept there are not lost.
    std::filesystem::path SettingsSource;
    /// Where temp_image.bmp goes.
    std::filesystem::path WorkingFolder;
    /// Whether SettingsFile's folder passed the writability probe.
    bool SettingsWritable = false;
};

/// Probes the executable's folder and, when it is not writable or the copy is installed, the
/// user's folders (creating them, private to the user, where missing); an installed copy whose
/// user's folders are unusable falls back to its own folder. The settings file keeps the
/// executable's name.
TFileLocations ChooseFileLocations(const std::filesystem::path& executable,
                                   const TUserFolders& user);

} // namespace qv
