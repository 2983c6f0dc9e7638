/*
 * Turns the [Extras] section of the settings file into a TExtraSettings. LoadExtraSettings fetches
 * the bytes and ParseExtraSettings interprets them, so parsing also works on text that never was a
 * file. Neither reports a problem to the caller: what cannot be used becomes a default.
 */
#include "core/app/ExtraSettings.h"

#include "core/app/TIniFile.h"
#include "core/app/TSettings.h"
#include "core/base/FileIO.h"

#include <algorithm>
#include <exception>

namespace qv {

namespace {

int ReadBounded(const TIniFile& ini, std::string_view key, int fallback, int low, int high) {
    const auto text = ini.Read("Extras", key);
    if (!text) {
        return fallback;
    }
    // A number out of range is held at the limit rather than replaced by the default: a
    // history_limit of 5000 becomes 1000.
    return std::clamp(static_cast<int>(ReadIntegerSetting(*text, fallback)), low, high);
}

} // namespace

TExtraSettings ParseExtraSettings(std::string_view iniText) {
    const TIniFile ini = TIniFile::Parse(iniText);
    TExtraSettings settings;
    // The fallback is the member's own initial value, so each default is stated only in the
    // struct.
    settings.HistoryLimit = ReadBounded(ini, "history_limit", settings.HistoryLimit, 0, 1000);
    settings.CountdownSecondMs =
        ReadBounded(ini, "countdown_second_ms", settings.CountdownSecondMs, 10, 1000);
    settings.OcrLanguages = ini.Read("Extras", "ocr_languages").value_or("");
    return settings;
}

TExtraSettings LoadExtraSettings(const std::filesystem::path& iniPath) {
    std::error_code ec;
    // With an error code this gives false instead of throwing, so a missing file and a folder of
    // that name both yield the defaults.
    if (!std::filesystem::is_regular_file(iniPath, ec)) {
        return {};
    }
    try {
        const auto bytes = ReadFileBytes(iniPath);
        return ParseExtraSettings(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::exception&) {
        return {}; // an unreadable file reads like an absent one
    }
}

} // namespace qv
