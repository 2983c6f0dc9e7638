#include "platform/UserFolders.h"

#include "platform/UCheckPrevious.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

namespace qv::platform {

namespace fs = std::filesystem;

namespace {

fs::path KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    fs::path folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path != nullptr) {
        folder = fs::path(path) / L"Quorvane";
    }
    CoTaskMemFree(path);
    return folder;
}

fs::path TemporaryFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH) {
        return {};
    }
    return fs::path(std::wstring(buffer, length)) / L"Quorvane";
}

} // namespace

TUserFolders ProgramUserFolders() {
    TUserFolders folders;
    folders.Settings = KnownFolder(FOLDERID_RoamingAppData);
    // The installer leaves its marker: even a per-user copy in %LOCALAPPDATA%\Programs, whose
    // folder is writable, keeps its settings apart from the files the uninstaller removes.
    folders.Installed = IsInstalledCopy(ExecutablePath().parent_path());
    for (const fs::path& folder : {KnownFolder(FOLDERID_LocalAppData), TemporaryFolder()}) {
        if (!folder.empty()) {
            folders.Working.push_back(folder);
        }
    }
    return folders;
}

} // namespace qv::platform
