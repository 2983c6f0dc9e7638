// The program's eleven settings and the settings file beside the executable.
#pragma once

#include "core/base/TColor.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qv {

/// The settings in memory, named by their keys in the file. A default-constructed value holds
/// every setting at its default from SettingKeys(), the one place the defaults are written.
struct TSettings {
    TSettings();

    std::string URL_name;
    std::string URL_location;
    std::int32_t sepia_depth{};
    std::int32_t purple_depth{};
    std::int32_t posterize_amt{};
    std::int32_t solarize_amt{};
    std::int32_t relief_amt{};
    std::int32_t emboss_amt{};
    std::int32_t threshold_amt{};
    TColor light_color{};
    TColor dark_color{};

    friend bool operator==(const TSettings&, const TSettings&) = default;
};

/// The range the effect settings dialog allows for an amount. Reading the file applies none: a
/// stored amount outside it is used unchanged.
struct TSettingBounds {
    std::int32_t Minimum;
    std::int32_t Maximum;
};

/// One row of the key table: where a setting lives in the file, its field (and so its type: text
/// or integer), its default and, for the effect amounts, the dialog's range.
struct TSettingKey {
    const char* Section;
    const char* Key;
    std::variant<std::string TSettings::*, std::int32_t TSettings::*> Field;
    std::variant<const char*, std::int32_t> Default;
    std::optional<TSettingBounds> Bounds;
};

/// The eleven keys in the order they are read and written.
const std::vector<TSettingKey>& SettingKeys();

/// The row of an integer setting. Throws EInvalidOperation for a field the table does not hold.
const TSettingKey& SettingKeyOf(std::int32_t TSettings::*field);

/// Every setting at its default.
inline TSettings DefaultSettings() {
    return TSettings{};
}

/// The settings file of an executable: its path with the extension replaced by ".ini".
std::filesystem::path SettingsPathFor(const std::filesystem::path& executable);

/// Reads an integer key's text: "0x"/"0X" followed by more becomes "$", then the platform's integer
/// conversion; the default when that fails. No range limits.
std::int32_t ReadIntegerSetting(std::string_view text, std::int32_t fallback);

/// Reads settings from INI text; absent or unreadable keys take their defaults.
TSettings ParseSettings(std::string_view iniText);

/// Reads the settings file; a missing or unreadable file gives the defaults.
TSettings LoadSettings(const std::filesystem::path& iniPath);

/// Merges the eleven keys into INI text, keeping every other section, key and comment.
std::string MergeSettings(std::string_view iniText, const TSettings& settings);

/// Writes all eleven keys into the settings file, keeping the file's other contents. The file is
/// replaced as a whole through a temporary file, so a failure never leaves it half-written; a
/// link to it that the user owns is followed. Throws EFileError naming the file when it cannot be
/// written, and EInvalidOperation, writing nothing, when a text holds a control character.
void SaveSettings(const std::filesystem::path& iniPath, const TSettings& settings);

/// The start-up probe: whether a new file "chk.tmp" can be created in `folder`. It is created
/// exclusively and never through a link; a chk.tmp that already exists (a link included) is left
/// alone and the probe uses a name of its own instead; only a probe file this call created is
/// removed.
bool FolderIsWritable(const std::filesystem::path& folder);

} // namespace qv
