#include "platform/UserFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace qv::platform {

namespace fs = std::filesystem;

namespace {

fs::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        return home;
    }
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? fs::path(entry->pw_dir) : fs::path();
}

// An XDG base folder: the variable when it holds an absolute path (relative ones are invalid
// and ignored, as the base directory rules say), else the default below the home folder.
fs::path BaseFolder(const char* variable, const char* homeDefault) {
    if (const char* value = std::getenv(variable); value != nullptr && *value == '/') {
        return value;
    }
    if (homeDefault == nullptr) {
        return {};
    }
    const fs::path home = HomeFolder();
    return home.empty() ? fs::path() : home / homeDefault;
}

fs::path Own(const fs::path& base) {
    return base.empty() ? base : base / "quorvane";
}

} // namespace

TUserFolders ProgramUserFolders() {
    TUserFolders folders;
    folders.Settings = Own(BaseFolder("XDG_CONFIG_HOME", ".config"));
    for (const fs::path& folder : {Own(BaseFolder("XDG_CACHE_HOME", ".cache")),
                                   Own(BaseFolder("XDG_RUNTIME_DIR", nullptr))}) {
        if (!folder.empty()) {
            folders.Working.push_back(folder);
        }
    }
    return folders;
}

} // namespace qv::platform
