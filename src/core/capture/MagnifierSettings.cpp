/*
 * Keeps the screen cast's token in an INI file. Failures reported as Exception become an empty
 * token or false, so callers need no handler for them.
 */
#include "core/capture/MagnifierSettings.h"

#include "core/app/TIniFile.h"
#include "core/base/Exception.h"
#include "core/base/FileIO.h"

#include <span>

namespace qv {

namespace {

constexpr const char* kSection = "ScreenCast";
constexpr const char* kKey = "RestoreToken";

TIniFile ReadIni(const std::filesystem::path& file) {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(file);
    return TIniFile::Parse(std::string(bytes.begin(), bytes.end()));
}

} // namespace

std::string ReadScreenCastToken(const std::filesystem::path& file) {
    // The overload with an error code does not throw; a failed check counts as a missing file.
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        return {};
    }
    try {
        return ReadIni(file).Read(kSection, kKey).value_or("");
    } catch (const Exception&) {
        return {};
    }
}

bool WriteScreenCastToken(const std::filesystem::path& file, const std::string& token) {
    try {
        std::error_code error;
        // The existing file is parsed first so that its other entries are written back. If reading
        // it throws, nothing is written and the old content stays.
        TIniFile ini = std::filesystem::exists(file, error) ? ReadIni(file) : TIniFile();
        ini.Write(kSection, kKey, token);
        // The span below views this string's bytes, so the string has to outlive the write.
        const std::string text = ini.Text();
        WriteFileAtomically(
            file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
            TLinkRule::FollowOwn);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

} // namespace qv
