/*
 * Moves the program's settings between a TSettings value and INI text, driven by one table of
 * keys. The constructor, ParseSettings and MergeSettings each walk SettingKeys and reach the field
 * through the row's member pointer, so a new row is picked up by all three. LoadSettings and
 * SaveSettings add the file access: loading falls back to defaults, while saving reads the present
 * file first, merges into it and lets errors reach the caller. FolderIsWritable stands apart and
 * only tests a folder.
 */
#include "core/app/TSettings.h"

#include "core/app/TIniFile.h"
#include "core/base/Exception.h"
#include "core/base/FileIO.h"
#include "core/base/StrToInt.h"

#include <array>
#include <system_error>

namespace qv {

namespace {

// The default image-hosting service the control panel links to.
constexpr const char* DefaultHostName = "imgur.com";
constexpr const char* DefaultHostAddress = "https://imgur.com/";

} // namespace

// The table is built on the first call and lives until the program ends, so references to its rows
// stay valid. In each row Field and Default must hold the same kind, text or integer: the readers
// pick the branch from Field, and std::get throws when Default holds the other.
const std::vector<TSettingKey>& SettingKeys() {
    using B = TSettingBounds;
    // clang-format off
    static const std::vector<TSettingKey> keys{
        // Section  Key              Field                      Default             Dialog range
        {"Hosting", "URL_name",      &TSettings::URL_name,      DefaultHostName,    std::nullopt},
        {"Hosting", "URL_location",  &TSettings::URL_location,  DefaultHostAddress, std::nullopt},
        {"Effects", "sepia_depth",   &TSettings::sepia_depth,   20,                 B{10, 60}},
        {"Effects", "purple_depth",  &TSettings::purple_depth,  20,                 B{10, 60}},
        {"Effects", "posterize_amt", &TSettings::posterize_amt, 25,                 B{10, 75}},
        {"Effects", "solarize_amt",  &TSettings::solarize_amt,  128,                B{85, 221}},
        {"Effects", "relief_amt",    &TSettings::relief_amt,    80,                 B{55, 180}},
        {"Effects", "emboss_amt",    &TSettings::emboss_amt,    0,                  B{0, 5}},
        {"Effects", "threshold_amt", &TSettings::threshold_amt, 120,                B{85, 204}},
        // $FFFFFF white; $20206C red 108, green 32, blue 32
        {"Color",   "light_color",   &TSettings::light_color,   16777215,           std::nullopt},
        {"Color",   "dark_color",    &TSettings::dark_color,    2105452,            std::nullopt},
    };
    // clang-format on
    return keys;
}

const TSettingKey& SettingKeyOf(std::int32_t TSettings::*field) {
    for (const auto& key : SettingKeys()) {
        // Text rows give a null pointer here and are passed over; integer rows match by comparing
        // member pointers, not values.
        if (const auto* integer = std::get_if<std::int32_t TSettings::*>(&key.Field);
            integer != nullptr && *integer == field) {
            return key;
        }
    }
    throw EInvalidOperation("Not a setting of the key table");
}

TSettings::TSettings() {
    for (const auto& key : SettingKeys()) {
        if (const auto* text = std::get_if<std::string TSettings::*>(&key.Field)) {
            // get_if yields a pointer to the stored member pointer, hence two dereferences: one
            // for that pointer, one to reach the field.
            this->*(*text) = std::get<const char*>(key.Default);
        } else {
            this->*std::get<std::int32_t TSettings::*>(key.Field) =
                std::get<std::int32_t>(key.Default);
        }
    }
}

std::filesystem::path SettingsPathFor(const std::filesystem::path& executable) {
    auto path = executable;
    path.replace_extension(".ini");
    return path;
}

std::int32_t ReadIntegerSetting(std::string_view text, std::int32_t fallback) {
    std::string value(text);
    // "0x14" becomes "$14", while a bare "0x" is too short and goes to the conversion unchanged.
    if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        value.replace(0, 2, "$");
    }
    return TryStrToInt(value).value_or(fallback);
}

TSettings ParseSettings(std::string_view iniText) {
    const TIniFile ini = TIniFile::Parse(iniText);
    TSettings settings;
    for (const auto& key : SettingKeys()) {
        const auto stored = ini.Read(key.Section, key.Key, 2047);
        if (const auto* text = std::get_if<std::string TSettings::*>(&key.Field)) {
            // A key present with an empty value gives empty text; only an absent key takes the
            // default.
            settings.** text = stored ? *stored : std::get<const char*>(key.Default);
        } else {
            // An absent integer key is passed on as empty text, so it takes the same fallback as
            // text that cannot be converted.
            const auto fallback = std::get<std::int32_t>(key.Default);
            settings.*std::get<std::int32_t TSettings::*>(key.Field) =
                ReadIntegerSetting(stored.value_or(""), fallback);
        }
    }
    return settings;
}

TSettings LoadSettings(const std::filesystem::path& iniPath) {
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing, so that case
    // ends in defaults too.
    if (!std::filesystem::is_regular_file(iniPath, ec)) {
        return TSettings{};
    }
    try {
        const auto bytes = ReadFileBytes(iniPath);
        return ParseSettings(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::exception&) {
        // An unreadable file reads like an absent one: every key takes its default.
        return TSettings{};
    }
}

std::string MergeSettings(std::string_view iniText, const TSettings& settings) {
    TIniFile ini = TIniFile::Parse(iniText);
    for (const auto& key : SettingKeys()) {
        if (const auto* text = std::get_if<std::string TSettings::*>(&key.Field)) {
            ini.Write(key.Section, key.Key, settings.**text);
        } else {
            ini.Write(key.Section, key.Key,
                      std::to_string(settings.*std::get<std::int32_t TSettings::*>(key.Field)));
        }
    }
    return ini.Text();
}

void SaveSettings(const std::filesystem::path& iniPath, const TSettings& settings) {
    std::string existing;
    std::error_code ec;
    if (std::filesystem::is_regular_file(iniPath, ec)) {
        // Nothing is caught here, unlike in LoadSettings: if reading the existing file throws, the
        // exception leaves before the write, so its other sections are not replaced.
        const auto bytes = ReadFileBytes(iniPath);
        existing.assign(bytes.begin(), bytes.end());
    }
    const std::string text = MergeSettings(existing, settings);
    // Users keep the settings file elsewhere through a link of their own: it stays a link.
    WriteFileAtomically(iniPath,
                        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                        TLinkRule::FollowOwn);
}

bool FolderIsWritable(const std::filesystem::path& folder) {
    // chk.tmp first; one already there (left by a crash, or a link) is not ours to touch, so the
    // probe takes a name of its own instead, and a stale file no longer blocks the settings.
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::string name = "chk.tmp";
        // Later attempts use four random bytes written as eight hex digits, high half first: 0x3F
        // adds "3f".
        if (attempt > 0) {
            std::array<std::uint8_t, 4> suffix{};
            SystemServices().RandomBytes(suffix);
            name = "chk-";
            for (const std::uint8_t byte : suffix) {
                name += "0123456789abcdef"[byte >> 4];
                name += "0123456789abcdef"[byte & 15];
            }
            name += ".tmp";
        }
        switch (SystemServices().ProbeNewFile(folder / name)) {
        case TNewFile::Created:
            return true;
        case TNewFile::Refused:
            return false;
        // This case leaves only the switch, so a taken name leads to the next attempt; four taken
        // names in a row give false.
        case TNewFile::Exists:
            break;
        }
    }
    return false;
}

} // namespace qv
