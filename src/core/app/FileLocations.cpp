/*
 * Decides where settings are read, where they are written and where working files go.
 * ChooseFileLocations starts from the program's folder and replaces single entries only when a
 * user folder proves usable, so whatever is not replaced is the fallback. The choice can change
 * the disk, because UsableFolder creates missing folders while probing them.
 */
#include "core/app/FileLocations.h"

#include "core/app/TSettings.h"

#include <system_error>

namespace qv {

namespace fs = std::filesystem;

namespace {

// A folder that exists (made private to the user when this call creates it) and takes a file.
bool UsableFolder(const fs::path& folder) {
    if (folder.empty() || !folder.is_absolute()) {
        return false;
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        // create_directories returns true only when it made a folder, so the permissions below are
        // set on new folders and never on one that already existed.
        if (!fs::create_directories(folder, ec) || ec) {
            return false;
        }
        fs::permissions(folder, fs::perms::owner_all, ec);
    }
    return FolderIsWritable(folder);
}

} // namespace

bool IsInstalledCopy(const fs::path& programFolder) {
    std::error_code ec;
    return fs::is_regular_file(programFolder / kInstalledMarker, ec);
}

TFileLocations ChooseFileLocations(const fs::path& executable, const TUserFolders& user) {
    const fs::path programFolder = executable.parent_path();
    const fs::path beside = SettingsPathFor(executable);
    TFileLocations locations{beside, beside, programFolder, false};
    const bool besideWritable = FolderIsWritable(programFolder);
    if (besideWritable && !user.Installed) {
        // A copy in a folder of its own keeps everything beside it, as always.
        locations.SettingsWritable = true;
        return locations;
    }
    if (!UsableFolder(user.Settings)) {
        // SettingsFile stays beside the executable. That can still be writable when an installed
        // copy got here.
        locations.SettingsWritable = besideWritable;
    } else {
        // Only the extension changes: an executable "quorvane" or "quorvane.exe" gives
        // "quorvane.ini".
        locations.SettingsFile = user.Settings / executable.filename();
        locations.SettingsFile.replace_extension(".ini");
        locations.SettingsWritable = true;
        std::error_code ec;
        // The user's own file wins once it exists. Until then the source stays the file beside the
        // executable, if there is one, so the old settings are read from there and saved to the
        // new place.
        if (fs::exists(locations.SettingsFile, ec) || !fs::exists(beside, ec)) {
            locations.SettingsSource = locations.SettingsFile;
        }
    }
    // The first usable folder wins and later ones are neither probed nor created. If none is
    // usable, the program's folder remains.
    for (const fs::path& folder : user.Working) {
        if (UsableFolder(folder)) {
            locations.WorkingFolder = folder;
            break;
        }
    }
    return locations;
}

} // namespace qv
